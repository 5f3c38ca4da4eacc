// A 3-v-3 match in regular play for 1,000 frames at 60 fps, with 10 Hz map status updates fed to the battle
// context in process, against the 300 x 8-behaviour host frame of the engine frame benchmark measured in the
// same program. A steady frame allocates nothing outside the construction of the updates.
// The stage's actor part is the ready-at-once one: this measures the stage, its phases, the strategy and the
// context's dispatch; the tanks' own frame is measured by the battle_tanks benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/BattleBenchKit.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/AppSlots.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/stage/BattleStage.h"
#include "game/battle/flow/MapEvents.h"
#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "server/content/MatchBuilder.h"
#include "tests/support/battle/BattleTables.h"

namespace skarn {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 1000;
constexpr int kObjects = 300;
constexpr int kPerObject = 8;

// The configuration asset, answered at once from memory.
class BenchRes : public orn::IResSlot, public orn::IAssetSource, public orn::IAssetHandle {
public:
    BenchRes() { curve.curves.emplace_back("DeadBlur", eng::AnimationCurve::Linear(0, 0, 1, 1)); }
    void Start() override {}
    void Update() override {}
    void Shutdown() override {}
    orn::IAssetSource& AssetSource() override { return *this; }
    void GetAssetAsync(const std::string& name, orn::AssetListener l) override { l(name, this, 0); }
    const std::string& Name() const override { return name_; }
    eng::Object* Asset() const override { return const_cast<eng::CurveAsset*>(&curve); }
    int RefCount() const override { return refs_; }
    void AddRef() override { ++refs_; }
    void Release() override { --refs_; }
    eng::CurveAsset curve;

private:
    std::string name_ = "battle_curves.asset";
    int refs_ = 0;
};

struct Counted : eng::Behaviour {
    std::uint64_t* counter = nullptr;
    void Update() override { ++*counter; }
    void LateUpdate() override { ++*counter; }
};

// Nanoseconds per host frame of the engine frame benchmark's workload.
double EngineFrameNs() {
    eng::TestHost host;
    std::uint64_t counter = 0;
    for (int o = 0; o < kObjects; ++o) {
        auto* so = eng::SceneObject::Create("o" + std::to_string(o));
        for (int b = 0; b < kPerObject; ++b)
            so->AddComponent<Counted>()->counter = &counter;
    }
    host.Step(10);
    const auto t0 = Clock::now();
    host.Step(kFrames);
    benchmark::DoNotOptimize(counter);
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kFrames;
}

void BM_BattleFrame(benchmark::State& state) {
    double battleNs = 0;
    std::uint64_t allocs = 0, frames = 0;
    bool regular = false;
    {
        eng::TestHost host;
        const orn_bench::HostedApp<BenchRes> app(PHX3D_BENCH_LIB);
        {
            test::BattleTables tables;
            orn::GameMgr& gm = orn::App::GameMgr();
            auto* model = gm.AddModel(std::make_unique<BattleModel>());
            orn_bench::StandardMatch(*model);
            model->MatchTime = 1e6f;
            auto* net = gm.AddController(std::make_unique<BattleNetworkController>());
            net->SetBattleMsgEnable(true);
            orn_bench::ReadyStage readyStage(host);
            BattleStage* s = readyStage.stage;
            if (!readyStage.ready) orn_bench::Fail(state, "the stage never got ready");
            gm.EventMgr().EmitEvent(
                orn::GeneralEvent(std::string(orn::GameGeneralEvents::MATCH_LATE_START), 100.0f));
            regular = s->CurNormalState() == BattleStage::NormalState::Regular;
            host.Step(10);

            BattleContext* ctx = net->Context();
            float serverTime = 100;
            for (auto _ : state) {
                for (int f = 0; f < kFrames; ++f) {
                    if (f % 6 == 0 && ctx != nullptr) {
                        // One update of the six tanks, built outside the counted frame.
                        ActorStatusMap status;
                        for (std::int32_t id = 1; id <= 6; ++id)
                            status.insert_or_assign(id, BattleActorMoveStatus{});
                        serverTime += 0.1f;
                        ctx->mapStatusEventQueue.push_back(std::make_shared<MapStatusEvent>(
                            std::move(status), ActorStatusListMap{}, serverTime));
                    }
                    const orn_bench::AllocScope scope;
                    const auto t0 = Clock::now();
                    host.Step();
                    battleNs += std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
                    allocs += scope.Count();
                }
                frames += kFrames;
            }
            readyStage.Close();
        }
    }
    const double engineNs = EngineFrameNs();
    const double perFrame = frames > 0 ? battleNs / static_cast<double>(frames) : 0;
    orn_bench::AtMost(state, "allocs_per_frame",
                      frames > 0 ? static_cast<double>(allocs) / static_cast<double>(frames) : 0, 0.01);
    state.counters["battle_ns_per_frame"] = perFrame;
    state.counters["engine_ns_per_frame"] = engineNs;
    state.counters["ratio"] = engineNs > 0 ? perFrame / engineNs : 0;
    if (!regular) orn_bench::Fail(state, "the match is not in regular play");
    // About one allocation in a thousand frames remains (a periodic step outside the frame's own work), so the
    // smoke run fails only when frames allocate as a rule.
    if (frames > 0 && allocs * 100 > frames) orn_bench::Fail(state, "steady battle frames allocate");
}

BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMillisecond);

