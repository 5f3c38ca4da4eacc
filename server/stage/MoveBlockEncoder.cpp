/*
 * Collects tank and projectile moves through chained calls and writes them as one big-endian byte
 * block. The adders only append to member lists; Bytes() works on a sorted copy, so the encoder
 * can be read repeatedly or extended afterwards. Text() carries the same bytes in a string, as a
 * protobuf field takes them.
 */
#include "server/stage/MoveBlockEncoder.h"

#include <algorithm>

namespace skarn::test {

namespace {
// Most significant byte first, keeping the low `bytes` bytes: 0x012345 in 3 bytes gives 01 23 45.
void Put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
} // namespace

MoveBlockEncoder& MoveBlockEncoder::TankCell(std::int32_t actorId, std::uint32_t cell) {
    // Applies to the whole block and is never cleared, so one absolute cell fixes the width for
    // every tank.
    absolute_ = true;
    tanks_.emplace_back(actorId, cell);
    return *this;
}

MoveBlockEncoder& MoveBlockEncoder::TankOffset(std::int32_t actorId, std::uint32_t offset) {
    tanks_.emplace_back(actorId, offset);
    return *this;
}

MoveBlockEncoder& MoveBlockEncoder::Single(std::uint8_t number, std::int32_t code) {
    single_.emplace_back(number, code);
    return *this;
}

MoveBlockEncoder& MoveBlockEncoder::Twice(std::uint8_t number, std::int32_t first, std::int32_t second) {
    twice_.emplace_back(number, std::make_pair(first, second));
    return *this;
}

std::uint32_t MoveBlockEncoder::Offset(std::int32_t dx, std::int32_t dy, std::int32_t scope) {
    // Row-major index from corner (-scope, -scope): scope 2 gives side 5, so (1, -1) becomes 3 + 1
    // * 5 = 8.
    const std::int32_t side = 2 * scope + 1;
    return static_cast<std::uint32_t>((dx + scope) + (dy + scope) * side);
}

std::vector<std::uint8_t> MoveBlockEncoder::Bytes() const {
    auto tanks = tanks_;
    std::stable_sort(tanks.begin(), tanks.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::uint8_t flags = absolute_ ? 0x80 : 0;
    // Bit id - 1 marks a tank as present: absolute cells for 1 and 3 give 0x85.
    for (const auto& [id, v] : tanks)
        if (id >= 1 && id <= 6) flags = static_cast<std::uint8_t>(flags | (1u << (id - 1)));
    std::vector<std::uint8_t> out{flags};
    for (const auto& [id, v] : tanks)
        if (id >= 1 && id <= 6) Put(out, v, absolute_ ? 3 : 2);
    out.push_back(static_cast<std::uint8_t>(single_.size()));
    for (const auto& [n, code] : single_) {
        out.push_back(n);
        Put(out, static_cast<std::uint32_t>(code), 4);
    }
    out.push_back(static_cast<std::uint8_t>(twice_.size()));
    for (const auto& [n, codes] : twice_) {
        out.push_back(n);
        Put(out, static_cast<std::uint32_t>(codes.first), 4);
        Put(out, static_cast<std::uint32_t>(codes.second), 4);
    }
    return out;
}

std::string MoveBlockEncoder::Text() const {
    const auto b = Bytes();
    return std::string(b.begin(), b.end());
}

} // namespace skarn::test
