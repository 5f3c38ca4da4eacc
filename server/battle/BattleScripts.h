#pragma once
// The battle world's alternative scripts, chosen per test or by `skarn-test-server --battle-script <name>`:
// - "drop": the stream closes a set time into Regular; the reconnection is accepted, its 10200 answered
//   with the usual 10201, and each 11084 with a snapshot of the scripted match as it stands.
// - "refuse": like "drop", and the next `refuse` connections after the close are refused; "/match/stat"
//   answers over when `statOver`.
// - "reentry": the log-in reply names the running match; after the client's 100 % the peer sends 10205,
//   and each 11084 is answered with a snapshot.
// - "silent-login": the stage accepts connections and never answers the -10 log-in.
// - "silent-match": the stage answers -10 and never answers the 10200 match log-in.
// - "turf": the set-up names the turf map "map_test_turf"; every update carries a PaintMatch with the turf
//   tile (2-unit tiles from the map corner) under each tank that moved in it, painted by that tank, and
//   CampA/CampB as the counts of tiles each camp holds.
// - "tutorial": the first-time match on "map_tut": camp A the local player alone, camp B three bots that
//   start dead; the match starts on the client's 10222 (TutorialBattleScript.h).
// The default script is the world's own and answers no 11084. In the others an 11084 during the load wait
// counts as the client's 100 % (a client that went to the background while loading lost that report).
// - Everything here runs on the world's script thread, except the route answers (`StatOver`).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "protocol/stage_snapshot.pb.h"

namespace proto {
class MatchStatus;
class SCBattleMatchLogin;
class SCBattleUpdate;
} // namespace proto

namespace skarn::test {

class StageMatchPeer;

struct BattleScriptConfig {
    std::string name = "default";
    float dropAfterSeconds = 2; // into Regular, "drop" and "refuse"
    int refuse = 1;             // connections refused after the close, "refuse"
    bool statOver = false;      // "/match/stat" says over, "refuse"
};

// (name, one line of help), the default first.
const std::vector<std::pair<std::string, std::string>>& BattleScriptList();
bool IsBattleScript(const std::string& name);

// What the scripted match knows of itself: enough to describe it in a snapshot.
struct BattleMatchState {
    struct Tank {
        std::int32_t id = 0;
        std::int32_t col = 0, row = 0;
        std::int32_t hp = 1000;
        bool alive = true;
        float deadTime = 0;
        std::int32_t deaths = 0;
    };
    std::vector<Tank> tanks;
    std::int32_t ballHolder = 0; // 0: free
    bool ballLive = true;
    std::int32_t scoreA = 0, scoreB = 0;
    float t0 = 0;
    float now = 0;

    Tank* Find(std::int32_t id);
};

// The snapshot of `state` on the set-up's grid: every tank (dead ones with their death time), every map
// element at full hit points, the ball, an empty gem list, one running skill actor and one running effect
// of the last camp B tank.
proto::SCBattleFetchMatchInfo BuildSnapshot(const BattleMatchState& state,
                                            const proto::SCBattleMatchLogin& setUp);

// The running match of a re-entry, as "/auth/login/user" carries it.
proto::MatchStatus ReentryMatch(const std::string& matchId, const std::string& stageAddr,
                                const std::string& uid);

class BattleScript {
public:
    static constexpr const char* REENTRY_MATCH_ID = "m-reentry";

    static std::unique_ptr<BattleScript> Make(const BattleScriptConfig& config);
    virtual ~BattleScript() = default;

    // After the client's 100 %.
    virtual void OnLoaded(StageMatchPeer&, const BattleMatchState&) {}
    // Before each update of the loop; `regularStart` is t0 + A + K.
    virtual void BeforeUpdate(StageMatchPeer&, const BattleMatchState&, float /*regularStart*/) {}
    // Changes the match set-up the world built (both the log-in answer and the script's own copy).
    virtual void ChangeSetUp(proto::SCBattleMatchLogin&) const {}
    // Adds to each update, once the tanks of `state` stand where it moves them.
    virtual void DecorateUpdate(proto::SCBattleUpdate&, const BattleMatchState&,
                                const proto::SCBattleMatchLogin&) {}
    // Answers the 11084 frames received so far.
    virtual void AnswerSnapshots(StageMatchPeer&, const BattleMatchState&, const proto::SCBattleMatchLogin&) {
    }
    // The "/match/stat" answer, given the match's own.
    virtual bool StatOver(bool over) const { return over; }
    // Whether an 11084 during the load wait counts as the client's 100 %.
    virtual bool LoadedByFetch() const { return false; }
    // The match id to announce in place of the rooms world's ("" keeps it).
    virtual std::string FixedMatchId() const { return {}; }
    // The match type of the announcement and of "/match/result".
    virtual std::string MatchType() const { return "quick"; }
    // A script that plays the whole match after the client's 100 % in place of the world's loop: the peer
    // time of its end (the world then sends 10207 and 10221), or none when the world stopped meanwhile.
    // `sleep` waits in real time and is false once the world stops.
    virtual bool PlaysOwnMatch() const { return false; }
    virtual std::optional<float> PlayMatch(StageMatchPeer&, const proto::SCBattleMatchLogin&,
                                           const std::function<bool(double)>& sleep) {
        (void)sleep;
        return std::nullopt;
    }
    // Whether the world plays its scripted goal (a catch, a throw, the goal and the ball's return): only
    // where the mode has a ball to score with.
    virtual bool ScriptsGoal() const { return true; }
    // Whether the stage answers the -10 stage log-in and the 10200 match log-in.
    virtual bool AnswersStageLogin() const { return true; }
    virtual bool AnswersMatchLogin() const { return true; }

    // The turf scores of the last update sent (camp 1, camp 2), and the tiles painted so far as
    // ((x, y), actor), in painting order; empty outside "turf".
    std::pair<std::int32_t, std::int32_t> TurfScores() const {
        std::lock_guard<std::mutex> lk(mu_);
        return turfScores_;
    }
    std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, std::int32_t>> TurfPaints() const {
        std::lock_guard<std::mutex> lk(mu_);
        return turfPaints_;
    }

    int SnapshotsSent() const { return snapshots_; }
    int Drops() const { return drops_; }
    // The last snapshot sent (empty before the first).
    proto::SCBattleFetchMatchInfo LastSnapshot() const {
        std::lock_guard<std::mutex> lk(mu_);
        return last_;
    }

protected:
    // Answers every 11084 received so far with the match as it stands.
    void AnswerAll(StageMatchPeer& peer, const BattleMatchState& state,
                   const proto::SCBattleMatchLogin& setUp);

    mutable std::mutex mu_;
    proto::SCBattleFetchMatchInfo last_;
    std::pair<std::int32_t, std::int32_t> turfScores_{0, 0};
    std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, std::int32_t>> turfPaints_;
    std::atomic<int> snapshots_{0};
    std::atomic<int> drops_{0};
};

} // namespace skarn::test
