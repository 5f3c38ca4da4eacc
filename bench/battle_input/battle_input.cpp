// A held aim through the battle input frame: 1,000 frames of one skill-joystick move each (action 102 through
// CaptureInputAction), with 50 further handlers on the direction event, over the aiming guide of a crowded
// map. Compared, in the same run, with emitting the same direction events and updating the guide directly;
// allocations per frame are reported against the one event object a frame builds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AimRig.h"
#include "bench/support/AllocCounter.h"
#include "bench/support/BattleBenchKit.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/math/MathUtil.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "game/battle/actors/HeroSkillInstructorComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleInputActions.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/render/SectorMesh.h"
#include "game/battle/ui/BattleInputFrameLogic.h"
#include "game/battle/ui/BattleInputTemplate.h"
#include "game/data/Tables.h"
#include "platform/engine/render/Mesh.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/ui/EventSystem.h"

namespace {

using namespace skarn;
using Clock = std::chrono::steady_clock;
using Part = HeroSkillInstructorComp::Part;
constexpr int kFrames = 1000;
constexpr int kHandlers = 50;
constexpr std::int32_t GUN = 901, BOUNCE = 902, FAN = 903;

void BM_HeldAimFrames(benchmark::State& state) {
    eng::TestHost host;
    orn::App::AppConfig conf;
    orn::App::Start(conf);
    {
        orn_bench::AimRig rig(GUN, BOUNCE, FAN);
        if (rig.error != nullptr) {
            orn_bench::Fail(state, rig.error);
            return;
        }
        BattleModel* model = rig.model;
        HeroSkillInstructorComp* guide = rig.guide;

        // The input frame over the shipped template, and the skill joystick started on the gun's button.
        eng::SceneObject* frameRoot = eng::SceneObject::Create("ui_battle_input");
        frameRoot->AddComponent<eng::RectTransform>();
        BattleInputTemplate::Builder()(*frameRoot);
        auto logic = std::make_shared<BattleInputFrameLogic>();
        logic->BindRoot(frameRoot);
        auto& bus = orn::App::GameMgr().EventMgr();
        int heard = 0;
        struct Counter {
            int* heard;
            static void On(void* self, const orn::Event&) { ++*static_cast<Counter*>(self)->heard; }
        };
        std::vector<Counter> counters(kHandlers, Counter{&heard});
        for (Counter& c : counters)
            bus.RegisterHandler(ChoosingSkillDirEvent::NAME, orn::EventMgr::EventHandler(&c, &Counter::On));
        StartChooseSkillDirEvent start;
        eng::PointerEvent pointer;
        pointer.pointerId = 4;
        pointer.position = {1500, 300};
        start.PointerData = pointer;
        start.SkillId = GUN;
        bus.EmitEvent(start);
        if (!guide->GetActive()) {
            orn_bench::Fail(state, "the aim did not start");
            return;
        }
        auto dir = [](int f) {
            const float a = 0.37f * static_cast<float>(f % 17);
            return eng::Vector2(std::cos(a), std::sin(a));
        };
        auto action = std::make_shared<BattleRollMoveAction>(eng::Vector2{1, 0}, eng::Vector2{},
                                                             InputSourceDef::TOUCH, 4);
        const BattleInputFrameLogic::MoveParamFn noMove;
        const float r = logic->SkillRoller()->RadiusX();
        auto frameViaInput = [&](int f) {
            const eng::Vector2 d = dir(f);
            action->pos = pointer.position + d * r;
            action->delatPos = {1, 0};
            logic->CaptureInputAction(action, noMove);
            guide->Update();
        };
        ChoosingSkillDirEvent direct({1, 0}, model->LocalPlayerId);
        auto frameDirect = [&](int f) {
            direct.Dir = dir(f);
            bus.EmitEvent(direct);
            guide->Update();
        };
        orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
        std::uint64_t allocs = 0;
        for (auto _ : state) {
            double viaNs = 0;
            for (int f = 0; f < 3; ++f)
                frameViaInput(f); // the guide shows and copies its materials once
            {
                orn_bench::AllocScope scope;
                const auto t0 = Clock::now();
                for (int f = 0; f < kFrames; ++f)
                    frameViaInput(f);
                viaNs = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
                allocs += scope.Count();
            }
            const auto t1 = Clock::now();
            for (int f = 0; f < kFrames; ++f)
                frameDirect(f);
            rounds.Add(viaNs, std::chrono::duration<double, std::nano>(Clock::now() - t1).count());
        }
        benchmark::DoNotOptimize(heard);
        const double frames = static_cast<double>(state.iterations()) * kFrames;
        // A frame builds one event object, the direction event.
        orn_bench::AtMost(state, "allocs_per_held_aim_frame", static_cast<double>(allocs) / frames, 1);
        orn_bench::AtMost(state, "held_aim_ratio_vs_direct", rounds.Ratio(), 2.0);
        state.counters["held_aim_frame_ns"] = rounds.First() / kFrames;
        if (heard < kFrames * kHandlers) orn_bench::Fail(state, "the handlers were not reached");

        for (Counter& c : counters)
            bus.UnRegisterHandler(ChoosingSkillDirEvent::NAME, orn::EventMgr::EventHandler(&c, &Counter::On));
        logic->OnDestroy();
        rig.battle.Close();
    }
    orn::AnimationEventDispatcher::Instance().Clear();
    orn::App::Destroy();
}
BENCHMARK(BM_HeldAimFrames)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
