/*
 * Checks the text helpers LowerHex and ToLowerAscii against fixed inputs, including zero bytes and
 * bytes above 0x7f.
 */
#include "platform/engine/text/Ascii.h"
#include "platform/engine/text/Hex.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(LowerHex, TwoLowerCaseDigitsPerByte) {
    struct Case {
        std::string bytes;
        std::string hex;
    };
    // Inputs holding a zero byte are built with an explicit length, since a plain literal would
    // end at the zero and lose the rest.
    const Case cases[] = {
        {"", ""},
        {std::string(1, '\0'), "00"},
        {"\x0f\xf0", "0ff0"},
        {"\xff\x80\x7f\x01", "ff807f01"},
        {"abc", "616263"},
        {std::string("a\0b", 3), "610062"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.hex, eng::LowerHex(c.bytes)) << c.hex;
}

TEST(LowerHex, ByteSpanAndTextAgree) {
    const std::array<std::uint8_t, 5> bytes = {0xde, 0xad, 0x00, 0xbe, 0xef};
    EXPECT_EQ("dead00beef", eng::LowerHex(bytes));
    // The length is passed because the array has a zero in the middle, where a C string would
    // stop.
    EXPECT_EQ(eng::LowerHex(bytes), eng::LowerHex(std::string_view(reinterpret_cast<const char*>(bytes.data()), 5)));
}

TEST(ToLowerAscii, OnlyAsciiCapitalsChange) {
    EXPECT_EQ("", eng::ToLowerAscii(""));
    EXPECT_EQ("content-type: a@[z]`{", eng::ToLowerAscii("Content-TYPE: A@[Z]`{"));
    // UTF-8 bytes and the neighbours of 'A' and 'Z' stay as they are.
    EXPECT_EQ("\xc3\x89t\xc3\xa9 09", eng::ToLowerAscii("\xc3\x89T\xc3\xa9 09"));
}

} // namespace
