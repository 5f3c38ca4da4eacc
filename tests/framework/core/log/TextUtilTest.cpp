/*
 * Checks trimming and splitting of string views against small tables, with empty input and doubled
 * or trailing separators as the edge cases.
 */
#include "framework/core/log/TextUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(TextUtil, TrimTakesOnlyTheGivenCharactersFromBothEnds) {
    struct Case {
        std::string_view in, chars, out;
    };
    const Case cases[] = {
        {"", " ", ""},
        {"   ", " ", ""},
        {" a b ", " ", "a b"},
        {"\t a \r\n", " \t\r\n", "a"},
        {"\va\f", " \t\r\n", "\va\f"},
        {"//host/path//", "/", "host/path"},
        {"x", "", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, orn::Trim(c.in, c.chars)) << '"' << c.in << '"';
    // \v and \f go here, though the explicit set in the table above leaves them in place.
    EXPECT_EQ("a", orn::TrimSpace("\v\f a \t\r\n"));
}

TEST(TextUtil, SplitKeepsEmptyPieces) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(V{""}, orn::Split("", '|'));
    EXPECT_EQ(V{"a"}, orn::Split("a", '|'));
    EXPECT_EQ((V{"", ""}), orn::Split("|", '|'));
    // Three separators give four pieces: one empty between the doubled bars and one after the
    // last.
    EXPECT_EQ((V{"a", "", "b", ""}), orn::Split("a||b|", '|'));
    EXPECT_EQ((V{"l1\r", "l2"}), orn::Split("l1\r\nl2", '\n'));
}

} // namespace
