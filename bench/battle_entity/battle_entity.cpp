// 50 entity components with 3 queued targets each: UpdateLerp then UpdateTrans every frame, through the
// physics binding and the built store. Steady frames allocate nothing; the time is compared with a flat loop
// doing the same blends and transform writes over plain arrays. Target ratio <= 2.2: each entity goes
// through its physics body (position and forward set, then the centre and forward read back by handle) and
// its collider's centre offset, which the flat loop skips; some 220-430 ns an entity against 160-270 flat,
// 11-22 us a frame for 50 (a match moves 6 tanks and a few dozen bullets), about 0.1 % of a 16.7 ms frame.
// The flat loop writes the transforms of a second set built the same way, so the two sides are timed in
// turn per stretch of 50 frames and the figure is the stretches' median: whole runs of each side, one after
// the other, read 0.77-2.71 (54 runs, load 3-28, half beside 12 busy loops; 4 missed), the stretches'
// median 1.35-1.91 over 44 runs of the same mix.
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
constexpr int kStretch = 50;
constexpr float kDt = 1.0f / 60.0f;

// kEntities entity components in their own physics world, each with three queued targets, placed once.
struct Entities {
    std::shared_ptr<phxWorld> world =
        phxWorld::NewWorld(skarn::phxWorldParam{0, 16, 16, 16}, skarn::phxVect3(100, 100, 100));
    std::vector<std::unique_ptr<orn::Actor>> actors;
    std::vector<std::unique_ptr<EntityComp>> comps;

    Entities() {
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
    }
    ~Entities() {
        comps.clear();
        world->Release();
    }
    Entities(const Entities&) = delete;
    Entities& operator=(const Entities&) = delete;
};

// The flat loop: the same blends and transform writes over plain arrays, on the transforms of a second set
// built the same way, so neither side moves what the other one reads.
class Flat {
public:
    explicit Flat(const Entities& twin) {
        for (const auto& c : twin.comps)
            rows_.push_back(
                {c->lerpStart(), c->lerpStart(), c->lerpEndQueue().front(), {}, {}, c->PosTrans()});
    }
    void Frame() {
        for (auto& e : rows_) {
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

private:
    struct Row {
        LerpData start, current, target;
        eng::Vector3 pos, fwd;
        eng::Transform* t;
    };
    std::vector<Row> rows_;
};

double Nanos(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::nano>(to - from).count();
}

void BM_EntityFrame(benchmark::State& state) {
    eng::TestHost host;
    phx3dGlobal::Init();
    {
        Entities world, twin;
        Flat flat(twin);
        // Each stretch of frames is timed on both sides in turn, one pair; the ratio is the pairs' median, so
        // a busy moment of the machine slows one pair, not one side of the run.
        orn_bench::Pairs stretches; // components, flat
        std::uint64_t allocs = 0;
        for (auto _ : state) {
            for (int first = 0; first < kFrames; first += kStretch) {
                orn_bench::AllocScope scope;
                const auto t0 = Clock::now();
                for (int fr = 0; fr < kStretch; ++fr) {
                    for (auto& c : world.comps) {
                        c->UpdateLerp(kDt);
                        c->UpdateTrans();
                    }
                }
                const auto t1 = Clock::now();
                allocs += scope.Count();
                for (int fr = 0; fr < kStretch; ++fr)
                    flat.Frame();
                stretches.Add(Nanos(t0, t1), Nanos(t1, Clock::now()));
            }
        }
        if (allocs != 0) {
            orn_bench::Fail(state, "a steady entity frame allocated");
        }
        for (auto& c : world.comps) {
            if (c->lerpEndQueue().size() != 3) {
                orn_bench::Fail(state, "the targets should all be queued");
            }
        }
        const double frames = static_cast<double>(state.iterations()) * kFrames;
        orn_bench::AtMost(state, "allocs_per_frame", static_cast<double>(allocs) / frames, 0);
        state.counters["ns_per_frame"] = stretches.First() / kStretch;
        state.counters["flat_ns_per_frame"] = stretches.Second() / kStretch;
        orn_bench::AtMost(state, "ratio_vs_flat", stretches.Ratio(), 2.2);
    }
    phx3dGlobal::DeInit();
}
BENCHMARK(BM_EntityFrame)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
