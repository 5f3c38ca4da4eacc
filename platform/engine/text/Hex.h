#pragma once
// Lower-case hexadecimal text of bytes: two digits per byte, no separator (digests, ids, nonces). Header-only
// and without dependencies, so the test server can use it too. Pure; any thread.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace eng {

inline std::string LowerHex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

inline std::string LowerHex(std::string_view bytes) {
    return LowerHex(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

} // namespace eng
