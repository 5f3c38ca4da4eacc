// The top bar's frame: both counters running and the chat shake, over the shipped bar's widgets.
// - allocations over 10,000 frames after the first;
// - a frame against the red-dot lookup it makes, in the same run. Target ratio <= 8: a frame with both
//   counters running writes both counter texts and reads the red dot and the animator's flag (some 120 ns
//   against a 20 ns lookup); the bar runs once a frame, so that is under 0.001 % of a 16.7 ms frame. The two
//   are timed alternately in stretches of CHUNK, and the ratio is the median of the stretches' own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "game/home/ui/TopBarFrameLogic.h"
#include "game/home/ui/TopBarTemplates.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationModel.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace {

constexpr int FRAMES = 10000;
constexpr int CHUNK = 500;
constexpr std::int32_t FAR = 2000000000;

class World {
public:
    World() {
        root_ = std::filesystem::temp_directory_path() / ("top_bar_bench_" + std::to_string(::getpid()));
        eng::HostConfig cfg;
        cfg.rootDir = root_.string();
        host_ = std::make_unique<eng::Host>(cfg);
        orn::App::AppConfig conf;
        conf.LogLevel = orn::Logger::LogLevel::Warning;
        orn::App::Start(conf);
        auto& gm = orn::App::GameMgr();
        gm.AddModel(std::make_unique<skarn::NotificationModel>());
        counts = gm.AddService(std::make_unique<skarn::NotificationCountService>());
        counts->SetNotificationCount(skarn::GameNotificationIDs::CHAT, 3);
        bar = eng::SceneObject::Create("ui_top_bar", nullptr);
        skarn::TopBarTemplates::TopBar()(*bar);
        logic.BindRoot(*bar);
        // One frame for the engine's time to hold a frame delta.
        host_->Step();
    }
    ~World() {
        eng::Destroy(bar);
        orn::App::Destroy();
        host_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Keeps both counters running: a stopped one is sent to the far end again.
    void Retarget() {
        for (auto* item : {&logic.GoldItem(), &logic.DiamondItem()})
            if (!item->startAnimation) item->SetResourceCount(item->count == 0 ? FAR : 0, false);
    }

    skarn::NotificationCountService* counts = nullptr;
    eng::SceneObject* bar = nullptr;
    skarn::TopBarFrameLogic logic;

private:
    std::filesystem::path root_;
    std::unique_ptr<eng::Host> host_;
};

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_TopBarFrame(benchmark::State& state) {
    World world;
    world.Retarget();
    world.logic.Update(); // the first frame may size what later frames reuse
    std::uint64_t allocs = 0;
    orn_bench::Pairs stretches; // a stretch's frames, its lookups
    std::int64_t sink = 0;
    for (auto _ : state) {
        for (int first = 0; first < FRAMES; first += CHUNK) {
            orn_bench::AllocScope scope;
            auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < CHUNK; ++i) {
                world.Retarget();
                world.logic.Update();
            }
            const double frames = Seconds(t0);
            allocs += scope.Count();
            t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < CHUNK; ++i) {
                sink += world.counts->GetNotificationCount(skarn::GameNotificationIDs::CHAT);
                benchmark::DoNotOptimize(sink);
            }
            stretches.Add(frames, Seconds(t0));
        }
    }
    orn_bench::AtMost(state, "allocations_after_first_frame", static_cast<double>(allocs), 0);
    orn_bench::AtMost(state, "frame_to_red_dot_ratio", stretches.Ratio(), 8.0);
    state.counters["frame_ns"] = stretches.First() / CHUNK * 1e9;
    eng::SceneObject* icon =
        world.bar->transform()->Find("container/button_container/chat_btn/Image")->sceneObject();
    if (!icon->GetComponent<eng::Animator>()->GetBool("Shake"))
        orn_bench::Fail(state, "the chat does not shake");
    if (allocs != 0) orn_bench::Fail(state, "a steady frame allocates");
}
BENCHMARK(BM_TopBarFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
