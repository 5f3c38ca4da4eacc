// The server update dispatch: its field order over the three queues and the bus, the message controller's
// records and effect starts, and the updates that carry little or odd data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/net/stream/StreamMsg.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleMessageController.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "protocol/stage_update.pb.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"
#include "tests/support/battle/FakeBattleStage.h"

namespace skarn {
namespace {

using Lines = std::vector<std::string>;

// Feeds encoded battle updates to the network controller and turns the resulting events into text
// lines that can be compared as a list. Events sent on the bus are caught by a handler while the
// update is dispatched, whereas the rest wait in the context's three queues until a test collects
// them. Collecting empties both sources, so a test that dispatches several times decides by its
// collection points which updates it sees together. The message controller's records outlive a
// dispatch, and this lets later updates refer to effects and positions from earlier ones.
std::string N(std::int32_t v) {
    return std::to_string(v);
}

// One line per event: its class and the fields that tell it apart.
std::string Describe(const orn::Event& e) {
    // The first matching cast wins, so an event class derived from another one listed here would
    // have to be tested before its base. An event that matches nothing ends at the final return
    // with a question mark, which still makes an exact comparison fail.
    if (auto* x = dynamic_cast<const EndCastSkillEvent*>(&e))
        return "EndCastSkillEvent " + N(x->CastData->Data.CasterId) + "/" + N(x->CastData->Data.SkillId);
    if (auto* x = dynamic_cast<const SCSpecialSkillManaUpdateEvent*>(&e))
        return "SCSpecialSkillManaUpdateEvent " + N(x->actorId) + "=" + N(x->mana);
    if (auto* x = dynamic_cast<const ActorHealEvent*>(&e))
        return "ActorHealEvent " + N(x->ActorId) + "<" + N(x->HealerId) + "=" + N(static_cast<int>(x->hp));
    if (auto* x = dynamic_cast<const OtherTankBarrelChangeEvent*>(&e)) return "OtherTankBarrelChangeEvent " + N(x->Data.ActorId);
    if (auto* x = dynamic_cast<const BarrierHitEvent*>(&e)) {
        // Each id is followed by a space, the last one too, so one hit reads "[101 ]" and no hits
        // "[]". The expected lines in the tests depend on this form, as they do for the other
        // bracketed lists.
        std::string s = "BarrierHitEvent [";
        for (const auto& h : x->Hits) s += N(h->barrierid()) + " ";
        return s + "]";
    }
    if (auto* x = dynamic_cast<const ActorRespawnEvent*>(&e)) return "ActorRespawnEvent " + N(x->RespawnData.ActorId);
    if (auto* x = dynamic_cast<const TutorialTankRespawnEvent*>(&e)) return "TutorialTankRespawnEvent " + N(x->Index);
    if (auto* x = dynamic_cast<const TutorialTankDeadEvent*>(&e)) return "TutorialTankDeadEvent " + N(x->Index);
    if (auto* x = dynamic_cast<const AddBuffEvent*>(&e))
        return "AddBuffEvent " + N(x->addBuffMessage.BuffId) + " " + x->addBuffMessage.BuffState + " on " +
               N(x->addBuffMessage.ActorId) + " by " + N(x->addBuffMessage.CastActorId);
    if (auto* x = dynamic_cast<const RemoveBuffEvent*>(&e))
        return "RemoveBuffEvent " + N(x->removeBuffMessage.BuffId) + " on " + N(x->removeBuffMessage.ActorId);
    if (auto* x = dynamic_cast<const SkillActorRespawnEvent*>(&e)) {
        std::string s = "SkillActorRespawnEvent [";
        for (const auto& d : x->RespawnDatas) s += N(d->Data.ActorId) + " ";
        return s + "]";
    }
    if (auto* x = dynamic_cast<const SkillActorWarningEvent*>(&e)) {
        std::string s = "SkillActorWarningEvent [";
        for (const auto& d : x->WarningDatas) s += N(d->Data.ActorId) + " ";
        return s + "]";
    }
    if (auto* x = dynamic_cast<const SkillSummonRespawnEvent*>(&e)) {
        std::string s = "SkillSummonRespawnEvent [";
        for (const auto& d : x->RespawnDatas) s += N(d->Data.ActorId) + " ";
        return s + "]";
    }
    if (auto* x = dynamic_cast<const SkillSummonChangeEvent*>(&e))
        return "SkillSummonChangeEvent " + N(x->Mes.ActorId) + "=" + N(x->Mes.HP);
    if (auto* x = dynamic_cast<const SkillSummonReadyEvent*>(&e)) {
        std::string s = "SkillSummonReadyEvent [";
        for (const auto& d : x->Mes) s += N(d.ActorId) + " ";
        return s + "]";
    }
    if (auto* x = dynamic_cast<const SkillSummonWarningEvent*>(&e)) {
        std::string s = "SkillSummonWarningEvent [";
        for (const auto& d : x->WarningDatas) s += N(d->Data.ActorId) + " ";
        return s + "]";
    }
    if (auto* x = dynamic_cast<const SkillEffectStartEvent*>(&e))
        return "SkillEffectStartEvent " + N(x->StartData->Data.EffectId);
    // The caster is read through the attached start record, not from the update message. The text
    // after "of" therefore shows which start the controller joined to this update, and the event
    // must carry such a record.
    if (auto* x = dynamic_cast<const SkillEffectUpdateEvent*>(&e))
        return "SkillEffectUpdateEvent " + N(x->UpdateData->Data.EffectId) + " of " +
               N(x->UpdateData->Data.EffectStart->CasterId);
    if (auto* x = dynamic_cast<const SkillEffectStopEvent*>(&e))
        return "SkillEffectStopEvent " + N(x->StopData->Data.EffectId) + " of " +
               N(x->StopData->Data.EffectStart->CasterId);
    if (auto* x = dynamic_cast<const MapElementChangeEvent*>(&e)) {
        std::string s = "MapElementChangeEvent [";
        for (const auto& d : x->ChangeDatas) s += N(d.ActorId) + " ";
        return s + "]";
    }
    if (auto* x = dynamic_cast<const MapStatusEvent*>(&e)) {
        std::string s = "MapStatusEvent [";
        for (const auto& [id, st] : x->ActorEntityStatus) s += N(id) + " ";
        return s + "]";
    }
    if (auto* x = dynamic_cast<const ActorHurtEvent*>(&e))
        return "ActorHurtEvent " + N(x->ActorId) + "<" + N(x->AttackerId) + "=" + N(static_cast<int>(x->TotalHp));
    if (auto* x = dynamic_cast<const ActorBounceEvent*>(&e)) return "ActorBounceEvent " + N(x->Mes.ActorId);
    if (auto* x = dynamic_cast<const SkillTeleportEvent*>(&e))
        return "SkillTeleportEvent " + N(x->TeleportData->Status.ActorId) + "/" + N(x->TeleportData->SkillId);
    if (auto* x = dynamic_cast<const SkillSummonDismissEvent*>(&e)) return "SkillSummonDismissEvent " + N(x->Mes.ActorId);
    if (auto* x = dynamic_cast<const SkillSummonDestroyEvent*>(&e)) return "SkillSummonDestroyEvent " + N(x->Mes.ActorId);
    if (auto* x = dynamic_cast<const SkillActorDestroyEvent*>(&e)) return "SkillActorDestroyEvent " + N(x->Mes.ActorId);
    // Only the number of tiles is printed; their coordinates and owners are not part of the line.
    if (auto* x = dynamic_cast<const PaintTileEvent*>(&e)) return "PaintTileEvent " + N(static_cast<int>(x->Datas.size()));
    // Unlisted classes stay visible in the trace under their event name instead of being dropped.
    return "? " + e.Name();
}

// Fixture with the two controllers under test and a finished log-in. It records bus events as they
// happen and leaves queued events in the context for the tests to inspect.
class ServerUpdateDispatchTest : public test::BattleFlowTest {
protected:
    ServerUpdateDispatchTest() {
        net = orn::App::GameMgr().AddController(std::make_unique<BattleNetworkController>());
        mc = orn::App::GameMgr().AddController(std::make_unique<BattleMessageController>());
        Login(test::MatchBuilder::Standard().Build());
        // A handler is registered per event name, so an event sent on the bus lands in the list
        // during the dispatch itself. That is what separates the "now" lines from those found
        // later in a queue.
        for (const auto& entry : BattleEventNames::ALL)
            orn::App::GameMgr().EventMgr().RegisterHandler(entry.name, {this, &ServerUpdateDispatchTest::OnNow});
        orn::App::GameMgr().EventMgr().RegisterHandler("MapEvent", {this, &ServerUpdateDispatchTest::OnNow});
        // Drops what the setup and log-in wrote to the log, so that the exact warning and error
        // counts in the tests start from zero.
        th().ClearLines();
    }

