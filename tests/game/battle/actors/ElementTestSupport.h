/*
 * Sets up a running battle in the fixture's constructor and takes it apart in TearDown, so that a
 * test body can start with its first actor. Tables are delivered before the login that reads them,
 * and the physics world, colliders and map exist before the stage that points at them. Tests
 * describe an element with Element, turn it into an actor with AddElement or the factory, and step
 * frames through the host until its model is there. Sounds and log lines are read back from
 * recorders that are emptied once the setup is done.
 */
#pragma once
// Fixture of the map element, ball and gem tests: the interface fixture's application (a FakeResMgr over the
// kit's templates and clips, driven by the host), the battle tables with one map_element row per type, the
// battle and layout models logged in to the standard match (local player 1, camp 1), a FakeBattleStage with
// the map's containers, the collider world, a physics world and the battle render manager, and the battle
// sound player "BATTLE_MULTI" with the cue clips registered.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/GlobalConfigAFXHelper.h"
#include "framework/core/sound/MultiSoundPlayer.h"
#include "framework/core/sound/SoundMgr.h"
#include "framework/core/sound/SoundPlayerHelper.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/actors/GrassComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/map/GridInfo.h"
#include "game/battle/map/MapModel.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/map/TileHelper.h"
#include "game/battle/physics/phx3dGlobal.h"
#include "game/battle/physics/phxWorld.h"
#include "game/battle/render/BattleRenderMgr.h"
#include "game/data/GDSHelper.h"
#include "platform/engine/audio/AudioRecorder.h"
#include "server/content/MatchBuilder.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/battle/actors/ActorKit.h"
#include "tests/game/battle/actors/ElementKit.h"
#include "tests/support/battle/BattleTables.h"
#include "tests/support/battle/FakeBattleStage.h"
#include "tests/support/ui/GuiFixture.h"

namespace skarn::test {

class ElementTest : public orn::testing::GuiFixture {
protected:
    // These three repeat football_radius, football_pick_up_duration and gem_mode_gem_respwan_delay
    // from the JSON delivered in the constructor. Change both places together, or tests will
    // compare durations with a value the game code did not receive.
    static constexpr float RADIUS = 0.5f;
    static constexpr float PICK_UP = 0.5f;
    static constexpr float GEM_DELAY = 1.0f;

