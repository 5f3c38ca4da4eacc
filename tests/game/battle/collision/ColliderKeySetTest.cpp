// The colliders' key sets against a plain ordered list: inserts, erases and clears that cross the size where a
// set moves to its table, fills after a clear that stay below it, and erases within runs of colliding keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "game/battle/collision/ColliderKeySet.h"

namespace skarn {
namespace {

TEST(ColliderKeySetTest, AnswersAsAnOrderedListThroughSpillsErasesAndClears) {
    for (unsigned seed = 1; seed <= 16; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // Small key ranges repeat keys; large ones grow the set well past its own room.
        const int keys = seed % 4 == 0 ? 400 : 24;
        ColliderKeySet set;
        std::vector<int> list;
        for (int step = 0; step < 1200; ++step) {
            const int what = pick(0, 99);
            const int k = pick(0, keys - 1);
            std::string op;
            if (what < 2) {
                op = "clear";
                set.Clear();
                list.clear();
            } else if (what < 20) {
                op = "erase " + std::to_string(k);
                const auto it = std::find(list.begin(), list.end(), k);
                const int at = it == list.end() ? -1 : static_cast<int>(it - list.begin());
                if (it != list.end()) {
                    list.erase(it);
                }
                ASSERT_EQ(set.Erase(k), at) << op << ", seed " << seed << ", step " << step;
            } else {
                op = "insert " + std::to_string(k);
                const bool fresh = std::find(list.begin(), list.end(), k) == list.end();
                if (fresh) {
                    list.push_back(k);
                }
                ASSERT_EQ(set.Insert(k), fresh) << op << ", seed " << seed << ", step " << step;
            }
            ASSERT_EQ(std::vector<int>(set.Items().begin(), set.Items().end()), list)
                << op << ", seed " << seed << ", step " << step;
            ASSERT_EQ(set.Size(), list.size());
            ASSERT_EQ(set.Empty(), list.empty());
            for (int q = 0; q < keys; q += keys / 24) {
                const auto it = std::find(list.begin(), list.end(), q);
                ASSERT_EQ(set.Contains(q), it != list.end()) << op << ", seed " << seed << ", key " << q;
                ASSERT_EQ(set.IndexOf(q), it == list.end() ? -1 : static_cast<int>(it - list.begin()))
                    << op << ", seed " << seed << ", key " << q;
            }
        }
    }
}

TEST(ColliderKeySetTest, AClearedSetRefilledPastItsRoomFindsOnlyTheNewKeys) {
    // The table kept from the first fill must not answer for keys of that fill.
    ColliderKeySet set;
    for (int k = 0; k < 40; ++k) {
        set.Insert(k);
    }
    set.Clear();
    for (int k = 100; k < 100 + static_cast<int>(ColliderKeySet::kInline) + 3; ++k) {
        EXPECT_TRUE(set.Insert(k));
    }
    for (int k = 0; k < 40; ++k) {
        EXPECT_FALSE(set.Contains(k)) << k;
    }
    EXPECT_FALSE(set.Insert(100));
    EXPECT_EQ(set.Size(), ColliderKeySet::kInline + 3);
    EXPECT_EQ(set.Items().front(), 100);
}

TEST(ColliderKeySetTest, ErasesInsideRunsOfCollidingKeysLeaveTheOthersFound) {
    // Keys whose home slots of the first table (kInline * 4 slots) sit at its end and start, so their runs
    // wrap around it; each erase order must leave every other key reachable.
    const std::size_t slots = ColliderKeySet::kInline * 4;
    std::vector<int> keys;
    for (int k = 0; keys.size() < 12; ++k) {
        const std::size_t home = (static_cast<std::uint32_t>(k) * 2654435761u) & (slots - 1);
        if (home >= slots - 2 || home <= 1) {
            keys.push_back(k);
        }
    }
    std::mt19937 rng(7);
    for (int round = 0; round < 30; ++round) {
        ColliderKeySet set;
        for (int k : keys) {
            ASSERT_TRUE(set.Insert(k));
        }
        std::vector<int> order = keys;
        std::shuffle(order.begin(), order.end(), rng);
        std::vector<int> left = keys;
        for (int k : order) {
            const int at = static_cast<int>(std::find(left.begin(), left.end(), k) - left.begin());
            ASSERT_EQ(set.Erase(k), at) << "round " << round << ", key " << k;
            left.erase(left.begin() + at);
            for (int o : keys) {
                const bool in = std::find(left.begin(), left.end(), o) != left.end();
                ASSERT_EQ(set.Contains(o), in) << "round " << round << ", after " << k << ", key " << o;
            }
            if (!left.empty()) {
                ASSERT_FALSE(set.Insert(left.front())) << "round " << round << ", after " << k;
            }
        }
        EXPECT_TRUE(set.Empty());
        set.Clear();
        for (int k : keys) {
            EXPECT_FALSE(set.Contains(k));
        }
    }
}

} // namespace
} // namespace skarn
