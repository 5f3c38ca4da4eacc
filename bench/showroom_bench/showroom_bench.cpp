// 10,000 frames of the showroom map at 60 fps with the standing avatar idling, the seated avatar in the car
// and the upgrade glow restarted every 1.5 s:
// - a steady frame (no idle variation fired in it) allocates nothing (counter "allocs_per_steady_frame");
// - a frame's update costs at most 3 times the two animator state queries it makes, timed in the same run
//   (counter "frame_per_queries").
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/ShowroomSupport.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "game/home/ui/HomeMap.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/ManualClock.h"

namespace {

constexpr int FRAMES = 10000;
constexpr int GLOW_EVERY = 90; // 1.5 s
constexpr std::int64_t FRAME_NS = 16'666'667;

class World {
public:
    World() {
        root_ = std::filesystem::temp_directory_path() / ("showroom_bench_" + std::to_string(::getpid()));
        eng::HostConfig cfg;
        cfg.rootDir = root_.string();
        cfg.clock = &clock_;
        host_ = std::make_unique<eng::Host>(cfg);
        orn::App::AppConfig conf;
        conf.LogLevel = orn::Logger::LogLevel::Warning;
        orn::App::Start(conf);
        orn_bench::FillShowroomTables();
        map_ = orn_bench::MakeShowroom(&source_);
        map_->UpdateCarModel({"paint_a", "skin_a"}, "avatar_a", "", false);
        map_->UpdateAvatarModel("avatar_a", nullptr);
        for (int i = 0; i < 120; ++i)
            Frame();
    }
    ~World() {
        map_->OnDestroy();
        map_.reset();
        orn::App::Destroy();
        orn_bench::ResetShowroomTables();
        host_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void Frame() {
        clock_.Advance(FRAME_NS);
        host_->Step();
    }
    skarn::HomeMap& Map() const { return *map_; }

private:
    std::filesystem::path root_;
    eng::ManualClock clock_;
    std::unique_ptr<eng::Host> host_;
    orn_bench::CatalogAssetSource source_;
    std::unique_ptr<skarn::HomeMap> map_;
};

void BM_ShowroomFrame(benchmark::State& state) {
    World world;
    skarn::HomeMap& map = world.Map();
    eng::Animator* standing = map.AvatarModel()->GetComponentInChildren<eng::Animator>(true);
    eng::Animator* seated = map.AvatarInCar()->GetComponentInChildren<eng::Animator>(true);
    if (standing == nullptr || seated == nullptr || !map.CarModel()->activeSelf()) {
        orn_bench::Fail(state, "the showroom is not set up");
        return;
    }
    std::uint64_t allocs = 0;
    int steady = 0;
    // Frames and queries summed over stretches of frames, one pair per stretch: a busy moment slows one
    // pair, not one side.
    constexpr int STRETCH = 100;
    orn_bench::Pairs stretches;
    double frameSeconds = 0, querySeconds = 0;
    int idles = 0;
    for (auto _ : state) {
        for (int f = 0; f < FRAMES; ++f) {
            world.Frame();
            if (f % GLOW_EVERY == 0) map.PlayCarUpgradeMat();
            const std::size_t calls = standing->calls().size() + seated->calls().size();
            orn_bench::AllocScope scope;
            const auto t0 = std::chrono::steady_clock::now();
            map.Update();
            const auto t1 = std::chrono::steady_clock::now();
            const std::uint64_t n = scope.Count();
            const bool varied = standing->calls().size() + seated->calls().size() != calls;
            // The two queries the frame makes, timed alone.
            bool both = standing->GetCurrentAnimatorStateInfo(0).IsName("idle");
            both = seated->GetCurrentAnimatorStateInfo(0).IsName("idle") && both;
            const auto t2 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(both);
            frameSeconds += std::chrono::duration<double>(t1 - t0).count();
            querySeconds += std::chrono::duration<double>(t2 - t1).count();
            if ((f + 1) % STRETCH == 0) {
                stretches.Add(frameSeconds, querySeconds);
                frameSeconds = querySeconds = 0;
            }
            if (varied) {
                ++idles;
            } else if (f > 0) { // the first measured frame warms the counting scope up
                allocs += n;
                ++steady;
            }
        }
    }
    state.counters["ns_per_frame"] = stretches.First() / STRETCH * 1e9;
    state.counters["idle_variations"] = idles;
    orn_bench::AtMost(state, "allocs_per_steady_frame", static_cast<double>(allocs) / steady, 0);
    orn_bench::AtMost(state, "frame_per_queries", stretches.Ratio(), 3);
    if (allocs != 0) orn_bench::Fail(state, "a steady showroom frame allocated");
    if (idles == 0) orn_bench::Fail(state, "the avatars never varied their idle");
}
BENCHMARK(BM_ShowroomFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