    ElementTest() {
        orn::AnimationEventDispatcher::Instance().Clear();
        // The element types are static state that would carry over from one test to the next
        // within a process, so they are reset here and again in TearDown.
        ActorFactory::ResetMapElementTypesForTest();
        tables = std::make_unique<BattleTables>(false);
        model = orn::App::GameMgr().AddModel(std::make_unique<BattleModel>());
        layouts = orn::App::GameMgr().AddModel(std::make_unique<MapModel>());
        // Both models subscribe ahead of the first delivery, so that the tables delivered below
        // reach them.
        model->SubscribeRebuild();
        layouts->SubscribeRebuild();
        tables->DeliverKvconf(
            R"({"map_conf":{"cell_size":2},"battle_conf":{"grass_vision":1,"football_radius":0.5,)"
            R"("football_pick_up_duration":0.5,"gem_mode_gem_respwan_delay":1.0}})");
        tables->DeliverGds(BattleTables::Gds());
        tables->DeliverMapConf(MapConf());
        GDSHelper::RefreshMapConfAFXParam(); // as the log-in delegate does after each delivery
        // Comes after the tables, because the login sets up the tile helpers by map id and builds
        // the map data from what was delivered.
        Login(MatchBuilder::Standard().Build());

        // The order is fixed: the library path has to be set before Init uses it, and Init has to
        // run before a world can be made.
        phx3dGlobal::ResetForTest();
        phx3dGlobal::SetLibraryFileForTest(PHX3D_TEST_LIB);
        phx3dGlobal::Init();
        world = phxWorld::NewWorld(phxWorldParam{0, 16, 16, 16}, phxVect3(100, 100, 100));
        colliders.OnStart();
        map = std::make_unique<BattleMap>(BattleTables::SCENE, nullptr);
        map->OnSceneLoaded(BattleTables::SCENE, 0);
        auto stage = std::make_unique<FakeBattleStage>();
        // SetStage below takes ownership, so this raw pointer is how tests still reach the fake.
        // The fake in turn gets plain pointers to the fixture's colliders, world, map and render
        // manager, which therefore have to outlive it.
        fake = stage.get();
        fake->playing = true;
        fake->colliders = &colliders;
        fake->phx = world.get();
        fake->map = map.get();
        fake->battleRender = &render;
        orn::App::GameMgr().SceneMgr().SetStage(std::move(stage));

        kit.Register(store());
        // The kit's templates go into the store, and their names also have to be known to the
        // resource manager; an asset missing from either cannot be loaded by a component.
        for (const auto& n : ElementKit::Names()) res().AddAsset(n);
        clipSource = std::make_shared<ClipSource>();
        clipId = eng::Assets::RegisterSource(clipSource);
        // The manager hands back the player it was just given, which is a MultiSoundPlayer, so the
        // static_cast is valid.
        sound = static_cast<orn::MultiSoundPlayer*>(orn::App::GameMgr().SoundMgr().AddSoundPlayer(
            orn::SoundPlayerHelper::BATTLE_MULTI, std::make_unique<orn::MultiSoundPlayer>()));
        // A clip has to be entered in three places: the clip source, the resource manager under
        // "snd", and the sound player. A test that needs a new sound adds its name to this list.
        for (const char* clip : {"shock.ogg", "boom.ogg", "crash.ogg", "land.ogg", "throw.ogg", "goal.ogg",
                                 "born.ogg", "gem_land.ogg", "get_gem.ogg"}) {
            clipSource->Add(clip);
            res().AddAsset(clip, "snd");
            sound->Register(clip);
        }
        // Cues that components look up by a global key. The crash, shock and boom clips are not
        // here because they are named in the afx_config column of the element rows in MapConf.
        for (const auto& [key, clip] : std::vector<std::pair<std::string, std::string>>{
                 {"afx_battle_ball_landing", "land.ogg"},
                 {"afx_battle_ball_throw", "throw.ogg"},
                 {"afx_battle_goal", "goal.ogg"},
                 {"afx_battle_gem_born", "born.ogg"},
                 {"afx_battle_gem_landing", "gem_land.ogg"},
                 {"afx_battle_get_gem", "get_gem.ogg"}}) {
            orn::AFXControlParam cue;
            cue.name = clip;
            orn::GlobalConfigAFXHelper::AddGlobalAFXControlParam(key, cue);
        }
        // Two frames let the setup settle; then the sounds and log lines it caused are dropped, so
        // that a test's counts start from zero.
        th().Step(2);
        eng::AudioRecorder::Clear();
        th().ClearLines();
    }
    // Undoes the setup from the users down to what they use. Actors leave while the stage,
    // colliders and physics world still exist, the stage goes before the objects it points at, and
    // the physics world is released after GuiFixture has taken the application down.
    void TearDown() override {
        // A test may have installed a lambda that refers to its own locals, which no longer exist
        // by now. Dropping it first covers a test that stopped at a failed ASSERT before its own
        // reset.
        GrassComp::SetAlphaControlFactory(nullptr);
        orn::App::GameMgr().SceneMgr().ClearActors();
        orn::App::GameMgr().SceneMgr().SetStage(nullptr);
        // These actors are owned by the fixture and not by the scene, so ClearActors does not
        // reach them and their OnDestroy has to be called by hand.
        for (auto& a : loose) a->OnDestroy();
        loose.clear();
        colliders.OnDestroy();
        map->OnDestroy();
        orn::AnimationEventDispatcher::Instance().Clear();
        orn::GlobalConfigAFXHelper::ClearGlobalAFXParam();
        eng::Assets::UnregisterSource(clipId);
        GuiFixture::TearDown();
        world.reset();
        phx3dGlobal::ResetForTest();
        tables.reset();
        ActorFactory::ResetMapElementTypesForTest();
    }
    // Takes the shared map tables and swaps the contents of map_element for the rows below; tables
    // with another name pass through unchanged. The ids in the first column are what tests pass to
    // Element as conf.
    static proto::MapConfResp MapConf() {
        proto::MapConfResp r = BattleTables::MapConf();
        auto* list = r.mutable_mapconflist();
        for (int i = 0; i < list->size(); ++i) {
            if (list->Get(i).name() != "map_element") continue;
            auto w = TableBlobWriter::fromSchema("map_element");
            using S = std::string;
            // Writes one row; a row without sounds leaves afx empty.
            auto row = [&](S id, S type, float height, float maxHp, S appearance, S afx = "") {
                w.row({{"id", id}, {"type", type}, {"height", height}, {"max_hp", maxHp},
                       {"appearance", appearance}, {"afx_config", afx}});
            };
            row("me_wall", "barrier_hard", 1.5f, 100, "me_wall.prefab",
                R"({"afx_destroyed":{"name":"crash.ogg","volume":0.5}})");
            row("me_normal", "barrier_normal", 1.0f, 50, "me_wall_bare.prefab");
            row("me_static", "barrier_static", 3.0f, 0, "me_static.prefab");
            // Same type and prefab as me_wall, but with a maximum of 0 hit points.
            row("me_immortal", "barrier_hard", 1.0f, 0, "me_wall.prefab",
                R"({"afx_destroyed":{"name":"crash.ogg"}})");
            // A maximum of 0.5 is above 0 but would become 0 if it were cut to an integer.
            row("me_half", "barrier_hard", 1.0f, 0.5f, "me_wall.prefab");
            row("me_base", "base", 4.0f, 1000, "me_base_{0}.prefab",
                R"({"afx_shock":{"name":"shock.ogg","volume":0.8},"afx_destroyed":{"name":"boom.ogg"}})");
            // An empty appearance, so the element has no prefab name to load; me_goal_bare does
            // the same for goals.
            row("me_base_bare", "base", 4.0f, 1000, "");
            row("me_grass", "grass", 3.0f, 0, "me_grass.prefab");
            row("me_goal", "goal", 0, 0, "me_goal_{0}.prefab");
            row("me_goal_bare", "goal", 0, 0, "");
            row("me_gem", "respawner_gem", 0, 0, "me_respawner.prefab");
            row("me_tank_spawn", "respawner_tank", 0, 0, "me_mark.prefab");
            row("me_deco", "decoration", 0, 0, "me_mark.prefab");
            row("me_ball_spawn", "respawner_ball", 0, 0, "me_mark.prefab");
            row("me_box", "barrier_soft", 1.0f, 10, "me_mark.prefab");
            row("me_untyped", "", 1.0f, 10, "me_mark.prefab");
            // Replaces the whole table, so a row that a test needs has to be listed above even if
            // the shared tables have it.
            list->Mutable(i)->set_data(w.bytes());
        }
        return r;
    }