    void OnNow(const orn::Event& e) {
        now.push_back("now " + Describe(e));
        // The server time is a member of MapEvent, so bus events of other classes add a line but
        // no time. The two lists can differ in length and must not be matched by index.
        if (auto* me = dynamic_cast<const MapEvent*>(&e)) times.push_back(me->ServerTime);
    }

    // The update is serialized and handed over as a raw stream message, so each test also goes
    // through the controller's decoding. Calls that leave out the time share 1.5, and an equal
    // time does not count as running backwards.
    void Dispatch(const proto::SCBattleUpdate& u, float t = 1.5f) {
        const std::string bytes = u.SerializeAsString();
        net->OnSCServerUpdate(orn::TsStreamMsg(11133, t, orn::Bytes(bytes.begin(), bytes.end())));
    }

    // Everything the dispatches gave, in order: at once, then each queue.
    Lines Trace() {
        // The exchange empties the list while taking it, and the context reset below does the same
        // for the queues, so the next call shows only later dispatches. The recorded times are
        // left alone. Events are copied into text before the reset, because the queues own them.
        Lines out = std::exchange(now, {});
        BattleContext& ctx = *net->Context();
        for (const auto& e : ctx.mapPreStatusEventQueue) out.push_back("pre " + Describe(*e));
        for (const auto& e : ctx.mapStatusEventQueue) out.push_back("status " + Describe(*e));
        for (const auto& e : ctx.mapPostStatusEventQueue) out.push_back("post " + Describe(*e));
        ctx.Reset();
        return out;
    }

