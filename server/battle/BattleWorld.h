#pragma once
// The test server's battle world, on the rooms world: "/match/start" announces (1001, after StartDelayMs) a
// 3-v-3 match of the group's type (the type "/match/create" named; "quick" without one) whose stage is a
// loopback StageMatchPeer that plays a scripted match, and
// "/match/stat" and "/match/result" answer from that match.
// - The match: camp A the signed-in user and two bots, camp B three bots, on the battle kit's standard map.
//   The bots are computer players (no user id, a nick "Bot <n>" and a flag of BattleKitTables::PlayerFlags());
//   "/match/result" gives every player's statistics (kills, deaths, goals; "mvp" in the top scorer's titles;
//   the camp with more goals wins, or more tiles in a turf match), the group's match type and, for "rank",
//   the rewards RankRewards() as one trade and a won chest of BattleKitTables::CHEST_BOX; "/user/profile" the
//   user's profile (LOCAL_NAME).
// - The script: once the client reports 100 % (within LoadWaitSeconds, else the peer closes), 10203 at
//   t0 = 1.0, 10219 at t0 + A, 11133 every 0.1 s with rising times (bots on looped waypoints: absolute
//   cells every tenth update, offsets otherwise; the local tank moved by the client's last 11000 direction
//   and stopped by 11002; one bot hurt to 0 and respawned; one goal for camp B: 11101, 11099, 11105, then
//   11113), 10207 at t0 + A + K + M, then 10221. A local 11042 is answered in the next update: the local
//   tank's Cast with that skill and aim, and three bullet spawns of length 8 along it. The peer stops after
//   120 s or once the script ends.
// - `BattleWorldConfig::script` picks a variant of that match (drop, refuse, re-entry): BattleScripts.h.
// - Everything listens on 127.0.0.1. Thread-safe: the script runs on its own thread.
// - The stage token is a secret of the run: never printed.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/battle/BattleScripts.h"

namespace proto {
class MatchRtAndRdResult;
}

namespace skarn::test {

class RoomsWorld;
class StageMatchPeer;
class StreamPeer;
class TestServer;

struct BattleWorldConfig {
    std::string stageToken;     // the one -10 token the peer accepts; empty accepts any
    std::string uid = "u1";     // the signed-in user of camp A
    float regularSeconds = 60;  // M
    float startAnimSeconds = 2; // A
    float countdownSeconds = 3; // K
    int startDelayMs = 3000;    // from "/match/start" to 1001
    int loadWaitSeconds = 60;
    BattleScriptConfig script; // see BattleScripts.h

    // What a run may spend before the match (home within its 60 s, the home tour's steps within theirs),
    // and after its end (the end animation, both halves of the result, home again).
    static constexpr double BEFORE_MATCH_SECONDS = 300;
    static constexpr double AFTER_MATCH_SECONDS = 60;
    // The match's own length: start animation, count-down and regular time.
    double MatchSeconds() const;
    // The client's match time-out: from the home state through the match to home again, at the match's
    // own times plus its waits (the start delay, the loading, the result).
    double ClientMatchSeconds() const;
    // The stage peer's lifetime from the server's start: the run before the match and the client's match
    // time-out, whole seconds rounded up.
    int PeerSeconds() const;
};

class BattleWorld {
public:
    static constexpr float T0 = 1.0f;
    static constexpr float UPDATE_SECONDS = 0.1f;
    static constexpr std::int32_t HURT_BOT = 5;
    static constexpr const char* LOCAL_NAME = "Pilot";
    // A ranked match's rewards for the local player's outcome (1 won, 0 draw, -1 lost), in order: a defeat
    // loses the rank points a victory gains, a draw keeps them.
    static std::vector<std::pair<std::string, std::int32_t>> RankRewards(int outcome);
    // What "/match/result" answers for a match of `matchType` with `uid` as the local player.
    // `turfTiles` (camp A's, camp B's): a turf match, whose camps score and win by their tiles.
    static proto::MatchRtAndRdResult
    ResultReply(const std::string& uid, const std::string& matchType,
                const std::optional<std::pair<std::int32_t, std::int32_t>>& turfTiles = std::nullopt);

    BattleWorld(TestServer& server, StreamPeer* push, BattleWorldConfig config);
    ~BattleWorld();
    BattleWorld(const BattleWorld&) = delete;
    BattleWorld& operator=(const BattleWorld&) = delete;

    // Starts the peer and installs the routes; false when the peer could not listen.
    bool Start();
    void Stop();

    RoomsWorld& Rooms() { return *rooms_; }
    StageMatchPeer& Peer() { return *peer_; }
    // The announced match id ("" before "/match/start").
    std::string MatchId() const;
    bool MatchOver() const;
    int UpdatesSent() const;
    // The chosen script (snapshot and drop counts are safe to read from any thread).
    const BattleScript& ChosenScript() const { return *script_; }
    // The match as the peer and the routes saw it, one JSON object a line: every client frame (opcode, peer
    // time and what it carried: "token ok" for the stage token, never the token), the last cell the peer
    // sent for each tank, the hurt tank's respawn cell, each answer to a local cast ("cast_answer": skill,
    // caster, the aim received, the update's time, the bullet ids and their length), whether the client
    // closed after 10221, and the
    // "/match/..." requests with their match ids, and the "/user/profile" requests with the uid asked for,
    // all in the order the server received them; then each result "/match/result" served ("kind":
    // "result": type, winner, both camps' players in order, rewards, chest).
    std::string CaptureJsonLines() const;

private:
    struct State;
    void Script();

    TestServer& server_;
    BattleWorldConfig config_;
    std::unique_ptr<RoomsWorld> rooms_;
    std::unique_ptr<StageMatchPeer> peer_;
    std::shared_ptr<State> state_;
    std::shared_ptr<BattleScript> script_;
};

} // namespace skarn::test
