#pragma once
// A scriptable TCP stream server on 127.0.0.1 (ephemeral port) playing the push, chat or stage server.
// - One thread per peer accepts (a new client replaces the old one), reads the client's plain frames and
//   performs the scripted writes in order, with their chunking and pauses.
// - Automatic answers (on unless turned off): -1 gets -2 in the peer's layout; -10 {"token"} (plus "roomid"
//   on stage) is checked against the scripted values and answered -10 (loginAnswer) or refused by closing;
//   -11 {"ts"} is answered {"tsc","tss"}.
// - acceptThenClose: every client is closed as soon as it is accepted.
// - Every method is thread-safe. Waits take a real-time deadline: the peer runs beside the client's threads.
// - The payloads it receives are kept for the test (and may hold tokens): never log them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skarn::test {

enum class StreamLayout { Plain, Id, Ts };

struct PeerFrame {
    std::int32_t op = 0;
    std::string payload;
    // The client it came on: the accept count when it was read.
    int client = 0;
};

// One write an answer hook queues, in the peer's layout, `delayMs` after the frame it answers.
struct PeerWrite {
    std::int32_t op = 0;
    std::string payload;
    std::optional<std::string> id;
    int delayMs = 0;
};

// Answers one received frame on the peer thread, after the automatic answer; it must not call the peer.
using PeerAnswerHook = std::function<std::vector<PeerWrite>(const PeerFrame&)>;

struct StreamPeerConfig {
    StreamLayout layout = StreamLayout::Plain;
    bool autoAnswer = true;
    // Expected log-in values; an empty token accepts any log-in.
    std::string token;
    std::string roomid;
    // The id put in front of every value of the id layout.
    std::string id;
    // Server time for the -11 answer, in ms; defaults to the system clock.
    std::function<std::int64_t()> serverTimeMs;
    // The payload of the -10 answer to an accepted log-in.
    std::string loginAnswer = "{}";
    // Every accepted client is closed at once (counted in Accepted()): a server that drops each attempt.
    bool acceptThenClose = false;
    // Sees every received frame on the peer thread, before its automatic answer; it must not call the peer.
    std::function<void(const PeerFrame&)> onFrame;
};

class StreamPeer {
public:
    explicit StreamPeer(StreamPeerConfig config = {});
    ~StreamPeer();
    StreamPeer(const StreamPeer&) = delete;
    StreamPeer& operator=(const StreamPeer&) = delete;

    bool Start();
    void Stop();
    std::uint16_t Port() const;
    const StreamPeerConfig& Config() const;

    // Clients accepted so far.
    int Accepted() const;
    // The next `n` clients are closed as soon as they are accepted (counted in Accepted()); an open client
    // stays.
    void RefuseNext(int n);
    bool WaitClient(int timeoutMs, int count = 1);
    // At least `count` accepts so far, whether or not the client is still open.
    bool WaitAccepted(int timeoutMs, int count);
    // True while a client is connected (the peer has not seen it close).
    bool ClientOpen() const;
    bool WaitClientClosed(int timeoutMs);

    // The first received frame with `op` (earlier frames of other opcodes stay queued), removed from the
    // queue.
    std::optional<PeerFrame> Expect(std::int32_t op, int timeoutMs);
    std::optional<PeerFrame> NextFrame(int timeoutMs);
    // Every frame received so far, probes and log-ins included.
    std::vector<PeerFrame> Received() const;
    int CountReceived(std::int32_t op) const;

    // One message in the peer's layout (id and timestamp apply to their layouts).
    void Send(std::int32_t op, const std::string& payload, std::optional<std::string> id = std::nullopt,
              float timestamp = 0.0f);
    // Raw bytes in chunks of `chunk` bytes (0: one write), pausing `pauseMs` between chunks.
    void SendRaw(std::vector<std::uint8_t> bytes, std::size_t chunk = 0, int pauseMs = 0);
    // The hook for frames of `op` (a null hook removes it); it replaces the previous one.
    void SetAnswerHook(std::int32_t op, PeerAnswerHook hook);

    // Ends the current client's stream after the writes queued before it; what the client still sends is
    // read and dropped until it closes (at most 2 s), so it meets the end of the stream, never a reset.
    void CloseClient();
    // The same, but aborts the connection (a reset), so the client's read fails instead of ending.
    void ResetClient();
    // The peer stops (or resumes) reading, so the client's sends back up.
    void SetReading(bool reading);
    // True once every queued write has been written.
    bool WaitWritesDone(int timeoutMs);

    // One frame of this peer's layout.
    std::vector<std::uint8_t> Frame(std::int32_t op, const std::string& payload,
                                    std::optional<std::string> id = std::nullopt,
                                    float timestamp = 0.0f) const;
    static std::vector<std::uint8_t> PlainFrame(std::int32_t op, const std::string& payload);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace skarn::test