    // Both controllers belong to the game manager, which received them as unique pointers; these
    // are plain views for the tests.
    BattleNetworkController* net = nullptr;
    BattleMessageController* mc = nullptr;
    Lines now;
    std::vector<float> times;
};

// Every field once: the 27 steps in their order, each on its way.
proto::SCBattleUpdate FullUpdate() {
    proto::SCBattleUpdate u;
    // Tutorial indices are sent counting from one: 3 here is expected as event index 2, and the
    // dead index 2 further down as 1. This leaves 0, the field's default, free to mean that no
    // such event took place.
    u.set_tankspawnindex(3);
    auto* cast = u.add_cast();
    cast->set_skillid(11);
    cast->set_casterid(1);
    auto* mana = u.add_manaupdate();
    mana->set_actorid(1);
    mana->set_mana(4);
    auto* heal = u.add_heal();
    heal->set_actorid(2);
    heal->set_srcid(3);
    heal->set_totalhp(700);
    u.add_changebarrels()->set_actorid(4);
    u.add_barrierhit()->set_barrierid(101);
    u.add_tankrespawn()->set_actorid(5);
    // Filling order has no bearing on the result. The teleport is set among the immediate fields,
    // yet its event is expected in the post queue, behind the map status.
    auto* tp = u.add_teleportmoves();
    tp->set_actorid(6);
    tp->set_skillid(62);
    auto* add = u.add_buffupdate();
    add->set_buffid(1);
    // This field picks the direction: 0 adds the buff and 1 removes it. The two entries share one
    // dispatch step but give two events, which is why 27 steps lead to 28 expected lines.
    add->set_inputoutput(0);
    // The type number is translated through the re-hash dictionary: 7 becomes "buff_slow" in the
    // expected line. The removal below sets no type, and its event line needs just the buff and
    // the actor.
    add->set_buffstate(7);
    add->set_actorid(2);
    add->set_casterid(4);
    auto* rem = u.add_buffupdate();
    rem->set_buffid(2);
    rem->set_inputoutput(1);
    rem->set_actorid(3);
    u.add_actorspawn()->set_actorid(16385);
    u.add_actorwarn()->set_actorid(16386);
    u.add_summonerspawn()->set_actorid(20001);
    auto* change = u.add_summonerchange();
    change->set_actorid(20001);
    change->set_hp(30);
    u.add_summonerready()->set_actorid(20001);
    u.add_summonerwarning()->set_actorid(20002);
    // The start is the only effect message here that names a caster. The update and the stop carry
    // the id alone, so "of 2" in their lines can come only from the record this start creates.
    auto* start = u.add_effectstart();
    start->set_effectid(9);
    start->set_casterid(2);
    u.add_effectupdate()->set_effectid(9);
    u.add_mapchange()->set_actorid(100);
    // The explicit length is needed because the data holds zero bytes; built from the bare
    // literal, the string would end at the first of them.
    u.set_movestatus(std::string("\x81\x00\x00\x05\x00\x00", 6)); // tank 1 at an absolute cell, no projectiles
    auto* hurt = u.add_hurt();
    hurt->set_actorid(3);
    hurt->set_srcid(4);
    hurt->set_totalhp(650);
    u.add_bounces()->set_actorid(16385);
    u.add_effectstop()->set_effectid(9);
    u.add_summonerdismisses()->set_actorid(20001);
    u.add_summonerdestroy()->set_actorid(20003);
    u.add_actordestroy()->set_actorid(16385);
    u.set_tankdeadindex(2);
    auto* paint = u.mutable_paintmatch();
    // At least one tile is needed for the paint event and for the camp scores to be taken over; a
    // paint message with scores alone has no effect.
    paint->add_tiles()->set_x(1);
    paint->set_campa(10);
    paint->set_campb(20);
    return u;
}

TEST_F(ServerUpdateDispatchTest, EveryFieldInItsOrderOnItsWay) {
    Dispatch(FullUpdate());
    const Lines want = {
        "now EndCastSkillEvent 1/11",
        "now SCSpecialSkillManaUpdateEvent 1=4",
        "now ActorHealEvent 2<3=700",
        "now OtherTankBarrelChangeEvent 4",
        "now BarrierHitEvent [101 ]",
        "now ActorRespawnEvent 5",
        "pre TutorialTankRespawnEvent 2",
        "pre AddBuffEvent 1 buff_slow on 2 by 4",
        "pre RemoveBuffEvent 2 on 3",
        "pre SkillActorRespawnEvent [16385 ]",
        "pre SkillActorWarningEvent [16386 ]",
        "pre SkillSummonRespawnEvent [20001 ]",
        "pre SkillSummonChangeEvent 20001=30",
        "pre SkillSummonReadyEvent [20001 ]",
        "pre SkillSummonWarningEvent [20002 ]",
        "pre SkillEffectStartEvent 9",
        "pre SkillEffectUpdateEvent 9 of 2",
        "pre MapElementChangeEvent [100 ]",
        "status MapStatusEvent [1 ]",
        "post SkillTeleportEvent 6/62",
        "post ActorHurtEvent 3<4=650",
        "post ActorBounceEvent 16385",
        "post SkillEffectStopEvent 9 of 2",
        "post SkillSummonDismissEvent 20001",
        "post SkillSummonDestroyEvent 20003",
        "post SkillActorDestroyEvent 16385",
        "post TutorialTankDeadEvent 1",
        "post PaintTileEvent 1",
    };
    // Comparing whole lists pins the order, the queue of each event and the absence of extras in a
    // single check.
    EXPECT_EQ(Trace(), want);
    EXPECT_EQ(model->GetTurfScoreByCamp(1), 10);
    EXPECT_EQ(model->GetTurfScoreByCamp(2), 20);
    EXPECT_TRUE(mc->effectRerords.empty()); // started and stopped in one update
}

// Events that carry a list are sent even when the list is empty, and so is the map status. Events
// made per entry, such as casts, hurts or buffs, do not appear at all. These eight lines are the
// baseline that the next test subtracts.
TEST_F(ServerUpdateDispatchTest, EmptyUpdate) {
    Dispatch(proto::SCBattleUpdate());
    const Lines want = {
        "now BarrierHitEvent []",           "pre SkillActorRespawnEvent []", "pre SkillActorWarningEvent []",
        "pre SkillSummonRespawnEvent []",   "pre SkillSummonReadyEvent []",  "pre SkillSummonWarningEvent []",
        "pre MapElementChangeEvent []",     "status MapStatusEvent []",
    };
    EXPECT_EQ(Trace(), want);
}

TEST_F(ServerUpdateDispatchTest, TutorialIndicesBuffWaysAndPaint) {
    struct Case {
        const char* what;
        std::function<void(proto::SCBattleUpdate&)> set;
        Lines extra; // beyond the empty update's lines
    };
    const Case cases[] = {
        {"spawn index 1", [](auto& u) { u.set_tankspawnindex(1); }, {"pre TutorialTankRespawnEvent 0"}},
        {"spawn index 0", [](auto& u) { u.set_tankspawnindex(0); }, {}},
        {"dead index 1", [](auto& u) { u.set_tankdeadindex(1); }, {"post TutorialTankDeadEvent 0"}},
        {"buff way 2",
         [](auto& u) {
             // Type 7 is known to the dictionary, so the missing event can be put down to the
             // direction value 2, which neither adds nor removes.
             auto* b = u.add_buffupdate();
             b->set_inputoutput(2);
             b->set_buffstate(7);
         },
         {}},
        {"empty paint with scores",
         [](auto& u) {
             u.mutable_paintmatch()->set_campa(5);
             u.mutable_paintmatch()->set_campb(6);
         },
         {}},
    };
    Dispatch(proto::SCBattleUpdate());
    // The baseline is taken from a real dispatch, so the cases list just what their field adds.
    // Collecting it here also empties the queues before the first case.
    const Lines empty = Trace();
    for (const auto& c : cases) {
        proto::SCBattleUpdate u;
        c.set(u);
        Dispatch(u);
        Lines got = Trace();
        Lines rest;
        for (const auto& l : got)
            if (std::find(empty.begin(), empty.end(), l) == empty.end()) rest.push_back(l);
        EXPECT_EQ(rest, c.extra) << c.what;
        // Checked after each case, including the one that sends scores 5 and 6 without a tile:
        // both camps must still stand at 0.
        EXPECT_EQ(model->GetTurfScoreByCamp(1), 0) << c.what;
        EXPECT_EQ(model->GetTurfScoreByCamp(2), 0) << c.what;
    }
}

TEST_F(ServerUpdateDispatchTest, UnknownBuffTypeIsSkippedAndTheRestGoesOn) {
    proto::SCBattleUpdate u;
    auto* b = u.add_buffupdate();
    // The direction is left at its default 0, so both entries are additions. Only the type
    // differs: 42 is not in the dictionary, while 9 maps to "buff_freeze".
    b->set_buffid(3);
    b->set_buffstate(42);
    auto* ok = u.add_buffupdate();
    ok->set_buffid(4);
    ok->set_buffstate(9);
    ok->set_actorid(1);
    u.add_hurt()->set_actorid(2);
    Dispatch(u);
    const Lines got = Trace();
    EXPECT_EQ(Warnings("unknown buff type:42"), 1);
    EXPECT_NE(std::find(got.begin(), got.end(), "pre AddBuffEvent 4 buff_freeze on 1 by 0"), got.end());
    // Unset fields print as 0, hence attacker 0 and total 0. The hurt comes after the buffs in the
    // dispatch, so its presence shows that the unknown type did not end the update early.
    EXPECT_NE(std::find(got.begin(), got.end(), "post ActorHurtEvent 2<0=0"), got.end());
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const auto& l) { return l.find("AddBuff") != std::string::npos; }), 1);
}

