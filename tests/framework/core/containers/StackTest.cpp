/*
 * Checks a stack container and a pair-of-integers value type. The stack cases run pushes, pops and
 * a clear on one local stack, so each count depends on the steps before it. The other case runs a
 * table of pairs through equality, hash and text, then hashes a whole grid to look for collisions.
 */
#include "framework/core/containers/Stack.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "framework/core/math/Int2.h"
#include "framework/core/log/ToText.h"

namespace {

TEST(StackTest, EmptyStackGivesNullAndRemovesNothing) {
    orn::Stack<std::string*> s;
    EXPECT_EQ(s.Peek(), nullptr);
    EXPECT_EQ(s.Pop(), nullptr);
    EXPECT_EQ(s.Count(), 0);
    std::string a = "a";
    s.Push(&a);
    EXPECT_EQ(s.Peek(), &a);
    EXPECT_EQ(s.Count(), 1);
}

TEST(StackTest, LastInFirstOutAndEnumeratesBottomFirst) {
    orn::Stack<int> s;
    for (int i = 1; i <= 3; ++i)
        s.Push(i);
    std::vector<int> order(s.begin(), s.end());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(s.Pop(), 3);
    EXPECT_EQ(s.Peek(), 2);
    EXPECT_EQ(s.Count(), 2);
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    // An empty stack of int pops as 0, the same value a stored 0 would give, so only Count tells
    // the two apart.
    EXPECT_EQ(s.Pop(), 0);
}

TEST(Int2Test, EqualityHashAndText) {
    struct Case {
        orn::Int2 a, b;
        bool equal;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0}, true},
        {{1, 2}, {1, 2}, true},
        {{1, 2}, {2, 1}, false},
        {{-1, 0}, {0, -1}, false},
        {{INT32_MIN, INT32_MAX}, {INT32_MIN, INT32_MAX}, true},
    };
    std::hash<orn::Int2> h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.ToString() + " vs " + c.b.ToString());
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
        // Unequal pairs may share a hash, so only equal rows are compared.
        if (c.equal) EXPECT_EQ(h(c.a), h(c.b));
    }
    EXPECT_EQ(orn::ToText(orn::Int2(3, -4)), "(3, -4)");

    // Tiles of a 64 x 64 map all land in distinct hash values.
    std::unordered_set<std::size_t> hashes;
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y)
            hashes.insert(h(orn::Int2(x, y)));
    EXPECT_EQ(hashes.size(), 64u * 64u);
}

} // namespace
