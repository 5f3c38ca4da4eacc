#include "game/battle/collision/ColliderKeySet.h"

#include <algorithm>

namespace skarn {

void ColliderKeySet::Rebuild() {
    Spilled& s = *spill_;
    std::fill(s.slots.begin(), s.slots.end(), -1);
    s.pos.clear();
    for (int k : s.items) {
        const std::size_t i = Find(k);
        s.slots[i] = k;
        s.pos.push_back(i);
    }
}

void ColliderKeySet::Spill() {
    spill_ = std::make_unique<Spilled>();
    spill_->items.assign(inline_, inline_ + size_);
    spill_->slots.assign(kInline * 4, -1);
    Rebuild();
}

bool ColliderKeySet::Insert(int key) {
    if (!spill_) {
        if (Contains(key)) {
            return false;
        }
        if (size_ < kInline) {
            inline_[size_++] = key;
            return true;
        }
        Spill();
    }
    Spilled& s = *spill_;
    if ((static_cast<std::size_t>(size_) + 1) * 2 > s.slots.size()) {
        s.slots.resize(s.slots.size() * 2);
        Rebuild();
    }
    const std::size_t i = Find(key);
    if (s.slots[i] == key) {
        return false;
    }
    s.slots[i] = key;
    s.items.push_back(key);
    s.pos.push_back(i);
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
    if (!spill_) {
        std::copy(inline_ + at + 1, inline_ + size_, inline_ + at);
        --size_;
        return at;
    }
    spill_->items.erase(spill_->items.begin() + at);
    --size_;
    Rebuild(); // erasing is rare (removals and exits only)
    return at;
}

void ColliderKeySet::Clear() {
    if (size_ == 0) {
        return;
    }
    if (spill_) {
        for (std::size_t i : spill_->pos) {
            spill_->slots[i] = -1;
        }
        spill_->items.clear();
        spill_->pos.clear();
    }
    size_ = 0;
}

} // namespace skarn