TEST_F(ServerUpdateDispatchTest, EffectStartsUpdatesAndStops) {
    const auto start = [](std::int32_t id, std::int32_t caster) {
        proto::SCBattleUpdate u;
        auto* s = u.add_effectstart();
        s->set_effectid(id);
        s->set_casterid(caster);
        return u;
    };
    proto::SCBattleUpdate stop;
    stop.add_effectstop()->set_effectid(5);
    proto::SCBattleUpdate update;
    update.add_effectupdate()->set_effectid(5);

    // No start has been seen for effect 5 yet, so this update has no record to join and must leave
    // a warning.
    Dispatch(update);
    EXPECT_EQ(Warnings("no effect record to update!"), 1);
    Dispatch(start(5, 1));
    Dispatch(start(5, 2)); // replaces the first
    ASSERT_EQ(mc->effectRerords.size(), 1u);
    EXPECT_EQ(mc->effectRerords.find(5)->second.CasterId, 2);
    // The result is thrown away on purpose: it clears the two queued starts so that the next
    // collection holds just the update and the stop.
    Trace();
    Dispatch(update);
    Dispatch(stop);
    Lines got = Trace();
    EXPECT_NE(std::find(got.begin(), got.end(), "pre SkillEffectUpdateEvent 5 of 2"), got.end());
    // The stop event still names caster 2 although the record is gone by the time it is inspected,
    // so the event has to hold the start data on its own and not look it up later.
    EXPECT_NE(std::find(got.begin(), got.end(), "post SkillEffectStopEvent 5 of 2"), got.end());
    EXPECT_TRUE(mc->effectRerords.empty());
    // The first stop removed the record, so the same message now finds nothing: one warning and no
    // stop event.
    Dispatch(stop);
    got = Trace();
    EXPECT_EQ(Warnings("no effect record to stop!"), 1);
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const auto& l) { return l.find("Stop") != std::string::npos; }), 0);
}

