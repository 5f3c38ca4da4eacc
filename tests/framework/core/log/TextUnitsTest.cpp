// Text counted and ordered in UTF-16 code units, read from UTF-8 with bad bytes as U+FFFD.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "framework/core/log/TextUnits.h"

namespace orn {
namespace {

using namespace TextUnits;

TEST(TextUnitsTest, LengthCountsUtf16UnitsAndBadBytesAsOne) {
    struct Case {
        std::string text;
        std::size_t units;
    };
    for (const Case& c : std::vector<Case>{
             {"", 0},
             {"abc", 3},
             {"\xC3\xA9", 1},         // é
             {"\xF0\x9F\x98\x80", 2}, // 😀
             {"\xFF", 1},             // lone bad byte
             {"\xE4\xB8", 2},         // a cut three-byte sequence: two bad bytes
             {"a\xF0\x9F\x98\x80"
              "b",
              4},
             {"\xF4\x90\x80\x80", 4}, // above U+10FFFF: four bad bytes
         }) {
        EXPECT_EQ(Utf16Length(c.text), c.units) << c.text;
    }
    std::vector<char32_t> cps;
    ForEachCodePoint("a\xFF\xC3\xA9", [&](char32_t cp) { cps.push_back(cp); });
    EXPECT_EQ(cps, (std::vector<char32_t>{U'a', 0xFFFD, 0xE9}));
}

// Hostile bytes as the text units read them: a lead byte with its continuation bytes and a value up to
// U+10FFFF is one code point (overlong forms and surrogates included); any other byte is one U+FFFD and
// the walk goes on at the next byte.
TEST(TextUnitsTest, HostileUtf8GoldenCodePoints) {
    constexpr char32_t R = 0xFFFD;
    struct Case {
        const char* name;
        std::string in;
        std::vector<char32_t> cps;
    };
    const Case cases[] = {
        {"overlong C0", "\xC0\x80", {0x0}},
        {"overlong C1", "\xC1\xBF", {0x7F}},
        {"overlong E0", "\xE0\x80\xAF", {0x2F}},
        {"overlong F0", "\xF0\x80\x80\x80", {0x0}},
        {"high surrogate", "\xED\xA0\x80", {0xD800}},
        {"low surrogate", "\xED\xBF\xBF", {0xDFFF}},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"above U+10FFFF F4", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"above U+10FFFF F5", "\xF5\x80\x80\x80", {R, R, R, R}},
        {"above U+10FFFF F7", "\xF7\xBF\xBF\xBF", {R, R, R, R}},
        {"five-byte form", "\xF8\x88\x80\x80\x80", {R, R, R, R, R}},
        {"three-byte cut at end", "ab\xE2\x82", {U'a', U'b', R, R}},
        {"three-byte cut by ascii", "\xE2\x82z", {R, R, U'z'}},
        {"four-byte cut at end", "\xF0\x9F\x98", {R, R, R}},
        {"two-byte cut by lead", "\xC3\xC3\xA9", {R, 0xE9}},
        {"lone continuations", "\x80\xBF", {R, R}},
        {"FE FF", "\xFE\xFF", {R, R}},
        {"real replacement character", "\xEF\xBF\xBD", {R}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char32_t> cps;
        ForEachCodePoint(c.in, [&](char32_t cp) { cps.push_back(cp); });
        EXPECT_EQ(cps, c.cps);
        std::size_t units = 0;
        for (char32_t cp : c.cps)
            units += cp >= 0x10000 ? 2 : 1;
        EXPECT_EQ(Utf16Length(c.in), units);
        // Where a cut stops: after the first code point, whatever its byte length.
        std::size_t i = 0;
        NextCodePoint(c.in, i);
        EXPECT_EQ(CutUtf16(c.in, c.cps[0] >= 0x10000 ? 2 : 1), c.in.substr(0, i));
        EXPECT_EQ(TrimWhiteSpace(c.in), c.in);
    }
    // Inside an order the same readings hold: a surrogate sorts before U+E000, a bad byte after U+10FFFF.
    EXPECT_LT(CompareOrdinalUtf16("\xED\xA0\x80", "\xEE\x80\x80"), 0);
    EXPECT_GT(CompareOrdinalUtf16("\xF4\x90\x80\x80", "\xF4\x8F\xBF\xBF"), 0);
}

TEST(TextUnitsTest, CutKeepsWholeCodePointsWithinTheUnits) {
    struct Case {
        std::string text;
        std::size_t units;
        std::string cut;
    };
    for (const Case& c : std::vector<Case>{
             {"abc", 3, "abc"},
             {"abc", 2, "ab"},
             {"abc", 0, ""},
             {"", 5, ""},
             {"a\xF0\x9F\x98\x80", 2, "a"}, // the emoji's two units do not fit in one
             {"a\xF0\x9F\x98\x80", 3, "a\xF0\x9F\x98\x80"},
             {"\xC3\xA9\xC3\xA9", 1, "\xC3\xA9"},
             {"\xE4\xB8z", 2, "\xE4\xB8"}, // two bad bytes, one unit each
         }) {
        EXPECT_EQ(CutUtf16(c.text, c.units), c.cut) << c.text << " " << c.units;
    }
}

TEST(TextUnitsTest, TrimRemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    const std::string ideo = "\xE3\x80\x80", nbsp = "\xC2\xA0";
    struct Case {
        std::string in, out;
    };
    for (const Case& c : std::vector<Case>{
             {ideo + "name" + ideo, "name"},
             {nbsp + " \t name\n" + nbsp, "name"},
             {"a" + ideo + "b", "a" + ideo + "b"},
             {ideo + nbsp + " ", ""},
             {"\xE2\x80\x8B"
              "x",
              "\xE2\x80\x8B"
              "x"}, // zero-width space is not White_Space
             {"\xFF ", "\xFF"},
         }) {
        EXPECT_EQ(std::string(TrimWhiteSpace(c.in)), c.out) << c.in;
    }
}

TEST(TextUnitsTest, OrdinalOrderFollowsUtf16UnitsNotCodePoints) {
    const std::string emoji = "\xF0\x9F\x98\x80", fullA = "\xEF\xBC\xA1"; // D83D DE00, FF21
    struct Case {
        std::string a, b;
        int sign;
    };
    for (const Case& c : std::vector<Case>{
             {emoji, fullA, -1},
             {fullA, emoji, 1},
             {"x" + emoji + "1", "x" + fullA + "0", -1},
             {"abc", "abd", -1},
             {"ab", "abc", -1},
             {"", "", 0},
             {"B", "a", -1},
             {"\xC3\xA9", "\xC3\xA8", 1},
             {"\xFF", "\xFE", 0}, // both read as U+FFFD
             {emoji, emoji, 0},
         }) {
        const int r = CompareOrdinalUtf16(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// The shortcuts near the first differing byte agree with comparing the whole unit sequences, malformed
// bytes included.
TEST(TextUnitsTest, OrdinalOrderAgreesWithTheFullUnitSequencesOnRandomBytes) {
    // Encoded surrogate halves that spell the emoji's units, and an overlong NUL: different bytes, same
    // units.
    const std::vector<std::string> pieces = {
        "a", "Z", "\xC3\xA9", "\xC3", "\xA9", "\xE4\xB8\x89", "\xEF\xBC\xA1", "\xEE\x80\x80",
        "\xF0\x9F\x98\x80", "\xF0\x9F", "\xF4\x90\x80\x80", "\xFF", "\xED\xA0\x80", "\x80\x80\x80",
        // Surrogate halves spelling the emoji's units, an overlong NUL.
        "\xED\xA0\xBD", "\xED\xB8\x80", "\xC0\x80", std::string(1, '\0')};
    auto units = [](std::string_view s) {
        std::vector<std::uint16_t> u;
        ForEachUtf16Unit(s, [&](std::uint16_t x) { u.push_back(x); });
        return u;
    };
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1), len(0, 4);
    auto make = [&] {
        std::string s;
        for (std::size_t k = len(rng); k > 0; --k)
            s += pieces[pick(rng)];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string a = make(), b = i % 2 ? a + make() : make();
        if (i % 3 == 0) b = a.substr(0, a.size() / 2) + make();
        const auto ua = units(a), ub = units(b);
        const int want =
            ua == ub ? 0
                     : (std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end()) ? -1 : 1);
        const int got = CompareOrdinalUtf16(a, b);
        ASSERT_EQ((got > 0) - (got < 0), want)
            << testing::PrintToString(a) << " vs " << testing::PrintToString(b);
    }
}

// The keyed sort gives exactly a stable sort by the comparison: supplementary characters before
// U+E000..U+FFFF (unlike byte order), and names read as the same units (bad bytes, U+FFFD) in input order.
TEST(TextUnitsTest, SortOrdinalUtf16IsAStableSortByTheOrdinalOrder) {
    auto stableByCompare = [](std::vector<std::string> v) {
        std::stable_sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
            return CompareOrdinalUtf16(a, b) < 0;
        });
        return v;
    };
    const std::string emoji = "\xF0\x9F\x98\x80", privateUse = "\xEE\x80\x80", fullA = "\xEF\xBC\xA1";
    std::vector<std::string> names = {fullA, "\xFF",         privateUse, "z", emoji,
                                      "",    "\xEF\xBF\xBD", "\xFE",     "zz"};
    SortOrdinalUtf16(names);
    EXPECT_EQ(names, (std::vector<std::string>{"", "z", "zz", emoji, privateUse, fullA, "\xFF",
                                               "\xEF\xBF\xBD", "\xFE"}));

