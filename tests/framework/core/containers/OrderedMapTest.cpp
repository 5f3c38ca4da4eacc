/*
 * Tests a map that finds entries by hash and iterates over them in the order of insertion. The
 * entries and the hash index have to agree after each change, so the scripted cases compare the
 * iteration order with index_of and find for the same keys. Other tests cover lookups by string
 * view, erasing during iteration and the number of key comparisons a lookup costs.
 */
#include "framework/core/containers/OrderedMap.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using Map = orn::OrderedMap<std::string, int>;

std::vector<std::string> Keys(const Map& m) {
    std::vector<std::string> k;
    for (const auto& [key, value] : m)
        k.push_back(key);
    return k;
}

TEST(OrderedMapTest, IterationFollowsInsertionAcrossEraseAndReinsert) {
    struct Op {
        char kind; // 'i' insert_or_assign, 'e' erase, 'o' operator[]
        const char* key;
        // Not read for 'e'. The cases compare key order alone, so the numbers are just something
        // to store.
        int value;
    };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"plain order", {{'i', "c", 1}, {'i', "a", 2}, {'i', "b", 3}}, {"c", "a", "b"}},
        {"assign keeps place", {{'i', "c", 1}, {'i', "a", 2}, {'i', "c", 9}}, {"c", "a"}},
        {"reinsert goes to end",
         {{'i', "c", 1}, {'i', "a", 2}, {'i', "b", 3}, {'e', "c", 0}, {'i', "c", 4}},
         {"a", "b", "c"}},
        {"erase middle", {{'i', "x", 1}, {'i', "y", 2}, {'i', "z", 3}, {'e', "y", 0}}, {"x", "z"}},
        {"erase missing", {{'i', "x", 1}, {'e', "q", 0}}, {"x"}},
        {"subscript appends", {{'o', "m", 5}, {'o', "k", 6}, {'o', "m", 7}}, {"m", "k"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map m;
        for (const Op& op : c.ops) {
            if (op.kind == 'i')
                m.insert_or_assign(op.key, op.value);
            else if (op.kind == 'e')
                m.erase(op.key);
            else
                m[op.key] = op.value;
        }
        EXPECT_EQ(Keys(m), c.keys);
        // The index agrees with the order after every kind of change.
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            // An erase shifts the entries behind it: when c leaves c, a, b, the a has to be found
            // at 0 and no longer at 1, and a c added again is found at 2.
            EXPECT_EQ(m.index_of(c.keys[i]), static_cast<std::ptrdiff_t>(i));
            ASSERT_NE(m.find(c.keys[i]), m.end());
            EXPECT_EQ(m.find(c.keys[i])->first, c.keys[i]);
        }
    }
}

TEST(OrderedMapTest, LookupByViewAndValues) {
    Map m{{"one", 1}, {"two", 2}};
    // A string_view does not convert to std::string implicitly, so these calls compile only if
    // lookups accept it directly.
    std::string_view key = "two";
    EXPECT_TRUE(m.contains(key));
    EXPECT_TRUE(m.contains("one"));
    EXPECT_FALSE(m.contains("three"));
    ASSERT_NE(m.try_get(key), nullptr);
    EXPECT_EQ(*m.try_get(key), 2);
    EXPECT_EQ(m.try_get("zzz"), nullptr);
    EXPECT_EQ(m.at("one"), 1);
    EXPECT_THROW(m.at("none"), std::out_of_range);
    // An existing entry is left alone: the 100 is not stored, and the iterator points at the entry
    // that still holds 1.
    auto [it, added] = m.try_emplace("one", 100);
    EXPECT_FALSE(added);
    EXPECT_EQ(it->second, 1);
    EXPECT_EQ(m.size(), 2u);
}

TEST(OrderedMapTest, EraseByIteratorReturnsTheNext) {
    orn::OrderedMap<int, int> m;
    for (int i = 0; i < 6; ++i)
        m.emplace(i, i * 10);
    // erase returns the entry after the removed one, so the iterator is advanced by hand only when
    // nothing was erased; doing both would skip an entry.
    for (auto it = m.begin(); it != m.end();) {
        if (it->first % 2 == 0)
            it = m.erase(it);
        else
            ++it;
    }
    std::vector<int> keys;
    for (const auto& e : m)
        keys.push_back(e.first);
    EXPECT_EQ(keys, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(*m.try_get(5), 50);
    // 5 began at index 5, and the erased 0, 2 and 4 all stood before it.
    EXPECT_EQ(m.index_of(5), 2);
}

// Lookups must go through the hash index, not a scan of the entries.
struct CountingKey {
    int v;
};
// The map takes the comparer as a type, so the count is kept outside it, where the test can reset
// and read it.
int g_compares = 0;
struct CountingEq {
    bool operator()(const CountingKey& a, const CountingKey& b) const {
        ++g_compares;
        return a.v == b.v;
    }
};
struct CountingHash {
    std::size_t operator()(const CountingKey& k) const { return std::hash<int>{}(k.v); }
};

TEST(OrderedMapTest, LookupDoesNotScan) {
    orn::OrderedMap<CountingKey, int, CountingHash, CountingEq> m;
    // Large enough to tell the two ways apart: a scan would need about 2,000,000 comparisons,
    // while the limit below is 6,000 and leaves room for hash collisions.
    constexpr int n = 2000;
    m.reserve(n);
    for (int i = 0; i < n; ++i)
        m.try_emplace(CountingKey{i}, i);
    // Filling the map may compare keys as well, and only the lookups are to be counted.
    g_compares = 0;
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(*m.try_get(CountingKey{i}), i);
    // A scan would compare about n * n / 2 times; hashing compares about once per lookup.
    EXPECT_LT(g_compares, 3 * n);
}

} // namespace