TEST_F(ServerUpdateDispatchTest, RespawnsTeleportsSpawnsAndDestroysKeepTheRecords) {
    proto::SCBattleUpdate u;
    auto* r = u.add_tankrespawn();
    r->set_actorid(2);
    // The coordinates are packed into one integer and must decode to exactly the same floats,
    // since the checks below compare vectors without a tolerance.
    r->set_position(NetOptimizeHelper::Translate2D(4.25f, -3.25f));
    r->set_forward(test::MatchBuilder::Forward(100, 0, 0));
    auto* tp = u.add_teleportmoves();
    tp->set_actorid(3);
    tp->set_skillid(31);
    tp->set_position(NetOptimizeHelper::Translate2D(10.25f, 2.25f));
    auto* spawn = u.add_actorspawn();
    spawn->set_actorid(16390);
    spawn->set_center(test::MatchBuilder().Cell3D(4, 5, 1));
    spawn->set_dir(test::MatchBuilder::Forward(0, 100, 0));
    // Seeded so that the teleport has an old place to start from: from (10.25, 0.25) to (10.25,
    // 2.25) is (0, 2, 0), which gives the unit forward (0, 1, 0). Actor 16391 gets both records so
    // that its destruction has something to remove.
    mc->SetServerPosRecrod(3, {10.25f, 0.25f, 0});
    mc->SetServerPosRecrod(16391, {1, 1, 1});
    mc->SetForwardRecord(16391, {1, 0, 0});
    u.add_actordestroy()->set_actorid(16391);
    Dispatch(u);

    EXPECT_EQ(mc->serverPosRecords.find(2)->second, eng::Vector3(4.25f, -3.25f, 0));
    // A respawn stores the decoded forward as sent, with length 100, unlike the teleport's
    // forward, which is worked out from two positions and has length 1.
    EXPECT_EQ(mc->forwardRecords.find(2)->second, eng::Vector3(100, 0, 0));
    // The teleport moves the record at once, and its forward points from the old place.
    EXPECT_EQ(mc->serverPosRecords.find(3)->second, eng::Vector3(10.25f, 2.25f, 0));
    EXPECT_EQ(mc->forwardRecords.find(3)->second, eng::Vector3(0, 1, 0));
    ASSERT_TRUE(mc->serverPosRecords.contains(16390));
    EXPECT_EQ(mc->forwardRecords.find(16390)->second, eng::Vector3(0, 100, 0));
    EXPECT_FALSE(mc->serverPosRecords.contains(16391));
    EXPECT_FALSE(mc->forwardRecords.contains(16391));

    BattleContext& ctx = *net->Context();
    // Taking the front of an empty queue is undefined, so the test has to stop here if the
    // teleport was not queued.
    ASSERT_FALSE(ctx.mapPostStatusEventQueue.empty());
    // In this update the teleport comes first among the post events. The pointer refers to an
    // event the queue owns, so the context must not be reset while it is in use.
    const auto* teleport = dynamic_cast<const SkillTeleportEvent*>(ctx.mapPostStatusEventQueue.front().get());
    ASSERT_NE(teleport, nullptr);
    EXPECT_EQ(teleport->TeleportData->Status.ServerForward, eng::Vector3(0, 1, 0));
    EXPECT_FALSE(teleport->TeleportData->CasterPlayer.Valid); // no tanks in this scene
    // The missing caster is logged as an error, but the teleport event is still queued, with its
    // caster part marked as not valid.
    EXPECT_EQ(Errors("skill31 move has no caster3 to wrap caster player"), 1);
}

