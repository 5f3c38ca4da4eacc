#pragma once
// Base64 and hexadecimal text of byte arrays.
// - Base64 is the standard alphabet with "=" padding and no line breaks.
// - A failed decode gives an empty optional (never partial bytes) and, when `error` is given, the reason.
// - No state; any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orn::EncodingUtil {

std::string ToBase64String(std::span<const std::uint8_t> bytes);
inline std::string ToBase64String(std::string_view bytes) {
    return ToBase64String(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Strict: the length is a multiple of 4, only alphabet characters, at most two "=" and only at the end.
std::optional<std::vector<std::uint8_t>> FromBase64String(std::string_view base64,
                                                          std::string* error = nullptr);

// Blanks are ignored; an odd number of digits fails with "str must be even length".
std::optional<std::vector<std::uint8_t>> FromHexString(std::string_view str, std::string* error = nullptr);

// Two upper-case digits per byte, each followed by `spacing` blanks (the last one too). Bytes outside the
// array are not written; a count of 0 or less gives "".
std::string ToHexString(std::span<const std::uint8_t> bytes, int offset, int count, int spacing = 0);
inline std::string ToHexString(std::span<const std::uint8_t> bytes) {
    return ToHexString(bytes, 0, static_cast<int>(bytes.size()), 0);
}

} // namespace orn::EncodingUtil
