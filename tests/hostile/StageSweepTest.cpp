// The hostile-message sweep over the stage messages: every opcode the battle network controller binds has
// a valid sample; each sample's one-field mutants (see MessageMutator) go through the stage router into a
// loaded six-tank match, then a goal message must still score, the six tanks must still be there, a server
// update must still have its statuses and events released by the interpolation, the match clock must read a finite
// time and the frames after it must run. Every mutant runs (a few seconds); ORN_HOSTILE_SHARE=0.3 keeps a
// fixed-seed share.
#include <gtest/gtest.h>

#include <google/protobuf/message.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/net/codes/Opcode.h"
#include "framework/net/stream/StreamMsg.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/flow/MatchClock.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_snapshot.pb.h"
#include "protocol/stage_update.pb.h"
#include "server/content/MatchBuilder.h"
#include "server/content/TableBlobWriter.h"
#include "tests/support/battle/BattleTables.h"
#include "tests/support/battle/LoadedMatch.h"
#include "tests/support/hostile/MessageMutator.h"
#include "tests/support/hostile/QuietApp.h"

namespace skarn::test {
namespace {

using Op = orn::Opcode;

// Known faults: (opcode, field, value) mutants that fail until their fix lands. Each entry names the fault.
const std::vector<std::string> KNOWN_FAULTS = {};

std::string FuzzSeed(const std::string& target, const std::string& name, std::size_t skip) {
    std::ifstream in(std::string(ORN_SOURCE_DIR) + "/fuzz/" + target + "/corpus/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.size() >= skip ? bytes.substr(skip) : std::string();
}

// The tables of a match whose local tank (1) carries a machine-gun turret as its second skill (12), firing
// from both barrels, so that a turret exists to receive the bullet spawns it casts.
void TurretTables(BattleTables& t) {
    auto rows = BattleTables::GdsRows();
    for (auto& [table, list] : rows) {
        for (auto& row : list) {
            const auto id = row.find("id");
            if (id == row.end() || id->second.index() != 3) continue;
            const std::string& name = std::get<3>(id->second);
            if (table == "skill_level_up" && name == "skill_missile_lv1") {
                row.insert_or_assign("effect_type", TableValue(std::in_place_index<3>, "machine_gun_summon"));
                row.insert_or_assign(
                    "effect_params",
                    TableValue(std::in_place_index<3>,
                               R"({"gun_radius":0.5,"gun_height":1,"max_hp":100,"bullet_speed":20,)"
                               R"("bullet_radius":0.1,"fire_by_turn":false})"));
            }
            if (table == "skill_basic" && name == "skill_missile")
                row.insert_or_assign(
                    "sfx_config",
                    TableValue(
                        std::in_place_index<3>,
                        R"({"sfx_projectile":"fx_turret_{0}.prefab","sfx_bullet":"fx_turret_bullet_{0}.prefab",)"
                        R"("sfx_muzzle":"fx_turret_muzzle_{0}.prefab"})"));
        }
    }
    t.DeliverGds(BattleTables::Gds(rows));
}

constexpr std::int32_t TURRET = 20101;

// An update that carries the full seed's movement status: the client releases an update's events with its
// status.
proto::SCBattleUpdate WithStatus() {
    proto::SCBattleUpdate full;
    full.ParseFromString(FuzzSeed("battle_update_fuzz", "full", 0));
    proto::SCBattleUpdate u;
    u.set_movestatus(full.movestatus());
    return u;
}

// The turret of tank 1, spawned and ready.
proto::SCBattleUpdate TurretSpawn() {
    proto::SCBattleUpdate u = WithStatus();
    auto* s = u.add_summonerspawn();
    s->set_casterid(1);
    s->set_actorid(TURRET);
    s->set_skillid(12);
    s->set_center(6000);
    u.add_summonerready()->set_actorid(TURRET);
    return u;
}

// One bullet the turret fires.
proto::SCBattleUpdate TurretFire() {
    proto::SCBattleUpdate u = WithStatus();
    auto* a = u.add_actorspawn();
    a->set_casterid(TURRET);
    a->set_actorid(20102);
    a->set_skillid(12);
    a->set_center(6000);
    a->set_dir(8355967);
    a->set_castoffsetindex(0);
    a->set_length(3);
    return u;
}

template <typename T> std::unique_ptr<google::protobuf::Message> Parsed(const std::string& bytes) {
    auto m = std::make_unique<T>();
    if (!m->ParseFromString(bytes) || bytes.empty()) return nullptr;
    return m;
}

template <typename T> std::unique_ptr<google::protobuf::Message> Empty() {
    return std::make_unique<T>();
}

// One valid message per bound opcode: the fuzz targets' seeds where they have one (the world seeds carry a
// selector byte and a time before the payload).
std::map<std::int32_t, std::unique_ptr<google::protobuf::Message>> Samples() {
    std::map<std::int32_t, std::unique_ptr<google::protobuf::Message>> s;
    auto world = [](const char* name) { return FuzzSeed("world_msg_fuzz", name, 5); };
    s[Op::SC_MATCH_LOGIN] = std::make_unique<proto::SCBattleMatchLogin>(MatchBuilder::Standard().Build());
    s[Op::SC_MATCH_START] = Empty<proto::SCBattleMatchStart>();
    s[Op::SC_MATCH_RESUME] = Empty<proto::SCBattleMatchResume>();
    s[Op::SC_MATCH_START_COUNT_DOWN] = Empty<proto::SCBattleMatchStartCountdown>();
    s[Op::SC_MATCH_RESOLVED] = Empty<proto::SCBattleMatchResolved>();
    s[Op::SC_MATCH_OVER] = Parsed<proto::SCBattleMatchOver>(FuzzSeed("http_reply_fuzz", "match_result", 5));
    s[Op::SC_MATCH_LOADING] = Parsed<proto::SCBattleMatchLoading>(world("loading"));
    s[Op::SC_BALL_RESPAWN] = Parsed<proto::SCBattleBallRespawn>(world("ball_respawn"));
    s[Op::SC_ACTOR_THROW_BALL] = Parsed<proto::SCBattleActorThrowBall>(world("throw_ball"));
    s[Op::SC_ACTOR_CATCH_BALL] = Parsed<proto::SCBattleActorCatchBall>(world("catch_ball"));
    s[Op::SC_ACTOR_DROP_BALL] = Parsed<proto::SCBattleActorDropBall>(world("drop_ball"));
    s[Op::SC_BALL_GOAL] = Parsed<proto::SCBattleBallGoal>(world("goal"));
    s[Op::SC_GEM_RESPAWN] = Parsed<proto::SCBattleGemRespawn>(world("gem_respawn"));
    s[Op::SC_GEM_MOVE] = Parsed<proto::SCBattleGemMove>(world("gem_move"));
    s[Op::SC_ACTOR_PICK_GEM] = Parsed<proto::SCBattleActorPickGem>(world("pick_gem"));
    s[Op::SC_ACTOR_DROP_GEM] = Parsed<proto::SCBattleActorDropGem>(world("drop_gem"));
    s[Op::SC_SERVER_UPDATE] = Parsed<proto::SCBattleUpdate>(FuzzSeed("battle_update_fuzz", "full", 0));
    auto fetch = std::make_unique<proto::SCBattleFetchMatchInfo>();
    fetch->set_matchelapsedtime(10.0f);
    fetch->set_matchstarttime(1.0f);
    for (int id = 1; id <= LoadedMatch::TANKS; ++id) {
        auto* a = fetch->add_actor();
        a->set_actorid(id);
        a->set_hp(500);
        a->set_alive(true);
    }
    s[Op::SC_ACTOR_FETCH_INFO] = std::move(fetch);
    return s;
}

class StageSweepTest : public QuietAppTest {
protected:
    StageSweepTest() {
        match = std::make_unique<LoadedMatch>(true);
        CountStatuses();
    }
    void CountStatuses() {
        orn::App::GameMgr().EventMgr().RegisterHandler(
            MapEvent::NAME, orn::EventMgr::EventHandler(this, &StageSweepTest::OnMapEvent));
    }
    ~StageSweepTest() override {
        orn::App::GameMgr().EventMgr().UnRegisterHandler(
            MapEvent::NAME, orn::EventMgr::EventHandler(this, &StageSweepTest::OnMapEvent));
        match.reset();
    }

    void Deliver(std::int32_t op, const std::string& bytes, float time = 1.0f) {
        match->router.Dispatch(orn::TsStreamMsg(op, time, orn::Bytes(bytes.begin(), bytes.end())));
    }

    // The client still handles the stage: a goal scores, the tanks are there, frames run.
    ::testing::AssertionResult StillHandles() {
        proto::SCBattleBallGoal goal;
        goal.set_throwerid(1);
        goal.set_goalcamp(1);
        const int before = match->model->Camp1BallScore;
        Deliver(Op::SC_BALL_GOAL, goal.SerializeAsString());
        match->Settle();
        if (match->model->Camp1BallScore != before + 1)
            return ::testing::AssertionFailure() << "a goal no longer scores";
        if (!match->Intact()) return ::testing::AssertionFailure() << "a tank is gone";
        if (!std::isfinite(match->clock->CurrentTime))
            return ::testing::AssertionFailure() << "the match clock reads " << match->clock->CurrentTime;
        // A server update on the match clock still has its statuses released.
        const int released = statuses_;
        Deliver(Op::SC_SERVER_UPDATE, update_, match->clock->CurrentTime);
        match->Settle(5);
        if (statuses_ == released) return ::testing::AssertionFailure() << "no status is released any more";
        const BattleContext& ctx = *match->net->Context();
        if (!ctx.mapStatusEventQueue.empty() || !ctx.mapPreStatusEventQueue.empty() ||
            !ctx.mapPostStatusEventQueue.empty())
            return ::testing::AssertionFailure() << "queued events are no longer all released";
        return ::testing::AssertionSuccess();
    }

    void OnMapEvent(const orn::Event& e) {
        const auto* me = dynamic_cast<const MapEvent*>(&e);
        if (me != nullptr && me->id == MapStatusEvent::ID) ++statuses_;
    }

    std::unique_ptr<LoadedMatch> match;
    std::string update_ = FuzzSeed("battle_update_fuzz", "full", 0);
    int statuses_ = 0;
};

TEST_F(StageSweepTest, TheUnchangedMatchHandlesMessages) {
    EXPECT_TRUE(StillHandles());
}

TEST_F(StageSweepTest, EveryBoundOpcodeHasASample) {
    const auto samples = Samples();
    for (std::int32_t op : BattleNetworkController::BoundOpcodes()) {
        const auto it = samples.find(op);
        EXPECT_TRUE(it != samples.end() && it->second != nullptr) << "no sample for opcode " << op;
    }
}

TEST_F(StageSweepTest, MutantsLeaveTheMatchHandlingMessages) {
    const auto samples = Samples();
    const auto start = std::chrono::steady_clock::now();
    int ran = 0;
    int visited = 0;
    for (const auto& [op, sample] : samples) {
        if (sample == nullptr) continue; // the sample test names it
        const std::string normal = sample->SerializeAsString();
        const auto stats = ForEachMutant(
            *sample,
            [&, op = op](const Mutant& m) {
                const std::string where = std::to_string(op) + " " + m.field + " = " + m.value;
                SCOPED_TRACE(where);
                const bool known =
                    std::find(KNOWN_FAULTS.begin(), KNOWN_FAULTS.end(), where) != KNOWN_FAULTS.end();
                if (known) return;
                Deliver(op, m.msg.SerializeAsString());
                match->Settle();
                // The normal message after the mutant.
                Deliver(op, normal);
                match->Settle();
                EXPECT_TRUE(StillHandles());
                match->Clear();
            },
            HostileShare());
        ran += stats.kept;
        visited += stats.visited;
        std::printf("  %d: %d of %d\n", op, stats.kept, stats.visited);
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    std::printf("stage sweep: %d of %d (opcode, field, value) mutants in %lld ms\n", ran, visited,
                static_cast<long long>(ms));
    EXPECT_GT(ran, 0);
}

// A turret's bullet spawns reach the turret, not the tank: the standard match has no turret, so the spawn
// sample above (cast by a tank) never takes that road. Here each mutant of a turret's bullet spawn reaches
// a turret that was spawned just before it.
TEST_F(StageSweepTest, TurretFireMutantsLeaveTheMatchHandlingMessages) {
    // A match of its own, in an application of its own.
    match.reset();
    orn::App::Destroy();
    StartQuietApp();
    CountStatuses();
    match = std::make_unique<LoadedMatch>(LoadedMatch::Options{.keepBall = true, .tables = TurretTables});
    ASSERT_TRUE(match->setUp);
    const std::string spawn = TurretSpawn().SerializeAsString();
    const auto summoned = [&] {
        Deliver(Op::SC_SERVER_UPDATE, spawn, match->clock->CurrentTime);
        match->Settle(5);
        return orn::App::GameMgr().SceneMgr().GetActor(static_cast<std::int64_t>(TURRET)) != nullptr;
    };
    ASSERT_TRUE(summoned());
    Deliver(Op::SC_SERVER_UPDATE, TurretFire().SerializeAsString(), match->clock->CurrentTime);
    match->Settle(5);
    ASSERT_NE(orn::App::GameMgr().SceneMgr().GetActor(static_cast<std::int64_t>(20102)), nullptr)
        << "the turret's bullet is not made: the sweep below would not reach the turret";
    match->Clear();
    const auto stats = ForEachMutant(
        TurretFire(),
        [&](const Mutant& m) {
            SCOPED_TRACE("turret fire " + m.field + " = " + m.value);
            ASSERT_TRUE(summoned());
            Deliver(Op::SC_SERVER_UPDATE, m.msg.SerializeAsString(), match->clock->CurrentTime);
            match->Settle(5);
            EXPECT_TRUE(StillHandles());
            match->Clear();
        },
        HostileShare());
    std::printf("stage sweep: %d of %d turret fire mutants\n", stats.kept, stats.visited);
    EXPECT_GT(stats.kept, 0);
}

// The frame's server time is a field of every stage message too.
TEST_F(StageSweepTest, HostileServerTimesLeaveTheMatchHandlingMessages) {
    using L = std::numeric_limits<float>;
    const std::pair<const char*, float> times[] = {{"0", 0.0f},
                                                   {"-1", -1.0f},
                                                   {"min", L::lowest()},
                                                   {"max", L::max()},
                                                   {"NaN", L::quiet_NaN()},
                                                   {"+inf", L::infinity()},
                                                   {"-inf", -L::infinity()},
                                                   {"1e30", 1e30f},
                                                   {"-1e30", -1e30f}};
    int ran = 0;
    for (const auto& [op, sample] : Samples()) {
        if (sample == nullptr) continue;
        const std::string normal = sample->SerializeAsString();
        for (const auto& [name, time] : times) {
            SCOPED_TRACE(std::to_string(op) + " time = " + name);
            Deliver(op, normal, time);
            match->Settle();
            Deliver(op, normal);
            match->Settle();
            EXPECT_TRUE(StillHandles());
            match->Clear();
            ++ran;
        }
    }
    std::printf("stage sweep: %d (opcode, server time) mutants\n", ran);
}

} // namespace
} // namespace skarn::test
