#pragma once
// A small set of interned collider keys (non-negative ints). Iteration is in insertion order.
// - Up to kInline keys live in the set itself and are searched in order: most colliders meet a handful of
//   partners a frame, and the world's frame touches every collider's sets, so they cost no memory of their own.
// - A fill past kInline moves the keys to open addressing over a power-of-two table until the next Clear; the
//   table is kept, so clearing and refilling the set at the same size allocates nothing.
// - The set is 48 bytes: three of them sit in a collider's first cache lines beside what the world reads.
#include <cstdint>
#include <memory>
#include <span>

namespace skarn {

class ColliderKeySet {
public:
    static constexpr std::size_t kInline = 8;

    ColliderKeySet() = default;
    ColliderKeySet(const ColliderKeySet&) = delete;
    ColliderKeySet& operator=(const ColliderKeySet&) = delete;

    bool Contains(int key) const {
        if (!spilled_) {
            for (std::uint32_t i = 0; i < size_; ++i) {
                if (inline_[i] == key) {
                    return true;
                }
            }
            return false;
        }
        return block_[Find(key)] == key;
    }
    // True when added (false: already there).
    bool Insert(int key);
    // The erased key's place in Items(), or -1 when it was not there; the order of the rest stays.
    int Erase(int key);
    void Clear();
    bool Empty() const { return size_ == 0; }
    std::size_t Size() const { return size_; }
    std::span<const int> Items() const { return {spilled_ ? Keys() : inline_, size_}; }
    // The key's place in Items(), or -1.
    int IndexOf(int key) const;

private:
    // One block holds the table (SlotCount() slots, -1 empty; all empty while not spilled) and after it, while
    // spilled, the keys in order (room for half as many as there are slots, the most the table holds).
    std::size_t SlotCount() const { return std::size_t{1} << slotBits_; }
    int* Keys() const { return block_.get() + SlotCount(); }
    std::size_t Home(int key) const { return (static_cast<std::uint32_t>(key) * 2654435761u) & (SlotCount() - 1); }
    // The slot of key, or of the empty slot where it would go.
    std::size_t Find(int key) const {
        const std::size_t mask = SlotCount() - 1;
        std::size_t i = Home(key);
        while (block_[i] != -1 && block_[i] != key) {
            i = (i + 1) & mask;
        }
        return i;
    }
    void Spill();
    void Grow();
    void Place(int key); // into the table, where it is not yet
    void Unplace(std::size_t slot);
    std::uint32_t size_ = 0;
    std::uint8_t slotBits_ = 0; // of the block's table; 0 before the first spill
    bool spilled_ = false;
    int inline_[kInline]{};
    std::unique_ptr<int[]> block_;
};

} // namespace skarn
