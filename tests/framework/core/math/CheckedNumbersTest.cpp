// Saturating double-to-integer conversion and overflow-checked 64-bit arithmetic on hostile values.
#include "framework/core/math/CheckedNumbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace orn {
namespace {

TEST(CheckedNumbersTest, DoublesSaturateIntoTheTargetRange) {
    using L32 = std::numeric_limits<std::int32_t>;
    using L64 = std::numeric_limits<std::int64_t>;
    constexpr double INF = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        std::int32_t i32;
        std::int64_t i64;
    };
    for (const Case& c :
         {Case{0.0, 0, 0}, Case{-2.9, -2, -2}, Case{2.9, 2, 2},
          Case{std::numeric_limits<double>::quiet_NaN(), 0, 0}, Case{INF, L32::max(), L64::max()},
          Case{-INF, L32::min(), L64::min()}, Case{3e9, L32::max(), 3000000000},
          Case{-3e9, L32::min(), -3000000000}, Case{2147483647.5, L32::max(), 2147483647},
          Case{-2147483648.5, L32::min(), -2147483648}, Case{1e19, L32::max(), L64::max()},
          Case{9223372036854775807.0, L32::max(), L64::max()}}) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(SaturateCast<std::int32_t>(c.v), c.i32);
        EXPECT_EQ(SaturateCast<std::int64_t>(c.v), c.i64);
    }
    EXPECT_EQ(SaturateCast<std::uint8_t>(-1.0), 0);
    EXPECT_EQ(SaturateCast<std::uint8_t>(300.0), 255);
}

TEST(CheckedNumbersTest, SixtyFourBitArithmeticReportsOverflow) {
    constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
    std::int64_t out = 0;
    EXPECT_TRUE(CheckedSub(1000, 400, out));
    EXPECT_EQ(out, 600);
    EXPECT_FALSE(CheckedSub(1000, MIN, out));
    EXPECT_FALSE(CheckedSub(MIN, 1, out));
    EXPECT_TRUE(CheckedAdd(MAX - 1, 1, out));
    EXPECT_EQ(out, MAX);
    EXPECT_FALSE(CheckedAdd(MAX, 1, out));
    EXPECT_TRUE(CheckedMul(3037000499, 3037000499, out));
    EXPECT_FALSE(CheckedMul(3037000500, 3037000500, out));
    EXPECT_FALSE(CheckedMul(MIN, -1, out));
}

} // namespace
} // namespace orn
