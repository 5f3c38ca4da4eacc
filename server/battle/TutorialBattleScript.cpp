/*
 * Plays a whole match from the server's side, with the client's own frames deciding when bots
 * appear, move and die. ChangeSetUp first trims the line-up and map of the log-in message;
 * PlayMatch then waits for the client to enter, sends the start and loops. A pass reads the new
 * frames, moves the tanks, sends one update and sleeps until the next is due, so what a frame
 * causes goes out in that same pass. The state of a match lives in PlayMatch's locals, and the
 * script object keeps none.
 */
#include "server/battle/TutorialBattleScript.h"

#include <array>
#include <chrono>
#include <map>

#include "protocol/stage_setup.pb.h"
#include "protocol/stage_update.pb.h"
#include "server/content/BattleKitTables.h"
#include "server/stage/MoveBlockEncoder.h"
#include "server/stage/StageMatchPeer.h"
#include "server/stream/ServerMsgIds.h"

namespace skarn::test {
namespace {

using namespace msgids;
constexpr float T0 = 1.0f;
constexpr float UPDATE_SECONDS = 0.1f;
constexpr int ENTER_WAIT_SECONDS = 60;
constexpr int GRASS_UPDATES = 10; // bot 1's drive into the grass: 1 s
constexpr int END_UPDATES = 20;   // from bot 2's death to the end: 2 s
constexpr int MAX_UPDATES = 3000; // five minutes of play at most
constexpr std::int32_t MAIN_SKILL = 11, SPECIAL_SKILL = 12;
constexpr std::int32_t LOCAL_ACTOR = 1;
constexpr std::int32_t SPECIAL_MANA = 100; // the battle kit's special weapon's mana_max
// Grass tile (5, 3) of 2-unit tiles on the 0.5-unit cell grid: columns 20 to 23, rows 12 to 15.
constexpr int GRASS_COL = 22, GRASS_ROW = 14;
// A tile is 4 cells wide, so tile 5 starts at column 5 * 4 = 20 and tile 3 at row 3 * 4 = 12. Both
// ends count as inside.
constexpr int GRASS_MIN_COL = 20, GRASS_MAX_COL = 23, GRASS_MIN_ROW = 12, GRASS_MAX_ROW = 15;

// Neither flag set means waiting to spawn; alive and dead are never both true. The script's array
// index is id - 4.
struct Bot {
    std::int32_t id = 0;
    int col = 0, row = 0;
    bool alive = false;
    bool dead = false;  // killed by the script: never back
    int driveFrom = -1; // update at which the drive into the grass began
    int startCol = 0, startRow = 0;
};

bool InGrass(const Bot& b) {
    return b.col >= GRASS_MIN_COL && b.col <= GRASS_MAX_COL && b.row >= GRASS_MIN_ROW &&
           b.row <= GRASS_MAX_ROW;
}

class TutorialScript : public BattleScript {
public:
    static constexpr const char* MATCH_ID = "m-tutorial";
    std::string MatchType() const override { return "tutorial"; }
    std::string FixedMatchId() const override { return MATCH_ID; }
    bool PlaysOwnMatch() const override { return true; }

    void ChangeSetUp(proto::SCBattleMatchLogin& m) const override {
        auto* info = m.mutable_matchinfo();
        info->set_mapid(BattleKitTables::TUTORIAL_MAP_ID);
        info->clear_ball();
        info->clear_mapactors();
        auto* players = info->mutable_players();
        // Runs backwards because a deletion shifts the later players down, and a forward loop
        // would skip the one after it.
        for (int i = players->size() - 1; i >= 0; --i) {
            const std::int32_t id = players->Get(i).actorid();
            if (id == 2 || id == 3) players->DeleteSubrange(i, 1);
        }
    }

