#include "game/battle/collision/ColliderKeySet.h"

#include <algorithm>

namespace skarn {

namespace {
// The first table: four slots per inline key, so a spilled set starts well below half full.
constexpr std::uint8_t kFirstSlotBits = 5;
static_assert((std::size_t{1} << kFirstSlotBits) == ColliderKeySet::kInline * 4);
} // namespace

void ColliderKeySet::Place(int key) {
    const std::size_t i = Find(key);
    block_[i] = key;
}

void ColliderKeySet::Unplace(std::size_t hole) {
    // Linear probing's deletion: the keys after the hole in its run move back into it when their home slot
    // does not lie between the hole and their own, so every key stays reachable from its home.
    const std::size_t mask = SlotCount() - 1;
    for (std::size_t j = (hole + 1) & mask; block_[j] != -1; j = (j + 1) & mask) {
        const std::size_t home = Home(block_[j]);
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!stays) {
            block_[hole] = block_[j];
            hole = j;
        }
    }
    block_[hole] = -1;
}

void ColliderKeySet::Grow() {
    // Twice the slots; the keys move over in order and are placed afresh.
    const std::size_t slots = SlotCount() * 2;
    std::unique_ptr<int[]> grown(new int[slots + slots / 2]);
    std::fill(grown.get(), grown.get() + slots, -1);
    std::copy(Keys(), Keys() + size_, grown.get() + slots);
    block_ = std::move(grown);
    ++slotBits_;
    for (std::uint32_t i = 0; i < size_; ++i) {
        Place(Keys()[i]);
    }
}

void ColliderKeySet::Spill() {
    if (!block_) {
        slotBits_ = kFirstSlotBits;
        block_.reset(new int[SlotCount() + SlotCount() / 2]);
        std::fill(block_.get(), block_.get() + SlotCount(), -1);
    }
    std::copy(inline_, inline_ + size_, Keys());
    for (std::uint32_t i = 0; i < size_; ++i) {
        Place(inline_[i]);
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
    std::size_t i = Find(key);
    if (block_[i] == key) {
        return false;
    }
    if ((static_cast<std::size_t>(size_) + 1) * 2 > SlotCount()) {
        Grow();
        i = Find(key);
    }
    block_[i] = key;
    Keys()[size_++] = key;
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
    int* keys = Keys();
    std::copy(keys + at + 1, keys + size_ + 1, keys + at);
    Unplace(Find(key));
    return at;
}

void ColliderKeySet::Clear() {
    if (spilled_) {
        // Every key's slot is found before any is emptied, so no search crosses a slot emptied already.
        int* keys = Keys();
        for (std::uint32_t i = 0; i < size_; ++i) {
            keys[i] = static_cast<int>(Find(keys[i]));
        }
        for (std::uint32_t i = 0; i < size_; ++i) {
            block_[static_cast<std::size_t>(keys[i])] = -1;
        }
        spilled_ = false;
    }
    size_ = 0;
}

} // namespace skarn
