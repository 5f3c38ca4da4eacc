#pragma once
// A small set of interned collider keys (non-negative ints). Iteration is in insertion order.
// - Up to kInline keys live in the set itself and are searched in order: most colliders meet a handful of
//   partners, and the world's frame touches every collider's sets, so they cost no memory of their own.
// - Past that the keys move to open addressing over a power-of-two table and stay there; clearing and
//   refilling the set at the same size allocates nothing.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace skarn {

class ColliderKeySet {
public:
    static constexpr std::size_t kInline = 8;

    ColliderKeySet() = default;
    ColliderKeySet(const ColliderKeySet&) = delete;
    ColliderKeySet& operator=(const ColliderKeySet&) = delete;

    bool Contains(int key) const {
        if (!spill_) {
            for (std::uint32_t i = 0; i < size_; ++i) {
                if (inline_[i] == key) {
                    return true;
                }
            }
            return false;
        }
        return size_ != 0 && spill_->slots[Find(key)] == key;
    }
    // True when added (false: already there).
    bool Insert(int key);
    // The erased key's place in Items(), or -1 when it was not there; the order of the rest stays.
    int Erase(int key);
    void Clear();
    bool Empty() const { return size_ == 0; }
    std::size_t Size() const { return size_; }
    std::span<const int> Items() const { return {spill_ ? spill_->items.data() : inline_, size_}; }
    // The key's place in Items(), or -1.
    int IndexOf(int key) const;

private:
    // The slot of key, or of the empty slot where it would go.
    std::size_t Find(int key) const {
        const std::size_t mask = spill_->slots.size() - 1;
        std::size_t i = (static_cast<std::uint32_t>(key) * 2654435761u) & mask;
        while (spill_->slots[i] != -1 && spill_->slots[i] != key) {
            i = (i + 1) & mask;
        }
        return i;
    }
    void Spill();
    void Rebuild();
    // Past kInline: the keys in order, the table (-1 empty) and the slot of each key.
    struct Spilled {
        std::vector<int> items;
        std::vector<int> slots;
        std::vector<std::size_t> pos;
    };
    std::uint32_t size_ = 0;
    int inline_[kInline]{};
    std::unique_ptr<Spilled> spill_;
};

} // namespace skarn
