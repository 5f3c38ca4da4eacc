// The match room's matching countdown stepped for 10,000 frames at 60 fps (MaxMatchingTime 60) on the
// frame-interval timer, against a frame-interval callback that only reads the frame time:
// - the status text is written only when the whole second changes (61 writes: 60 down to 0, then none);
// - frames without a change allocate nothing (after the first, which arms the timer);
// - the per-frame cost is at most 1.5 times the baseline's (counter "cost_ratio"), some 0.9-2.3 us a frame
//   on either side. The figure is the median of 9 rounds, each a whole run of either side in turn: one run
//   of each read 0.55-3.13 (54 runs, load 3-28, half beside 12 busy loops; 4 missed), the rounds' median
//   0.95-1.21 over 44 runs of the same mix.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/time/Clock.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/ui/MatchRoomFrameLogic.h"
#include "game/rooms/ui/MatchRoomOpItem.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/ManualClock.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "protocol/match_room.pb.h"
#include "protocol/metadata_features.pb.h"

namespace {

constexpr int FRAMES = 10000;
constexpr std::int64_t FRAME_NS = 16'666'667;

class World {
public:
    World() {
        root_ = std::filesystem::temp_directory_path() / ("rooms_countdown_" + std::to_string(::getpid()));
        eng::HostConfig cfg;
        cfg.rootDir = root_.string();
        cfg.clock = &clock_;
        host_ = std::make_unique<eng::Host>(cfg);
        orn::App::AppConfig conf;
        conf.LogLevel = orn::Logger::LogLevel::Warning;
        orn::App::Start(conf);
        auto* model = orn::App::GameMgr().AddModel(std::make_unique<skarn::CounterpartTableModel>());
        model->SetMatchType("rank");
        auto matching = std::make_shared<proto::MatchingConfig>();
        auto* rule = matching->add_rules();
        rule->set_matchtype("rank");
        rule->set_matchingtimeoutduration(60);
        model->SetMatchingConf(std::move(matching));
        frameRoot_ = eng::SceneObject::Create("ui_match_room");
        frameRoot_->AddComponent<eng::RectTransform>();
        eng::SceneObject* status = eng::SceneObject::Create("txt_status", frameRoot_->transform());
        status->AddComponent<eng::RectTransform>();
        status->AddComponent<eng::Text>();
        for (int i = 0; i < 10; ++i) Frame(); // settle
    }
    ~World() {
        orn::App::Destroy();
        host_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void Frame() {
        clock_.Advance(FRAME_NS);
        host_->Step();
        orn::App::Instance()->Update();
    }
    eng::SceneObject* FrameRoot() const { return frameRoot_; }

private:
    std::filesystem::path root_;
    eng::ManualClock clock_;
    std::unique_ptr<eng::Host> host_;
    eng::SceneObject* frameRoot_ = nullptr;
};

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_MatchingCountdown(benchmark::State& state) {
    World world;
    skarn::MatchRoomFrameLogic screen;
    screen.SetIsRoomOwner(true);
    screen.SetState(skarn::MatchRoomFrameLogic::RoomState::Idle);
    // The two sides share the world and the countdown cannot pause, so a pair is a whole run of each, in
    // turn: the ratio is the rounds' median, so a busy moment of the machine slows one round, not one side.
    constexpr int kRounds = 9;
    orn_bench::Pairs rounds; // countdown seconds, the baseline's
    std::uint64_t writes = 60, steadyAllocs = 0, steadyFrames = 0;
    for (auto _ : state) {
        skarn::MatchRoomOpItem bar(screen, world.FrameRoot());
        for (int r = 0; r < kRounds; ++r) {
            // The baseline: a frame-interval callback reading the frame time.
            double sink = 0;
            auto base =
                orn::CoroutineMgr::SetFrameInterval([&sink] { sink += orn::App::Clock().FrameTimeSec(); });
            auto t0 = std::chrono::steady_clock::now();
            for (int f = 0; f < FRAMES; ++f)
                world.Frame();
            const double baseline = Seconds(t0);
            orn::CoroutineMgr::ClearFrameInterval(base);
            benchmark::DoNotOptimize(sink);
            world.Frame();

            bar.StartMatch();
            const std::uint64_t before = bar.CountdownWrites();
            t0 = std::chrono::steady_clock::now();
            for (int f = 0; f < FRAMES; ++f)
                world.Frame();
            rounds.Add(Seconds(t0), baseline);
            const std::uint64_t w = bar.CountdownWrites() - before;
            if (w != 60) writes = w;
            bar.ClearMatchingJob();
            world.Frame();
        }
        // Allocations, frame by frame, outside the timed run; the first frame arms the timer.
        bar.StartMatch();
        world.Frame();
        for (int f = 1; f < FRAMES; ++f) {
            const std::uint64_t w = bar.CountdownWrites();
            orn_bench::AllocScope allocs;
            world.Frame();
            if (bar.CountdownWrites() == w) {
                steadyAllocs += allocs.Count();
                ++steadyFrames;
            }
        }
        bar.Destroy();
    }
    orn_bench::AtMost(state, "cost_ratio", rounds.Ratio(), 1.5);
    state.counters["ns_per_frame"] = rounds.First() / FRAMES * 1e9;
    state.counters["baseline_ns_per_frame"] = rounds.Second() / FRAMES * 1e9;
    state.counters["status_writes"] = static_cast<double>(writes);
    orn_bench::AtMost(state, "allocs_per_steady_frame",
                      steadyFrames ? static_cast<double>(steadyAllocs) / static_cast<double>(steadyFrames) : 0, 0);
    if (writes != 60) orn_bench::Fail(state, "the status was written other than once per whole second");
    if (steadyAllocs != 0) orn_bench::Fail(state, "a frame without a change allocated");
}
BENCHMARK(BM_MatchingCountdown)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
