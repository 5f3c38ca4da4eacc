// Two touches moving every frame for 10,000 frames: InputMgr::Update with the touch recogniser and one
// active listener, against a baseline that builds the same records straight from the same latched touches
// and calls the listener. Steady frames must not touch the global heap (checked); the throughput ratio
// (counter "ratio" = baseline time / manager time, target >= 0.5) is reported.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/input/InputAction.h"
#include "framework/ui/input/TouchStrategy.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/time/ManualClock.h"
#include "platform/engine/ui/input/InputSnapshot.h"

namespace {

constexpr int kFrames = 10000;

struct Sink {
    int records = 0;
    float sum = 0;
    void Take(const orn::InputAction& a) {
        ++records;
        if (a.id == orn::InputActionID::IA_ZOOM) {
            sum += static_cast<const orn::IA_Zoom&>(a).zoom;
        } else if (a.id == orn::InputActionID::IA_TWOPOINT_DRAG) {
            sum += static_cast<const orn::IA_TwoPointDrag&>(a).deltaPos0.x;
        }
    }
};

class World {
public:
    World() {
        root_ = std::filesystem::temp_directory_path() / ("input_dispatch_" + std::to_string(::getpid()));
        eng::HostConfig cfg;
        cfg.rootDir = root_.string();
        cfg.clock = &clock_;
        host_ = std::make_unique<eng::Host>(cfg);
        eng::Input::Script().touches.resize(2);
        eng::Input::Script().SetAxis("Mouse ScrollWheel", 0);
    }
    ~World() {
        host_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // Both fingers move: even frames pinch, odd frames pan, so both record kinds are built.
    static void Script(int frame) {
        auto& t = eng::Input::Script().touches;
        const float s = static_cast<float>(frame % 100);
        const bool pinch = frame % 2 == 0;
        t[0].phase = eng::TouchPhase::Moved;
        t[1].phase = eng::TouchPhase::Moved;
        t[0].position = {100 + s, 300};
        t[1].position = {500 - (pinch ? s : -s), 300};
        t[0].deltaPosition = {1, 0};
        t[1].deltaPosition = {pinch ? -1.0f : 1.0f, 0};
        t[0].deltaTime = t[1].deltaTime = 1.0f / 60.0f;
        eng::Input::Latch();
    }

private:
    std::filesystem::path root_;
    eng::ManualClock clock_;
    std::unique_ptr<eng::Host> host_;
};

// The same records built directly from the latched touches, handed straight to the listener.
void Baseline(const orn::InputActionListener& l) {
    const auto& t = eng::Input::Frame().touches;
    const eng::Vector2 v = t[0].position - t[1].position;
    const eng::Vector2 p = (t[0].position - t[0].deltaPosition) - (t[1].position - t[1].deltaPosition);
    const eng::Vector2 d = v - p;
    std::shared_ptr<orn::InputAction> a;
    if (std::fabs(d.x) == std::fabs(d.y)) {
        a = std::make_shared<orn::IA_TwoPointDrag>(t[0].position, t[1].position, t[0].deltaPosition,
                                                   t[1].deltaPosition, t[0].deltaTime, t[1].deltaTime);
    } else {
        const float len = d.magnitude();
        a = std::make_shared<orn::IA_Zoom>(v.magnitude() < p.magnitude() ? len : -len);
    }
    l.callBack(a);
}

void BM_InputDispatch(benchmark::State& state) {
    World world;
    Sink mgrSink, baseSink;
    orn::InputMgr input;
    input.SetStrategy(std::make_shared<orn::TouchStrategy>());
    orn::InputActionListener listener;
    listener.prior = orn::InputActionPrior::INPUT_OP;
    listener.active = true;
    listener.callBack = [&mgrSink](const std::shared_ptr<orn::InputAction>& a) { mgrSink.Take(*a); };
    input.ActionMgr().RegisterListener(&listener);
    orn::InputActionListener direct = listener;
    direct.callBack = [&baseSink](const std::shared_ptr<orn::InputAction>& a) { baseSink.Take(*a); };
    for (int i = 0; i < 200; ++i) { // settle: pool blocks and kept buffers in place
        World::Script(i);
        input.Update();
    }

    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    std::uint64_t frames = 0, allocs = 0;
    for (auto _ : state) {
        orn_bench::AllocScope scope;
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            World::Script(i);
            input.Update();
        }
        auto t1 = std::chrono::steady_clock::now();
        allocs += scope.Count();
        for (int i = 0; i < kFrames; ++i) {
            World::Script(i);
            Baseline(direct);
        }
        auto t2 = std::chrono::steady_clock::now();
        rounds.Add(std::chrono::duration<double, std::nano>(t2 - t1).count(),
                   std::chrono::duration<double, std::nano>(t1 - t0).count());
        frames += kFrames;
    }
    benchmark::DoNotOptimize(mgrSink.sum);
    benchmark::DoNotOptimize(baseSink.sum);
    orn_bench::AtMost(state, "allocs_per_frame", static_cast<double>(allocs) / static_cast<double>(frames),
                      0);
    state.counters["mgr_ns_per_frame"] = rounds.Second() / kFrames;
    state.counters["base_ns_per_frame"] = rounds.First() / kFrames;
    orn_bench::AtLeast(state, "ratio", rounds.Ratio(), 0.5);
    if (mgrSink.records != baseSink.records + 200) {
        orn_bench::Fail(state, "manager and baseline saw different records");
    }
    if (allocs != 0) {
        orn_bench::Fail(state, "steady input frames allocate");
    }
}
BENCHMARK(BM_InputDispatch)->Unit(benchmark::kMillisecond);

} // namespace
