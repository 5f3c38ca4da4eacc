// Input: byte 0 picks the layout, bytes 1-2 the chunk sizes; the rest is a received stream.
// Checks: a chunked cut equals the one-shot cut, nothing follows an invalid length, and every body goes
// through its layout's transformer within bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "framework/net/stream/StreamFrame.h"
#include "framework/net/stream/StreamMsg.h"

namespace {

struct Result {
    std::vector<orn::Bytes> bodies;
    bool failed = false;
};

// Kept across runs: a fresh 1 MiB buffer per input would dominate the run time.
orn::StreamFrameCutter& Cutter(int which) {
    static orn::StreamFrameCutter cutters[2];
    cutters[which].Reset();
    return cutters[which];
}

Result CutOneShot(std::span<const std::uint8_t> stream) {
    Result r;
    orn::StreamFrameCutter& cutter = Cutter(0);
    r.failed = !cutter.Feed(
        stream, [&](std::span<const std::uint8_t> b) { r.bodies.emplace_back(b.begin(), b.end()); });
    return r;
}

Result CutChunked(std::span<const std::uint8_t> stream, std::size_t a, std::size_t b) {
    Result r;
    orn::StreamFrameCutter& cutter = Cutter(1);
    bool useA = true;
    while (!stream.empty()) {
        const std::size_t n = std::min(useA ? a : b, stream.size());
        useA = !useA;
        // The receive thread's path: bytes land in the free space, then Commit.
        std::size_t left = n;
        const std::uint8_t* p = stream.data();
        while (left > 0) {
            auto space = cutter.FreeSpace();
            if (space.empty()) std::abort();
            const std::size_t k = std::min(left, space.size());
            std::copy(p, p + k, space.begin());
            if (!cutter.Commit(k, [&](std::span<const std::uint8_t> body) {
                    r.bodies.emplace_back(body.begin(), body.end());
                })) {
                r.failed = true;
                return r;
            }
            p += k;
            left -= k;
        }
        stream = stream.subspan(n);
    }
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int layout = data[0] % 3;
    const std::size_t a = 1 + data[1] % 64;
    const std::size_t b = 1 + static_cast<std::size_t>(data[2]) * 17;
    const std::span<const std::uint8_t> stream(data + 3, size - 3);

    const Result one = CutOneShot(stream);
    const Result chunked = CutChunked(stream, a, b);
    // A stream that ends mid-frame is not a failure for either; an invalid length is for both.
    if (one.failed != chunked.failed || one.bodies != chunked.bodies) std::abort();

    static const orn::StreamMsgTransformer plain;
    static const orn::IdStreamMsgTransformer id;
    static const orn::TsStreamMsgTransformer ts;
    const orn::StreamMsgTransformer* const all[] = {&plain, &id, &ts};
    const orn::StreamMsgTransformer* t = all[layout];
    for (const auto& body : one.bodies) {
        if (body.size() > static_cast<std::size_t>(orn::wire::MAX_BODY_LEN)) std::abort();
        auto msg = t->Transform(body);
        if (msg) {
            // Re-serializing gives the same body back.
            if (msg->Serialize() != body) std::abort();
        } else if (layout == 0 && body.size() >= 4) {
            std::abort();
        }
    }
    return 0;
}