TEST_F(ServerUpdateDispatchTest, EveryEventCarriesTheUpdatesTimeBitExact) {
    // Comparing bytes leaves no room for rounding, so a time that is recomputed or passed through
    // a lossy conversion on its way to an event would be noticed.
    const float t = 12.345678f;
    Dispatch(FullUpdate(), t);
    BattleContext& ctx = *net->Context();
    // The queues are read directly because the trace helper turns events into text without their
    // times and then resets the context. Times from the bus are already in the list, added by the
    // handler during the dispatch.
    for (const auto& e : ctx.mapPreStatusEventQueue) times.push_back(e->ServerTime);
    for (const auto& e : ctx.mapStatusEventQueue) times.push_back(e->ServerTime);
    for (const auto& e : ctx.mapPostStatusEventQueue) times.push_back(e->ServerTime);
    // 12 pre, 1 status and 9 post events make 22; the last one is the single bus event of this
    // update that is a MapEvent.
    ASSERT_EQ(times.size(), 23u);
    for (float got : times) EXPECT_EQ(std::memcmp(&got, &t, sizeof t), 0) << got;
}

TEST_F(ServerUpdateDispatchTest, StartResetAndDestroyClearTheRecords) {
    // One entry goes into each of the three record tables, and they are refilled before each call,
    // so reset, start and destroy each have to clear them independently.
    const auto fill = [&] {
        mc->SetServerPosRecrod(1, {1, 2, 0});
        mc->SetForwardRecord(1, {1, 0, 0});
        mc->SetEffectRecord(3, EffectStart{});
    };
    const auto empty = [&] {
        return mc->serverPosRecords.empty() && mc->forwardRecords.empty() && mc->effectRerords.empty();
    };
    fill();
    mc->Reset();
    EXPECT_TRUE(empty());
    fill();
    mc->OnStart();
    EXPECT_TRUE(empty());
    fill();
    mc->OnDestroy();
    EXPECT_TRUE(empty());
    fill();
    mc->RemoveEffectRecord(4); // absent: nothing
    mc->RemoveEffectRecord(3);
    EXPECT_TRUE(mc->effectRerords.empty());
}

