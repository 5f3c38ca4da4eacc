// Saturating double-to-integer conversion and overflow-checked 64-bit arithmetic on hostile values.
#include "framework/core/math/CheckedNumbers.h"

#include "framework/core/math/CheckedField.h"
#include "tests/framework/core/support/CoreFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace orn {
namespace {

// Fractions are cut toward zero (-2.9 gives -2), NaN gives 0, and a value past either end gives
// that end. So 3e9 becomes L32::max() in 32 bits but stays exact in 64.
TEST(CheckedNumbersTest, DoublesSaturateIntoTheTargetRange) {
    using L32 = std::numeric_limits<std::int32_t>;
    using L64 = std::numeric_limits<std::int64_t>;
    constexpr double INF = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        std::int32_t i32;
        std::int64_t i64;
    };
    // The literal 9223372036854775807.0 has no exact double and rounds up to 2^63, one past
    // L64::max(), so it tests the upper limit where a plain cast would be undefined.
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

TEST(CheckedNumbersTest, IntegerArithmeticReportsOverflow) {
    constexpr std::int64_t MIN = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(CheckedSub<std::int64_t>(1000, 400), 600);
    // Subtracting MIN means adding 2^63, which is already one more than MAX before the 1000 is
    // counted.
    EXPECT_EQ(CheckedSub<std::int64_t>(1000, MIN), std::nullopt);
    EXPECT_EQ(CheckedSub<std::int64_t>(MIN, 1), std::nullopt);
    EXPECT_EQ(CheckedAdd<std::int64_t>(MAX - 1, 1), MAX);
    EXPECT_EQ(CheckedAdd<std::int64_t>(MAX, 1), std::nullopt);
    // 3037000499 is the largest integer whose square fits: the next one squares to
    // 9223372037000250000, just above MAX at 9223372036854775807.
    EXPECT_EQ(CheckedMul<std::int64_t>(3037000499, 3037000499), 3037000499LL * 3037000499LL);
    EXPECT_EQ(CheckedMul<std::int64_t>(3037000500, 3037000500), std::nullopt);
    // The magnitude of MIN is MAX + 1, so its negation has no 64-bit value.
    EXPECT_EQ(CheckedMul<std::int64_t>(MIN, -1), std::nullopt);
    // The type is the operands': a 32-bit sum overflows where the 64-bit one does not.
    EXPECT_EQ(CheckedAdd<std::int32_t>(2147483647, 1), std::nullopt);
    EXPECT_EQ(CheckedAdd<std::int64_t>(2147483647, 1), 2147483648LL);
}

// These checks need the fixture for th(), through which the logged warnings are read back; the
// plain tests in this file log nothing they look at.
class CheckedFieldTest : public testing::CoreFixture {};

TEST_F(CheckedFieldTest, AFieldIsKeptOnlyWithinItsBoundsAndARefusalNamesIt) {
    constexpr double INF = std::numeric_limits<double>::infinity();
    constexpr double FMAX = std::numeric_limits<float>::max();
    // Below the smallest normal float but still representable, so the field must keep it rather
    // than refuse it or flush it to zero.
    const float denormal = 1e-39f;
    struct Case {
        double v;
        bool kept;
        // Cases that give only a value and a verdict use the range 0 to 30, with both ends
        // included.
        double lo = 0, hi = 30;
    };
    for (const Case& c : {Case{0.0, true}, Case{30.0, true}, Case{12.5, true}, Case{denormal, true},
                          Case{-1.0, false}, Case{30.001, false}, Case{INF, false}, Case{-INF, false},
                          Case{std::numeric_limits<double>::quiet_NaN(), false}, Case{1e39, false},
                          // Bounds past the float range: the stored type is the limit.
                          Case{1e39, false, 0, 1e40}, Case{-1e39, false, -1e40, 0}, Case{FMAX, true, 0, 1e40},
                          Case{-FMAX, true, -1e300, 0}, Case{FMAX * 1.0000001, false, 0, 1e40},
                          Case{INF, false, 0, INF}}) {
        SCOPED_TRACE(c.v);
        // InBounds knows no stored type: past the float range it keeps what the field refuses.
        EXPECT_EQ(InBounds(c.v, c.lo, c.hi).has_value(), c.kept || (c.v >= c.lo && c.v <= c.hi));
        // Lines from the previous case must go first, or the count below would include its
        // warning.
        th().ClearLines();
        const auto f = CheckedField("trap trigger_time", c.v, c.lo, c.hi);
        ASSERT_EQ(f.has_value(), c.kept);
        if (c.kept) EXPECT_EQ(*f, static_cast<float>(c.v));
        const auto lines = th().Lines(eng::LogKind::Warning);
        // A refusal logs exactly one warning and a kept value none. The assert also guards
        // lines[0] below, which would be out of range if nothing was logged.
        ASSERT_EQ(lines.size(), c.kept ? 0u : 1u);
        if (!c.kept) EXPECT_NE(lines[0].find("bad trap trigger_time:"), std::string::npos) << lines[0];
    }
}

// The step is |total| / frames rounded up, and at least 1 even for a total of 0. For example 91
// over 90 frames needs 2, and 2147483647 over 3000 is 715827.9, so 715828. With zero or negative
// frames the whole total is one step.
TEST(CheckedNumbersTest, ACountUpStepEndsAnyCountWithinItsFrames) {
    using L32 = std::numeric_limits<std::int32_t>;
    using L64 = std::numeric_limits<std::int64_t>;
    // 2^63 fits in an unsigned 64-bit value but not in a signed one, so magnitudes are unsigned
    // here. For INT64_MIN the unsigned 0 - x below gives 2^63, where a signed negation would
    // overflow.
    constexpr std::uint64_t HALF = std::uint64_t{1} << 63; // |INT64_MIN|
    struct Case {
        std::int64_t total, frames;
        std::uint64_t step;
    };
    for (const Case& c : {Case{0, 90, 1}, Case{90, 90, 1}, Case{91, 90, 2}, Case{-91, 90, 2},
                          Case{2000, 3000, 1}, Case{L32::max(), 3000, 715828}, Case{L32::min(), 3000, 715828},
                          Case{5, 0, 5}, Case{5, -3, 5}, Case{L64::min(), 1, HALF}, Case{L64::max(), 1, HALF - 1},
                          Case{L64::min(), 2, HALF / 2}, Case{L64::min() + 1, 3, HALF / 3 + 1}}) {
        SCOPED_TRACE(c.total);
        const std::uint64_t step = CountUpStep(c.total, c.frames);
        EXPECT_EQ(step, c.step);
        // Counted up by `step` a frame, |total| is reached within the frames (one when none are given).
        const std::uint64_t n = c.total < 0 ? 0 - static_cast<std::uint64_t>(c.total)
                                            : static_cast<std::uint64_t>(c.total);
        const std::uint64_t frames = c.frames > 0 ? static_cast<std::uint64_t>(c.frames) : 1;
        // This is a rounded-up division: 91 by steps of 2 takes 46 frames, within 90. The largest
        // sum, 2^63 + 2^63 - 1, still just fits in 64 bits.
        EXPECT_LE((n + step - 1) / step, frames);
    }
}

} // namespace
} // namespace orn
