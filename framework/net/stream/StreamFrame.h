#pragma once
// Wire frames of the TCP stream connections and the pure cutter that splits a byte stream into frame bodies.
// - A frame is a signed 32-bit big-endian length that counts itself, then the body (one serialized message).
// - Valid lengths are MIN_FRAME_LEN..MAX_FRAME_LEN; any other length is fatal for the stream.
// - Header-only and free of logging, so the receive thread, the test peers and the fuzz target share it.
// - One cutter per stream and one thread at a time; it owns its fixed MAX_FRAME_LEN buffer.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace orn {

using Bytes = std::vector<std::uint8_t>;

namespace wire {

inline constexpr int FRAME_HEADER_LEN = 4;
inline constexpr int MIN_FRAME_LEN = 4;
inline constexpr int MAX_FRAME_LEN = 1048576;
inline constexpr int MAX_BODY_LEN = MAX_FRAME_LEN - FRAME_HEADER_LEN;

inline void PutI32(std::uint8_t* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<std::uint8_t>(u >> 24);
    p[1] = static_cast<std::uint8_t>(u >> 16);
    p[2] = static_cast<std::uint8_t>(u >> 8);
    p[3] = static_cast<std::uint8_t>(u);
}

inline std::int32_t GetI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                     (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
}

inline void PutI16(std::uint8_t* p, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    p[0] = static_cast<std::uint8_t>(u >> 8);
    p[1] = static_cast<std::uint8_t>(u);
}

inline std::int16_t GetI16(const std::uint8_t* p) {
    return static_cast<std::int16_t>((std::uint16_t{p[0]} << 8) | std::uint16_t{p[1]});
}

inline void PutF32(std::uint8_t* p, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    PutI32(p, static_cast<std::int32_t>(u));
}

inline float GetF32(const std::uint8_t* p) {
    const auto u = static_cast<std::uint32_t>(GetI32(p));
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

inline bool ValidFrameLen(std::int32_t len) {
    return len >= MIN_FRAME_LEN && len <= MAX_FRAME_LEN;
}

// Appends one frame (length prefix and body) to out. The caller keeps bodies within MAX_BODY_LEN.
inline void AppendFrame(Bytes& out, std::span<const std::uint8_t> body) {
    const std::size_t at = out.size();
    out.resize(at + FRAME_HEADER_LEN + body.size());
    PutI32(out.data() + at, static_cast<std::int32_t>(body.size() + FRAME_HEADER_LEN));
    if (!body.empty()) std::memcpy(out.data() + at + FRAME_HEADER_LEN, body.data(), body.size());
}

} // namespace wire

// Cuts frames out of a byte stream.
// - Bytes go straight into FreeSpace() (e.g. by recv), then Commit(n, onBody) emits every complete body in
//   order; or Feed(data, onBody) takes bytes the caller holds. A body span is valid only during its callback
//   (it may point into the caller's data).
// - The held remainder is moved to the buffer start once per Commit, never per frame, so many small frames
//   in one read cost linear time.
// - An invalid length stops the cutter for good: Failed() is set, BadLength() tells the length, and nothing
//   more is emitted. Bodies cut before it in the same Commit were already emitted.
// - FreeSpace() is never empty while not failed: the held remainder is always shorter than one frame.
class StreamFrameCutter {
public:
    StreamFrameCutter() : buffer(wire::MAX_FRAME_LEN) {}

    std::span<std::uint8_t> FreeSpace() { return {buffer.data() + held, buffer.size() - held}; }
    int Held() const { return static_cast<int>(held); }
    bool Failed() const { return failed; }
    std::int32_t BadLength() const { return badLength; }

    template <typename OnBody> bool Commit(std::size_t n, OnBody&& onBody) {
        if (failed) return false;
        held += n;
        std::size_t at = 0;
        if (!Cut(buffer.data(), held, at, onBody)) return false;
        if (at > 0) {
            std::memmove(buffer.data(), buffer.data() + at, held - at);
            held -= at;
        }
        return true;
    }

    // Cuts as it goes. While nothing is held, whole frames are cut straight from data; only what is left of
    // it (less than one frame, or one frame not complete yet) is copied in.
    template <typename OnBody> bool Feed(std::span<const std::uint8_t> data, OnBody&& onBody) {
        if (failed) return false;
        if (held == 0 && !data.empty()) {
            std::size_t at = 0;
            if (!Cut(data.data(), data.size(), at, onBody)) return false;
            data = data.subspan(at);
        }
        while (!data.empty()) {
            if (failed) return false;
            auto space = FreeSpace();
            const std::size_t n = data.size() < space.size() ? data.size() : space.size();
            std::memcpy(space.data(), data.data(), n);
            data = data.subspan(n);
            if (!Commit(n, onBody)) return false;
        }
        return !failed;
    }

    void Reset() {
        held = 0;
        failed = false;
        badLength = 0;
    }

    // Clears the bytes too, so nothing received survives a close.
    void Wipe() {
        std::memset(buffer.data(), 0, held);
        Reset();
    }

private:
    // Emits the complete bodies of p[at, n), moving at past them; false (and failed for good) at a bad length.
    template <typename OnBody> bool Cut(const std::uint8_t* p, std::size_t n, std::size_t& at, OnBody& onBody) {
        while (n - at >= static_cast<std::size_t>(wire::FRAME_HEADER_LEN)) {
            const std::int32_t len = wire::GetI32(p + at);
            if (!wire::ValidFrameLen(len)) {
                failed = true;
                badLength = len;
                held = 0;
                return false;
            }
            if (n - at < static_cast<std::size_t>(len)) break;
            onBody(std::span<const std::uint8_t>(p + at + wire::FRAME_HEADER_LEN,
                                                 static_cast<std::size_t>(len - wire::FRAME_HEADER_LEN)));
            at += static_cast<std::size_t>(len);
        }
        return true;
    }

    std::vector<std::uint8_t> buffer;
    std::size_t held = 0;
    bool failed = false;
    std::int32_t badLength = 0;
};

} // namespace orn
