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

void ColliderKeySet::Grow() {
    slots_.resize(slots_.empty() ? 16 : slots_.size() * 2);
    Rebuild();
}

bool ColliderKeySet::Insert(int key) {
    if ((items_.size() + 1) * 2 > slots_.size()) {
        Grow();
    }
    const std::size_t i = Find(key);
    if (slots_[i] == key) {
        return false;
    }
    slots_[i] = key;
    items_.push_back(key);
    pos_.push_back(i);
    return true;
}

bool ColliderKeySet::Erase(int key) {
    if (!Contains(key)) {
        return false;
    }
    items_.erase(std::find(items_.begin(), items_.end(), key));
    Rebuild(); // erasing is rare (removals and exits only)
    return true;
}

void ColliderKeySet::Clear() {
    for (std::size_t i : pos_) {
        slots_[i] = -1;
    }
    items_.clear();
    pos_.clear();
}

} // namespace skarn
