// Buff effects fading with their tanks: 10 loaded tanks with five looping buff states each, so 50 effect
// actors of 5 renderers; every frame each tank's transparency changes, then the buff components' Update and
// the effects' Update run. Steady frames allocate nothing; the frames are compared, in the same run, with a
// flat loop that changes the same transparencies, compares and sets "_alpha" on the same 250 materials and
// copies the same target positions.
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/MapEventRecords.h"
#include "game/battle/render/BattleTransparentControl.h"
#include "game/battle/skills/CommonSfx.h"
#include "game/battle/actors/PlayerBuffSfxComp.h"
#include "game/data/Tables.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "server/content/MatchBuilder.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/battle/actors/ActorKit.h"
#include "tests/support/battle/BattleTables.h"

namespace {

using namespace skarn;
using Clock = std::chrono::steady_clock;
// Must stay a multiple of the 100-frame chunk used below. The loop runs kFrames / kChunk whole
// chunks, while the per-frame figures divide by kFrames itself.
constexpr int kFrames = 1000;
constexpr int kTanks = 10;
constexpr int kStates = 5;
constexpr int kRenderers = 5;

// One spelling of the state id for the table row, the buff message and the effect lookup, which
// have to agree for an effect to be found.
std::string State(int k) {
    return "bench_state_" + std::to_string(k);
}

// The effect object a pool would hand out: a root with kRenderers renderers whose own materials have
// "_alpha".
eng::SceneObject* EffectObject(const std::shared_ptr<eng::Shader>& shader) {
    eng::SceneObject* root = eng::SceneObject::Create("fx");
    for (int i = 0; i < kRenderers; ++i) {
        auto* r =
            eng::SceneObject::Create("r", root->transform())->AddComponent<eng::ParticleSystemRenderer>();
        auto m = std::make_shared<eng::Material>(shader);
        m->SetFloat("_alpha", 1);
        r->SetSharedMaterial(std::move(m));
    }
    return root;
}

// Builds the battle once, warms it up, then alternates timed chunks of the real updates with
// chunks of a flat loop over the same tanks, materials and transforms. The ratio uses the fastest
// chunk of each side. Allocations are counted over the real chunks only.
void BM_BuffEffectFrames(benchmark::State& state) {
    // Declared outside the inner block, so it is destroyed last, after the block's objects and
    // after App::Destroy.
    eng::TestHost host;
    orn::App::AppConfig conf;
    orn::App::Start(conf);
    {
        test::BattleTables tables(false);
        auto* model = orn::App::GameMgr().AddModel(std::make_unique<BattleModel>());
        model->SubscribeRebuild();
        tables.FillAll();
        orn_bench::ResetTankTables();
        auto states = test::TableBlobWriter::fromSchema("buff_states");
        // Each state names its own prefab, fx_bench_0 to fx_bench_4, so the five effects of one
        // tank can be looked up separately. The same file name is put together again for
        // EffectActor below, so the two must change together.
        for (int k = 0; k < kStates; ++k) {
            states.row({{"id", State(k)},
                        {"sfx_type", std::string("type_simple_loop")},
                        {"sfx_params", R"({"sfx_main":"fx_bench_)" + std::to_string(k) + R"(.prefab"})"}});
        }
        buff_states::Reset(states.bytes());
        test::MatchBuilder match = test::MatchBuilder::Standard();
        // Only ids 7 to 10 are added here. Ids 1 to 6 have to come from the standard match,
        // because the tank loop below asks the model for every id from 1 to kTanks.
        for (std::int32_t id = 7; id <= kTanks; ++id) {
            test::MatchBuilder::Player p;
            p.actorId = id;
            p.camp = 2;
            match.AddPlayer(p);
        }
        orn_bench::Login(*model, match.Build());

        orn_bench::BenchStage battle;
        auto& scene = orn::App::GameMgr().SceneMgr();

        test::CarKit kit;
        orn_bench::TemplateHandle handle("pilot");
        handle.tpl = eng::SceneObject::Create("pilot_tpl");
        test::BuildDriver(*handle.tpl);
        auto shader = eng::Shader::Create("buff_fx", {{"_alpha", eng::ShaderPropertyType::Float}});
        std::vector<PlayerComp*> players;
        std::vector<PlayerBuffSfxComp*> buffFx;
        std::vector<CommonSfx*> effects;
        std::vector<eng::Transform*> followers, targets;
        std::vector<eng::Material*> materials;
        for (std::int32_t id = 1; id <= kTanks; ++id) {
            // A copy, so the car and skin set here for the test tank do not reach the model's own
            // record.
            BattlePlayerData data = model->GetPlayerDataByActorId(id);
            data.carId = "tank_a";
            data.skin.Skin.clear();
            auto actor =
                id == 1 ? ActorFactory::CreateLocalPlayer(data) : ActorFactory::CreatePlayerComp(data);
            auto* go = eng::SceneObject::Create("car");
            kit.Build(*go);
            // Tanks stand one unit apart along x, so each tank's effects have a different position
            // to follow.
            go->transform()->SetPosition({static_cast<float>(id), 0, 0});
            actor->OnResLoaded(go, 0);
            auto* pc = actor->CompMgr().GetComp<PlayerComp>();
            pc->OnLoadAvatarFinish("pilot", &handle, 0);
            // The actor is moved into the scene here, so from now on it is reached through the
            // returned pointer. The lists filled in this loop hold plain pointers and own nothing.
            orn::Actor* raw = scene.AddActor(std::move(actor));
            auto* sfx = raw->CompMgr().GetComp<PlayerBuffSfxComp>();
            for (int k = 0; k < kStates; ++k) {
                BattleBuffMessage m;
                // Unique across tanks as long as kStates is at most 10: tank 1 gets 10 to 14, tank
                // 10 gets 100 to 104.
                m.BuffId = id * 10 + k;
                m.BuffState = State(k);
                m.ActorId = id;
                m.CastActorId = id;
                sfx->AddBuffSFX(m);
                orn::Actor* fx = sfx->EffectActor(State(k), "fx_bench_" + std::to_string(k) + ".prefab");
                // A missing effect leaves the lists short, which the count check after the loop
                // reports.
                if (fx == nullptr) continue;
                eng::SceneObject* obj = EffectObject(shader);
                fx->OnResLoaded(obj, 0);
                effects.push_back(fx->CompMgr().GetComp<CommonSfx>());
                followers.push_back(obj->transform());
                targets.push_back(go->transform());
                // Collected after OnResLoaded, so these are the materials the renderers hold once
                // the effect is set up. They are pushed effect by effect, an order the flat loop's
                // index arithmetic relies on.
                for (auto* r : obj->GetComponentsInChildren<eng::Renderer>())
                    materials.push_back(r->material().get());
            }
            players.push_back(pc);
            buffFx.push_back(sfx);
        }
        // 10 tanks x 5 states give 50 effects, and 50 x 5 renderers give 250 materials.
        if (effects.size() != static_cast<std::size_t>(kTanks * kStates) ||
            materials.size() != effects.size() * kRenderers) {
            orn_bench::Fail(state, "expected 50 effects of 5 renderers");
        }
        int frameNo = 0;
        auto setTransparencies = [&] {
            ++frameNo;
            for (std::size_t i = 0; i < players.size(); ++i) {
                // Cycles through seven values from 0.2 to 0.8, shifted by one step per tank: in
                // frame 1 tank index 0 gets 0.3 and index 6 gets 0.2. A tank's value differs from
                // one call to the next, so the comparison before a write never finds the new value
                // already set. Both loops share frameNo, so this also holds where one chunk hands
                // over to the other.
                const float t = 0.2f + 0.1f * static_cast<float>((frameNo + static_cast<int>(i)) % 7);
                players[i]->TransparentControl()->SetTransparent(t);
            }
        };
        // Transparencies change first, so both update passes run with this frame's values already
        // set.
        auto frame = [&] {
            setTransparencies();
            for (auto* b : buffFx)
                b->Update();
            for (auto* e : effects)
                e->Update();
        };
        const std::string alpha = "_alpha";
        auto flat = [&] {
            setTransparencies();
            for (std::size_t e = 0; e < followers.size(); ++e) {
                // Effects were added tank by tank, five each, so effect 7 belongs to players[1]
                // and its materials are 35 to 39.
                const float t = players[e / kStates]->Transparent();
                for (int r = 0; r < kRenderers; ++r) {
                    eng::Material* m = materials[e * kRenderers + static_cast<std::size_t>(r)];
                    if (!eng::Mathf::Approximately(m->GetFloat(alpha), t)) m->SetFloat(alpha, t);
                }
                followers[e]->SetPosition(targets[e]->position());
                followers[e]->SetRotation(targets[e]->rotation());
            }
        };
        // One-time work of the first frames happens here, before anything is counted or timed. The
        // host steps only in this loop, so its cost stays out of both sides.
        for (int i = 0; i < 60; ++i) {
            host.Step();
            frame();
        }
        // Shows that the real update writes the very materials the flat loop uses. Without this,
        // the comparison could time updates that change nothing. The last material belongs to the
        // last tank, hence the two back() calls.
        if (!eng::Mathf::Approximately(materials.back()->GetFloat(alpha), players.back()->Transparent()))
            orn_bench::Fail(state, "the effects do not follow their tank's transparency");

        // Chunks of both loops alternate and the fastest chunk of each is compared, so that the load of a
        // shared machine does not decide the ratio.
        constexpr int kChunk = 100;
        // The huge starting values let the first chunk of each side replace them. realNs sums
        // every real chunk for the average, while the ratio takes only the best ones.
        double realNs = 0, bestReal = 1e300, bestFlat = 1e300;
        std::uint64_t allocs = 0;
        for (auto _ : state) {
            for (int c = 0; c < kFrames / kChunk; ++c) {
                {
                    orn_bench::AllocScope scope;
                    const auto t0 = Clock::now();
                    for (int f = 0; f < kChunk; ++f)
                        frame();
                    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
                    // Read after the clock, so counting is not part of the timed span, and before
                    // the flat chunk starts, so that loop's allocations are not included.
                    allocs += scope.Count();
                    realNs += ns;
                    bestReal = std::min(bestReal, ns);
                }
                const auto t1 = Clock::now();
                for (int f = 0; f < kChunk; ++f)
                    flat();
                bestFlat =
                    std::min(bestFlat, std::chrono::duration<double, std::nano>(Clock::now() - t1).count());
            }
        }
        // Real frames only: 3 iterations x 1,000 frames = 3,000.
        const double frames = static_cast<double>(state.iterations()) * kFrames;
        const double ratio = bestFlat > 0 ? bestReal / bestFlat : 0;
        orn_bench::AtMost(state, "allocs_per_frame", static_cast<double>(allocs) / frames, 0);
        state.counters["ns_per_frame"] = realNs / frames;
        orn_bench::AtMost(state, "ratio_vs_flat", ratio, 2.0);
        if (allocs != 0) orn_bench::Fail(state, "a steady buff effect frame allocated");
        if (ratio > 2.0) orn_bench::Fail(state, "the buff effect pass costs too much");

        // Closed by hand while kit, handle and the tables still exist. Locals are destroyed in
        // reverse order, so the destructor of battle would run only after kit and handle were
        // gone.
        battle.Close();
    }
    orn::AnimationEventDispatcher::Instance().Clear();
    orn::App::Destroy();
}
// The fixed count keeps the library from choosing its own, so each side gets 3 x 10 = 30 chunks
// from which to take its fastest.
BENCHMARK(BM_BuffEffectFrames)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
