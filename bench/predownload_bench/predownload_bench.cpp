// The download step's per-frame refresh: AssetPreDownloader.Update over 5,000 server files still waiting for
// their downloads, against a loop asking the resource loader for the progress of the same 5,000 names and
// summing them (target >= 0.8x, measured in the same run), with no allocation per Update.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/log/Logger.h"
#include "framework/res/bundles/ResMgr.h"
#include "framework/res/files/DownloadMgr.h"
#include "game/startup/login/AssetPreDownloader.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/testing/TestHost.h"
#include "tests/support/resfixtures/ResFixtures.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFiles = 5000;

void BM_PreDownloadUpdate(benchmark::State& state) {
    orn::Logger::Init(orn::Logger::LogLevel::Error, orn::Logger::LogTraceType::None);
    eng::TestHost th;
    orn_test::IndexWriter pkgIndex;
    pkgIndex.Add("pkeep.bin", "p");
    if (!orn_test::WritePackageZip(eng::Paths::packageArchivePath(),
                                   {{"bundle_info.txt", pkgIndex.Text()}})) {
        state.SkipWithError("package not written");
        return;
    }
    orn::DownloadMgr dl;
    orn::DownloadMgrConfig dc;
    dl.Prepare(&dc);
    orn::ResMgr res(dl);
    res.Start();
    orn::ResMgrConfig rc;
    rc.loaderConf.cache_folder = th.root() + "/rescache";
    rc.loaderConf.config_index_file = "bundle_info.txt";
    res.Prepare(&rc);
    for (int i = 0; i < 10 && !res.IsReady(); ++i)
        res.Update();
    if (!res.IsReady()) {
        state.SkipWithError("resource manager not ready");
        return;
    }
    // The server index as the update server would give it; downloads are queued and never advanced.
    res.Loader().OtaServer = "https://updates.example.invalid/skarn/res";
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        orn::FileStatus f;
        f.name = "bundle_" + std::to_string(i) + ".ab";
        f.storage = "server";
        f.checksum = orn_test::Md5Of(f.name);
        f.length = 1000 + i;
        res.Loader().MutableFsMgr().SetFileStatus(f.name, f);
        names.push_back(f.name);
    }
    skarn::AssetPreDownloader d(&res, nullptr);
    d.Start({});
    if (d.TotalFiles() != kFiles || d.Finished()) {
        state.SkipWithError("records not listed");
        return;
    }
    const std::vector<skarn::AssetPreStatus>& recs = d.PreDownloadStatusList();
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    std::uint64_t allocs = 0, updates = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        double sum = 0;
        for (std::size_t i = 0; i < names.size(); ++i)
            sum += static_cast<double>(recs[i].length) * res.Loader().GetLoadProgress(names[i]);
        benchmark::DoNotOptimize(sum);
        const double loopS = std::chrono::duration<double>(Clock::now() - t0).count();
        orn_bench::AllocScope scope;
        t0 = Clock::now();
        d.Update();
        const double updateS = std::chrono::duration<double>(Clock::now() - t0).count();
        allocs += scope.Count(); // before the pair is stored: its vectors grow
        rounds.Add(loopS, updateS);
        ++updates;
        benchmark::DoNotOptimize(d.Progress());
    }
    orn_bench::AtLeast(state, "throughput_ratio", rounds.Ratio(), 0.8);
    state.counters["allocs_per_update"] =
        updates ? static_cast<double>(allocs) / static_cast<double>(updates) : 0;
    if (allocs != 0) state.SkipWithError("Update allocated");
    res.Shutdown();
    dl.Shutdown();
}
BENCHMARK(BM_PreDownloadUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
