// App.Update with null managers, 50 services, 30 views and an active state: a steady frame allocates nothing,
// also with 1,000 pending time-outs on frames that create no timer.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/time/CoroutineMgr.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/time/ManualClock.h"

namespace {

// The index makes the ids distinct, "svc_0" to "svc_49"; DoNotOptimize keeps the otherwise unread
// increment from being compiled away.
struct TickService : orn::Service {
    explicit TickService(int i) { id = "svc_" + std::to_string(i); }
    void Update() override { benchmark::DoNotOptimize(++ticks); }
    std::int64_t ticks = 0;
};

struct TickView : orn::View {
    explicit TickView(int i) : name("view_" + std::to_string(i)) {}
    std::string ID() const override { return name; }
    void Update() override { benchmark::DoNotOptimize(++ticks); }
    std::string name;
    std::int64_t ticks = 0;
};

struct PlayState : orn::State {
    std::string ID() const override { return "play"; }
    void Update() override { benchmark::DoNotOptimize(++ticks); }
    std::int64_t ticks = 0;
};

class World {
public:
    explicit World(int pendingTimeouts) {
        // The process id keeps two runs at the same time out of each other's directory, which the
        // destructor deletes whole.
        root_ = std::filesystem::temp_directory_path() / ("core_frame_" + std::to_string(::getpid()));
        eng::HostConfig cfg;
        cfg.rootDir = root_.string();
        // The host gets a pointer to a member, so World must not be copied or moved while the host
        // lives.
        cfg.clock = &clock_;
        host_ = std::make_unique<eng::Host>(cfg);
        orn::App::AppConfig conf;
        conf.LogLevel = orn::Logger::LogLevel::Warning;
        orn::App::Start(conf);
        orn::GameMgr& gm = orn::App::GameMgr();
        for (int i = 0; i < 50; ++i) gm.AddService(std::make_unique<TickService>(i));
        for (int i = 0; i < 30; ++i) gm.AddView(std::make_unique<TickView>(i));
        gm.AddState(std::make_unique<PlayState>());
        gm.SetActiveState("play");
        // Created before RunFrames starts counting, so their own allocations stay out of the
        // result.
        for (int i = 0; i < pendingTimeouts; ++i) orn::CoroutineMgr::SetTimeout([] {}, 100000000);
        for (int i = 0; i < 10; ++i) Frame(); // settle
    }
    // Takes down in reverse of the constructor: the app, then its host, then the directory. The
    // error_code overload reports a failed delete instead of throwing out of a destructor.
    ~World() {
        orn::App::Destroy();
        host_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void Frame() {
        // A fixed step taken first, so simulated time moves by the same amount each frame however
        // long the real one takes.
        clock_.Advance(16'666'667);
        host_->Step();
        orn::App::Instance()->Update();
        orn::App::Instance()->LateUpdate();
        orn::App::Instance()->OnGUI();
    }

private:
    std::filesystem::path root_;
    // Declared before host_, so it is destroyed after the host that points to it.
    eng::ManualClock clock_;
    std::unique_ptr<eng::Host> host_;
};

void RunFrames(benchmark::State& state, int pending) {
    World world(pending);
    std::int64_t frames = 0;
    // Opened after World is built and settled, so only the loop's allocations count.
    orn_bench::AllocScope allocs;
    for (auto _ : state) {
        world.Frame();
        ++frames;
    }
    const std::uint64_t count = allocs.Count(); // before the counters map allocates
    // Three allocations over 1,000 frames would give 0.003; with no frames run the figure is 0,
    // not a division by zero.
    orn_bench::AtMost(state, "allocs_per_frame", frames ? static_cast<double>(count) / frames : 0, 0);
    if (count != 0) orn_bench::Fail(state, "a steady frame allocated");
}

void BM_AppFrame(benchmark::State& state) { RunFrames(state, 0); }
BENCHMARK(BM_AppFrame);

void BM_AppFrameWithPendingTimeouts(benchmark::State& state) { RunFrames(state, 1000); }
BENCHMARK(BM_AppFrameWithPendingTimeouts);

} // namespace
