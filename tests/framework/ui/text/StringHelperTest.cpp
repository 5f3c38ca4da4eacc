/*
 * Checks placeholder formatting of numbers and text, and the localised lookups that fill such
 * templates. Formatting is compared case by case with exact strings, including malformed formats,
 * which come back as they were. The lookups read whatever source NetHooks holds, which is shared
 * state, so the test resets it before and after installing its own.
 */
#include "framework/ui/text/StringHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/net/NetHooks.h"
#include "framework/ui/text/Localization.h"

namespace orn {
namespace {

TEST(StringHelperTest, FormatsNumbersWithSpecifiers) {
    struct Case {
        std::string got;
        std::string want;
    };
    // Halves round away from zero, so 2.25 gives 2.3 and -2.25 gives -2.3. 1.005 gives 1.00
    // because the nearest double lies just below it. A negative that rounds to zero loses its
    // sign. D3 pads the digits without counting the minus, and P multiplies by 100 first.
    const Case cases[] = {
        {StringHelper::Format("", 1, "x"), ""},
        {StringHelper::Format("{0}-{1}", 3, std::string("b")), "3-b"},
        {StringHelper::Format("{0:F1}", 2.25), "2.3"},
        {StringHelper::Format("{0:F1}", -2.25), "-2.3"},
        {StringHelper::Format("{0:F0}", 9.5), "10"},
        {StringHelper::Format("{0:F1}", -0.01), "0.0"},
        {StringHelper::Format("{0:F2}", 1.005), "1.00"},
        {StringHelper::Format("{0:F}", 1.0f), "1.00"},
        {StringHelper::Format("{0:F0}", 7), "7"},
        {StringHelper::Format("{0:P1}", 0.125), "12.5%"},
        {StringHelper::Format("{0:P0}", 0.5f), "50%"},
        {StringHelper::Format("{0:D3}", 7), "007"},
        {StringHelper::Format("{0:D3}", -7), "-007"},
        {StringHelper::Format("{0:N0}", 1234567), "1,234,567"},
        {StringHelper::Format("{0:X}", 255), "FF"},
        {StringHelper::Format("{0:0.00}", 3.14159), "3.14"},
        {StringHelper::Format("{0:0.##}", 2.5), "2.5"},
        {StringHelper::Format("{0:#,##0}", 12345), "12,345"},
        {StringHelper::Format("{0:0%}", 0.25), "25%"},
        {StringHelper::Format("{0:00}:{1:00}", 5, 9), "05:09"},
        {StringHelper::Format("{{{0}}}", 1), "{1}"},
        {StringHelper::Format("{0,4}|{0,-4}|", 12), "  12|12  |"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(StringHelperTest, BadFormatGivesTheFormatUnchanged) {
    // With one argument, these are an index past the end, an unclosed slot, a lone closing brace
    // and an index that is not a number.
    for (const char* bad : {"{1}", "{0", "a}b", "{x}"}) {
        EXPECT_EQ(StringHelper::Format(bad, 1), bad);
    }
    EXPECT_EQ(StringHelper::Format("{0}"), "{0}");
}

// Leaves GetCurFont at its default, which the test below sees as null.
struct FakeSource : ILocaliser {
    std::string GetCurLanguage() override { return "en"; }
    std::string GetLocString(std::string_view id) override {
        return id == "ID_TWO" ? "{0} and {1}" : "t:" + std::string(id);
    }
};

TEST(LocalizationTest, FallsBackWithoutSourceAndFormatsWithOne) {
    NetHooks::Reset();
    EXPECT_EQ(Localization::Source(), nullptr);
    EXPECT_EQ(Localization::GetLocString("ID_X"), "MS_ID_X");
    EXPECT_EQ(Localization::GetCurFont(), nullptr);
    FakeSource src;
    NetHooks::SetLocaliser(&src);
    std::vector<std::string> values{"a", "b"};
    EXPECT_EQ(Localization::GetLocString("ID_X"), "t:ID_X");
    EXPECT_EQ(Localization::GetLocFormatString("ID_TWO", values), "a and b");
    EXPECT_EQ(Localization::GetCurFont(), nullptr);
    // `src` is a local, so the hook must let go of it before the test returns.
    NetHooks::Reset();
}

} // namespace
} // namespace orn
