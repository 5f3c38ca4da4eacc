// The time price of a chest, asked every second per unlocking slot: CalcTimePrice from the log-in
// "resource" entry, its per-hash decode cache warm, against the bare tier walk over an already decoded
// configuration in the same run (counter "time_price_ratio", the median of the passes). Target <= 8: each
// call looks both models up by type and finds the log-in entry and checks its hash again, so a new log-in
// answer prices at once; some 40-55 ns against a 10 ns walk (about 4x), and at most four unlocking slots ask
// once a second: under 0.5 us a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "game/config/LoginModel.h"
#include "game/economy/TierPrices.h"
#include "platform/engine/host/Host.h"
#include "protocol/login.pb.h"
#include "protocol/metadata_features.pb.h"

namespace {

constexpr int ROUNDS = 20000;
constexpr int TIERS = 6;

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

class World {
public:
    World() {
        root_ = std::filesystem::temp_directory_path() / ("store_bench_" + std::to_string(::getpid()));
        eng::HostConfig cfg;
        cfg.rootDir = root_.string();
        host_ = std::make_unique<eng::Host>(cfg);
        orn::App::AppConfig conf;
        conf.LogLevel = orn::Logger::LogLevel::Warning;
        orn::App::Start(conf);
        for (int i = 0; i < TIERS; ++i) {
            proto::ResourcePrice* p = resource.add_timeprices();
            p->set_amount(i * 3600);
            p->set_quantityperdiamond(60 * (i + 1));
        }
        auto* login = orn::App::GameMgr().AddModel(std::make_unique<skarn::LoginModel>());
        // The log-in data carries other blobs before the resource entry, as a real answer does.
        for (const char* name : {"redeemer", "store", "store_goods", "iap"}) {
            proto::MetadataInfoResp* m = login->LoginData.mutable_metadatainfo()->add_metadatalist();
            m->set_name(name);
            m->set_hash(std::string("h-") + name);
            m->set_data(std::string(4096, 'x'));
        }
        proto::MetadataInfoResp* m = login->LoginData.mutable_metadatainfo()->add_metadatalist();
        m->set_name("resource");
        m->set_hash("h-resource");
        m->set_data(resource.SerializeAsString());
        skarn::TierPrices::ResetCache();
    }
    ~World() {
        skarn::TierPrices::ResetCache();
        orn::App::Destroy();
        host_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    proto::ResourceConf resource;

private:
    std::filesystem::path root_;
    std::unique_ptr<eng::Host> host_;
};

void BM_TimePrice(benchmark::State& state) {
    World world;
    double priced = 0;
    std::int64_t sum = 0;
    // The median of the passes' ratios: a pass another process slowed down does not decide the result.
    std::vector<double> ratios;
    benchmark::DoNotOptimize(skarn::TierPrices::CalcTimePrice(1)); // warms the decode cache
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 1; i <= ROUNDS; ++i)
            sum += skarn::TierPrices::Walk(world.resource.timeprices(), i);
        const double bare = Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        for (int i = 1; i <= ROUNDS; ++i)
            sum -= skarn::TierPrices::CalcTimePrice(i);
        const double pass = Seconds(t0);
        priced += pass;
        ratios.push_back(bare > 0 ? pass / bare : 0);
    }
    benchmark::DoNotOptimize(sum);
    orn_bench::AtMost(state, "time_price_ratio", orn_bench::Median(std::move(ratios)), 8);
    state.counters["time_price_ns"] = priced / ROUNDS / static_cast<double>(state.iterations()) * 1e9;
    if (sum != 0) orn_bench::Fail(state, "the log-in entry priced differently from its decoded tiers");
}
// 30 passes: the ratio of 5 passes' sums swung 6.1-9.0 when one was interrupted.
BENCHMARK(BM_TimePrice)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
