// The buff component: counts per state, freeze notifications, effects once per state, pop-up texts on the
// local tank, snapshots and grass hiding.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/Actor.h"
#include "game/battle/actors/BuffComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "game/battle/actors/PlayerBuffAfxComp.h"
#include "game/battle/actors/PlayerBuffSfxComp.h"
#include "game/data/Tables.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"

namespace skarn {
namespace {

using W = test::TableBlobWriter;

// Feeds buffs to a real BuffComp and watches what comes out: events on the bus, start and end
// counts in the effect components, and the component's own active set. The constructor logs in a
// match with local player 1, loads a small table of buff states and listens for three events. On
// turns each event into a line of text, and Take hands over the lines gathered since its last
// call. Owner "1" is the local tank and "4" an enemy, which decides whether texts and sounds
// appear.
class BuffCompTest : public test::BattleFlowTest {
protected:
    BuffCompTest() {
        Login(test::MatchBuilder::Standard().Build()); // local player 1
        // The rows differ in what the tests need: shield is the only one that may not be hidden in
        // grass, quiet the only one without display_info, and odd shows a text though its category
        // is neither buff nor debuff. The state buff_unknown, used below, has no row.
        auto w = W::fromSchema("buff_states");
        w.row({{"id", std::string("buff_state_stun")}, {"category", std::string("debuff")},
               {"desc", std::string("Stunned")}, {"display_info", true}, {"hidden_in_grass", true}});
        w.row({{"id", std::string("buff_shield")}, {"category", std::string("buff")},
               {"desc", std::string("Shield")}, {"display_info", true}, {"hidden_in_grass", false}});
        w.row({{"id", std::string("buff_quiet")}, {"category", std::string("other")},
               {"desc", std::string("Quiet")}, {"display_info", false}, {"hidden_in_grass", true}});
        w.row({{"id", std::string("buff_odd")}, {"category", std::string("other")},
               {"desc", std::string("Odd")}, {"display_info", true}, {"hidden_in_grass", true}});
        buff_states::Reset(w.bytes());
        auto& bus = orn::App::GameMgr().EventMgr();
        for (auto name : {ActorInfoEvent::NAME, StartFreezeEvent::NAME, StopFreezeEvent::NAME})
            bus.RegisterHandler(name, orn::EventMgr::EventHandler(this, &BuffCompTest::On));
    }
    // Static because the bus calls it with the fixture as a plain pointer. Lines are kept in order
    // of arrival, so a test can check how texts and freezes follow each other; a text reads as
    // name:1,Stunned,red.
    static void On(void* self, const orn::Event& e) {
        auto& t = *static_cast<BuffCompTest*>(self);
        std::string s = e.Name();
        if (auto* i = dynamic_cast<const ActorInfoEvent*>(&e)) {
            s += ":" + std::to_string(i->ActorId) + "," + i->Info + "," +
                 (i->Color == eng::Color(1, 0, 0, 1)   ? "red"
                  : i->Color == eng::Color(0, 1, 0, 1) ? "green"
                                                       : "white");
        } else if (auto* f = dynamic_cast<const StartFreezeEvent*>(&e)) {
            s += ":" + std::to_string(f->message.ActorId) + "," + f->message.BuffState;
        } else if (auto* g = dynamic_cast<const StopFreezeEvent*>(&e)) {
            s += ":" + std::to_string(g->message.ActorId) + "," + g->message.BuffState;
        }
        t.lines.push_back(s);
    }
    // Puts BuffComp next to the sound and effect components on an actor that is not in the scene.
    // The id is set first because it decides whether the owner is the local tank. The actor owns
    // all three, so the pointers and the returned reference are good only while the fixture lives.
    BuffComp& Make(const std::string& id) {
        actor.SetID(id);
        sfx = actor.CompMgr().AddComp(std::make_unique<PlayerBuffSfxComp>());
        afx = actor.CompMgr().AddComp(std::make_unique<PlayerBuffAfxComp>());
        return *actor.CompMgr().AddComp(std::make_unique<BuffComp>());
    }
    // Empties the list as it returns it, so a line is checked once and does not show up in a later
    // check.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
    // The caster is fixed at 9 and no duration is set, which tells buffs from a snapshot apart
    // from those the tests add directly.
    static BattleBuffInfo Info(std::int32_t id, std::string state) {
        BattleBuffInfo i;
        i.BuffId = id;
        i.BuffState = std::move(state);
        i.CasterId = 9;
        return i;
    }

