// The frame manager's per-frame walk: 200 registered Ready screens with trivial logics plus an idle common
// toast screen, GUIFrameMgr::Update plus OnGUI per step, against a plain loop calling the same trivial logics
// through a vector of pointers.
// A steady step allocates nothing; the throughput ratio is reported as a counter (target >= 0.5), the median
// of per-step pairs. While no screen changes, the walk calls the Ready logics from its own snapshot, one load
// per screen as in the plain loop: 0.65-0.74 at a load of 7-9 on 15 cores (0.44 when each screen's state was
// read on the way). Reloading the snapshot's bounds and the step's own change count after every logic
// brought that to 0.48-0.52, quiet or loaded; with them held in registers and only the global change count
// read, 0.62-0.67 beside 12 busy loops and 0.64-0.67 quiet.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/AppFactory.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/pool/ObjectPool.h"
#include "framework/ui/screens/CommonToast.h"
#include "platform/engine/testing/TestHost.h"
#include "tests/support/ui/FakeResMgr.h"
#include "tests/support/uikit/FakeBundleStore.h"
#include "tests/support/uikit/gui/CommonKit.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace {

constexpr int FRAMES = 200;

struct TickLogic : orn::GUIFrameLogic {
    void Update() override { benchmark::DoNotOptimize(++ticks); }
    void OnGUI() override { benchmark::DoNotOptimize(++ticks); }
    std::int64_t ticks = 0;
};

class Factory : public orn::AppFactory {
public:
    explicit Factory(orn::testing::FakeResMgr*& res) : res_(res) {}
    std::unique_ptr<orn::IResSlot> MakeResMgr(orn::IDownloadSlot&) override {
        auto r = std::make_unique<orn::testing::FakeResMgr>();
        res_ = r.get();
        return r;
    }
    std::unique_ptr<orn::IGUIMgr> MakeGUIMgr() override { return std::make_unique<orn::GUIMgr>(); }

private:
    orn::testing::FakeResMgr*& res_;
};

class World {
public:
    World() {
        guikit::RegisterGuiBuiltins();
        auto store = uikit::FakeBundleStore::Register("ui");
        orn::App::AppConfig conf;
        conf.LogLevel = orn::Logger::LogLevel::Warning;
        conf.Factory = std::make_shared<Factory>(res_);
        orn::App::Start(std::move(conf));
        // The authored layers (the toast's "ui_foreground" among them) plus one that takes many screens.
        if (const orn::GUIFrameLayerConfig* authored = orn::GUIFrameLayerConfig::LoadBuiltin())
            config_.Layers = authored->Layers;
        orn::GUIFrameLayer layer;
        layer.SetName("multi");
        layer.AllowMulti = true;
        config_.Layers.push_back(std::make_shared<orn::GUIFrameLayer>(layer));
        Mgr().Prepare(config_);
        for (const auto& tpl : {guikit::ToastScreen(), guikit::ToastItem()}) {
            store->Add(tpl);
            res_->AddAsset(tpl.assetName());
        }
        for (int i = 0; i < FRAMES; ++i) {
            auto tpl = guikit::FullScreen("ui_bench_" + std::to_string(i));
            store->Add(tpl);
            res_->AddAsset(tpl.assetName());
            auto info = std::make_shared<orn::GUIFrameInfo>();
            info->ID = tpl.name();
            info->Layer = Mgr().GetGUIFrameLayer("multi");
            auto logic = std::make_shared<TickLogic>();
            logics_.push_back(logic.get());
            info->Logic = logic;
            infos_.push_back(info);
            Mgr().Open(info);
        }
        // An idle toast screen: shown once, its pool filled, its queue empty again.
        orn::CommonToastLogic::ShowToast("");
        for (int i = 0; i < 60; ++i) {
            host_.Step();
            orn::App::Instance()->Update();
        }
        auto* toast = Mgr().GetFrame(orn::CommonToastLogic::RES_ID);
        auto* toastLogic = toast ? dynamic_cast<orn::CommonToastLogic*>(toast->Logic()) : nullptr;
        if (toastLogic == nullptr || toast->State() != orn::GUIFrame::FrameState::Ready ||
            toastLogic->toastPool() == nullptr || !toastLogic->toastPool()->IsReady()) {
            ready_ = false;
        }
        for (const auto& info : infos_) {
            if (Mgr().GetFrame(info->ID) == nullptr ||
                Mgr().GetFrame(info->ID)->State() != orn::GUIFrame::FrameState::Ready) {
                ready_ = false;
            }
        }
        Mgr().Update(); // settle the walk snapshot
    }
    ~World() { orn::App::Destroy(); }
    orn::GUIFrameMgr& Mgr() { return orn::GUIMgr::Instance()->GUIFrameMgr(); }
    bool ready() const { return ready_; }
    const std::vector<orn::GUIFrameLogic*>& logics() const { return logics_; }

private:
    eng::TestHost host_;
    orn::testing::FakeResMgr* res_ = nullptr;
    orn::GUIFrameLayerConfig config_;
    std::vector<std::shared_ptr<orn::GUIFrameInfo>> infos_;
    std::vector<orn::GUIFrameLogic*> logics_;
    bool ready_ = true;
};

void PlainLoop(const std::vector<orn::GUIFrameLogic*>& logics) {
    for (orn::GUIFrameLogic* l : logics)
        l->Update();
    for (orn::GUIFrameLogic* l : logics)
        l->OnGUI();
}

void BM_GUIFrameLoop(benchmark::State& state) {
    World world;
    if (!world.ready()) {
        orn_bench::Fail(state, "screens did not reach Ready");
        return;
    }
    orn::GUIFrameMgr& mgr = world.Mgr();
    std::uint64_t steps = 0;
    std::uint64_t allocations = 0;
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    for (auto _ : state) {
        orn_bench::AllocScope allocs;
        auto t0 = std::chrono::steady_clock::now();
        mgr.Update();
        mgr.OnGUI();
        auto t1 = std::chrono::steady_clock::now();
        allocations += allocs.Count();
        state.PauseTiming();
        auto t2 = std::chrono::steady_clock::now();
        PlainLoop(world.logics());
        auto t3 = std::chrono::steady_clock::now();
        state.ResumeTiming();
        rounds.Add(std::chrono::duration<double>(t3 - t2).count(),
                   std::chrono::duration<double>(t1 - t0).count());
        ++steps;
    }
    state.counters["allocs_per_step"] =
        steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0;
    orn_bench::AtLeast(state, "throughput_ratio", rounds.Ratio(), 0.5);
    if (allocations != 0) orn_bench::Fail(state, "a steady step allocated");
}
BENCHMARK(BM_GUIFrameLoop);

void BM_PlainLogicLoop(benchmark::State& state) {
    World world;
    for (auto _ : state)
        PlainLoop(world.logics());
}
BENCHMARK(BM_PlainLogicLoop);

} // namespace
