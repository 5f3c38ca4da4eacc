/*
 * Pins how the two- and three-component JSON vectors convert to and from the engine's vectors, and
 * how nlohmann::json reads and writes them. Conversion is checked as a round trip, reading through
 * get<> on parsed text, and writing through the implicit conversion to json. The tests share no
 * state.
 */
#include "framework/core/serial/JsonVector.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <vector>

namespace {

using orn::JsonV2;
using orn::JsonV3;

TEST(JsonVectorTest, ConvertBothWays) {
    // These values are exact in binary floating point, so equality is a fair comparison after the
    // round trip.
    const JsonV3 v = JsonV3::Convert(eng::Vector3(1, -2, 3.5f));
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, -2);
    EXPECT_EQ(v.z, 3.5f);
    EXPECT_EQ(JsonV3::Convert(v), eng::Vector3(1, -2, 3.5f));
    const JsonV3 z = JsonV3::zero();
    EXPECT_EQ(z.x + z.y + z.z, 0);
    const JsonV2 w = JsonV2::Convert(eng::Vector2(4, 5));
    EXPECT_EQ(JsonV2::Convert(w), eng::Vector2(4, 5));
    EXPECT_EQ(JsonV2::zero().x, 0);
}

TEST(JsonVectorTest, ReadingTakesOnlyPresentMembers) {
    struct Case {
        const char* text;
        JsonV3 want;
    };
    // An absent member stays 0 and an unknown one such as w is ignored.
    const Case cases[] = {
        {R"({"x":1,"y":2,"z":3})", {1, 2, 3}},
        {R"({"y":2})", {0, 2, 0}},
        {R"({})", {0, 0, 0}},
        {R"({"x":1.5,"w":9})", {1.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonV3 v = nlohmann::json::parse(c.text).get<JsonV3>();
        EXPECT_EQ(v.x, c.want.x);
        EXPECT_EQ(v.y, c.want.y);
        EXPECT_EQ(v.z, c.want.z);
    }
    const JsonV2 v2 = nlohmann::json::parse(R"({"x":7})").get<JsonV2>();
    EXPECT_EQ(v2.x, 7);
    EXPECT_EQ(v2.y, 0);
    // A member of the wrong type is the reader's error, not a silent zero.
    EXPECT_THROW(nlohmann::json::parse(R"({"x":"a"})").get<JsonV2>(), nlohmann::json::exception);
}

TEST(JsonVectorTest, WrittenAsObjects) {
    const nlohmann::json j = JsonV3{1, 2, 3};
    // The components are written as floating-point numbers, hence 1.0 and not 1.
    EXPECT_EQ(j.dump(), R"({"x":1.0,"y":2.0,"z":3.0})");
}

} // namespace
