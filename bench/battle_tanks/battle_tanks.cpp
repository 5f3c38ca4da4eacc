// Six loaded tanks (three of the local camp, three enemies) standing in a field of 40 grass boxes: 1,000
// frames of the collider world and SceneMgr.Update with every component. Steady frames allocate nothing;
// the frames are compared, in the same run, with the same frames whose visibility decision is a constant,
// which shows the grass and ally walk stays linear.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/BattleBenchKit.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/map/TileHelper.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/render/BattleTransparentControl.h"
#include "game/data/Tables.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "server/content/MatchBuilder.h"
#include "tests/game/battle/actors/ActorKit.h"
#include "tests/support/battle/BattleTables.h"

namespace {

using namespace skarn;
using Clock = std::chrono::steady_clock;
// Frames per side in each iteration: the three fixed iterations time 3,000 real and 3,000 constant
// frames, and the per-frame figures divide by this count.
constexpr int kFrames = 1000;

// Centre of tile (i, j) on the ground plane, counted from the map's minimum corner. With a tile
// size of 2 and a half width of 33, i = 1 gives x = -33 + 2 + 1 = -30.
eng::Vector3 Tile(int i, int j) {
    const float t = TileHelper::tileSize();
    return {-TileHelper::halfMapWidth() + t * static_cast<float>(i) + t / 2, 0,
            -TileHelper::halfMapHeight() + t * static_cast<float>(j) + t / 2};
}

// Builds the scene, lets it settle until the visibility states are exact, then times the real
// frames and the constant-visibility frames on the same actors, so the two sides differ only in
// that switch.
void BM_TankFrames(benchmark::State& state) {
    eng::TestHost host;
    orn::App::AppConfig conf;
    orn::App::Start(conf);
    {
        // The inner block ends the life of the tables, stage and handle before App::Destroy runs
        // below.
        test::BattleTables tables(false);
        auto* model = orn::App::GameMgr().AddModel(std::make_unique<BattleModel>());
        model->SubscribeRebuild();
        tables.FillAll();
        std::string kv = test::BattleTables::Kvconf();
        // The searched text is exactly 16 characters long, so the replacement keeps its value and
        // adds two fields beside it. The text must be present: replace throws on a failed find.
        kv.replace(kv.find("\"grass_vision\":2"), 16,
                   R"("grass_vision":2,"grass_hidden_duration":0.1,"grass_hidden_start_time":0.5)");
        // Delivered after FillAll and before the login, so the tanks are created with the edited
        // values in place.
        tables.DeliverKvconf(kv);
        orn_bench::ResetTankTables();
        orn_bench::Login(*model, test::MatchBuilder::Standard().Build());

        orn_bench::BenchStage battle;
        ClientPhxColliderWorld& colliders = battle.colliders;
        auto& scene = orn::App::GameMgr().SceneMgr();

        // 40 grass boxes on tiles (0..9, 0..3).
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 10; ++i) {
                // j * 10 + i gives each box its own id, from grass0 to grass39.
                auto g = std::make_shared<ClientAABBPhxCollider>("grass" + std::to_string(j * 10 + i));
                g->SetMask(16);
                // 451 is 256 + 128 + 64 + 2 + 1; it lacks 16, the mask given to the grass itself.
                g->SetCollisionMask(451); // tanks, bullets and skill actors meet grass
                g->SetStaticTile(true);
                g->SetTile({i, j});
                g->SetBounds(eng::Bounds(Tile(i, j), {TileHelper::tileSize(), 2, TileHelper::tileSize()}));
                colliders.AddStaticCollider(g->ID(), g);
            }
        }
        // The local camp on the left (half-shown), the enemies on the right, out of sight (hidden).
        test::CarKit kit;
        orn_bench::TemplateHandle handle("pilot");
        handle.tpl = eng::SceneObject::Create("pilot_tpl");
        test::BuildDriver(*handle.tpl);
        // Indexed by id - 1. Each tile lies inside the grass field, and the nearest opposing pair,
        // (2, 1) and (8, 1), is six tiles apart.
        const std::vector<std::pair<int, int>> at = {{1, 1}, {2, 1}, {1, 2}, {8, 1}, {9, 2}, {8, 3}};
        std::vector<PlayerComp*> players;
        for (std::int32_t id = 1; id <= 6; ++id) {
            // A local copy, so the edits below leave the model's own record as it was.
            BattlePlayerData data = model->GetPlayerDataByActorId(id);
            data.carId = "tank_a";
            data.skin.Skin.clear();
            auto actor = id == 1 ? ActorFactory::CreateLocalPlayer(data) : ActorFactory::CreatePlayerComp(data);
            auto* go = eng::SceneObject::Create("car");
            kit.Build(*go);
            const eng::Vector3 p = Tile(at[id - 1].first, at[id - 1].second);
            actor->OnResLoaded(go, 0);
            // The body takes the height last, so y and z swap places. Body and transform are set
            // to the same spot, or the tank would be drawn away from where it collides.
            actor->CompMgr().GetComp<EntityComp>()->Body()->SetPosition(skarn::phxVect3(p.x, p.z, p.y));
            go->transform()->SetPosition(p);
            auto* pc = actor->CompMgr().GetComp<PlayerComp>();
            // All six tanks are given the same handle, which is why it is declared outside the
            // loop.
            pc->OnLoadAvatarFinish("pilot", &handle, 0);
            players.push_back(pc);
            // The component pointer is taken before this move, which leaves the local actor empty;
            // the scene keeps the actor from here on.
            scene.AddActor(std::move(actor));
        }
        // Colliders go first, so the components update against this frame's contacts. The host is
        // not stepped here, which keeps its routines out of the timed frames.
        auto frame = [&] {
            colliders.Update();
            scene.Update();
        };
        // Settle: the fades run on the host's routines.
        for (int i = 0; i < 120; ++i) {
            host.Step();
            frame();
        }
        // Exact comparison works because 0 and 0.5 are exact floats; a tank still fading counts in
        // neither sum and fails the check.
        int hidden = 0, half = 0;
        for (auto* p : players) {
            hidden += p->Transparent() == 0.0f ? 1 : 0;
            half += p->Transparent() == 0.5f ? 1 : 0;
        }
        if (hidden != 3 || half != 3) orn_bench::Fail(state, "three enemies should be hidden, three half-shown");

        orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
        std::uint64_t allocs = 0;
        for (auto _ : state) {
            double realNs = 0;
            {
                // Covers the real frames only. The count is read after the clock, so reading it
                // adds nothing to the time.
                orn_bench::AllocScope scope;
                const auto t0 = Clock::now();
                for (int f = 0; f < kFrames; ++f) frame();
                realNs = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
                allocs += scope.Count();
            }
            // The switch is static and acts on every tank at once. It must be turned off again
            // after the pair, or the next iteration's real side would run with it on.
            PlayerComp::SetConstantVisibilityForBench(true);
            const auto t1 = Clock::now();
            for (int f = 0; f < kFrames; ++f) frame();
            // Real time goes first and constant time second; First() and Ratio() below rely on
            // that order.
            rounds.Add(realNs, std::chrono::duration<double, std::nano>(Clock::now() - t1).count());
            PlayerComp::SetConstantVisibilityForBench(false);
        }
        const double frames = static_cast<double>(state.iterations()) * kFrames;
        // The limit is zero, so even one allocation in 3,000 frames, about 0.0003 a frame, exceeds
        // it.
        orn_bench::AtMost(state, "allocs_per_frame", static_cast<double>(allocs) / frames, 0);
        state.counters["ns_per_frame"] = rounds.First() / kFrames;
        orn_bench::AtMost(state, "ratio_vs_constant", rounds.Ratio(), 2.0);
        if (allocs != 0) orn_bench::Fail(state, "a steady tank frame allocated");
        if (rounds.Ratio() > 2.0) orn_bench::Fail(state, "the visibility decision costs too much");

        battle.Close();
    }
    // The dispatcher is a singleton that outlives the block, so it is emptied by hand before the
    // app goes down.
    orn::AnimationEventDispatcher::Instance().Clear();
    orn::App::Destroy();
}
BENCHMARK(BM_TankFrames)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