    // Enters a match the way the game sees it. The static helpers get the map id and grid before
    // the match is deserialised, and the local player's id is set before the map data, so that
    // code reacting to new map data already knows which player is local.
    void Login(const proto::SCBattleMatchLogin& m) {
        NetOptimizeHelper::SetMapId(m.matchinfo().mapid());
        NetOptimizeHelper::SetGridInfo(GridInfo(m.matchinfo().grid()));
        TileHelper::SetStaticParamsBy(m.matchinfo().mapid());
        model->Reset();
        auto data = BattleMapData::Deserialize(m.matchinfo());
        model->UpdateLocalPlayerId(m.playerid());
        model->UpdateMapData(data);
    }

    // An element record over (x0, y0)-(x1, y1).
    static BattleMapElementData Element(const std::string& id, const std::string& conf, int x0, int y0, int x1,
                                        int y1, std::string params = "", int rotate = 0) {
        BattleMapElementData d;
        d.ActorId = id;
        d.TileRect = TileRect({x0, y0}, {x1, y1});
        MapTile t;
        // The tile record holds the first corner, while TileRect holds both. An element on a
        // single tile passes the same pair twice: 9, 9, 9, 9 is the one tile (9, 9).
        t.TileIndex = {x0, y0};
        t.TileConfId = conf;
        t.Data = std::move(params);
        t.Rotate = rotate;
        d.TileInfo = t;
        // Hit points are left at their defaults; a test that needs them sets HP and MAX_HP on the
        // returned record, as the base test does with 100.
        return d;
    }

