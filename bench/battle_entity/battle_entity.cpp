// 50 entity components with 3 queued targets each: UpdateLerp then UpdateTrans every frame, through the
// physics binding and the built store. Steady frames allocate nothing; the time is compared with a flat loop
// doing the same blends and transform writes over plain arrays. Target ratio <= 2.2: each entity goes
// through its physics body (position and forward set, then the centre and forward read back by handle) and
// its collider's centre offset, which the flat loop skips; some 200 ns an entity, 10 us a frame for 50
// (a match moves 6 tanks and a few dozen bullets), under 0.1 % of a 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/scene/Actor.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/physics/phx3dGlobal.h"
#include "game/battle/physics/phxFactory.h"
#include "game/battle/physics/phxWorld.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using namespace skarn;
using Clock = std::chrono::steady_clock;
constexpr int kEntities = 50;
constexpr int kFrames = 1000;
constexpr float kDt = 1.0f / 60.0f;

void BM_EntityFrame(benchmark::State& state) {
    eng::TestHost host;
    phx3dGlobal::Init();
    auto world = phxWorld::NewWorld(skarn::phxWorldParam{0, 16, 16, 16}, skarn::phxVect3(100, 100, 100));
    std::vector<std::unique_ptr<orn::Actor>> actors;
    std::vector<std::unique_ptr<EntityComp>> comps;
    for (int i = 0; i < kEntities; ++i) {
        auto actor = std::make_unique<orn::Actor>();
        auto* go = eng::SceneObject::Create("e");
        actor->SetGo(go);
        auto comp = std::make_unique<EntityComp>(phxFactory::CreateCylinderBody(*world, 1.0f, 1.5f));
        comp->SetOwner(actor.get());
        comp->ControlRotationConstraintXZ = true;
        orn::NullActorLoader loader;
        comp->OnResLoaded(loader, go, 0);
        const float f = static_cast<float>(i);
        comp->SetCenter({f, 0, 0});
        comp->SetForward3D({1, 0, 0});
        std::vector<LerpCommand> cmds(3);
        for (int k = 0; k < 3; ++k) {
            cmds[k].StartTime = 1000.0f * static_cast<float>(k);
            cmds[k].EndTime = 1000.0f * static_cast<float>(k + 1);
            cmds[k].Status.ServerPosition = {f + 100.0f * static_cast<float>(k + 1), 50, 0};
            cmds[k].Status.ServerForward = k % 2 == 0 ? eng::Vector3(0, 1, 0) : eng::Vector3(-1, 0, 0);
        }
        comp->LerpTo(cmds);
        actors.push_back(std::move(actor));
        comps.push_back(std::move(comp));
    }

    double compNs = 0;
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        orn_bench::AllocScope scope;
        const auto t0 = Clock::now();
        for (int fr = 0; fr < kFrames; ++fr) {
            for (auto& c : comps) {
                c->UpdateLerp(kDt);
                c->UpdateTrans();
            }
        }
        compNs += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        allocs += scope.Count();
    }
    if (allocs != 0) {
        orn_bench::Fail(state, "a steady entity frame allocated");
    }
    for (auto& c : comps) {
        if (c->lerpEndQueue().size() != 3) {
            orn_bench::Fail(state, "the targets should all be queued");
        }
    }

    // The flat loop: the same blends and transform writes over plain arrays.
    struct Flat {
        LerpData start, current, target;
        eng::Vector3 pos, fwd;
        eng::Transform* t;
    };
    std::vector<Flat> flat;
    for (auto& c : comps) {
        flat.push_back({c->lerpStart(), c->lerpStart(), c->lerpEndQueue().front(), {}, {}, c->PosTrans()});
    }
    double flatNs = 0;
    for (std::int64_t it = 0; it < state.iterations(); ++it) {
        const auto t0 = Clock::now();
        for (int fr = 0; fr < kFrames; ++fr) {
            for (auto& e : flat) {
                e.current.time += kDt;
                const float t = (e.current.time - e.start.time) / (e.target.time - e.start.time);
                e.fwd = eng::Vector3::Slerp(e.start.forward3D, e.target.forward3D, t);
                e.pos = eng::Vector3::Lerp(e.start.pos, e.target.pos, t);
                e.t->SetPosition(eng::Vector3(e.pos.x, e.pos.z, e.pos.y));
                const eng::Vector3 n = e.fwd.normalized();
                eng::Vector3 look = e.t->position() + eng::Vector3(n.x, n.z, n.y);
                look.y = e.t->position().y;
                e.t->LookAt(look, eng::Vector3(0, 1, 0));
            }
        }
        flatNs += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    orn_bench::AtMost(state, "allocs_per_frame", static_cast<double>(allocs) / frames, 0);
    state.counters["ns_per_frame"] = compNs / frames;
    orn_bench::AtMost(state, "ratio_vs_flat", flatNs > 0 ? compNs / flatNs : 0, 2.2);
    comps.clear();
    world->Release();
    phx3dGlobal::DeInit();
}
BENCHMARK(BM_EntityFrame)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
