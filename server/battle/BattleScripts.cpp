/*
 * Varies how the test stage behaves around a scripted match: it drops the stream, resumes a
 * running match, stays silent or paints turf. BattleScript::Make turns a configured name into one
 * object, whose overrides act as hooks around the world's match loop. The scripts a client can
 * rejoin share AnswerAll, which has BuildSnapshot combine the current BattleMatchState with the
 * set-up into one message. Results that tests read from another thread sit behind mu_ or in atomic
 * counters.
 */
#include "server/battle/BattleScripts.h"

#include <cmath>
#include <map>

#include "protocol/match_room.pb.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_snapshot.pb.h"
#include "protocol/stage_update.pb.h"
#include "server/battle/TutorialBattleScript.h"
#include "server/content/BattleKitTables.h"
#include "server/content/MatchBuilder.h"
#include "server/stage/StageMatchPeer.h"
#include "server/stream/ServerMsgIds.h"

namespace skarn::test {
namespace {

using namespace msgids;
// The running skill actor and effect of the snapshot: actor ids the set-up leaves free.
constexpr std::int32_t SKILL_ACTOR_ID = 300;
constexpr std::int32_t EFFECT_ID = 7;
// The builder's tanks stand on level 2.
constexpr std::int32_t TANK_LEVEL = 2;

// Flattens a grid position into one index: whole levels, then whole rows, then the column. On a
// grid 10 wide and 20 high, level 2, row 3, col 4 gives 2*200 + 3*10 + 4 = 434. The caller keeps
// col below dwidth and row below dheight, since a larger value lands on another cell's index.
std::int32_t Cell3D(const proto::SCBattleMatchLogin& setUp, std::int32_t col, std::int32_t row,
                    std::int32_t level) {
    const auto& g = setUp.matchinfo().grid();
    return level * g.dwidth() * g.dheight() + row * g.dwidth() + col;
}

// Serves both "drop" and "refuse", which differ only in the refused connections and the stat
// answer. It closes the stream once, so the reconnected client is not thrown out again.
class DropScript : public BattleScript {
public:
    explicit DropScript(BattleScriptConfig c) : config_(std::move(c)) {}
    void BeforeUpdate(StageMatchPeer& peer, const BattleMatchState& state, float regularStart) override {
        // With regularStart 5 and the default 2 s, updates before 7 return here and the first one
        // at 7 or later closes. The flag is needed because every later update passes the time test
        // too.
        if (dropped_ || state.now < regularStart + config_.dropAfterSeconds) return;
        dropped_ = true;
        // The refusal is armed before the close, otherwise a client that reconnects at once could
        // get in ahead of it.
        if (config_.name == "refuse") peer.RefuseNext(config_.refuse);
        peer.Close();
        ++drops_;
    }
    void AnswerSnapshots(StageMatchPeer& peer, const BattleMatchState& state,
                         const proto::SCBattleMatchLogin& setUp) override {
        AnswerAll(peer, state, setUp);
    }
    // statOver counts only under "refuse"; a "drop" config that sets it still reports the match's
    // own answer.
    bool StatOver(bool over) const override { return over || (config_.name == "refuse" && config_.statOver); }
    bool LoadedByFetch() const override { return true; }

private:
    // Set in the constructor and not changed afterwards, so StatOver can read it from a route
    // thread without the lock.
    BattleScriptConfig config_;
    bool dropped_ = false;
};

class ReentryScript : public BattleScript {
public:
    void OnLoaded(StageMatchPeer& peer, const BattleMatchState& state) override {
        peer.SendEmpty(SC_MATCH_RESUME, state.now);
    }
    void AnswerSnapshots(StageMatchPeer& peer, const BattleMatchState& state,
                         const proto::SCBattleMatchLogin& setUp) override {
        AnswerAll(peer, state, setUp);
    }
    std::string FixedMatchId() const override { return REENTRY_MATCH_ID; }
    bool LoadedByFetch() const override { return true; }
};

class SilentScript : public BattleScript {
public:
    // True silences the stage log-in, false only the match log-in; the latter goes unanswered
    // either way.
    explicit SilentScript(bool stage) : stage_(stage) {}
    bool AnswersStageLogin() const override { return !stage_; }
    bool AnswersMatchLogin() const override { return false; }

private:
    bool stage_;
};

class TurfScript : public BattleScript {
public:
    void ChangeSetUp(proto::SCBattleMatchLogin& m) const override {
        m.mutable_matchinfo()->set_mapid(BattleKitTables::TURF_MAP_ID);
    }
    // Turf is won by tiles: no goal is scored in it.
    bool ScriptsGoal() const override { return false; }
    // Paints at most one tile per tank and update, then recounts the tiles of both camps from
    // owners_ and publishes the totals.
    void DecorateUpdate(proto::SCBattleUpdate& up, const BattleMatchState& state,
                        const proto::SCBattleMatchLogin& setUp) override {
        // Camps are read from the set-up on the first update and kept, so a player's camp is taken
        // as fixed for the match.
        if (camps_.empty())
            for (const auto& p : setUp.matchinfo().players())
                camps_[p.actorid()] = p.camp();
        const float dxy = setUp.matchinfo().grid().dxy();
        auto* paint = up.mutable_paintmatch();
        std::vector<std::pair<std::pair<std::int32_t, std::int32_t>, std::int32_t>> painted;
        for (const BattleMatchState::Tank& t : state.tanks) {
            const auto cell = std::make_pair(t.col, t.row);
            const auto last = lastCells_.find(t.id);
            // Compared before the new cell is stored, because last points at the very entry the
            // next statement overwrites. A tank seen for the first time counts as moved and so
            // paints its starting tile.
            const bool moved = last == lastCells_.end() || last->second != cell;
            lastCells_[t.id] = cell;
            // The cell was recorded even for a dead tank, so one that revives on the same cell
            // paints nothing until it moves.
            if (!moved || !t.alive) continue;
            // Takes the centre of the grid cell in map units and divides by the tile size. With
            // 0.5-unit cells and 2-unit tiles, col 5 has its centre at 2.75, which is tile 1. The
            // floor keeps a slightly negative position at -1, where a bare cast would give tile 0
            // and pass the range check below.
            const auto x =
                static_cast<std::int32_t>(std::floor((t.col + 0.5) * dxy / BattleKitTables::CELL_SIZE));
            const auto y =
                static_cast<std::int32_t>(std::floor((t.row + 0.5) * dxy / BattleKitTables::CELL_SIZE));
            if (x < 0 || y < 0 || x >= BattleKitTables::MAP_W || y >= BattleKitTables::MAP_H) continue;
            auto* tile = paint->add_tiles();
            tile->set_x(x);
            tile->set_y(y);
            tile->set_actor(t.id);
            // A repaint replaces the owner, so a tile counts for one camp at a time; if two tanks
            // reach it in one update, the later in state.tanks keeps it.
            owners_[{x, y}] = camps_[t.id];
            painted.push_back({{x, y}, t.id});
        }
        std::int32_t a = 0, b = 0;
        for (const auto& [tile, camp] : owners_)
            (camp == 1 ? a : b) += 1;
        paint->set_campa(a);
        paint->set_campb(b);
        // Only the published results need the lock; the maps above are used by this method alone.
        std::lock_guard<std::mutex> lk(mu_);
        turfScores_ = {a, b};
        turfPaints_.insert(turfPaints_.end(), painted.begin(), painted.end());
    }

private:
    std::map<std::int32_t, std::int32_t> camps_;
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> lastCells_;
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> owners_; // tile -> camp
};

} // namespace

void BattleScript::AnswerAll(StageMatchPeer& peer, const BattleMatchState& state,
                             const proto::SCBattleMatchLogin& setUp) {
    // The zero wait drains the requests already received and returns without holding up the match
    // loop.
    while (peer.WaitFor(CS_FETCH_INFO, nullptr, 0)) {
        proto::SCBattleFetchMatchInfo snap = BuildSnapshot(state, setUp);
        peer.Send(SC_FETCH_INFO, snap, state.now);
        {
            // The snapshot is sent first because the move empties it. The counter rises only after
            // last_ is stored, so a test that sees the new count finds that snapshot or a later
            // one.
            std::lock_guard<std::mutex> lk(mu_);
            last_ = std::move(snap);
        }
        ++snapshots_;
    }
}

// Names here must match those Make tests for, as Make quietly gives the plain script for a name it
// does not know.
const std::vector<std::pair<std::string, std::string>>& BattleScriptList() {
    static const std::vector<std::pair<std::string, std::string>> list = {
        {"default", "the plain scripted match"},
        {"drop", "the stage closes 2 s into regular time; the reconnection gets a snapshot"},
        {"refuse", "as drop, and the first reconnection is refused"},
        {"reentry", "the log-in names the running match; 10205 follows the client's 100 %"},
        {"silent-login", "the stage accepts and never answers the -10 log-in"},
        {"silent-match", "the stage answers -10 and never answers the 10200 match log-in"},
        {"turf",
         "a turf match: every update paints the tiles under the moving tanks and counts each camp's tiles"},
        {"tutorial", "the first-time match: three scripted bots on map_tut, started by the client's 10222"},
    };
    return list;
}

bool IsBattleScript(const std::string& name) {
    for (const auto& [n, help] : BattleScriptList())
        if (n == name) return true;
    return false;
}

// The pointer goes into the tanks vector, so it is good only until that vector grows or is
// replaced; an unknown id gives null.
BattleMatchState::Tank* BattleMatchState::Find(std::int32_t id) {
    for (Tank& t : tanks)
        if (t.id == id) return &t;
    return nullptr;
}

std::unique_ptr<BattleScript> BattleScript::Make(const BattleScriptConfig& config) {
    if (config.name == "drop" || config.name == "refuse") return std::make_unique<DropScript>(config);
    if (config.name == "reentry") return std::make_unique<ReentryScript>();
    if (config.name == "silent-login" || config.name == "silent-match")
        return std::make_unique<SilentScript>(config.name == "silent-login");
    if (config.name == "turf") return std::make_unique<TurfScript>();
    if (config.name == "tutorial") return MakeTutorialBattleScript();
    return std::make_unique<BattleScript>();
}

// Starts each actor from its set-up values and overwrites them with the live tank of the same id,
// so a player without a tank in state appears alive at its spawn with full hit points. Facing, map
// elements and the ball's position come from the set-up alone.
proto::SCBattleFetchMatchInfo BuildSnapshot(const BattleMatchState& state,
                                            const proto::SCBattleMatchLogin& setUp) {
    proto::SCBattleFetchMatchInfo s;
    s.set_matchstarttime(state.t0);
    s.set_matchelapsedtime(state.now);
    for (const auto& p : setUp.matchinfo().players()) {
        auto* a = s.add_actor();
        a->set_actorid(p.actorid());
        a->set_forward(p.spawnforward());
        a->set_center(p.spawncenter());
        a->set_hp(p.maxhp());
        a->set_alive(true);
        for (const BattleMatchState::Tank& t : state.tanks) {
            if (t.id != p.actorid()) continue;
            a->set_center(Cell3D(setUp, t.col, t.row, TANK_LEVEL));
            a->set_hp(t.hp);
            a->set_alive(t.alive);
            if (!t.alive) a->set_deadtime(t.deadTime);
            a->set_deadcount(t.deaths);
        }
    }
    for (const auto& e : setUp.matchinfo().mapactors()) {
        auto* b = s.add_barriers();
        b->set_actorid(e.actorid());
        *b->mutable_rect() = e.rect();
        b->set_hp(e.maxhp());
        b->set_maxhp(e.maxhp());
    }
    const auto& ball = setUp.matchinfo().ball();
    auto* bi = s.mutable_ballinfo();
    bi->set_holding(state.ballHolder != 0);
    if (state.ballHolder != 0) bi->set_holderactorid(state.ballHolder);
    bi->set_live(state.ballLive);
    bi->set_ballcenter(ball.center());
    bi->set_ballforward(ball.forward());
    bi->set_campascore(state.scoreA);
    bi->set_campbscore(state.scoreB);
    // Touching the submessage marks it present, so the client receives an empty gem list and not a
    // missing field.
    s.mutable_geminfo();
    // A missile of the last tank in flight, and its gun's effect.
    if (setUp.matchinfo().players_size() > 0) {
        const auto& caster = setUp.matchinfo().players(setUp.matchinfo().players_size() - 1);
        // The second skill becomes the flying actor and the first the effect, so a caster with
        // fewer than two skills adds neither.
        if (caster.skills_size() >= 2) {
            auto* sa = s.add_skillactor();
            sa->set_actorid(SKILL_ACTOR_ID);
            sa->set_skillid(caster.skills(1).skillid());
            sa->set_casterid(caster.actorid());
            sa->set_spawncenter(caster.spawncenter());
            sa->set_spawnforward(caster.spawnforward());
            sa->set_center(caster.spawncenter());
            sa->set_forward(caster.spawnforward());
            sa->set_length(10);
            auto* ef = s.add_effects();
            ef->set_casterid(caster.actorid());
            ef->set_skillid(caster.skills(0).skillid());
            ef->set_center(caster.spawncenter());
            ef->set_effectid(EFFECT_ID);
        }
    }
    return s;
}

proto::MatchStatus ReentryMatch(const std::string& matchId, const std::string& stageAddr,
                                const std::string& uid) {
    proto::MatchStatus m;
    auto* info = m.mutable_match();
    info->set_matchid(matchId);
    info->set_matchtype("quick");
    info->set_matchstate("playing");
    info->set_stageaddr(stageAddr);
    auto* me = info->add_campa();
    me->set_memid(uid);
    me->set_carid("tank_a");
    me->set_avatar(BattleKitTables::AVATAR_ID);
    // The running match's other players, as its set-up seats them, each with an avatar the tables hold.
    for (int i = 0; i < 5; ++i) {
        // Bots 1 and 2 join the local player in camp A and bots 3 to 5 fill camp B, making three a
        // side.
        auto* bot = i < 2 ? info->add_campa() : info->add_campb();
        bot->set_nickname("Bot " + std::to_string(i + 1));
        bot->set_flag(BattleKitTables::PlayerFlags()[static_cast<std::size_t>(i)]);
        bot->set_carid(i % 2 ? "tank_a" : "tank_b");
        bot->set_ai(true);
        bot->set_avatar(BattleKitTables::AVATAR_ID);
    }
    auto* g = m.mutable_group();
    g->set_gid("g-reentry");
    g->set_leader(uid);
    return m;
}

} // namespace skarn::test
