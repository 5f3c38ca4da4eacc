// Bundle and map throughput, each ratio measured inside one run:
// - AssetBundleMgr.Update with 5,000 live, held handles and nothing to drop, against the same manager with
//   50 handles (target >= 0.25x: only handles and bundles whose count fell are looked at);
// - parsing a 50,000-line asset map, against only splitting the same text into lines and parts
//   (target >= 0.3x).
// The ratios are reported as counters; failures of the work itself fail the run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/log/Logger.h"
#include "framework/res/bundles/ResMgr.h"
#include "framework/res/files/DownloadMgr.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/assets/bundle/BundleWriter.h"
#include "platform/engine/testing/TestHost.h"
#include "tests/support/resfixtures/ResFixtures.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) {
    return std::chrono::duration<double>(Clock::now() - a).count();
}

struct HeldHandles {
    std::unique_ptr<orn::ResMgr> res;
    std::vector<std::shared_ptr<orn::AssetRef>> handles;
    eng::Tracked target;
};

// A ready manager holding `n` handles spread over cached bundles of at most 1,000 assets.
bool Hold(HeldHandles& h, orn::DownloadMgr& dl, eng::TestHost& th, int n) {
    const std::string cache = th.root() + "/cache" + std::to_string(n);
    std::string assetMap;
    std::vector<std::string> names;
    orn_test::IndexWriter index;
    for (int first = 0; first < n; first += 1000) {
        const std::string bundle = "B" + std::to_string(n) + "_" + std::to_string(first);
        eng::BundleWriter w;
        for (int i = first; i < n && i < first + 1000; ++i) {
            names.push_back("a" + std::to_string(n) + "_" + std::to_string(i));
            w.Add(names.back(), "text", "x");
            assetMap += names.back() + ":" + bundle + "\n";
        }
        const std::string bytes = w.Bytes();
        orn_test::WriteFile(cache + "/" + bundle, bytes);
        index.Add(bundle, bytes);
    }
    orn_test::WriteFile(cache + "/index.txt", index.Text());
    h.res = std::make_unique<orn::ResMgr>(dl);
    orn::ResMgrConfig c;
    c.loaderConf.cache_folder = cache;
    h.res->Start();
    h.res->Prepare(&c);
    for (int i = 0; i < 100 && !h.res->IsReady(); ++i) {
        th.Step();
        h.res->Update();
    }
    if (!h.res->IsReady()) {
        std::fprintf(stderr, "manager not ready: %d, loader %d\n", h.res->Status(), h.res->Loader().Status());
        return false;
    }
    h.res->IdxMap().Parse(assetMap);
    for (const auto& name : names)
        h.res->GetAssetBundleMgr().GetAsset(
            name, orn::AssetLoadListener(
                      &h.target, [&h](const std::string&, const std::shared_ptr<orn::AssetRef>& r, int) {
                          if (!r) return;
                          r->AddRef();
                          h.handles.push_back(r);
                      }));
    h.res->GetAssetBundleMgr().Update();
    return static_cast<int>(h.handles.size()) == n &&
           h.res->GetAssetBundleMgr().liveAssetCount() == std::size_t(n);
}

void BM_AssetMgrUpdate(benchmark::State& state) {
    orn::Logger::Init(orn::Logger::LogLevel::Error, orn::Logger::LogTraceType::None);
    eng::TestHost th;
    orn_test::WritePackageZip(
        eng::Paths::packageArchivePath(),
        {{"index.txt", orn_test::IndexWriter().Add("keep.bin", "k").Text()}, {"keep.bin", "k"}});
    orn::DownloadMgr dl;
    HeldHandles small, big;
    if (!Hold(small, dl, th, 50) || !Hold(big, dl, th, 5000)) {
        orn_bench::Fail(state, "handles not held");
        return;
    }
    constexpr int kUpdates = 20000;
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    for (auto _ : state) {
        auto t = Clock::now();
        for (int i = 0; i < kUpdates; ++i)
            small.res->GetAssetBundleMgr().Update();
        const double smallS = Seconds(t);
        t = Clock::now();
        for (int i = 0; i < kUpdates; ++i)
            big.res->GetAssetBundleMgr().Update();
        rounds.Add(smallS, Seconds(t));
    }
    if (big.res->GetAssetBundleMgr().liveAssetCount() != 5000)
        orn_bench::Fail(state, "held handles were dropped");
    orn_bench::AtLeast(state, "big_vs_small", rounds.Ratio(), 0.25);
    state.counters["small_ns_per_update"] = rounds.First() * 1e9 / kUpdates;
    state.counters["big_ns_per_update"] = rounds.Second() * 1e9 / kUpdates;
    small.res->Shutdown();
    big.res->Shutdown();
}
BENCHMARK(BM_AssetMgrUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

std::string AssetMapText(int lines) {
    std::string out;
    out.reserve(static_cast<std::size_t>(lines) * 40);
    for (int i = 0; i < lines; ++i)
        out += "asset_" + std::to_string(i) + " : bundle_" + std::to_string(i / 25) + ".ab\r\n";
    return out;
}

void BM_IdxMapParse(benchmark::State& state) {
    orn::Logger::Init(orn::Logger::LogLevel::Error, orn::Logger::LogTraceType::None);
    const std::string text = AssetMapText(50000);
    {
        // Throughput is the steady state: the process's first touch of fresh heap pages is paid once here.
        orn::ResIdxMap warm;
        warm.Parse(text);
    }
    // Each run times the split and the parse back to back; the median of the runs' ratios keeps a run that
    // another process on the machine slowed down from deciding the result.
    std::vector<double> ratios;
    double parseS = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        std::size_t parts = 0;
        orn::ForEachMapLine(text,
                            [&](std::string_view a, std::string_view b) { parts += a.size() + b.size(); });
        benchmark::DoNotOptimize(parts);
        const double split = Seconds(t);
        t = Clock::now();
        orn::ResIdxMap m;
        m.Parse(text);
        const double parse = Seconds(t);
        parseS += parse;
        ratios.push_back(split / parse);
        if (m.size() != 50000) orn_bench::Fail(state, "parse lost entries");
    }
    orn_bench::AtLeast(state, "parse_vs_split", orn_bench::Median(std::move(ratios)), 0.3);
    state.counters["parse_ms"] = parseS * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdxMapParse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