// An update whose server time is not finite, or runs back by more than a tick, is dropped before the model
// and the queues; the ones around it go through.
TEST_F(ServerUpdateDispatchTest, UpdatesWithoutAUsableTimeAreDropped) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float INF = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<float> stamps;
        Lines kept;
        const char* warning;
    };
    const std::string hurt = "post ActorHurtEvent 3<4=650";
    // In the infinity case the 1.2 at the end matters: had an infinite time been taken over, 1.2
    // would count as running backwards and be lost. In the tick cases a step from 2 back to 1.8 is
    // dropped, while 1.95 is still accepted.
    const Case cases[] = {
        {"NaN between", {1.0f, NaN, 1.2f}, {hurt, hurt}, "server time not finite: 11133"},
        {"two +inf", {1.0f, INF, INF, 1.2f}, {hurt, hurt}, "server time not finite: 11133"},
        {"-inf", {-INF, 1.0f}, {hurt}, "server time not finite: 11133"},
        {"back by two ticks", {2.0f, 1.8f, 2.1f}, {hurt, hurt}, "server time runs backwards: 1.8 after 2"},
        {"back within a tick", {2.0f, 1.95f}, {hurt, hurt}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        th().ClearLines();
        // Each case needs a context with no earlier time in it. The second case begins at 1.0
        // after the first ended at 1.2, a step back of 0.2, which is the size the fourth case
        // expects to be dropped.
        net->ResetContext();
        proto::SCBattleUpdate u;
        auto* h = u.add_hurt();
        h->set_actorid(3);
        h->set_srcid(4);
        h->set_totalhp(650);
        for (float t : c.stamps)
            Dispatch(u, t);
        Lines hurts;
        for (const auto& l : Trace())
            if (l.find("ActorHurtEvent") != std::string::npos) hurts.push_back(l);
        EXPECT_EQ(hurts, c.kept);
        // At least one is enough, as the number of dropped updates differs between cases: the
        // double infinity drops two. A null warning marks the case in which nothing is dropped.
        if (c.warning != nullptr) EXPECT_GE(Warnings(c.warning), 1);
    }
}

