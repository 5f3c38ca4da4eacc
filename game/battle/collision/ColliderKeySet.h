#pragma once
// A small set of interned collider keys (non-negative ints). Iteration is in insertion order.
// - Up to kInline keys live in the set itself and are searched in order: most colliders meet a handful of
//   partners a frame, and the world's frame touches every collider's sets, so they cost no memory of their own.
// - A fill past kInline moves the keys to open addressing over a power-of-two table until the next Clear; the
//   table is kept, so clearing and refilling the set at the same size allocates nothing.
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
        if (!spilled_) {
            for (std::uint32_t i = 0; i < size_; ++i) {
                if (inline_[i] == key) {
                    return true;
                }
            }
            return false;
        }
        return slots_[Find(key)] == key;
    }
    // True when added (false: already there).
    bool Insert(int key);
    // The erased key's place in Items(), or -1 when it was not there; the order of the rest stays.
    int Erase(int key);
    void Clear();
    bool Empty() const { return size_ == 0; }
    std::size_t Size() const { return size_; }
    std::span<const int> Items() const { return {spilled_ ? spill_->items.data() : inline_, size_}; }
    // The key's place in Items(), or -1.
    int IndexOf(int key) const;

private:
    std::size_t Home(int key) const { return (static_cast<std::uint32_t>(key) * 2654435761u) & (slots_.size() - 1); }
    // The slot of key, or of the empty slot where it would go.
    std::size_t Find(int key) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = Home(key);
        while (slots_[i] != -1 && slots_[i] != key) {
            i = (i + 1) & mask;
        }
        return i;
    }
    void Spill();
    void Place(int key); // into the table, where it is not yet
    void Unplace(std::size_t slot);
    void Rebuild();
    std::uint32_t size_ = 0;
    bool spilled_ = false;
    int inline_[kInline]{};
    // The table (-1 empty; all empty while not spilled), and while spilled the keys in order.
    std::vector<int> slots_;
    struct Spilled {
        std::vector<int> items;
    };
    std::unique_ptr<Spilled> spill_;
};

} // namespace skarn
