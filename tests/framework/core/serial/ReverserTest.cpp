/*
 * Checks sorting by a property chosen at run time: a comparer is built from a registered type and
 * a property name, then handed to the standard sorts or called directly. Item and Other are
 * registered once during static initialization, and the tests only read those tables. The cases
 * cover case-insensitive text, numbers, null pointers and failed lookups. The last test goes below
 * the comparer to the function that orders two property values.
 */
#include "framework/core/serial/Reverser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Item {
    std::optional<std::string> name;
    int level = 0;
    float weight = 0;
};

struct Other {
    int level = 0;
};

// Initializing this constant runs the registration before main, so the tables exist by the time a
// test builds a comparer. Without them the constructors would throw.
const bool registered = [] {
    orn::PropertyTable::Register<Item>("orn.test.Item")
        .Add("name", &Item::name)
        .Add("level", &Item::level)
        .Add("weight", &Item::weight);
    orn::PropertyTable::Register<Other>("orn.test.Other").Add("level", &Other::level);
    return true;
}();

// Turns the sorted items into a list that is easy to compare, with a visible mark for an item
// without a name.
std::vector<std::string> Names(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const Item& i : items)
        out.push_back(i.name.value_or("<null>"));
    return out;
}

TEST(ReverserTest, TextIgnoresCaseAndNullComesFirst) {
    using D = orn::ReverserInfo::Direction;
    struct Case {
        D direction;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {D::ASC, {"<null>", "apple", "Banana", "cherry", "Ëlan", "ëmu"}},
        {D::DESC, {"ëmu", "Ëlan", "cherry", "Banana", "apple", "<null>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction == D::ASC ? "ASC" : "DESC");
        // Ëlan and ëmu differ in the case of their first letter, so they end up ordered by l
        // before m only if folding reaches beyond ASCII. Both come after cherry.
        std::vector<Item> items = {{"cherry"}, {"Banana"}, {"ëmu"}, {std::nullopt}, {"apple"}, {"Ëlan"}};
        std::stable_sort(items.begin(), items.end(),
                         orn::Reverser<Item>("orn.test.Item", "name", c.direction));
        EXPECT_EQ(Names(items), c.order);
    }
    orn::Reverser<Item> asc(std::type_index(typeid(Item)), "name", D::ASC);
    EXPECT_LT(asc.Compare(Item{"apple"}, Item{"Banana"}), 0);
    EXPECT_EQ(asc.Compare(Item{"APPLE"}, Item{"apple"}), 0);
    // No name and an empty name are distinct, and the missing one comes first.
    EXPECT_LT(asc.Compare(Item{std::nullopt}, Item{""}), 0);
}

TEST(ReverserTest, NumbersCompareByValue) {
    std::vector<Item> items = {{"a", 10, 2.5f}, {"b", 9, -1.0f}, {"c", 100, 0.5f}};
    // This comparer finds its table from an object, where the others here use a name.
    std::sort(items.begin(), items.end(),
              orn::Reverser<Item>(items[0], "level", orn::ReverserInfo::Direction::ASC));
    EXPECT_EQ(Names(items), (std::vector<std::string>{"b", "a", "c"})); // 9 < 10 < 100, not as text
    std::sort(items.begin(), items.end(),
              orn::Reverser<Item>("orn.test.Item", "weight", orn::ReverserInfo::Direction::DESC));
    EXPECT_EQ(Names(items), (std::vector<std::string>{"a", "c", "b"}));
}

TEST(ReverserTest, PointersToObjectsWithNullFirst) {
    auto a = std::make_shared<Item>(Item{"a", 2});
    auto b = std::make_shared<Item>(Item{"b", 1});
    std::vector<std::shared_ptr<Item>> v = {a, nullptr, b};
    // The element type is a pointer, yet the table is that of the object it points to. A null
    // element sorts before every object when ascending.
    std::sort(
        v.begin(), v.end(),
        orn::Reverser<std::shared_ptr<Item>>("orn.test.Item", "level", orn::ReverserInfo::Direction::ASC));
    EXPECT_EQ(v[0], nullptr);
    EXPECT_EQ(v[1], b);
    EXPECT_EQ(v[2], a);
}

TEST(ReverserTest, BuildingFailsForUnknownNames) {
    using D = orn::ReverserInfo::Direction;
    EXPECT_THROW(orn::Reverser<Item>("orn.test.Missing", "name", D::ASC), std::invalid_argument);
    EXPECT_THROW(orn::Reverser<Item>("orn.test.Item", "nosuch", D::ASC), std::invalid_argument);
    // The table and the property both exist, but they describe Other, so they cannot be used to
    // read an Item.
    EXPECT_THROW(orn::Reverser<Item>("orn.test.Other", "level", D::ASC), std::invalid_argument);
    EXPECT_THROW(orn::Reverser<Item>(std::type_index(typeid(int)), "level", D::ASC), std::invalid_argument);
    try {
        orn::Reverser<Item>("orn.test.Missing", "name", D::ASC);
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("orn.test.Missing"), std::string::npos);
    }
}

TEST(ReverserTest, ValueOrderingRules) {
    using V = orn::PropertyValue;
    struct Case {
        V a, b;
        int sign;
    };
    // The order across kinds is null, then numbers, then text. Integers and doubles compare by
    // value, so 2 equals 2.0, and NaN sorts below even -1e300. Text is folded first, and a prefix
    // comes before the longer string.
    const Case cases[] = {
        {V{}, V{}, 0},
        {V{}, V{std::int64_t{-5}}, -1},
        {V{std::string("x")}, V{}, 1},
        {V{std::int64_t{2}}, V{2.0}, 0},
        {V{std::int64_t{2}}, V{2.5}, -1},
        {V{std::numeric_limits<double>::quiet_NaN()}, V{-1e300}, -1},
        {V{std::string("abc")}, V{std::string("ABD")}, -1},
        {V{std::string("ab")}, V{std::string("AB c")}, -1},
        {V{std::string("Ωmega")}, V{std::string("ωmega")}, 0},
        {V{std::string("Жук")}, V{std::string("жук")}, 0},
        {V{std::string("Z")}, V{std::string("a")}, 1}, // folded: z after a
        {V{std::int64_t{9}}, V{std::string("1")}, -1}, // numbers before text
    };
    for (const Case& c : cases) {
        const int r = orn::ComparePropertyValues(c.a, c.b);
        // Only the sign of the result matters, so it is reduced to -1, 0 or 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.index() << " vs " << c.b.index();
        // Swapping the arguments must flip the sign. The standard sorts rely on that consistency.
        const int back = orn::ComparePropertyValues(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

} // namespace