    std::vector<std::string> none;
    SortOrdinalUtf16(none);
    EXPECT_TRUE(none.empty());

    // Encoded surrogate halves that spell the emoji's units, and an overlong NUL: different bytes, same
    // units.
    const std::vector<std::string> pieces = {"a",
                                             "Z",
                                             "\xC3\xA9",
                                             "\xC3",
                                             "\xE4\xB8\x89",
                                             "\xEF\xBC\xA1",
                                             "\xEE\x80\x80",
                                             "\xF0\x9F\x98\x80",
                                             "\xF0\x9F",
                                             "\xFF",
                                             "\xED\xA0\xBD",
                                             "\xED\xB8\x80",
                                             "\xC0\x80",
                                             std::string(1, '\0')};
    std::mt19937 rng(11);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1), len(0, 3);
    std::vector<std::string> mixed(3000);
    for (std::string& s : mixed)
        for (std::size_t k = len(rng); k > 0; --k)
            s += pieces[pick(rng)];
    const std::vector<std::string> want = stableByCompare(mixed);
    SortOrdinalUtf16(mixed);
    EXPECT_EQ(mixed, want);
}

TEST(TextUnitsTest, CompareTextFoldsAsciiCaseThenBreaksTiesOrdinally) {
    struct Case {
        std::string a, b;
        int sign;
    };
    for (const Case& c : std::vector<Case>{
             {"apple", "Banana", -1},
             {"Banana", "apple", 1},
             {"apple", "APPLE", 1}, // equal when folded; 'A' < 'a' ordinally
             {"apple", "apple", 0},
             {"app", "Apple", -1},
             {"\xC3\xA9", "f", 1}, // é after every ASCII letter
         }) {
        const int r = CompareText(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

} // namespace
} // namespace orn
