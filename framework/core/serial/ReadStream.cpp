#include "framework/core/serial/ReadStream.h"

#include <cstring>

#include "framework/core/log/Utf8.h"
#include "framework/core/sys/SysUtil.h"
#include "platform/engine/debug/Debug.h"

namespace orn {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

} // namespace

void AppendUtf8Sanitized(std::string& out, std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    // Most table strings are ASCII: skip 8 bytes at a time while no byte has its high bit set.
    while (i + 8 <= n) {
        std::uint64_t chunk;
        std::memcpy(&chunk, s + i, 8);
        if (chunk & 0x8080808080808080ULL) break;
        i += 8;
    }
    std::size_t runStart = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        const Utf8::Step step = Utf8::Decode<Utf8::Form::Strict>(s + i, n - i);
        if (step.ok) {
            i += step.len;
            continue;
        }
        // One replacement for the whole maximal subpart.
        out.append(bytes.data() + runStart, i - runStart);
        out.append(kReplacement, 3);
        i += step.len;
        runStart = i;
    }
    out.append(bytes.data() + runStart, n - runStart);
}

bool ReadStream::ReportFailure() {
    // The assert line of SysUtil.Assert, once per stream and without its debugger pause: a corrupt blob
    // should not stop a debug session at every field.
    if (!SysUtil::IsDebug()) return false;
    eng::Debug::LogAssertion("assert failed:\nstream read out of bound");
    return true;
}

bool ReadStream::ReadBytes(std::span<std::uint8_t> dest) {
    if (!Take(dest.size())) return false;
    if (!dest.empty()) std::memcpy(dest.data(), buffer.data() + pos, dest.size());
    pos += dest.size();
    return true;
}

bool ReadStream::ReadBytes(std::span<std::uint8_t> dest, int start, int length) {
    if (start < 0 || length < 0 || static_cast<std::size_t>(start) > dest.size() ||
        static_cast<std::size_t>(length) > dest.size() - static_cast<std::size_t>(start)) {
        Fail();
        return false;
    }
    return ReadBytes(dest.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
}

std::uint8_t ReadStream::ReadByte() {
    if (!Take(1)) return 0;
    return buffer[pos++];
}

void ReadStream::ReadString(std::string& out) {
    out.clear();
    const std::int16_t len = ReadShort();
    if (failed || len == 0) return;
    if (len < 0) {
        // The length bytes stay consumed: the record is corrupt anyway.
        Fail();
        return;
    }
    const auto n = static_cast<std::size_t>(len);
    if (!Take(n)) return;
    AppendUtf8Sanitized(out, std::string_view(reinterpret_cast<const char*>(buffer.data() + pos), n));
    pos += n;
}

eng::Vector3 ReadStream::ReadVector3() {
    // One bounds check for the whole vector, so a short read consumes nothing.
    if (!Take(12)) return eng::Vector3::zero();
    float x = ReadFloat();
    float y = ReadFloat();
    float z = ReadFloat();
    return eng::Vector3(x, y, z);
}

eng::Quaternion ReadStream::ReadQuat() {
    if (!Take(16)) return eng::Quaternion::identity();
    float x = ReadFloat();
    float y = ReadFloat();
    float z = ReadFloat();
    float w = ReadFloat();
    return eng::Quaternion(x, y, z, w);
}

} // namespace orn