    orn::Actor actor;
    PlayerBuffSfxComp* sfx = nullptr;
    PlayerBuffAfxComp* afx = nullptr;
    std::vector<std::string> lines;
};

TEST_F(BuffCompTest, StackedStunsFreezeEachTimeAndShowOneEffect) {
    BuffComp& b = Make("1");
    b.AddBuff(7, "buff_state_stun", 1, 4, 2);
    b.AddBuff(8, "buff_state_stun", 1, 4, 2);
    const std::string start = std::string(StartFreezeEvent::NAME) + ":1,buff_state_stun";
    const std::string stop = std::string(StopFreezeEvent::NAME) + ":1,buff_state_stun";
    const std::string text = std::string(ActorInfoEvent::NAME) + ":1,Stunned,red";
    // Every stun sends its text and then its freeze, also when the state is already active. The
    // effects are kept per state, so the second stun does not start them again.
    EXPECT_EQ(Take(), (std::vector<std::string>{text, start, text, start}));
    EXPECT_EQ(b.CountOf("buff_state_stun"), 2);
    EXPECT_EQ(sfx->Records().at("buff_state_stun").starts, 1);
    EXPECT_EQ(afx->Records().at("buff_state_stun").starts, 1);

    // The count goes from 2 to 1: one stop is sent for the removed buff, but the effects keep
    // running. They end only when the last buff of the state goes.
    b.RemoveBuff(7, 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{stop}));
    EXPECT_TRUE(sfx->Records().at("buff_state_stun").running);
    b.RemoveBuff(8);
    EXPECT_EQ(Take(), (std::vector<std::string>{stop}));
    EXPECT_FALSE(sfx->Records().at("buff_state_stun").running);
    EXPECT_EQ(sfx->Records().at("buff_state_stun").ends, 1);
    EXPECT_EQ(afx->Records().at("buff_state_stun").ends, 1);
    b.RemoveBuff(8); // no longer active
    EXPECT_TRUE(Take().empty());
}

TEST_F(BuffCompTest, TextsByCampAndCategory) {
    struct Case {
        std::string owner;
        std::string state;
        std::vector<std::string> lines;
    };
    const std::string info = std::string(ActorInfoEvent::NAME);
    const std::vector<Case> cases = {
        {"4", "buff_shield", {}},                           // an enemy: no text
        {"1", "buff_shield", {info + ":1,Shield,green"}},   // "buff"
        {"1", "buff_odd", {info + ":1,Odd,white"}},         // another category
        {"1", "buff_quiet", {}},                            // no display_info
        {"1", "buff_unknown", {}},                          // no row
    };
    for (const auto& c : cases) {
        // Each case uses a fresh actor without sound or effect components, so this also shows that
        // AddBuff works when they are absent.
        orn::Actor a;
        a.SetID(c.owner);
        auto* b = a.CompMgr().AddComp(std::make_unique<BuffComp>());
        b->AddBuff(1, c.state, 1, 2, 3);
        EXPECT_EQ(Take(), c.lines) << c.owner << " " << c.state;
        // The buff is counted even where no text appears, so a missing row or an enemy owner
        // silences the text but does not reject the buff.
        EXPECT_EQ(b->CountOf(c.state), 1) << c.state;
    }
}

TEST_F(BuffCompTest, EnemyTanksShowEffectsButPlayNoSound) {
    BuffComp& b = Make("4");
    b.AddBuff(1, "buff_shield", 4, 2, 3);
    EXPECT_EQ(sfx->Records().at("buff_shield").starts, 1);
    // The sound component is present on the actor, so its empty records mean that it was not
    // started for an enemy.
    EXPECT_TRUE(afx->Records().empty());
}

TEST_F(BuffCompTest, RepeatedAddIsIgnoredWhole) {
    BuffComp& b = Make("1");
    b.AddBuff(7, "buff_state_stun", 1, 4, 2);
    Take();
    // The id 7 is already active, so the new state, caster and duration are all dropped. The buff
    // keeps its stun state and its first caster, 4.
    b.AddBuff(7, "buff_shield", 1, 5, 9);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(b.CountOf("buff_state_stun"), 1);
    EXPECT_EQ(b.CountOf("buff_shield"), 0);
    EXPECT_EQ(b.Buffs().at(7).CastActorId, 4);
}

TEST_F(BuffCompTest, SnapshotReconcilesTheActiveSet) {
    BuffComp& b = Make("4");
    b.AddBuff(5, "buff_shield", 4, 1, 8);
    b.AddBuff(9, "buff_quiet", 4, 1, 8);
    // The active ids are 5 and 9 and the snapshot lists 3, 5 and 3 again. Buff 9 is missing from
    // it and is removed, 5 stays as it was, and 3 is added once.
    b.SetInfo({Info(3, "buff_state_stun"), Info(5, "buff_shield"), Info(3, "buff_shield")}, 4);
    ASSERT_EQ(b.Buffs().size(), 2u);
    EXPECT_EQ(b.Buffs().at(5).Duration, 8); // untouched
    // The snapshot entry carries no duration, so a buff added from it has 0, while 5 keeps the 8
    // it was given by AddBuff.
    EXPECT_EQ(b.Buffs().at(3).Duration, 0);
    EXPECT_EQ(b.Buffs().at(3).BuffState, "buff_state_stun"); // the first of a repeated id
    EXPECT_EQ(b.Buffs().at(3).CastActorId, 9);
    EXPECT_FALSE(b.Buffs().contains(9));
    EXPECT_EQ(b.CountOf("buff_quiet"), 0);
    // Only buff 5 counts as a shield; the repeated entry for 3 named the same state but was
    // ignored.
    EXPECT_EQ(b.CountOf("buff_shield"), 1);
}

TEST_F(BuffCompTest, HidingInGrassNeedsEveryBuffToAllowIt) {
    BuffComp& b = Make("4");
    // With no buffs there is nothing to object, so the answer is true.
    EXPECT_TRUE(b.GetHiddenInGrass());
    b.AddBuff(1, "buff_quiet", 4, 1, 0);
    EXPECT_TRUE(b.GetHiddenInGrass());
    b.AddBuff(2, "buff_shield", 4, 1, 0);
    EXPECT_FALSE(b.GetHiddenInGrass());
    // Taking the shield away leaves only quiet, which allows hiding, so the false below can come
    // only from the state without a row.
    b.RemoveBuff(2);
    b.AddBuff(3, "buff_unknown", 4, 1, 0);
    EXPECT_FALSE(b.GetHiddenInGrass()); // no row: does not hide
}

} // namespace
} // namespace skarn
