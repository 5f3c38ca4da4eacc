/*
 * Feeds byte streams to StreamFrameCutter and checks which frame bodies come out. A frame is a
 * 32-bit length followed by the body, and the length counts its own four bytes. The cutter keeps
 * unfinished input between Feed calls, passes each complete body to a callback, and returns false
 * once it meets a length outside the limits.
 */
#include "framework/net/stream/StreamFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace orn {
namespace {

struct Cut {
    std::vector<Bytes> bodies;
    bool ok = true;
};

Bytes LenPrefix(std::int32_t len) {
    Bytes b(4);
    wire::PutI32(b.data(), len);
    return b;
}

// Feeds the stream in pieces of at most chunk bytes and stops at the first refusal. Bodies are
// copied out, so the result does not depend on the span staying valid after the callback.
Cut FeedChunks(StreamFrameCutter& cutter, const Bytes& stream, std::size_t chunk) {
    Cut out;
    for (std::size_t at = 0; at < stream.size() && out.ok; at += chunk) {
        const std::size_t n = std::min(chunk, stream.size() - at);
        out.ok = cutter.Feed(
            std::span<const std::uint8_t>(stream.data() + at, n),
            [&](std::span<const std::uint8_t> body) { out.bodies.emplace_back(body.begin(), body.end()); });
    }
    return out;
}

TEST(StreamFrameTest, SplitsBackToBackFramesInOrderWhateverTheChunking) {
    Bytes stream;
    std::vector<Bytes> expected;
    for (int i = 0; i < 50; ++i) {
        // Body sizes cycle through 0, 5, 10 up to 30, so every seventh frame is empty and consists
        // of its prefix alone.
        Bytes body(static_cast<std::size_t>(i % 7) * 5, static_cast<std::uint8_t>(i));
        wire::AppendFrame(stream, body);
        expected.push_back(body);
    }
    // Sizes 1 and 3 split the length prefix, 4 can end exactly on it, 5 reaches one byte past it,
    // and the last delivers everything at once.
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{5}, std::size_t{64}, stream.size()}) {
        StreamFrameCutter cutter;
        const Cut cut = FeedChunks(cutter, stream, chunk);
        EXPECT_TRUE(cut.ok) << chunk;
        EXPECT_EQ(cut.bodies, expected) << chunk;
        // Nothing may stay buffered once the final frame is complete.
        EXPECT_EQ(cutter.Held(), 0) << chunk;
    }
}

TEST(StreamFrameTest, AFrameIsEmittedOnlyWithItsLastByte) {
    Bytes stream;
    wire::AppendFrame(stream, Bytes{1, 2, 3});
    StreamFrameCutter cutter;
    int emitted = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        cutter.Feed(std::span<const std::uint8_t>(&stream[i], 1), [&](auto) { ++emitted; });
        // The frame has 4 + 3 = 7 bytes, so the count stays 0 up to index 5 and becomes 1 at index
        // 6.
        EXPECT_EQ(emitted, i + 1 == stream.size() ? 1 : 0) << i;
    }
}

TEST(StreamFrameTest, LengthLimits) {
    struct Case {
        std::int32_t len;
        bool valid;
    };
    // The smallest valid length is 4, the prefix with an empty body; MAX_FRAME_LEN itself is still
    // accepted.
    const Case cases[] = {{4, true},  {5, true},   {wire::MAX_FRAME_LEN, true},      {3, false},
                          {0, false}, {-1, false}, {wire::MAX_FRAME_LEN + 1, false}, {INT32_MIN, false}};
    for (const auto& c : cases) {
        StreamFrameCutter cutter;
        Bytes stream = LenPrefix(c.len);
        // The resize counts the prefix already present: length 5 adds a single 0xAB. Invalid
        // lengths are sent as a bare prefix, so they must be refused without waiting for a body.
        if (c.valid) stream.resize(static_cast<std::size_t>(c.len), 0xAB);
        const Cut cut = FeedChunks(cutter, stream, 65536);
        EXPECT_EQ(cut.ok, c.valid) << c.len;
        EXPECT_EQ(cut.bodies.size(), c.valid ? 1u : 0u) << c.len;
        if (c.valid) EXPECT_EQ(cut.bodies[0].size(), static_cast<std::size_t>(c.len - 4));
        if (!c.valid) EXPECT_EQ(cutter.BadLength(), c.len);
    }
}

TEST(StreamFrameTest, NothingIsEmittedAfterAnInvalidLength) {
    Bytes stream;
    wire::AppendFrame(stream, Bytes{7});
    const Bytes bad = LenPrefix(2);
    stream.insert(stream.end(), bad.begin(), bad.end());
    wire::AppendFrame(stream, Bytes{8});
    StreamFrameCutter cutter;
    const Cut cut = FeedChunks(cutter, stream, stream.size());
    EXPECT_FALSE(cut.ok);
    ASSERT_EQ(cut.bodies.size(), 1u);
    EXPECT_EQ(cut.bodies[0], Bytes{7});
    int more = 0;
    // The refusal is lasting: this stream opens with a valid frame, yet the same cutter emits
    // nothing from it.
    EXPECT_FALSE(cutter.Feed(stream, [&](auto) { ++more; }));
    EXPECT_EQ(more, 0);
}

TEST(StreamFrameTest, ManySmallFramesInOneBufferAllArrive) {
    Bytes stream;
    for (int i = 0; i < 10000; ++i) {
        Bytes body(28);
        // The index at the start of each body lets the callback detect a lost, repeated or
        // reordered frame.
        wire::PutI32(body.data(), i);
        wire::AppendFrame(stream, body);
    }
    StreamFrameCutter cutter;
    int next = 0;
    bool inOrder = true;
    EXPECT_TRUE(cutter.Feed(stream, [&](std::span<const std::uint8_t> body) {
        inOrder = inOrder && body.size() == 28 && wire::GetI32(body.data()) == next;
        ++next;
    }));
    EXPECT_EQ(next, 10000);
    EXPECT_TRUE(inOrder);
}

} // namespace
} // namespace orn
