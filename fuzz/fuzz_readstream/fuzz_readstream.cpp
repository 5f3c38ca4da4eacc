// Hostile bytes through the byte reader and the text decoders.
// - The first byte picks the byte order, each next byte a read; the rest of the input is the data. No read
//   may pass the end, a failed stream stays failed without moving, and strings come out as valid UTF-8.
// - The same input as Base64 and hex text: a decode either fails whole or re-encodes to bytes that decode
//   back to themselves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/core/serial/EncodingUtil.h"
#include "framework/core/serial/ReadStream.h"

namespace {

bool ValidUtf8(const std::string& s) {
    std::string clean;
    orn::AppendUtf8Sanitized(clean, s);
    return clean == s;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool net = data[0] & 1;
    const std::size_t ops = 1 + data[1] % 16;
    const std::size_t dataStart = std::min(size, 2 + ops);
    orn::ReadStream s(data + dataStart, size - dataStart, net);
    for (std::size_t i = 0; i < ops && 2 + i < size; ++i) {
        const int before = s.Pos();
        const bool wasFailed = s.Failed();
        switch (data[2 + i] % 9) {
        case 0:
            s.ReadByte();
            break;
        case 1:
            s.ReadShort();
            break;
        case 2:
            s.ReadInt();
            break;
        case 3:
            s.ReadLong();
            break;
        case 4:
            s.ReadFloat();
            break;
        case 5:
            s.ReadDouble();
            break;
        case 6:
            Check(ValidUtf8(s.ReadString()));
            break;
        case 7:
            s.ReadVector3();
            break;
        default:
            s.ReadQuat();
            break;
        }
        Check(s.Pos() <= s.Size());
        if (wasFailed) Check(s.Pos() == before);
    }

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto bytes = orn::EncodingUtil::FromBase64String(text)) {
        const std::string again = orn::EncodingUtil::ToBase64String(*bytes);
        auto back = orn::EncodingUtil::FromBase64String(again);
        Check(back.has_value() && *back == *bytes);
    }
    if (auto bytes = orn::EncodingUtil::FromHexString(text)) {
        const std::string hex = orn::EncodingUtil::ToHexString(*bytes, 0, static_cast<int>(bytes->size()), 1);
        auto back = orn::EncodingUtil::FromHexString(hex);
        Check(back.has_value() && *back == *bytes);
    }
    return 0;
}
