// The credits scroll stepped for 10,000 frames at 60 fps on the shipped credits layout with a long text:
// - a steady scrolling frame allocates nothing (counter "allocs_per_frame");
// - the text rises 110 units a second of frame time (counter "units_per_second").
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "game/social/settings/ui/SettingsTemplates.h"
#include "game/social/settings/ui/UserSettingPopups.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/ManualClock.h"
#include "platform/engine/ui/RectTransform.h"

namespace {

constexpr int FRAMES = 10000;
// One sixtieth of a second rounded up to a whole nanosecond, so 10,000 frames advance the clock by
// about 166.67 s.
constexpr std::int64_t FRAME_NS = 16'666'667;

// Owns the clock, host, application and credits layout for one run. clock_ is declared before
// host_ because the host is given a pointer to it, and so must be destroyed first.
class World {
public:
    World() {
        // The process id keeps runs going on at the same time out of each other's directory, which
        // the destructor deletes.
        root_ = std::filesystem::temp_directory_path() / ("settings_credits_" + std::to_string(::getpid()));
        eng::HostConfig cfg;
        cfg.rootDir = root_.string();
        cfg.clock = &clock_;
        host_ = std::make_unique<eng::Host>(cfg);
        orn::App::AppConfig conf;
        conf.LogLevel = orn::Logger::LogLevel::Warning;
        orn::App::Start(conf);
        frameRoot_ = eng::SceneObject::Create(skarn::UserSettingProducersLogic::ID);
        skarn::SettingsTemplates::Producers()(*frameRoot_);
        names_ = dynamic_cast<eng::RectTransform*>(frameRoot_->transform()->Find("Names"));
        // Tall enough that the text never runs through within the run.
        names_->SetSizeDelta({800.0f, 1.0e6f});
        // These steps run before any logic is bound, so they add nothing to the measured rise or
        // the allocation count.
        for (int i = 0; i < 10; ++i) Frame();
    }
    // Teardown runs in reverse of the constructor: application, then host, then the host's
    // directory. The error_code overload keeps a failed delete from throwing out of the
    // destructor.
    ~World() {
        orn::App::Destroy();
        host_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void Frame() {
        clock_.Advance(FRAME_NS);
        host_->Step();
    }
    eng::SceneObject& FrameRoot() const { return *frameRoot_; }
    eng::RectTransform& Names() const { return *names_; }

private:
    std::filesystem::path root_;
    eng::ManualClock clock_;
    std::unique_ptr<eng::Host> host_;
    eng::SceneObject* frameRoot_ = nullptr;
    eng::RectTransform* names_ = nullptr;
};

void BM_CreditsScroll(benchmark::State& state) {
    World world;
    // Declared after world, so it is destroyed first, while the layout it is bound to still
    // exists.
    skarn::UserSettingProducersLogic logic;
    logic.Bind(world.FrameRoot());
    logic.SetText(std::string(4000, 'c'));
    std::uint64_t allocs = 0;
    double seconds = 0;
    float rise = 0;
    for (auto _ : state) {
        const float y0 = world.Names().anchoredPosition().y;
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < FRAMES; ++f) {
            world.Frame();
            // Opened after the host step, so only the allocations of logic.Update() are counted.
            // The timer spans the whole loop, so ns_per_frame includes the host step as well.
            orn_bench::AllocScope scope;
            logic.Update();
            allocs += scope.Count();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        rise = world.Names().anchoredPosition().y - y0;
    }
    state.counters["ns_per_frame"] = seconds / FRAMES / static_cast<double>(state.iterations()) * 1e9;
    // Divides by simulated time, not wall time, so the speed of the machine does not change the
    // result.
    state.counters["units_per_second"] = rise / (FRAMES * (FRAME_NS / 1e9));
    orn_bench::AtMost(state, "allocs_per_frame",
                      static_cast<double>(allocs) / (FRAMES * static_cast<double>(state.iterations())), 0);
    if (allocs != 0) orn_bench::Fail(state, "a steady scrolling frame allocated");
    // At 60 fps the run lasts about 166.67 s, so the accepted rise is roughly 18,167 to 18,500
    // units, around the expected 18,333.
    if (rise < 109.0f * FRAMES / 60.0f || rise > 111.0f * FRAMES / 60.0f)
        orn_bench::Fail(state, "the text did not rise 110 units a second");
}
BENCHMARK(BM_CreditsScroll)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
