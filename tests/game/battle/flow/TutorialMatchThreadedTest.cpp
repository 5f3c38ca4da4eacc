// The battle world's "tutorial" script played from the client's side: the line-up on the tutorial map, the
// start on 10222, the scripted spawns, drive and deaths, and the end two seconds after the last death.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/MapEvents.h"
#include "tests/game/battle/flow/ProcessKit.h"
#include "server/battle/BattleWorld.h"

namespace skarn::test {
namespace {

// Plays a whole tutorial match against a BattleWorld and follows it through the client's battle
// context and event manager. The fixture starts the world, connects the client to the world's peer
// and enters the battle; the test then sends spawn, cast and move requests and waits for the
// spawns and deaths that come back. Those arrive as map events in the context's queues, which
// TakeEvents drains into one growing list. Count and KeepMana are plain callbacks that write
// through a pointer to a local of the test; Count needs that pointer to be an int.
void Count(void* counter, const orn::Event&) {
    ++*static_cast<int*>(counter);
}

using Manas = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Appends an (actor, mana) pair for each mana update, in order of arrival. The pointer must be to
// a Manas; events of another type are ignored.
void KeepMana(void* out, const orn::Event& e) {
    if (auto* m = dynamic_cast<const SCSpecialSkillManaUpdateEvent*>(&e))
        static_cast<Manas*>(out)->emplace_back(m->actorId, m->mana);
}

class TutorialMatchThreadedTest : public ProcessKit {
protected:
    // The base set-up runs first because the world is built on its server. The world must be
    // started before Install, which is handed the world's peer.
    void SetUp() override {
        ProcessKit::SetUp();
        BattleWorldConfig c;
        c.stageToken = kStageToken;
        c.startDelayMs = 0;
        c.script.name = "tutorial";
        world = std::make_unique<BattleWorld>(*server, nullptr, c);
        ASSERT_TRUE(world->Start());
        Install(nullptr, true, &world->Peer());
        IntoBattle();
    }
    void TearDown() override {
        // The world may be null if set-up stopped early. It is stopped before the base class tears
        // down what it was built on.
        if (world) world->Stop();
        ProcessKit::TearDown();
    }
    // "spawn <i>" and "dead <i>" for each tutorial map event the context holds, then empties its queues.
    std::vector<std::string> TakeEvents() {
        // The result is the history since the start of the test, not just the new events. Without
        // a context it is an empty list, though what was gathered so far is kept.
        BattleContext* ctx = net->Context();
        if (ctx == nullptr) return {};
        for (const auto& e : ctx->mapPreStatusEventQueue)
            if (auto* r = dynamic_cast<const TutorialTankRespawnEvent*>(e.get()))
                events.push_back("spawn " + std::to_string(r->Index));
        for (const auto& e : ctx->mapPostStatusEventQueue)
            if (auto* d = dynamic_cast<const TutorialTankDeadEvent*>(e.get()))
                events.push_back("dead " + std::to_string(d->Index));
        // Emptied so that the next call does not record the same event twice. Within one call
        // spawns are listed before deaths, because they come from separate queues.
        ctx->mapPreStatusEventQueue.clear();
        ctx->mapPostStatusEventQueue.clear();
        ctx->mapStatusEventQueue.clear();
        return events;
    }
    // Searches the whole history, so an event that arrived during an earlier wait is found as
    // well.
    bool Heard(const std::string& e) {
        return PumpUntil([&] {
            const auto all = TakeEvents();
            return std::find(all.begin(), all.end(), e) != all.end();
        });
    }
    std::unique_ptr<BattleWorld> world;
    std::vector<std::string> events;
};

TEST_F(TutorialMatchThreadedTest, TheScriptedBotsSpawnDieAndTheMatchEnds) {
    ASSERT_TRUE(model->MapData);
    EXPECT_EQ(model->MapData->mapId, "map_tut");
    EXPECT_TRUE(model->MapData->IsTutorial());
    ASSERT_EQ(model->MapData->playerDatas.size(), 4u) << "the player alone against three bots";
    // The three bots fill indices 0 to 2 of camp 2; a zero id would mean an empty seat.
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_NE(model->GetActorIdByCampAndCampIndex(2, i), 0) << i;
    int starts = 0;
    // The handler keeps a pointer to a local, so it has to be unregistered before the test
    // returns.
    gm().EventMgr().RegisterHandler(orn::GameGeneralEvents::MATCH_START,
                                    orn::EventMgr::EventHandler(&starts, &Count));
    Manas manas;
    gm().EventMgr().RegisterHandler(SCSpecialSkillManaUpdateEvent::NAME,
                                    orn::EventMgr::EventHandler(&manas, &KeepMana));
    // Reports full loading and then pumps for a while, so that a start caused by loading alone
    // would be seen.
    net->SendLoadingInfo(100);
    PumpFor(500);
    EXPECT_EQ(starts, 0) << "the full load alone starts nothing";
    net->SendEnterTutorialMatch();
    ASSERT_TRUE(PumpUntil([&] { return starts == 1; }));

    // No bot is on the map yet, so this cast must have no effect, not even on the bot that spawns
    // next.
    net->SendEndCastSkill(11);
    PumpFor(300);
    net->SendCSTutorialTankRespawn(0);
    ASSERT_TRUE(Heard("spawn 0"));
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"spawn 0"})) << "a cast before the spawn kills nothing";
    net->SendEndCastSkill(12);
    net->SendEndCastSkill(11);
    ASSERT_TRUE(Heard("dead 0"));

    net->SendCSTutorialTankRespawn(1);
    ASSERT_TRUE(Heard("spawn 1"));
    // Bot 1 has spawned but not driven yet, so this cast is too early. After the move, 1500 ms let
    // it reach its place before the cast that counts.
    net->SendEndCastSkill(11);
    PumpFor(300);
    net->SendCSTutorialTankMove(1);
    PumpFor(1500);
    net->SendEndCastSkill(11);
    ASSERT_TRUE(Heard("dead 1"));
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"spawn 0", "dead 0", "spawn 1", "dead 1"}))
        << "bot 1 dies only once it stands in the grass";

    EXPECT_TRUE(manas.empty()) << "the special weapon is charged only for the last bot";
    net->SendCSTutorialTankRespawn(2);
    ASSERT_TRUE(Heard("spawn 2"));
    // The list was empty before the last spawn, so this one entry, for the local player, came with
    // it.
    EXPECT_EQ(manas, (Manas{{model->LocalPlayerId, 100}})) << "the battle kit's full special mana";
    net->SendEndCastSkill(11);
    net->SendEndCastSkill(12);
    ASSERT_TRUE(Heard("dead 2"));
    // The last death does not end the match at once. The wait below allows 5000 ms, well over the
    // two-second delay.
    EXPECT_FALSE(world->MatchOver());
    ASSERT_TRUE(PumpUntil([&] { return world->MatchOver(); }, 5000));
    EXPECT_TRUE(world->Peer().Violations().empty());
    // Built from the same pointer and function as at registration, so that it names the same
    // handler.
    gm().EventMgr().UnRegisterHandler(orn::GameGeneralEvents::MATCH_START,
                                      orn::EventMgr::EventHandler(&starts, &Count));
    gm().EventMgr().UnRegisterHandler(SCSpecialSkillManaUpdateEvent::NAME,
                                      orn::EventMgr::EventHandler(&manas, &KeepMana));
}

} // namespace
} // namespace skarn::test
