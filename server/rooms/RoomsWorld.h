#pragma once
// The test server's rooms and match groups: the 22 request paths under /room/ and /match/ over a small
// server-side world of rooms "r<n>" and groups "g<n>", with the pushes a real server sends.
// - A request's user is the uid bound to its "stk" query (BindUser), else the default user.
// - Every change pushes the whole record (1006 for a room, 1003 for a group) to the connected client when
//   its user is a member; other members live here without a connection (AddMember ...).
// - Refusals: 1167 not the leader, 1160 room full, 1140 group full, 1161 / 1146 not ready, 1168 unknown id.
// - "/match/start" sets Matching, then plays the scripted outcome: 1001 after a delay, 1004 with a code, or
//   a hold. "/match/stop" pushes 1003, then an empty 1005.
// - GET "/friend/list" answers the scripted friend list.
// - Any path can be scripted to answer a code or to hold its answer until ReleaseHeld (or the server stops).
// Thread-safe: the server calls the routes on its own threads while the test scripts the world.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/TestServer.h"

namespace proto {
class MatchInfo;
}

namespace skarn::test {

class StreamPeer;
class StreamPeerSet;

struct RoomsPush {
    std::int32_t op = 0;
    std::string payload;
};

class RoomsWorld {
public:
    static constexpr std::int32_t ERR_NOT_LEADER = 1167;
    static constexpr std::int32_t ERR_ROOM_FULL = 1160;
    static constexpr std::int32_t ERR_GROUP_FULL = 1140;
    static constexpr std::int32_t ERR_ROOM_NOT_READY = 1161;
    static constexpr std::int32_t ERR_GROUP_NOT_READY = 1146;
    static constexpr std::int32_t ERR_UNKNOWN_ID = 1168;

    // `push` (may be null) is the push peer of the logged-in client.
    RoomsWorld(TestServer& server, StreamPeer* push = nullptr);
    // Over the set's push peer, with its stage peer's port in 1001 (the set must be started).
    RoomsWorld(TestServer& server, StreamPeerSet& peers);
    ~RoomsWorld();
    RoomsWorld(const RoomsWorld&) = delete;
    RoomsWorld& operator=(const RoomsWorld&) = delete;

    static const std::vector<std::string>& Paths();

    void BindUser(const std::string& stk, const std::string& uid);
    void SetDefaultUser(const std::string& uid);
    // The stage address put in 1001 ("127.0.0.1:<port>").
    void SetStagePort(int port);
    // Completes each 1001's match after the world filled it (called under the world's lock; keep it short).
    void SetMatchFiller(std::function<void(proto::MatchInfo&)> fill);

    // Scripting of answers: a code (0 restores), or a hold until ReleaseHeld.
    void FailPath(const std::string& path, std::int32_t code);
    void HoldPath(const std::string& path, bool hold = true);
    void ReleaseHeld();
    // The next "/match/start": 1001 after delayMs (default 0), 1004 with `code`, or nothing.
    void MatchActivatesAfter(int delayMs);
    void MatchFailsWith(std::int32_t code);
    void MatchHolds();
    // A scripted "/match/status" payload (a MatchStatus), replacing the world's own answer.
    void SetStatusPayload(std::string payload);
    // The answer of GET "/friend/list" (a serialised FriendListRes; empty at first).
    void SetFriendList(std::string payload);
    // The answer of one of ExtraPaths (code 0 and no payload until scripted); a FailPath code comes first.
    void SetAnswer(const std::string& path, std::int32_t code, std::string payload = {});
    // The POST paths the rooms world answers for the neighbours of the match result.
    static const std::vector<std::string>& ExtraPaths();

    // A table led by `leader` (seat 0), made server-side; gives its id.
    std::string AddRoom(const std::string& leader);
    std::string AddGroup(const std::string& leader, const std::string& matchType);
    // Offline members and leaders.
    void AddMember(const std::string& tid, const std::string& uid, std::int32_t loc);
    void SetReady(const std::string& tid, const std::string& uid, bool ready);
    void RemoveMember(const std::string& tid, const std::string& uid);
    void SetLeader(const std::string& tid, const std::string& uid);
    // A raw push to the client (an empty payload for 1005).
    void Push(std::int32_t op, const std::string& payload);

    // Records.
    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> Requests(const std::string& path) const;
    std::vector<RoomsPush> Pushes() const;
    // The serialised RoomInfo or MatchGroup of a table ("" when unknown).
    std::string Record(const std::string& tid) const;

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace skarn::test
