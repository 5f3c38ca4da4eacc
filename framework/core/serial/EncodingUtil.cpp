/*
 * Turns byte arrays into base64 or hexadecimal text and back. Base64 runs through OpenSSL's EVP
 * block calls, one chunk of whole groups at a time, after the decoder has checked the text itself.
 * Hexadecimal is done by hand, two digits per byte. Both decoders leave through Failure on bad
 * input, so bytes decoded up to that point are dropped.
 */
#include "framework/core/serial/EncodingUtil.h"

#include <openssl/evp.h>

#include <algorithm>

namespace orn::EncodingUtil {

namespace {

bool IsBase64Char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::vector<std::uint8_t>> Failure(std::string* error, const char* why) {
    if (error != nullptr) *error = why;
    return std::nullopt;
}

// Whole groups per EVP call keep each call far below its int limits.
constexpr std::size_t kEncodeChunk = 3 * 1024 * 1024;
constexpr std::size_t kDecodeChunk = 4 * 1024 * 1024;

} // namespace

std::string ToBase64String(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters. EVP_EncodeBlock also
    // writes a closing NUL, which after the last chunk falls on the string's own terminator.
    out.resize((bytes.size() + 2) / 3 * 4);
    std::size_t written = 0;
    // Only the last chunk can have a length that is not a multiple of 3, so "=" appears nowhere
    // but at the end of the whole text.
    for (std::size_t at = 0; at < bytes.size(); at += kEncodeChunk) {
        const std::size_t n = std::min(kEncodeChunk, bytes.size() - at);
        written += static_cast<std::size_t>(EVP_EncodeBlock(
            reinterpret_cast<unsigned char*>(out.data() + written), bytes.data() + at, static_cast<int>(n)));
    }
    out.resize(written);
    return out;
}

std::optional<std::vector<std::uint8_t>> FromBase64String(std::string_view text, std::string* error) {
    if (text.size() % 4 != 0) return Failure(error, "invalid base64 length");
    std::size_t pad = 0;
    // The length check above means non-empty text has at least 4 characters, so size() - 2 is in
    // range. "QQ==" gives pad 2 and "QUI=" gives 1.
    if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
    // EVP_DecodeBlock tolerates white space around its input, so strictness comes from this loop.
    // A "=" before the padding is refused here too.
    for (std::size_t i = 0; i < text.size() - pad; ++i) {
        if (!IsBase64Char(static_cast<unsigned char>(text[i])))
            return Failure(error, "invalid base64 character");
    }
    // Room for padded groups as well: "QQ==" decodes to 3 bytes, and taking off pad 2 leaves 1.
    // Empty text skips the loop and gives an empty array, not a failure.
    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    std::size_t written = 0;
    for (std::size_t at = 0; at < text.size(); at += kDecodeChunk) {
        const std::size_t n = std::min(kDecodeChunk, text.size() - at);
        const int r =
            EVP_DecodeBlock(out.data() + written, reinterpret_cast<const unsigned char*>(text.data() + at),
                            static_cast<int>(n));
        if (r < 0) return Failure(error, "invalid base64 text");
        written += static_cast<std::size_t>(r);
    }
    // EVP_DecodeBlock counts padding as zero bytes.
    out.resize(written - pad);
    return out;
}

std::optional<std::vector<std::uint8_t>> FromHexString(std::string_view str, std::string* error) {
    std::string digits;
    digits.reserve(str.size());
    for (char c : str) {
        // Blanks may stand even between the two digits of a byte: "7 F" reads as 7F. A tab or line
        // break is kept and fails below as a non-hex character.
        if (c != ' ') digits.push_back(c);
    }
    if (digits.size() % 2 != 0) return Failure(error, "str must be even length");
    std::vector<std::uint8_t> out(digits.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = HexValue(digits[2 * i]);
        const int lo = HexValue(digits[2 * i + 1]);
        if (hi < 0 || lo < 0) return Failure(error, "str has a non-hex character");
        out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return out;
}

std::string ToHexString(std::span<const std::uint8_t> bytes, int offset, int count, int spacing) {
    // A negative offset must be refused before the cast, which would turn it into a huge index.
    if (count <= 0 || offset < 0 || static_cast<std::size_t>(offset) >= bytes.size()) return {};
    // Clamps to the end of the array: offset 8 and count 5 on 10 bytes writes 2.
    const std::size_t n =
        std::min(static_cast<std::size_t>(count), bytes.size() - static_cast<std::size_t>(offset));
    const std::size_t gap = spacing > 0 ? static_cast<std::size_t>(spacing) : 0;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(n * (2 + gap));
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = bytes[static_cast<std::size_t>(offset) + i];
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
        out.append(gap, ' ');
    }
    return out;
}

} // namespace orn::EncodingUtil
