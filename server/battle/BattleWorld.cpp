#include "server/battle/BattleWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/car_chest.pb.h"
#include "protocol/device_report.pb.h"
#include "protocol/item_store.pb.h"
#include "protocol/match_room.pb.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_snapshot.pb.h"
#include "protocol/stage_update.pb.h"
#include "protocol/user.pb.h"
#include "server/TestServer.h"
#include "server/content/BattleKitTables.h"
#include "server/content/MatchBuilder.h"
#include "server/rooms/RoomsWorld.h"
#include "server/stage/MoveBlockEncoder.h"
#include "server/stage/StageMatchPeer.h"
#include "server/stream/ServerMsgIds.h"

namespace skarn::test {
namespace {

using namespace msgids;
// The goal: a camp B bot catches the ball, throws it and scores; the ball comes back a second later.
constexpr int CATCH_AT_UPDATE = 40;
constexpr std::int32_t SCORER = 4;
// Updates between the hurt bot's death and its respawn.
constexpr int RESPAWN_UPDATES = 30;
constexpr int HURT_AT_UPDATE = 20;
constexpr int RESPAWN_COL = 40, RESPAWN_ROW = 20;
constexpr int CLOSE_WAIT_SECONDS = 15;
constexpr float RESOLVE_AFTER_SECONDS = 0.5f;
constexpr std::int32_t GOAL_A_ACTOR = 110, GOAL_B_ACTOR = 111;

// The standard match with the world's user as actor 1 and bots everywhere else.
proto::SCBattleMatchLogin MatchSetUp(const std::string& uid, const BattleScript& script) {
    MatchBuilder b = MatchBuilder::Standard();
    // A goal for each camp on the layout's goal tiles: the scripted goal is into camp A's.
    b.AddMapActor({GOAL_A_ACTOR, {{1, 7}}, 0});
    b.AddMapActor({GOAL_B_ACTOR, {{28, 7}}, 0});
    proto::SCBattleMatchLogin m = b.LocalPlayer(1).Build();
    for (auto& p : *m.mutable_matchinfo()->mutable_players()) {
        const bool local = p.actorid() == 1;
        p.set_isai(!local);
        if (local) p.set_uid(uid);
    }
    script.ChangeSetUp(m);
    return m;
}

std::string BotNick(int i) {
    return "Bot " + std::to_string(i + 1);
}

} // namespace

// Camp B won 1 to 0 (the scripted goal, by actor 4, the best player, who also took the hurt bot's life; in a
// turf match actor 4 scores no goal and the tiles are the score). Camp A is the local player (actor 1) and
// actors 2 and 3, camp B actors 4 to 6, computer players without a user id. The camp with more goals wins
// (in a turf match, the one with more tiles). A ranked match rewards the local player (its experience, rank
// points and gold as one trade, and a won chest); the match type is the group's.
proto::MatchRtAndRdResult
BattleWorld::ResultReply(const std::string& uid, const std::string& matchType,
                         const std::optional<std::pair<std::int32_t, std::int32_t>>& turfTiles) {
    proto::MatchRtAndRdResult r;
    std::int32_t goals[2] = {0, 0};
    for (std::int32_t actor = 1; actor <= 6; ++actor) {
        auto* s = (actor <= 3 ? r.mutable_campa() : r.mutable_campb())->add_statisdatas();
        s->set_actorid(actor);
        if (actor == 1) s->set_uid(uid);
        s->set_matchvalid(true);
        if (actor == 4) {
            // The scripted goal is scored in a ball match only: a turf match has none.
            if (!turfTiles) s->set_goals(1);
            s->set_kills(1);
            s->add_titles("mvp");
        }
        if (actor == BattleWorld::HURT_BOT) s->set_deads(1);
        goals[actor <= 3 ? 0 : 1] += s->goals();
    }
    const std::int32_t score[2] = {turfTiles ? turfTiles->first : goals[0],
                                   turfTiles ? turfTiles->second : goals[1]};
    r.mutable_campa()->set_score(score[0]);
    r.mutable_campb()->set_score(score[1]);
    r.mutable_campa()->set_win(score[0] > score[1]);
    r.mutable_campb()->set_win(score[1] > score[0]);
    proto::BattleMatchingResolve* rewards = r.mutable_result();
    if (matchType == "rank") {
        proto::RedeemerTradeResult* trade = rewards->add_traderesults();
        trade->set_source("match_reward");
        // The local player plays in camp A.
        const int outcome = score[0] > score[1] ? 1 : score[0] < score[1] ? -1 : 0;
        for (const auto& [id, q] : BattleWorld::RankRewards(outcome)) {
            proto::Redeemer* x = trade->add_redeemresult();
            x->set_id(id);
            x->set_quantity(q);
        }
        proto::Chest* chest = rewards->mutable_matchchest();
        chest->set_chestid("match_chest_1");
        chest->mutable_box()->set_id(BattleKitTables::CHEST_BOX);
        chest->set_duration(3600);
    }
    r.set_matchtype(matchType);
    return r;
}

namespace {

// A bot's loop: five steps right, up, left and down, then again.
std::pair<int, int> Step(int k) {
    static const std::pair<int, int> dirs[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    return dirs[(k / 5) % 4];
}

// The world's answer to a local cast (11042): the local tank's Cast with the skill and its aim, and
// BULLETS spawns along the aim, each LENGTH long, in the next update.
struct CastAnswer {
    static constexpr int BULLETS = 3;
    static constexpr float LENGTH = 8;
    // Cells between two spawns along the aim.
    static constexpr float SPACING_CELLS = 2;
    std::int32_t skill = 0, caster = 0;
    float dirX = 0, dirY = 0;
    float t = 0;
    std::vector<std::int32_t> bullets;
};

// The answer to one 11042 from the tank at (col, row), or nothing for a cast the match does not know: an
// undecodable frame, a skill that is not the local tank's, or an aim that is not a direction of length up
// to 1.
std::optional<CastAnswer> AnswerCast(const std::string& payload, const proto::SCBattleMatchLogin& setUp,
                                     int col, int row, std::uint8_t& lastBullet, proto::SCBattleUpdate& up) {
    proto::CSBattleActorEndCastSkill cast;
    if (!cast.ParseFromString(payload)) return std::nullopt;
    const proto::BattlePlayer* me = nullptr;
    for (const auto& p : setUp.matchinfo().players())
        if (p.actorid() == setUp.playerid()) me = &p;
    if (me == nullptr) return std::nullopt;
    bool owned = false;
    for (const auto& s : me->skills())
        owned = owned || s.skillid() == cast.skillid();
    const float x = cast.dir().x(), y = cast.dir().y();
    const float len = std::isfinite(x) && std::isfinite(y) ? std::hypot(x, y) : 0.0f;
    if (!owned || !(len > 0) || len > 1.0f + 1e-4f) return std::nullopt;
    const float ux = std::clamp(x / len, -1.0f, 1.0f), uy = std::clamp(y / len, -1.0f, 1.0f);
    // The packed forward holds each component as a byte: a hundredth of the unit aim.
    const std::int32_t dir = MatchBuilder::Forward(static_cast<std::int32_t>(std::lround(ux * 100)),
                                                   static_cast<std::int32_t>(std::lround(uy * 100)), 0);
    auto* c = up.add_cast();
    c->set_skillid(cast.skillid());
    c->set_casterid(setUp.playerid());
    c->set_dir(dir);
    CastAnswer a{cast.skillid(), setUp.playerid(), x, y, 0, {}};
    const auto& g = setUp.matchinfo().grid();
    const std::int64_t plane = static_cast<std::int64_t>(g.dwidth()) * g.dheight();
    const std::int64_t level = plane > 0 ? me->spawncenter() / plane : 0;
    for (int k = 0; k < CastAnswer::BULLETS; ++k) {
        const float along = CastAnswer::SPACING_CELLS * static_cast<float>(k);
        const auto c2 =
            std::clamp<std::int64_t>(col + std::lround(ux * along), 0, std::max(g.dwidth() - 1, 0));
        const auto r2 =
            std::clamp<std::int64_t>(row + std::lround(uy * along), 0, std::max(g.dheight() - 1, 0));
        // Bullet numbers are one byte, never 0.
        lastBullet = static_cast<std::uint8_t>(lastBullet == 255 ? 1 : lastBullet + 1);
        const std::int32_t id = lastBullet | 16384;
        auto* sp = up.add_actorspawn();
        sp->set_casterid(setUp.playerid());
        sp->set_actorid(id);
        sp->set_skillid(cast.skillid());
        sp->set_center(static_cast<std::int32_t>(level * plane + r2 * g.dwidth() + c2));
        sp->set_dir(dir);
        sp->set_length(CastAnswer::LENGTH);
        a.bullets.push_back(id);
    }
    return a;
}

} // namespace

struct BattleWorld::State {
    mutable std::mutex mu;
    std::condition_variable cv;
    bool stopping = false;
    bool over = false;
    int updates = 0;
    std::string matchId;
    std::string matchType = "quick";
    // The results "/match/result" served, serialized, in order.
    std::vector<std::string> served;
    // The last cell sent per tank, as (column, row).
    std::map<std::int32_t, std::pair<int, int>> lastCells;
    std::pair<int, int> respawnCell{-1, -1};
    bool resolvedSent = false;
    bool closedAfterResolved = false;
    std::vector<CastAnswer> castAnswers;
    std::thread script;
};

double BattleWorldConfig::MatchSeconds() const {
    return static_cast<double>(startAnimSeconds) + static_cast<double>(countdownSeconds) +
           static_cast<double>(regularSeconds);
}

double BattleWorldConfig::ClientMatchSeconds() const {
    return std::ceil(startDelayMs / 1000.0 + loadWaitSeconds + MatchSeconds() + AFTER_MATCH_SECONDS);
}

int BattleWorldConfig::PeerSeconds() const {
    return static_cast<int>(std::ceil(BEFORE_MATCH_SECONDS + ClientMatchSeconds()));
}

BattleWorld::BattleWorld(TestServer& server, StreamPeer* push, BattleWorldConfig config)
    : server_(server), config_(std::move(config)), state_(std::make_shared<State>()),
      script_(BattleScript::Make(config_.script)) {
    rooms_ = std::make_unique<RoomsWorld>(server_, push);
    StageMatchPeerConfig pc;
    pc.token = config_.stageToken;
    pc.matchLogin = MatchSetUp(config_.uid, *script_);
    pc.max_seconds = config_.PeerSeconds();
    pc.answer_stage_login = script_->AnswersStageLogin();
    pc.answer_match_login = script_->AnswersMatchLogin();
    peer_ = std::make_unique<StageMatchPeer>(std::move(pc));
}

BattleWorld::~BattleWorld() {
    Stop();
}

bool BattleWorld::Start() {
    if (!peer_->Start()) return false;
    rooms_->SetDefaultUser(config_.uid);
    rooms_->SetStagePort(peer_->Port());
    rooms_->MatchActivatesAfter(config_.startDelayMs);
    auto st = state_;
    if (const std::string fixed = script_->FixedMatchId(); !fixed.empty()) {
        std::lock_guard<std::mutex> lk(st->mu);
        st->matchId = fixed;
    }
    const std::string uid = config_.uid;
    // A script that plays its own match names its type; otherwise the group's, and a match announced without
    // a group is a quick one.
    const std::string scriptType = script_->PlaysOwnMatch() ? script_->MatchType() : std::string();
    rooms_->SetMatchFiller([st, uid, scriptType](proto::MatchInfo& info) {
        if (!scriptType.empty()) info.set_matchtype(scriptType);
        if (info.matchtype().empty()) info.set_matchtype("quick");
        info.clear_campa();
        info.clear_campb();
        auto* me = info.add_campa();
        me->set_memid(uid);
        // The feed names the local player too.
        me->set_nickname(LOCAL_NAME);
        me->set_carid("tank_a");
        me->set_avatar(BattleKitTables::AVATAR_ID);
        // Computer players have no user id: the result shows their nick and flag.
        for (int i = 0; i < 5; ++i) {
            auto* bot = i < 2 ? info.add_campa() : info.add_campb();
            bot->set_nickname(BotNick(i));
            bot->set_flag(BattleKitTables::PlayerFlags()[static_cast<std::size_t>(i)]);
            bot->set_carid(i % 2 ? "tank_a" : "tank_b");
            bot->set_ai(true);
            bot->set_avatar(BattleKitTables::AVATAR_ID);
        }
        std::lock_guard<std::mutex> lk(st->mu);
        st->matchId = info.matchid();
        st->matchType = info.matchtype();
    });
    // The render stage's statistics, posted as the client leaves the match; the capture reads them back.
    server_.Route("POST", "/performance/stats", Reply::Code(0));
    std::shared_ptr<const BattleScript> script = script_;
    server_.RouteFn("POST", "/match/stat", [st, script](const RecordedRequest&) {
        proto::MatchStatResult r;
        {
            std::lock_guard<std::mutex> lk(st->mu);
            r.set_matchover(script->StatOver(st->over));
        }
        return Reply::Code(0, r.SerializeAsString());
    });
    const bool turf = config_.script.name == "turf";
    server_.RouteFn("POST", "/match/result", [st, uid, script, turf](const RecordedRequest&) {
        // A turf match is won by tiles: the last update's counts.
        const auto tiles = turf ? std::optional(script->TurfScores()) : std::nullopt;
        std::lock_guard<std::mutex> lk(st->mu);
        const std::string body = ResultReply(uid, st->matchType, tiles).SerializeAsString();
        st->served.push_back(body);
        return Reply::Code(0, body);
    });
    // The local player's row asks for its profile.
    proto::UserProfile me;
    me.set_uid(uid);
    me.set_name(LOCAL_NAME);
    me.set_flag(BattleKitTables::PlayerFlags().front());
    rooms_->SetAnswer("/user/profile", 0, me.SerializeAsString());
    state_->script = std::thread([this] { Script(); });
    return true;
}

void BattleWorld::Stop() {
    {
        std::lock_guard<std::mutex> lk(state_->mu);
        state_->stopping = true;
    }
    state_->cv.notify_all();
    if (state_->script.joinable()) state_->script.join();
    if (peer_) peer_->Stop();
}

std::string BattleWorld::MatchId() const {
    std::lock_guard<std::mutex> lk(state_->mu);
    return state_->matchId;
}

bool BattleWorld::MatchOver() const {
    std::lock_guard<std::mutex> lk(state_->mu);
    return state_->over;
}

int BattleWorld::UpdatesSent() const {
    std::lock_guard<std::mutex> lk(state_->mu);
    return state_->updates;
}

void BattleWorld::Script() {
    auto stopping = [this] {
        std::lock_guard<std::mutex> lk(state_->mu);
        return state_->stopping;
    };
    // Sleeps in real time; false once the world stops.
    auto sleep = [this](double seconds) {
        std::unique_lock<std::mutex> lk(state_->mu);
        return !state_->cv.wait_for(lk, std::chrono::duration<double>(seconds),
                                    [this] { return state_->stopping; });
    };
    // The client's 100 %, within the load wait.
    const auto loadEnd = std::chrono::steady_clock::now() + std::chrono::seconds(config_.loadWaitSeconds);
    bool loaded = false;
    while (!loaded && !stopping() && std::chrono::steady_clock::now() < loadEnd) {
        // A client that lost its 100 % report with the stream asks for a snapshot once back: it is in.
        if (script_->LoadedByFetch())
            for (const StageFrame& f : peer_->Frames())
                loaded = loaded || f.op == CS_FETCH_INFO;
        if (loaded) break;
        loaded = peer_
                     ->WaitFor(
                         CS_MATCH_LOADING,
                         [](const std::string& payload) {
                             proto::CSBattleMatchLoading l;
                             return l.ParseFromString(payload) && l.loadingpercent() >= 100.0f;
                         },
                         200)
                     .has_value();
    }
    if (!loaded) {
        if (!stopping()) peer_->Close();
        return;
    }
    // 10207 at `end`, 10221 a moment later, then the wait for the client's close.
    auto finish = [&](float end) {
        {
            std::lock_guard<std::mutex> lk(state_->mu);
            state_->over = true;
        }
        peer_->SendEmpty(SC_MATCH_OVER, end);
        // The match is resolved a moment after it is over, as the stage server settles it.
        if (!sleep(RESOLVE_AFTER_SECONDS)) return;
        peer_->SendEmpty(SC_MATCH_RESOLVED, end + RESOLVE_AFTER_SECONDS);
        {
            std::lock_guard<std::mutex> lk(state_->mu);
            state_->resolvedSent = true;
        }
        // The client ends its stream once the match is resolved.
        const auto closeEnd = std::chrono::steady_clock::now() + std::chrono::seconds(CLOSE_WAIT_SECONDS);
        while (!stopping() && std::chrono::steady_clock::now() < closeEnd) {
            if (peer_->Stream().WaitClientClosed(200)) {
                std::lock_guard<std::mutex> lk(state_->mu);
                state_->closedAfterResolved = true;
                return;
            }
        }
    };
    // A script with its own match plays it here and ends it the world's way.
    if (script_->PlaysOwnMatch()) {
        if (const std::optional<float> end =
                script_->PlayMatch(*peer_, MatchSetUp(config_.uid, *script_), sleep))
            finish(*end);
        return;
    }
    const float a = config_.startAnimSeconds, k = config_.countdownSeconds, m = config_.regularSeconds;
    const proto::SCBattleMatchLogin setUp = MatchSetUp(config_.uid, *script_);
    BattleMatchState match;
    match.t0 = T0;
    match.now = T0;
    script_->OnLoaded(*peer_, match);
    peer_->SendEmpty(SC_MATCH_START, T0);
    if (!sleep(a)) return;
    peer_->SendEmpty(SC_MATCH_START_COUNT_DOWN, T0 + a);

    const auto& grid = setUp.matchinfo().grid();
    struct Bot {
        std::int32_t id;
        int col, row;
        int startCol, startRow;
    };
    std::vector<Bot> bots;
    for (const auto& p : setUp.matchinfo().players()) {
        if (p.actorid() == 1) continue;
        // The builder's players stand at (10 + 10 (id - 1), 20).
        const int col = 10 + (p.actorid() - 1) * 10, row = 20;
        bots.push_back({p.actorid(), col, row, col, row});
        match.tanks.push_back({p.actorid(), col, row});
    }
    match.tanks.push_back({1, 10, 20});
    // The local tank follows the client's last move direction until a stop.
    int localCol = 10, localRow = 20;
    int moveX = 0, moveY = 0;
    std::size_t seen = 0;
    std::uint8_t lastBullet = 0;
    auto sign = [](float v) { return v > 0.3f ? 1 : (v < -0.3f ? -1 : 0); };
    const auto& ball = setUp.matchinfo().ball();
    const auto start = std::chrono::steady_clock::now();
    const float end = T0 + a + k + m;
    int hurtAt = -1;
    for (int n = 0;; ++n) {
        const float t = T0 + a + static_cast<float>(n) * UPDATE_SECONDS;
        if (t >= end) break;
        match.now = t;
        script_->BeforeUpdate(*peer_, match, T0 + a + k);
        script_->AnswerSnapshots(*peer_, match, setUp);
        proto::SCBattleUpdate up;
        MoveBlockEncoder moves;
        const bool absolute = n % 10 == 0;
        const auto frames = peer_->Frames();
        for (; seen < frames.size(); ++seen) {
            if (frames[seen].op == CS_MOVE) {
                proto::CSBattleActorMoveOperation op;
                if (op.ParseFromString(frames[seen].payload)) {
                    moveX = sign(op.dir().x());
                    moveY = sign(op.dir().y());
                }
            } else if (frames[seen].op == CS_STOP_MOVE) {
                moveX = moveY = 0;
            } else if (frames[seen].op == CS_END_CAST_SKILL) {
                if (auto a = AnswerCast(frames[seen].payload, setUp, localCol, localRow, lastBullet, up)) {
                    a->t = t;
                    std::lock_guard<std::mutex> lk(state_->mu);
                    state_->castAnswers.push_back(std::move(*a));
                }
            }
        }
        // The local tank stops at the grid's edge: a cell off the grid is no cell of the match.
        const int stepX = std::clamp(localCol + moveX, 0, std::max(grid.dwidth() - 1, 0)) - localCol;
        const int stepY = std::clamp(localRow + moveY, 0, std::max(grid.dheight() - 1, 0)) - localRow;
        localCol += stepX;
        localRow += stepY;
        std::map<std::int32_t, std::pair<int, int>> cells{{1, {localCol, localRow}}};
        if (BattleMatchState::Tank* me = match.Find(1)) {
            me->col = localCol;
            me->row = localRow;
        }
        if (absolute)
            moves.TankCell(1, MoveBlockEncoder::Cell2D(localCol, localRow, grid.dwidth()));
        else if (stepX != 0 || stepY != 0)
            moves.TankOffset(1, MoveBlockEncoder::Offset(stepX, stepY, grid.scope()));
        for (Bot& b : bots) {
            // A dead tank stands still until it is back.
            if (b.id == HURT_BOT && hurtAt >= 0 && n > hurtAt && n < hurtAt + RESPAWN_UPDATES) continue;
            if (b.id == HURT_BOT && hurtAt >= 0 && n == hurtAt + RESPAWN_UPDATES) {
                b.col = RESPAWN_COL;
                b.row = RESPAWN_ROW;
                cells[b.id] = {b.col, b.row};
                continue;
            }
            const auto [dx, dy] = Step(n);
            b.col += dx;
            b.row += dy;
            cells[b.id] = {b.col, b.row};
            if (BattleMatchState::Tank* tank = match.Find(b.id)) {
                tank->col = b.col;
                tank->row = b.row;
            }
            if (absolute)
                moves.TankCell(b.id, MoveBlockEncoder::Cell2D(b.col, b.row, grid.dwidth()));
            else
                moves.TankOffset(b.id, MoveBlockEncoder::Offset(dx, dy, grid.scope()));
        }
        if (n == HURT_AT_UPDATE) {
            auto* h = up.add_hurt();
            h->set_actorid(HURT_BOT);
            h->set_srcid(1);
            h->set_totalhp(0);
            hurtAt = n;
            if (BattleMatchState::Tank* tank = match.Find(HURT_BOT)) {
                tank->hp = 0;
                tank->alive = false;
                tank->deadTime = t;
                ++tank->deaths;
            }
        }
        if (hurtAt >= 0 && n == hurtAt + RESPAWN_UPDATES) {
            auto* r = up.add_tankrespawn();
            r->set_actorid(HURT_BOT);
            r->set_position(
                static_cast<std::int32_t>(MoveBlockEncoder::Cell2D(RESPAWN_COL, RESPAWN_ROW, grid.dwidth())));
            std::lock_guard<std::mutex> lk(state_->mu);
            state_->respawnCell = {RESPAWN_COL, RESPAWN_ROW};
            r->set_hp(1000);
            if (BattleMatchState::Tank* tank = match.Find(HURT_BOT)) {
                tank->hp = 1000;
                tank->alive = true;
            }
        }
        script_->DecorateUpdate(up, match, setUp);
        peer_->SendUpdate(t, up, moves);
        // The scripted goal, in a mode with a ball to score with.
        if (script_->ScriptsGoal()) {
            if (n == CATCH_AT_UPDATE) {
                proto::SCBattleActorCatchBall c;
                c.set_catcherid(SCORER);
                peer_->Send(SC_CATCH_BALL, c, t);
                match.ballHolder = SCORER;
            } else if (n == CATCH_AT_UPDATE + 2) {
                proto::SCBattleActorThrowBall th;
                th.set_casterid(SCORER);
                th.set_center(ball.center());
                th.set_forward(ball.forward());
                peer_->Send(SC_THROW_BALL, th, t);
                match.ballHolder = 0;
            } else if (n == CATCH_AT_UPDATE + 4) {
                proto::SCBattleBallGoal g;
                g.set_throwerid(SCORER);
                g.set_goalcamp(2);
                peer_->Send(SC_BALL_GOAL, g, t);
                ++match.scoreB;
                match.ballLive = false;
            } else if (n == CATCH_AT_UPDATE + 14) {
                proto::SCBattleBallRespawn r;
                r.set_center(ball.center());
                r.set_forward(ball.forward());
                peer_->Send(SC_BALL_RESPAWN, r, t);
                match.ballLive = true;
            }
        }
        {
            std::lock_guard<std::mutex> lk(state_->mu);
            ++state_->updates;
            state_->lastCells = cells;
        }
        const auto due = start + std::chrono::duration<double>((n + 1) * UPDATE_SECONDS);
        const double wait = std::chrono::duration<double>(due - std::chrono::steady_clock::now()).count();
        if (wait > 0 && !sleep(wait)) return;
        if (stopping()) return;
    }
    finish(end);
}

std::vector<std::pair<std::string, std::int32_t>> BattleWorld::RankRewards(int outcome) {
    constexpr std::int32_t RANK_POINTS = 12;
    return {{"resource_xp", 30},
            {"resource_rb_point", outcome > 0   ? RANK_POINTS
                                  : outcome < 0 ? -RANK_POINTS
                                                : 0},
            {"resource_gold", 50}};
}

namespace {

// A served result as the capture shows it: the type, the winner, each camp's players in order (actor, nick
// for a bot or "local", kills, deaths, goals, titles) and the rewards in order.
nlohmann::json ResultJson(const std::string& body) {
    using nlohmann::json;
    proto::MatchRtAndRdResult r;
    if (!r.ParseFromString(body)) return json{{"kind", "result"}, {"error", "undecodable"}};
    auto camp = [](const proto::BattleCampResult& c) {
        json players = json::array();
        for (const proto::BattleStatis& s : c.statisdatas()) {
            json titles = json::array();
            for (const std::string& t : s.titles())
                titles.push_back(t);
            players.push_back({{"actor", s.actorid()},
                               {"nick", s.uid().empty() ? BotNick(s.actorid() - 2) : std::string("local")},
                               {"kills", s.kills()},
                               {"deaths", s.deads()},
                               {"goals", s.goals()},
                               {"titles", titles},
                               {"valid", s.matchvalid()}});
        }
        return players;
    };
    json rewards = json::array();
    for (const proto::RedeemerTradeResult& t : r.result().traderesults())
        for (const proto::Redeemer& x : t.redeemresult())
            rewards.push_back({{"id", x.id()}, {"quantity", x.quantity()}});
    const char* winner = r.campa().win() ? "A" : r.campb().win() ? "B" : "none";
    return json{
        {"kind", "result"},
        {"matchtype", r.matchtype()},
        {"winner", winner},
        {"camp_a", camp(r.campa())},
        {"camp_b", camp(r.campb())},
        {"rewards", rewards},
        {"chest", r.result().has_matchchest() ? r.result().matchchest().box().id() : std::string("none")}};
}

} // namespace

std::string BattleWorld::CaptureJsonLines() const {
    using nlohmann::json;
    std::string out;
    auto line = [&out](const json& j) { out += j.dump() + "\n"; };
    for (const StageFrame& f : peer_->Frames()) {
        json j{{"kind", "frame"}, {"op", f.op}, {"t", f.peerTime}};
        if (f.op == -10) {
            const json body = json::parse(f.payload, nullptr, false);
            const bool ok = body.is_object() && body.value("token", std::string()) == config_.stageToken;
            j["token"] = ok ? "ok" : "wrong";
            j["roomid"] = body.is_object() ? body.value("roomid", std::string()) : std::string();
        } else if (f.op == CS_MATCH_LOGIN) {
            proto::CSBattleMatchLogin l;
            if (l.ParseFromString(f.payload)) {
                j["token"] = l.token() == config_.stageToken ? "ok" : "wrong";
                j["skipinit"] = l.skipinit();
            }
        } else if (f.op == CS_MATCH_LOADING) {
            proto::CSBattleMatchLoading l;
            if (l.ParseFromString(f.payload)) j["percent"] = l.loadingpercent();
        } else if (f.op == CS_MOVE) {
            proto::CSBattleActorMoveOperation m;
            if (m.ParseFromString(f.payload)) j["dir"] = {m.dir().x(), m.dir().y()};
        } else if (f.op == CS_END_CAST_SKILL) {
            proto::CSBattleActorEndCastSkill c;
            if (c.ParseFromString(f.payload)) {
                j["skill"] = c.skillid();
                j["dir"] = {c.dir().x(), c.dir().y()};
            }
        }
        line(j);
    }
    {
        std::lock_guard<std::mutex> lk(state_->mu);
        for (const auto& [id, cell] : state_->lastCells)
            line({{"kind", "last_cell"},
                  {"actor", id},
                  {"cell", std::to_string(cell.first) + "," + std::to_string(cell.second)}});
        if (state_->respawnCell.first >= 0)
            line({{"kind", "respawn"},
                  {"actor", HURT_BOT},
                  {"cell", std::to_string(state_->respawnCell.first) + "," +
                               std::to_string(state_->respawnCell.second)}});
        for (const CastAnswer& a : state_->castAnswers)
            line({{"kind", "cast_answer"},
                  {"skill", a.skill},
                  {"caster", a.caster},
                  {"dir", {a.dirX, a.dirY}},
                  {"t", a.t},
                  {"bullets", a.bullets},
                  {"length", CastAnswer::LENGTH}});
        line({{"kind", "end"},
              {"resolved_sent", state_->resolvedSent},
              {"client_closed_after", state_->closedAfterResolved}});
        for (const std::string& body : state_->served)
            line(ResultJson(body));
    }
    for (const RecordedRequest& r : server_.Requests()) {
        if (r.path == "/performance/stats") {
            proto::PerformanceStats stats;
            json j{{"kind", "http"}, {"path", r.path}};
            if (stats.ParseFromString(r.body)) j["stage"] = stats.stage();
            line(j);
            continue;
        }
        if (r.path == "/user/profile") {
            proto::UserProfileReq q;
            const std::string asked = q.ParseFromString(r.body) ? q.uid() : std::string();
            line({{"kind", "http"}, {"path", r.path}, {"uid", asked}, {"local_user", asked == config_.uid}});
            continue;
        }
        if (r.path.rfind("/match/", 0) != 0) continue;
        json j{{"kind", "http"}, {"path", r.path}, {"signature_ok", r.signatureOk}};
        proto::MatchRtAndRdReq req; // "/match/stat" has the same field
        if ((r.path == "/match/result" || r.path == "/match/stat") && req.ParseFromString(r.body))
            j["matchid"] = req.matchid();
        line(j);
    }
    return out;
}

} // namespace skarn::test
