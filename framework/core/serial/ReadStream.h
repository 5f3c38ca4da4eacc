#pragma once
// Forward-only reader of numbers and strings from a byte buffer (data-table blobs, chat payloads).
// - Multi-byte numbers are little-endian, or big-endian when created with netOrder.
// - A string is a signed 16-bit length in the stream's order followed by that many UTF-8 bytes; malformed
//   sequences decode to U+FFFD, so a string holds at most 32,767 bytes.
// - A read that would pass the end consumes nothing, returns the default value (0, false, "", zero vector,
//   identity rotation)
//   and sets the sticky Failed() flag; every later read then returns the default too. The one exception is a
//   negative string length, which fails after its 2 length bytes are consumed.
// - Callers decode a whole record and check Failed() once at the end. Nothing past the buffer is read and
//   nothing throws. While SysUtil::IsDebug(), the first failure of a stream logs the assert line
//   "assert failed:\nstream read out of bound" (no debugger pause).
// - The buffer is neither copied nor changed and must outlive the reader. One reader at a time.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/math/Quaternion.h"
#include "platform/engine/math/Vector.h"

namespace orn {

class ReadStream {
public:
    ReadStream() = default;
    explicit ReadStream(std::span<const std::uint8_t> bytes, bool netOrder = false)
        : buffer(bytes), netOrder(netOrder) {}
    ReadStream(const void* data, std::size_t size, bool netOrder = false)
        : buffer(static_cast<const std::uint8_t*>(data), data ? size : 0), netOrder(netOrder) {}

    int Size() const { return static_cast<int>(buffer.size()); }
    int Pos() const { return static_cast<int>(pos); }
    bool NetOrder() const { return netOrder; }
    // True once any read failed; never cleared.
    bool Failed() const { return failed; }
    int Remaining() const { return static_cast<int>(buffer.size() - pos); }

    // Fills all of dest; false (dest untouched) when fewer bytes are left.
    bool ReadBytes(std::span<std::uint8_t> dest);
    // Fills dest[start, start + length); false when that range is outside dest or the stream.
    bool ReadBytes(std::span<std::uint8_t> dest, int start, int length);

    std::uint8_t ReadByte();
    bool ReadBool() { return ReadByte() != 0; }
    std::int16_t ReadShort() { return ReadNumber<std::int16_t>(); }
    std::int32_t ReadInt() { return ReadNumber<std::int32_t>(); }
    std::int64_t ReadLong() { return ReadNumber<std::int64_t>(); }
    float ReadFloat() { return ReadNumber<float>(); }
    double ReadDouble() { return ReadNumber<double>(); }

    // Declared inline on purpose: the hint is what lets a decode loop take the short-ASCII path without a
    // call.
    inline std::string ReadString();
    // Same as ReadString but reuses out's storage (out is cleared on failure).
    void ReadString(std::string& out);

    // x, y, z.
    eng::Vector3 ReadVector3();
    // x, y, z, w.
    eng::Quaternion ReadQuat();

private:
    template <typename T> T ReadNumber() {
        if (!Take(sizeof(T))) return T{};
        using U = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                     std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
        const U u = ReadAt<U>(pos);
        pos += sizeof(T);
        return std::bit_cast<T>(u);
    }
    // The unsigned number at `at` in the stream's byte order; the caller checked the bounds.
    template <typename U> U ReadAt(std::size_t at) const {
        U u;
        std::memcpy(&u, buffer.data() + at, sizeof(U));
        if (netOrder != (std::endian::native == std::endian::big)) u = ByteSwap(u);
        return u;
    }
    static std::uint16_t ByteSwap(std::uint16_t v) { return __builtin_bswap16(v); }
    static std::uint32_t ByteSwap(std::uint32_t v) { return __builtin_bswap32(v); }
    static std::uint64_t ByteSwap(std::uint64_t v) { return __builtin_bswap64(v); }
    // Checks that n more bytes exist; on failure marks the stream failed.
    bool Take(std::size_t n) {
        if (!failed && n <= buffer.size() - pos) return true;
        Fail();
        return false;
    }
    // Inline and through a static log call, so a reader that only reads numbers and short strings never has
    // its address taken and the compiler keeps its position in a register.
    void Fail() {
        failed = true;
        if (!reported) reported = ReportFailure();
    }
    // Logs the bound assert line while SysUtil::IsDebug(); true when it did.
    static bool ReportFailure();

    // The common table string: at most kWindow ASCII bytes, with the window's bytes all inside the buffer.
    // Those bytes need no sanitizing, so the two words that test them are also the text's copy. False, with
    // nothing consumed, for any other field.
    static constexpr std::size_t kWindow = 15;
    bool TakeShortAscii(std::size_t& n, std::uint64_t& lo, std::uint64_t& hi) {
        if (failed || buffer.size() - pos < 2 + kWindow) return false;
        const std::uint16_t len = ReadAt<std::uint16_t>(pos);
        if (len > kWindow) return false;
        std::memcpy(&lo, buffer.data() + pos + 2, 8);
        std::memcpy(&hi, buffer.data() + pos + 2 + kWindow - 8, 8);
        if ((HighBitsOf(lo) | HighBitsOf(hi) << (kWindow - 8)) & ((1U << len) - 1)) return false;
        n = len;
        pos += 2 + n;
        return true;
    }
    // Bit i set when byte i of the word (in memory order) has bit 7 set: the multiply gathers the eight
    // bits into the top byte without carries.
    static std::uint32_t HighBitsOf(std::uint64_t word) {
        if constexpr (std::endian::native == std::endian::big) word = ByteSwap(word);
        return static_cast<std::uint32_t>(((word & 0x8080808080808080ULL) * 0x0002040810204081ULL) >> 56);
    }
    // Fills the small-string buffer in two fixed-size stores, then cuts to length: no copy call.
    static std::string ShortString(std::uint64_t lo, std::uint64_t hi, std::size_t n) {
        std::string s(kWindow, '\0');
        std::memcpy(s.data(), &lo, 8);
        std::memcpy(s.data() + kWindow - 8, &hi, 8);
        s.erase(n);
        return s;
    }
    // Every other string field. Works on a copy of the reader so that this one's address stays untaken.
    std::string ReadStringByCopy() {
        ReadStream at = *this;
        std::string s;
        at.ReadString(s);
        *this = at;
        return s;
    }

    std::span<const std::uint8_t> buffer;
    std::size_t pos = 0;
    bool netOrder = false;
    bool failed = false;
    bool reported = false;
};

// Appends the UTF-8 bytes to out with every malformed sequence replaced by U+FFFD (one per maximal invalid
// subpart).
void AppendUtf8Sanitized(std::string& out, std::string_view bytes);

inline std::string ReadStream::ReadString() {
    std::size_t n;
    std::uint64_t lo, hi;
    return TakeShortAscii(n, lo, hi) ? ShortString(lo, hi, n) : ReadStringByCopy();
}

} // namespace orn
