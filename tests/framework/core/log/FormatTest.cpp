/*
 * Pins the text that values turn into and the way a format string places them. Two tests build
 * their results while filling a table and then compare strings. The last feeds in malformed
 * formats, which must come back unformatted with a mark at the end and no exception.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "framework/core/log/Format.h"
#include "framework/core/log/ToText.h"

namespace {

enum class Plain { A = 0, B = 7 };
enum class Named { Red, Green };
// ToText uses this overload for Named. An empty name falls back to the number, so Green becomes
// "1"; Plain has no such function and shows its number directly.
std::string_view EnumName(Named n) { return n == Named::Red ? "Red" : ""; }

struct WithToString {
    std::string ToString() const { return "custom"; }
};

TEST(ToTextTest, SharedTextForms) {
    struct Case {
        std::string got;
        std::string want;
    };
    // A float is rounded to 7 significant digits and a double to 15: 123456789.0f gives
    // 1.234568E+08, and 1.0 / 3.0 gives fifteen threes. Negative zero loses its sign.
    const Case cases[] = {
        {orn::ToText(0), "0"},
        {orn::ToText(-42), "-42"},
        {orn::ToText(std::int64_t{-9000000000}), "-9000000000"},
        {orn::ToText(std::uint64_t{18446744073709551615ull}), "18446744073709551615"},
        {orn::ToText(true), "True"},
        {orn::ToText(false), "False"},
        {orn::ToText(1.5f), "1.5"},
        {orn::ToText(0.1f), "0.1"},
        {orn::ToText(123456789.0f), "1.234568E+08"},
        {orn::ToText(1e10f), "1E+10"},
        {orn::ToText(1e-5f), "1E-05"},
        {orn::ToText(0.1), "0.1"},
        {orn::ToText(1.0 / 3.0), "0.333333333333333"},
        {orn::ToText(1e300), "1E+300"},
        {orn::ToText(-0.0), "0"},
        {orn::ToText(-0.0f), "0"},
        {orn::ToText(std::nan("")), "NaN"},
        {orn::ToText(std::numeric_limits<float>::infinity()), "Infinity"},
        {orn::ToText(-std::numeric_limits<double>::infinity()), "-Infinity"},
        {orn::ToText(Plain::B), "7"},
        {orn::ToText(Named::Red), "Red"},
        {orn::ToText(Named::Green), "1"},
        {orn::ToText(std::string("abc")), "abc"},
        {orn::ToText(static_cast<const char*>(nullptr)), ""},
        {orn::ToText(WithToString{}), "custom"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FormatTest, PlaceholdersAlignmentAndBraces) {
    struct Case {
        std::string got;
        std::string want;
    };
    // The alignment is a minimum width: 12 in 5 columns gets three leading spaces, a negative
    // width pads on the right, and 12345 in 3 columns is not cut. A specifier such as F2 is
    // accepted but leaves the value's text unchanged.
    const Case cases[] = {
        {orn::Format("a {0} b {1}", 1, "x"), "a 1 b x"},
        {orn::Format("{1}{0}{1}", 'a', 'b'), "bab"},
        {orn::Format("[{0,-5}]", "ab"), "[ab   ]"},
        {orn::Format("[{0,5}]", 12), "[   12]"},
        {orn::Format("[{0, 3 }]", 12345), "[12345]"},
        {orn::Format("{{{0}}}", true), "{True}"},
        {orn::Format("{0:F2}", 1.5), "1.5"},
        {orn::Format("no args {{}}"), "no args {}"},
        {orn::Format("{0} {0}", std::string_view("v")), "v v"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FormatTest, BadFormatGivesRawTextAndMarkNeverThrows) {
    // Only one argument is passed, so {1} is well formed but out of range.
    const char* bad[] = {"{1}", "{0", "x}", "{}", "{a}", "{0,}", "{0,-}", "{-1}", "{99999999}", "{0,999999999}",
                         "{0:x{}"};
    for (const char* f : bad) {
        std::string out;
        EXPECT_NO_THROW(out = orn::Format(f, 5)) << f;
        EXPECT_EQ(out, std::string(f) + " [bad format]") << f;
    }
    // A valid prefix written before the fault is not kept.
    std::string out = "keep:";
    // The text already in out has to survive: the partial "1 then " is withdrawn back to "keep:"
    // before the raw format and the mark are appended.
    orn::FormatTo(out, "{0} then {", 1);
    EXPECT_EQ(out, "keep:{0} then { [bad format]");
}

} // namespace