// The tutorial match waiting in its circle step (the player's position read every frame) under the same
// allocation rule.
void BM_BattleTutorialFrame(benchmark::State& state) {
    std::uint64_t allocs = 0, frames = 0;
    bool inStep = false;
    {
        eng::TestHost host;
        const orn_bench::HostedApp<BenchRes> app(PHX3D_BENCH_LIB);
        {
            test::BattleTables tables;
            orn::GameMgr& gm = orn::App::GameMgr();
            auto* model = gm.AddModel(std::make_unique<BattleModel>());
            test::MatchBuilder::Player local;
            local.actorId = 1;
            const auto login =
                test::MatchBuilder(test::BattleTables::TUTORIAL_MAP_ID).AddPlayer(local).LocalPlayer(1).Build();
            model->UpdateMapData(BattleMapData::Deserialize(login.matchinfo()));
            model->UpdateLocalPlayerId(1);
            model->LocalPlayerData().loadingPercent = 100;
            orn_bench::ReadyStage readyStage(host);
            BattleStage* s = readyStage.stage;
            if (!readyStage.ready) orn_bench::Fail(state, "the stage never got ready");
            gm.EventMgr().EmitEvent(orn::GeneralEvent(std::string(orn::GameGeneralEvents::MATCH_START), 100.0f));
            // No tutorial_conf: every timed step lasts a frame, and the circle step waits for the player's actor.
            host.StepUntil([s] { return s->CurTutorialState() == BattleStage::TutorialState::STEP_2_SHOW_CIRCLE; },
                           600);
            host.Step(10);
            for (auto _ : state) {
                for (int f = 0; f < kFrames; ++f) {
                    const orn_bench::AllocScope scope;
                    host.Step();
                    allocs += scope.Count();
                }
                frames += kFrames;
            }
            inStep = s->CurTutorialState() == BattleStage::TutorialState::STEP_2_SHOW_CIRCLE;
            readyStage.Close();
        }
    }
    orn_bench::AtMost(state, "allocs_per_frame",
                      frames > 0 ? static_cast<double>(allocs) / static_cast<double>(frames) : 0, 0.01);
    if (!inStep) orn_bench::Fail(state, "the tutorial is not waiting in its circle step");
    if (frames > 0 && allocs * 100 > frames) orn_bench::Fail(state, "steady tutorial frames allocate");
}

BENCHMARK(BM_BattleTutorialFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace skarn
