#include "game/battle/collision/ColliderKeySet.h"

#include <algorithm>

namespace skarn {

void ColliderKeySet::Rebuild() {
    std::fill(slots_.begin(), slots_.end(), -1);
    pos_.clear();
    for (int k : items_) {
        const std::size_t i = Find(k);
        slots_[i] = k;
        pos_.push_back(i);
    }
}

void ColliderKeySet::Spill() {
    items_.assign(inline_, inline_ + size_);
    slots_.assign(kInline * 4, -1);
    spilled_ = true;
    Rebuild();
}

bool ColliderKeySet::Insert(int key) {
    if (!spilled_) {
        if (Contains(key)) {
            return false;
        }
        if (size_ < kInline) {
            inline_[size_++] = key;
            return true;
        }
        Spill();
    }
    if ((static_cast<std::size_t>(size_) + 1) * 2 > slots_.size()) {
        slots_.resize(slots_.size() * 2);
        Rebuild();
    }
    const std::size_t i = Find(key);
    if (slots_[i] == key) {
        return false;
    }
    slots_[i] = key;
    items_.push_back(key);
    pos_.push_back(i);
    ++size_;
    return true;
}

int ColliderKeySet::IndexOf(int key) const {
    if (!Contains(key)) {
        return -1;
    }
    const std::span<const int> items = Items();
    return static_cast<int>(std::find(items.begin(), items.end(), key) - items.begin());
}

int ColliderKeySet::Erase(int key) {
    const int at = IndexOf(key);
    if (at < 0) {
        return -1;
    }
    if (!spilled_) {
        std::copy(inline_ + at + 1, inline_ + size_, inline_ + at);
        --size_;
        return at;
    }
    items_.erase(items_.begin() + at);
    --size_;
    Rebuild(); // erasing is rare (removals and exits only)
    return at;
}

void ColliderKeySet::Clear() {
    if (size_ == 0) {
        return;
    }
    if (spilled_) {
        for (std::size_t i : pos_) {
            slots_[i] = -1;
        }
        items_.clear();
        pos_.clear();
    }
    size_ = 0;
}

} // namespace skarn
