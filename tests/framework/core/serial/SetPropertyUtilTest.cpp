/*
 * Tests the setters that assign a value only when it differs from the current one and return
 * whether it changed. Each test checks both the returned flag and the stored value, since callers
 * rely on the two agreeing. Floats, other value types and pointers each have their own idea of
 * equality.
 */
#include "framework/core/serial/SetPropertyUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace {

namespace spu = orn::SetPropertyUtil;

TEST(SetPropertyUtilTest, FloatChangesByValueWithNaNEqualToItself) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float current, next;
        bool changed;
    };
    // NaN to NaN counts as no change although NaN != NaN, so setting it repeatedly reports
    // nothing. 1e-45f rounds to the smallest subnormal float and still counts as a change from 0,
    // so no tolerance is applied.
    const Case cases[] = {
        {nan, nan, false}, {-0.0f, 0.0f, false}, {1.5f, 1.5f, false},  {1.0f, 2.0f, true},
        {nan, 1.0f, true}, {1.0f, nan, true},    {0.0f, 1e-45f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " -> " << c.next);
        float v = c.current;
        EXPECT_EQ(spu::SetStruct(v, c.next), c.changed);
        if (c.changed) {
            EXPECT_TRUE(v == c.next || (std::isnan(v) && std::isnan(c.next)));
        } else {
            // -0.0 == 0.0, so only the sign bit can show that an unchanged value was not
            // overwritten.
            EXPECT_EQ(std::signbit(v), std::signbit(c.current)); // untouched
        }
    }
}

TEST(SetPropertyUtilTest, StructsOfOtherTypes) {
    bool b = false;
    EXPECT_FALSE(spu::SetStruct(b, false));
    EXPECT_TRUE(spu::SetStruct(b, true));
    EXPECT_TRUE(b);
    int i = 3;
    EXPECT_FALSE(spu::SetEquatableStruct(i, 3));
    EXPECT_TRUE(spu::SetEquatableStruct(i, 4));
    EXPECT_EQ(i, 4);
    std::string s = "a";
    EXPECT_FALSE(spu::SetEquatableStruct(s, std::string("a")));
    EXPECT_TRUE(spu::SetEquatableStruct(s, std::string("b")));
    EXPECT_EQ(s, "b");
    std::optional<std::string> o;
    EXPECT_FALSE(spu::SetEquatableStruct(o, std::nullopt));
    // An empty string is a value, so going from nullopt to "" is a change, and so is going back.
    EXPECT_TRUE(spu::SetEquatableStruct(o, std::optional<std::string>("")));
    EXPECT_TRUE(spu::SetEquatableStruct(o, std::nullopt));
}

struct Named {
    std::string name;
    bool operator==(const Named& o) const { return name == o.name; }
};
// It has no operator==, so SetClass has only the address to compare.
struct Opaque {
    int v = 0;
};

TEST(SetPropertyUtilTest, ClassesCompareNullThenValue) {
    Named a{"a"}, a2{"a"}, b{"b"};
    struct Case {
        const char* name;
        Named* current;
        Named* next;
        bool changed;
    };
    const Case cases[] = {
        {"null to null", nullptr, nullptr, false}, {"null to object", nullptr, &a, true},
        {"object to null", &a, nullptr, true},     {"same object", &a, &a, false},
        {"equal object", &a, &a2, false},          {"different object", &a, &b, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Named* cur = c.current;
        EXPECT_EQ(spu::SetClass(cur, c.next), c.changed);
        // For the equal object this must still be &a and not &a2: equal contents leave the old
        // pointer in place.
        EXPECT_EQ(cur, c.changed ? c.next : c.current);
    }

    // Without ==, identity decides.
    Opaque x, y;
    Opaque* p = &x;
    EXPECT_FALSE(spu::SetClass(p, &x));
    EXPECT_TRUE(spu::SetClass(p, &y));
    EXPECT_EQ(p, &y);

    std::shared_ptr<Named> sp;
    auto made = std::make_shared<Named>(Named{"n"});
    EXPECT_TRUE(spu::SetClass(sp, made));
    EXPECT_EQ(sp, made);
    // A different object with equal contents is not a change, so sp keeps sharing ownership with
    // made.
    EXPECT_FALSE(spu::SetClass(sp, std::make_shared<Named>(Named{"n"})));
    EXPECT_EQ(sp, made);
}

} // namespace