    orn::SceneMgr& Scene() { return orn::App::GameMgr().SceneMgr(); }
    // Adds to the scene (which starts it) and waits for its model.
    orn::Actor* Add(std::unique_ptr<orn::Actor> a, bool waitModel = true) {
        // EXPECT does not stop the test, so the null case returns explicitly instead of handing an
        // empty pointer to the scene.
        EXPECT_NE(a, nullptr);
        if (!a) return nullptr;
        // The scene owns the actor from here on. The returned pointer is good until the actor is
        // removed or TearDown clears the scene.
        orn::Actor* raw = Scene().AddActor(std::move(a));
        // The wait is bounded: if no model arrives, the actor is still returned, with a null Go.
        if (waitModel) th().StepUntil([&] { return raw->Go() != nullptr; }, 10);
        return raw;
    }
    orn::Actor* AddElement(const BattleMapElementData& d) {
        auto list = ActorFactory::CreateMapElementActors(d);
        // Checks for a missing list before its size, and expects one actor per record. With an
        // empty list the caller gets null; with a longer one just the first actor is added.
        EXPECT_TRUE(list && list->size() == 1);
        if (!list || list->empty()) return nullptr;
        return Add(std::move(list->front()));
    }

    // A loaded tank of the match's player `id`: the kit car with a driver on its seat.
    orn::Actor* AddTank(std::int32_t id, eng::Vector3 at = {}) {
        auto a = std::make_unique<orn::Actor>();
        // The player id in decimal is also the scene id, so player 1 is removed with
        // RemoveActor("1").
        a->SetID(std::to_string(id));
        a->SetType(std::string("tank"));
        auto* go = eng::SceneObject::Create("tank" + std::to_string(id));
        CarKit().Build(*go);
        auto* seat = go->transform()->Find("tank_root/seat");
        auto* driver = eng::SceneObject::Create("driver", seat);
        BuildDriver(*driver);
        // Placed before the actor enters the scene, so a flight aimed at this tank finds it at its
        // position from the start.
        go->transform()->SetPosition(at);
        a->SetGo(go);
        // The id has to be one of the match's players, since the component is built on that
        // player's data.
        a->CompMgr().AddComp(std::make_unique<PlayerComp>(model->GetPlayerDataByActorId(id)));
        // No wait is needed, as the object was built by hand and set above.
        return Add(std::move(a), false);
    }

    // The clip names of the recorded Play calls, in the order in which the recorder returns them.
    std::vector<std::string> Plays() const {
        std::vector<std::string> out;
        for (const auto& r : eng::AudioRecorder::Find(eng::AudioCall::Play)) out.push_back(r.clip);
        return out;
    }
    void Frames(int n) { th().Step(n); }
    void Seconds(float s) { th().StepFor(s); }

    std::unique_ptr<BattleTables> tables;
    // Owned by the game manager, as is layouts; the fixture just borrows them.
    BattleModel* model = nullptr;
    MapModel* layouts = nullptr;
    std::shared_ptr<phxWorld> world;
    ClientPhxColliderWorld colliders;
    std::unique_ptr<BattleMap> map;
    BattleRenderMgr render;
    FakeBattleStage* fake = nullptr;
    ElementKit kit;
    std::shared_ptr<ClipSource> clipSource;
    // Kept from RegisterSource because TearDown needs it to unregister the clips.
    eng::AssetSourceId clipId = 0;
    orn::MultiSoundPlayer* sound = nullptr;
    std::vector<std::unique_ptr<orn::Actor>> loose;
};

} // namespace skarn::test