    // Gives the match time of the last update, or nullopt when the client does not enter in time
    // or `sleep` returns false.
    std::optional<float> PlayMatch(StageMatchPeer& peer, const proto::SCBattleMatchLogin& setUp,
                                   const std::function<bool(double)>& sleep) override {
        if (!WaitForEnter(peer, sleep)) return std::nullopt;
        peer.SendEmpty(SC_MATCH_START, T0);
        const std::int32_t dWidth = setUp.matchinfo().grid().dwidth();
        std::array<Bot, 3> bots;
        for (int i = 0; i < 3; ++i) {
            // The builder's players stand at (10 + 10 (id - 1), 20).
            bots[static_cast<std::size_t>(i)].id = 4 + i;
            // Bot 1, with id 5, gives 10 + 10 * 4 = column 50.
            bots[static_cast<std::size_t>(i)].col = bots[static_cast<std::size_t>(i)].startCol =
                10 + 10 * (3 + i);
            bots[static_cast<std::size_t>(i)].row = bots[static_cast<std::size_t>(i)].startRow = 20;
        }
        int localCol = 10, localRow = 20, moveX = 0, moveY = 0;
        // Index of the first unhandled frame. It starts at 0, so frames that came before the match
        // start are read in the first pass too.
        std::size_t seen = 0;
        int endAt = -1;
        // Turns a stick axis into a step of -1, 0 or 1 with a dead zone: 0.2 gives 0 and 0.7 gives
        // 1.
        auto sign = [](float v) { return v > 0.3f ? 1 : (v < -0.3f ? -1 : 0); };
        const auto start = std::chrono::steady_clock::now();
        for (int n = 0; n < MAX_UPDATES; ++n) {
            const float t = T0 + static_cast<float>(n) * UPDATE_SECONDS;
            proto::SCBattleUpdate up;
            const auto frames = peer.Frames();
            for (; seen < frames.size(); ++seen) {
                const StageFrame& f = frames[seen];
                if (f.op == CS_MOVE) {
                    proto::CSBattleActorMoveOperation op;
                    if (op.ParseFromString(f.payload)) {
                        moveX = sign(op.dir().x());
                        moveY = sign(op.dir().y());
                    }
                } else if (f.op == CS_STOP_MOVE) {
                    moveX = moveY = 0;
                } else if (f.op == CS_TANK_RESPAWN) {
                    proto::CSBattleTutorialTankRespawn r;
                    if (!r.ParseFromString(f.payload) || r.index() < 0 || r.index() > 2) continue;
                    Bot& b = bots[static_cast<std::size_t>(r.index())];
                    // A repeated request changes nothing, and a killed bot cannot return.
                    if (b.alive || b.dead) continue;
                    b.alive = true;
                    // Counted from one, so bot 0's spawn goes out as 1.
                    up.set_tankspawnindex(r.index() + 1);
                    // The special weapon is charged for the last bot, the one it is taught on.
                    if (r.index() == 2) {
                        auto* mana = up.add_manaupdate();
                        mana->set_actorid(LOCAL_ACTOR);
                        mana->set_mana(SPECIAL_MANA);
                    }
                } else if (f.op == CS_TANK_MOVE) {
                    proto::CSBattleTutorialTankMove mv;
                    // The drive starts once; asking again midway does not restart it.
                    if (mv.ParseFromString(f.payload) && mv.index() == 1 && bots[1].alive &&
                        bots[1].driveFrom < 0)
                        bots[1].driveFrom = n;
                } else if (f.op == CS_END_CAST_SKILL) {
                    proto::CSBattleActorEndCastSkill c;
                    if (!c.ParseFromString(f.payload)) continue;
                    // Judged on the cells of the previous update, since the tanks move only after
                    // the frames are read.
                    const int killed = Victim(bots, c.skillid());
                    if (killed < 0) continue;
                    Bot& b = bots[static_cast<std::size_t>(killed)];
                    b.alive = false;
                    b.dead = true;
                    up.set_tankdeadindex(killed + 1);
                    // The loop keeps sending updates until then: a kill at update 500 makes 520
                    // the last.
                    if (killed == 2) endAt = n + END_UPDATES;
                }
            }
            // One 0.5-unit cell per 0.1 s is 5 units a second on each axis. The direction holds
            // until another move or stop frame.
            localCol += moveX;
            localRow += moveY;
            MoveBlockEncoder moves;
            moves.TankCell(LOCAL_ACTOR, MoveBlockEncoder::Cell2D(localCol, localRow, dWidth));
            for (Bot& b : bots) {
                if (!b.alive) continue;
                if (b.driveFrom >= 0 && n - b.driveFrom <= GRASS_UPDATES) {
                    const int k = n - b.driveFrom;
                    // Multiplies before dividing, as integer division would lose the step. From
                    // column 50 to 22, k = 5 gives 50 - 140 / 10 = 36, and k = 10 lands exactly on
                    // 22; dividing first would stop at 30.
                    b.col = b.startCol + (GRASS_COL - b.startCol) * k / GRASS_UPDATES;
                    b.row = b.startRow + (GRASS_ROW - b.startRow) * k / GRASS_UPDATES;
                }
                moves.TankCell(b.id, MoveBlockEncoder::Cell2D(b.col, b.row, dWidth));
            }
            peer.SendUpdate(t, up, moves);
            if (endAt >= 0 && n >= endAt) return t;
            // Counted from the start, not from the previous pass, so delays do not add up: a late
            // pass skips its sleep and the updates catch up.
            const auto due = start + std::chrono::duration<double>((n + 1) * UPDATE_SECONDS);
            const double wait = std::chrono::duration<double>(due - std::chrono::steady_clock::now()).count();
            if (wait > 0 && !sleep(wait)) return std::nullopt;
        }
        return T0 + static_cast<float>(MAX_UPDATES) * UPDATE_SECONDS;
    }

private:
    // The bot a cast of `skill` kills, or -1.
    static int Victim(const std::array<Bot, 3>& bots, std::int32_t skill) {
        // One cast kills at most one bot, and bot 0 comes first: while it lives, bot 1 cannot be
        // hit even in the grass.
        if (skill == MAIN_SKILL) {
            if (bots[0].alive) return 0;
            if (bots[1].alive && InGrass(bots[1])) return 1;
        }
        if (skill == SPECIAL_SKILL && bots[2].alive) return 2;
        return -1;
    }
    static bool WaitForEnter(StageMatchPeer& peer, const std::function<bool(double)>& sleep) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(ENTER_WAIT_SECONDS);
        while (std::chrono::steady_clock::now() < end) {
            // Waits in short slices so that `sleep`, asked with 0 just for its answer, can end the
            // wait early.
            if (peer.WaitFor(
                    CS_ENTER_TUTORIAL, [](const std::string&) { return true; }, 200))
                return true;
            if (!sleep(0)) return false;
        }
        return false;
    }
};

} // namespace

std::unique_ptr<BattleScript> MakeTutorialBattleScript() {
    return std::make_unique<TutorialScript>();
}

} // namespace skarn::test