// An update far ahead of the match clock is dropped: adopted, it would make every later update run
// backwards and the match would stop for good.
TEST_F(ServerUpdateDispatchTest, AnUpdateFarAheadOfTheMatchClockIsDropped) {
    MatchClock clock(orn::App::Clock());
    // Nothing in this test advances the clock, so 10 stays the reference for all the stamps below.
    clock.CurrentTime = 10.0f;
    auto stage = std::make_unique<test::FakeBattleStage>();
    stage->clock = &clock;
    orn::App::GameMgr().SceneMgr().SetStage(std::move(stage));
    proto::SCBattleUpdate u;
    auto* h = u.add_hurt();
    h->set_actorid(3);
    h->set_srcid(4);
    h->set_totalhp(650);
    // The limit is 60 seconds past the clock, so 70: 80 is refused and 69 passes. 10.1 follows the
    // refused stamps on purpose; it is accepted only if none of them was kept as the latest server
    // time.
    for (float t : {10.0f, std::numeric_limits<float>::max(), 1e30f, 80.0f, 10.1f, 69.0f})
        Dispatch(u, t);
    int hurts = 0;
    for (const auto& l : Trace())
        hurts += l.find("ActorHurtEvent") != std::string::npos ? 1 : 0;
    EXPECT_EQ(hurts, 3); // 10, 10.1 and 69: within a minute of the clock
    EXPECT_EQ(Warnings("server time runs ahead: "), 3);
    EXPECT_EQ(Warnings("server time runs ahead: 80 at 10"), 1);
    // The stage holds a pointer to the local clock, so it is taken out of the scene manager before
    // the clock goes out of scope.
    orn::App::GameMgr().SceneMgr().SetStage(nullptr);
}

TEST_F(ServerUpdateDispatchTest, ABadPayloadIsLoggedAndDropped) {
    // In the protobuf encoding 0xff says that the number goes on in the next byte, so three of
    // them are a field tag that never ends and parsing fails. The trace lacks even the lines of an
    // empty update, so the message is dropped before any dispatch step.
    net->OnSCServerUpdate(orn::TsStreamMsg(11133, 1.0f, orn::Bytes{0xff, 0xff, 0xff}));
    EXPECT_EQ(Warnings("decode stage msg failed: 11133"), 1);
    EXPECT_TRUE(Trace().empty());
}

} // namespace
} // namespace skarn
