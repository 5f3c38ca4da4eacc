#include "game/battle/collision/ColliderKeySet.h"

#include <algorithm>

namespace skarn {

void ColliderKeySet::Place(int key) {
    const std::size_t i = Find(key);
    slots_[i] = key;
}

void ColliderKeySet::Unplace(std::size_t hole) {
    // Linear probing's deletion: the keys after the hole in its run move back into it when their home slot
    // does not lie between the hole and their own, so every key stays reachable from its home.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t j = (hole + 1) & mask; slots_[j] != -1; j = (j + 1) & mask) {
        const std::size_t home = Home(slots_[j]);
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!stays) {
            slots_[hole] = slots_[j];
            hole = j;
        }
    }
    slots_[hole] = -1;
}

void ColliderKeySet::Rebuild() {
    std::fill(slots_.begin(), slots_.end(), -1);
    for (int k : spill_->items) {
        Place(k);
    }
}

void ColliderKeySet::Spill() {
    if (!spill_) {
        spill_ = std::make_unique<Spilled>();
        slots_.assign(kInline * 4, -1);
    }
    spill_->items.assign(inline_, inline_ + size_);
    for (int k : spill_->items) {
        Place(k);
    }
    spilled_ = true;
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
    spill_->items.push_back(key);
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
    --size_;
    if (!spilled_) {
        std::copy(inline_ + at + 1, inline_ + size_ + 1, inline_ + at);
        return at;
    }
    spill_->items.erase(spill_->items.begin() + at);
    Unplace(Find(key));
    return at;
}

void ColliderKeySet::Clear() {
    if (spilled_) {
        // Every key's slot is found before any is emptied, so no search crosses a slot emptied already.
        std::vector<int>& items = spill_->items;
        for (int& k : items) {
            k = static_cast<int>(Find(k));
        }
        for (int slot : items) {
            slots_[static_cast<std::size_t>(slot)] = -1;
        }
        items.clear();
        spilled_ = false;
    }
    size_ = 0;
}

} // namespace skarn
