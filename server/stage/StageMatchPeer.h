#pragma once
// A scripted stage server for one match on 127.0.0.1 (ephemeral port), on the stream peer's timestamped
// layout: the peer's own -1, -10 and -11 answers, the match log-in (10200 answered with the configured
// 10201, SkipInit recorded), and script calls that send stage messages stamped with a peer time.
// - Every client frame is recorded with the peer time it arrived at. The client may send -1, -10, -11 and
//   10200 at any time, and 11000, 11002, 11042, 11044, 11082, 11084, 10210, 10222, 10400 and 10404 once a
//   10201 went out (answered or scripted); any other frame is kept as a violation.
// - After max_seconds of real time the peer ends its script and closes its client.
// - Every method is thread-safe; every wait takes a real-time deadline in milliseconds.
// - Received payloads may hold the stage token: never log them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/stage_setup.pb.h"
#include "server/stream/StreamPeer.h"

namespace google::protobuf {
class Message;
}
namespace proto {
class SCBattleUpdate;
}

namespace skarn::test {

class MoveBlockEncoder;

struct StageMatchPeerConfig {
    std::string token;
    std::string roomid;
    // The answer to every 10200.
    proto::SCBattleMatchLogin matchLogin;
    // Peer time in seconds, stamped on the 10201 answer and on each recorded frame; defaults to the seconds
    // since the peer started. Called from the peer's threads: a manual clock must be thread-safe.
    std::function<float()> clock;
    int max_seconds = 120;
    // False: 10200 is recorded but never answered.
    bool answer_match_login = true;
    // False: the stream's automatic answers are off, so the -10 log-in is never answered.
    bool answer_stage_login = true;
};

struct StageFrame {
    std::int32_t op = 0;
    std::string payload;
    float peerTime = 0;
};

class StageMatchPeer {
public:
    explicit StageMatchPeer(StageMatchPeerConfig config);
    ~StageMatchPeer();
    StageMatchPeer(const StageMatchPeer&) = delete;
    StageMatchPeer& operator=(const StageMatchPeer&) = delete;

    bool Start();
    void Stop();
    std::uint16_t Port() const;
    std::string Address() const;
    StreamPeer& Stream() { return *stream_; }

    // SkipInit of each 10200 answered so far, in order.
    std::vector<bool> MatchLogins() const;
    // Every client frame so far, with its arrival time.
    std::vector<StageFrame> Frames() const;
    // The frames outside the limits above.
    std::vector<StageFrame> Violations() const;
    // The next `n` connections are closed as soon as they are accepted.
    void RefuseNext(int n);

    void Send(std::int32_t op, const google::protobuf::Message& message, float time);
    void SendEmpty(std::int32_t op, float time);
    // Any bytes as the payload (a 10201 among them opens the limits like an answered log-in).
    void SendBytes(std::int32_t op, const std::string& payload, float time);
    void SendUpdate(float time, const proto::SCBattleUpdate& update);
    // The update with its MoveStatus written by `moves`.
    void SendUpdate(float time, const proto::SCBattleUpdate& update, const MoveBlockEncoder& moves);
    // The first client frame of `op` (after the ones already taken by an earlier wait) for which `pred`
    // holds, with its arrival time.
    std::optional<StageFrame> WaitFor(std::int32_t op, const std::function<bool(const std::string&)>& pred,
                                      int deadlineMs);
    void Close();
    // The peer stops reading for `seconds` of real time.
    void StallFor(double seconds);

private:
    struct Impl;
    std::unique_ptr<StreamPeer> stream_;
    std::unique_ptr<Impl> impl_;
};

} // namespace skarn::test
