// The battle info frame's per-frame work: 6 player items, 30 summon items and 2 base items over moving
// actors and a moving camera, BattleInfoLogic::Update on the shipped template in 31 rounds of 100 frames.
// Compared, in the same rounds, with the same world-to-viewport and world-to-screen conversions and a stable
// sort of the same keys over prebuilt arrays; allocations per frame are counted with the pop-text queues
// empty.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/BattleBenchKit.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/map/MapModel.h"
#include "game/battle/skills/SkillSummonComp.h"
#include "game/battle/ui/BattleHudTemplates.h"
#include "game/battle/ui/BattleInfoLogic.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/testing/TestHost.h"
#include "server/content/MatchBuilder.h"
#include "tests/support/battle/BattleTables.h"

namespace {

using namespace skarn;
using Clock = std::chrono::steady_clock;
constexpr int kStretch = 100; // frames of each side in a round
constexpr int kSummons = 30;

// Registers an actor and hands it its scene object through OnResLoaded directly, so no asset load
// has to finish before the caller reads Go(). The scene manager takes the unique_ptr, so the
// returned pointer is a borrowed one.
orn::Actor* AddActor(const std::string& id, const char* type, eng::Vector3 at) {
    auto actor = std::make_unique<orn::Actor>();
    actor->SetID(id);
    actor->SetType(std::string(type));
    eng::SceneObject* go = eng::SceneObject::Create(type + id);
    go->transform()->SetPosition(at);
    orn::Actor* raw = orn::App::GameMgr().SceneMgr().AddActor(std::move(actor));
    raw->OnResLoaded(go, 0);
    return raw;
}

// Where actor `i` of `n` stands in frame `f`: a slow circle around the arena's centre.
eng::Vector3 Pos(int i, int n, int f) {
    // Actors are spread evenly round the circle and turn 0.002 rad per frame, while the radius
    // cycles through 6 to 10. With n = 36, actor 7 at frame 0 stands at 7/36 of a turn, about 1.22
    // rad, with radius 6 + 7 % 5 = 8.
    const float a =
        6.2831853f * static_cast<float>(i) / static_cast<float>(n) + 0.002f * static_cast<float>(f);
    const float r = 6.0f + static_cast<float>(i % 5);
    return {r * std::cos(a), 0, r * std::sin(a)};
}

// Sort record of the reference: the screen depth is the key, and index is the point's place in the
// points array.
struct Depth {
    float z;
    int index;
};

// Builds a match with its actors and info frame, checks the item counts, then times
// BattleInfoLogic::Update against the reference lambda in paired rounds. Everything that holds
// match objects lives in the inner block, so it is gone before the app is destroyed.
void BM_InfoFrameUpdate(benchmark::State& state) {
    eng::TestHost host;
    orn::App::AppConfig conf;
    orn::App::Start(conf);
    {
        test::BattleTables tables(false);
        auto* model = orn::App::GameMgr().AddModel(std::make_unique<BattleModel>());
        auto* layouts = orn::App::GameMgr().AddModel(std::make_unique<MapModel>());
        // Both models subscribe before FillAll, so they are already listening when the tables are
        // filled.
        model->SubscribeRebuild();
        layouts->SubscribeRebuild();
        tables.FillAll();
        orn_bench::Login(*model, test::MatchBuilder::Standard().Build());
        orn_bench::BenchStage battle;
        orn::GameCamera& cam = orn::App::GameMgr().SceneMgr().Camera();
        cam.SetEngineCamera(nullptr);

        // The order matters: the six players go in first and the summons after them, and the
        // reference tells the two groups apart by index alone.
        std::vector<eng::Transform*> movers;
        for (const BattlePlayerData& p : model->MapData->playerDatas) {
            orn::Actor* a = AddActor(std::to_string(p.actorId), "tank", {});
            a->CompMgr().AddComp(std::make_unique<PlayerComp>(p))->SetHP(500, false);
            movers.push_back(a->Go()->transform());
        }
        for (int i = 0; i < kSummons; ++i) {
            SkillSummonRespawn r;
            // Summon ids run from 9000 to 9029, and the AddSkillSummonInfo loop below rebuilds the
            // same ids as strings, so both must change together. Casters cycle through the first
            // six players, giving each of them five summons.
            r.ActorId = 9000 + i;
            r.CasterId = model->MapData->playerDatas[static_cast<std::size_t>(i % 6)].actorId;
            orn::Actor* a = AddActor(std::to_string(r.ActorId), "summon", {});
            a->CompMgr().AddComp(
                std::make_unique<SkillSummonComp>(std::make_shared<SkillSummonRespawnData>(r)));
            movers.push_back(a->Go()->transform());
        }
        std::vector<eng::Vector3> bases;
        for (const BattleMapElementData& e : model->MapData->mapElementDatas) {
            if (!e.TileInfo || e.TileInfo->TileConfId != "me_base") continue;
            // The x position comes from the number of bases found so far: the first stands at -4
            // and the second at 4. Bases never move, so they stay out of movers.
            const eng::Vector3 at{static_cast<float>(bases.size()) * 8 - 4, 0, 0};
            AddActor(e.ActorId, "base", at);
            bases.push_back(at);
        }

        eng::SceneObject* root = eng::SceneObject::Create("ui_battle_info");
        BattleHudTemplates::Info()(*root);
        auto logic = std::make_shared<BattleInfoLogic>();
        logic->BindRoot(root);
        logic->InitViewFromModel();
        for (int i = 0; i < kSummons; ++i)
            logic->AddSkillSummonInfo(std::to_string(9000 + i));
        // The reference's array sizes and index limits assume exactly these counts, so a different
        // set of items would make the two sides do unequal work.
        if (logic->PlayerItems().size() != 6 || logic->SummonItems().size() != kSummons ||
            logic->BaseItems().size() != 2) {
            const std::string why = "not the 6 player, 30 summon and 2 base items: " +
                                    std::to_string(logic->PlayerItems().size()) + " " +
                                    std::to_string(logic->SummonItems().size()) + " " +
                                    std::to_string(logic->BaseItems().size());
            orn_bench::Fail(state, why.c_str());
            return;
        }

        const int n = static_cast<int>(movers.size());
        // Sets the whole scene for frame f. The camera circles the point (0, 18, -14) with radius
        // 3 at half the actors' angular speed and is turned back to the origin after each move, so
        // the projected positions and depths keep changing.
        auto move = [&](int f) {
            for (int i = 0; i < n; ++i)
                movers[static_cast<std::size_t>(i)]->SetPosition(Pos(i, n, f));
            const float a = 0.001f * static_cast<float>(f);
            cam.SetPosition({3 * std::cos(a), 18, -14 + 3 * std::sin(a)});
            cam.LookAt({0, 0, 0}, {0, 1, 0});
        };
        // The reference: the same points, conversions and sorts over arrays built beforehand.
        std::vector<eng::Vector3> points(static_cast<std::size_t>(n) + bases.size());
        std::vector<Depth> players(6), summons(kSummons);
        float sink = 0;
        auto reference = [&](int f) {
            for (int i = 0; i < n; ++i)
                points[static_cast<std::size_t>(i)] = Pos(i, n, f);
            for (std::size_t b = 0; b < bases.size(); ++b)
                points[static_cast<std::size_t>(n) + b] = bases[b];
            for (std::size_t i = 0; i < points.size(); ++i) {
                const eng::Vector3 v = cam.WorldToViewportPoint(points[i]);
                // The screen point is taken 3 units above the actor's position, the viewport point
                // at the position itself. Adding both to sink keeps the conversions from being
                // optimised away.
                const eng::Vector3 s = cam.WorldToScreenPoint(points[i] + eng::Vector3{0, 3, 0});
                sink += v.x + s.x;
                // Bases, from index 36 on, are converted but not sorted. Summon slots are shifted
                // by six, so point 6 fills summons[0].
                if (i < 6)
                    players[i] = {s.z, static_cast<int>(i)};
                else if (i < 6 + kSummons)
                    summons[i - 6] = {s.z, static_cast<int>(i)};
            }
            auto byZ = [](const Depth& a, const Depth& b) { return a.z < b.z; };
            std::stable_sort(players.begin(), players.end(), byZ);
            std::stable_sort(summons.begin(), summons.end(), byZ);
        };

        // Both sides in turn each round, which goes first alternating, so a busy moment slows one pair, not
        // one side; the rounds are 50 ms apart, spread over the host's slow and fast spells (1-3 s each
        // here). Three untimed frames of each side after a pause bring them back into cache. Three rounds of
        // 1,000 frames, the info frame always first, read 1.57-2.01 over nine full tables beside a build.
        orn_bench::Pairs rounds;
        std::uint64_t allocs = 0;
        // Both sides advance this one counter, so the motion runs on without jumping back. A round
        // uses 206 frames: 3 + 3 for warming up and 100 + 100 timed.
        int frame = 0;
        auto infoStretch = [&](int count, bool timed) {
            double ns = 0;
            for (int i = 0; i < count; ++i, ++frame) {
                // Moving the actors and camera comes before the allocation scope and the clock, so
                // neither its time nor its allocations count towards the info frame.
                move(frame);
                orn_bench::AllocScope scope;
                const auto t0 = Clock::now();
                logic->Update();
                ns += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
                // Warm-up frames are left out here because the average below divides by the timed
                // frames only.
                if (timed) allocs += scope.Count();
            }
            return ns;
        };
        auto refStretch = [&](int count) {
            double ns = 0;
            for (int i = 0; i < count; ++i, ++frame) {
                // The reference gets the same untimed move, since its conversions read the
                // camera's current pose.
                move(frame);
                const auto t1 = Clock::now();
                reference(frame);
                ns += std::chrono::duration<double, std::nano>(Clock::now() - t1).count();
            }
            return ns;
        };
        bool infoFirst = true;
        for (auto _ : state) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            infoStretch(3, false);
            refStretch(3);
            double infoNs = 0, refNs = 0;
            if (infoFirst) {
                infoNs = infoStretch(kStretch, true);
                refNs = refStretch(kStretch);
            } else {
                refNs = refStretch(kStretch);
                infoNs = infoStretch(kStretch, true);
            }
            // With 31 rounds the info frame goes first in 16 and the reference in 15.
            infoFirst = !infoFirst;
            rounds.Add(infoNs, refNs);
        }
        benchmark::DoNotOptimize(sink);
        // 31 rounds of 100 frames give 3,100 timed info frames.
        const double frames = static_cast<double>(state.iterations()) * kStretch;
        orn_bench::AtMost(state, "allocs_per_info_frame", static_cast<double>(allocs) / frames, 0);
        orn_bench::AtMost(state, "info_frame_ratio_vs_reference", rounds.Ratio(), 2.0);
        state.counters["info_frame_ns"] = rounds.First() / kStretch;
        // The limit is zero, so a single allocation in any timed frame fails the run.
        if (allocs > 0) orn_bench::Fail(state, "the info frame allocates with its pop queues empty");

        // The logic is shut down while its root still exists, then the root is destroyed at once
        // and the stage closed, all before App::Destroy.
        logic->OnDestroy();
        eng::DestroyImmediate(root);
        battle.Close();
    }
    orn::AnimationEventDispatcher::Instance().Clear();
    orn::App::Destroy();
}
BENCHMARK(BM_InfoFrameUpdate)->Iterations(31)->Unit(benchmark::kMillisecond);

} // namespace
