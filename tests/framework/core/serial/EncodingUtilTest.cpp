/*
 * Checks the conversions between bytes and Base64 or hex text. Encoders are compared with fixed
 * texts, and decoders return an optional that is empty on bad input, with a message stored through
 * the error pointer. Most tests walk a table and name the current row in the failure output.
 */
#include "framework/core/serial/EncodingUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orn::EncodingUtil::FromBase64String;
using orn::EncodingUtil::FromHexString;
using orn::EncodingUtil::ToBase64String;
using orn::EncodingUtil::ToHexString;
using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

TEST(EncodingUtilTest, Base64TestVectorsBothWays) {
    struct Case {
        const char* plain;
        const char* encoded;
    };
    // Lengths from 0 to 6 cover the three possible remainders of a division by 3, and so the
    // endings with no, one and two padding signs.
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(ToBase64String(std::string_view(c.plain)), c.encoded);
        auto back = FromBase64String(c.encoded);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, BytesOf(c.plain));
    }
}

TEST(EncodingUtilTest, Base64OfEveryByteValueRoundTrips) {
    // 7 is odd, so i * 7 cut to a byte passes through all 256 values before repeating. The 769
    // bytes leave one over after whole groups of three, so padding is covered too.
    Bytes all(256 * 3 + 1);
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<std::uint8_t>(i * 7);
    const std::string text = ToBase64String(all);
    // Long output must stay on a single line.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    auto back = FromBase64String(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(EncodingUtilTest, InvalidBase64FailsWithNoBytes) {
    const char* cases[] = {
        "Zm9v!A==", // bad character
        "Zm 9",     // blank
        "Zm9vY",    // length not a multiple of 4
        "Zg=",      // short padding
        "Z===",     // too much padding
        "Zg=a",     // padding in the middle
        "=Zg=",     // padding first
        "Zm-_",     // URL-safe alphabet is not the standard one
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        std::string error;
        EXPECT_FALSE(FromBase64String(c, &error).has_value());
        EXPECT_FALSE(error.empty());
    }
}

TEST(EncodingUtilTest, HexTextToBytes) {
    struct Case {
        const char* text;
        Bytes bytes;
    };
    // Blanks are ignored wherever they stand, and upper and lower case digits may be mixed.
    const Case cases[] = {
        {"0a ff", {0x0A, 0xFF}},
        {"0AFF", {0x0A, 0xFF}},
        {" 01 23 45 67 89 ab CD eF ", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = FromHexString(c.text);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.bytes);
    }
}

TEST(EncodingUtilTest, BadHexTextFails) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Blanks are dropped before the length is checked, so "0 a f" counts as three digits. A null
    // error means that some message is required but its wording is left open.
    const Case cases[] = {
        {"abc", "str must be even length"},
        {"0 a f", "str must be even length"},
        {"0g", nullptr},
        {"0x1F", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(FromHexString(c.text, &error).has_value());
        if (c.error != nullptr)
            EXPECT_EQ(error, c.error);
        else
            EXPECT_FALSE(error.empty());
    }
}

TEST(EncodingUtilTest, BytesToHexText) {
    const Bytes b = {0x0A, 0xFF, 0x00, 0x7B};
    struct Case {
        int offset, count, spacing;
        const char* text;
    };
    // The spacing follows every byte, the last one included, hence the blank at the end of "0A FF
    // ". A count that is too large is cut, but a negative offset or one at the end of the array
    // gives no text.
    const Case cases[] = {
        {0, 2, 1, "0A FF "}, {0, 4, 0, "0AFF007B"}, {1, 2, 2, "FF  00  "},
        {0, 0, 1, ""},       {0, -3, 1, ""},        {3, 5, 0, "7B"}, // clipped to the array
        {4, 1, 0, ""},       {-1, 2, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "," << c.count << "," << c.spacing);
        EXPECT_EQ(ToHexString(b, c.offset, c.count, c.spacing), c.text);
    }
}

} // namespace
