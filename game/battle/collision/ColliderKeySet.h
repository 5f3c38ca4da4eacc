#pragma once
// A small set of interned collider keys (non-negative ints): open addressing over a power-of-two table, so
// clearing and refilling it at the same size allocates nothing. Iteration is in insertion order.
#include <cstdint>
#include <vector>

namespace skarn {

class ColliderKeySet {
public:
    bool Contains(int key) const {
        if (items_.empty()) {
            return false;
        }
        return slots_[Find(key)] == key;
    }
    // True when added (false: already there).
    bool Insert(int key);
    bool Erase(int key);
    void Clear();
    bool Empty() const { return items_.empty(); }
    std::size_t Size() const { return items_.size(); }
    const std::vector<int>& Items() const { return items_; }

private:
    // The slot of key, or of the empty slot where it would go.
    std::size_t Find(int key) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = (static_cast<std::uint32_t>(key) * 2654435761u) & mask;
        while (slots_[i] != -1 && slots_[i] != key) {
            i = (i + 1) & mask;
        }
        return i;
    }
    void Grow();
    std::vector<int> slots_; // -1 empty
    std::vector<int> items_;
    std::vector<std::size_t> pos_; // slot of each item
    void Rebuild();
};

} // namespace skarn
