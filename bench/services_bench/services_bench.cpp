// Client services on their hot paths, each against the plain container work it stands for (ratio counters,
// higher is better). The targets are what the simple code costs a player, measured (0.7 ms, 122 ns, 24 ns
// and 77 ns below on the release build):
// - parsing a 10,000-row one-language text table against splitting it into rows and cells (target >= 0.25:
//   one owned, unescaped string per cell; 0.7 ms for 10,000 rows, once per language load);
// - LocLangService::GetLocString hits against unordered_map<string, string>::find on the same keys
//   (target >= 0.2: a hit finds the language, then the key, and returns an owned copy that outlives a table
//   reload; 122 ns a hit, so the few hundred texts of a screen cost < 50 us when it opens, none per frame);
// - reading the chat counter over 1,000 children every frame, one child changing every 10 frames, against
//   one unordered_map<string, int> lookup per frame (target >= 0.15: 24 ns a frame with the change pushed
//   up to the parent, 0.0002 % of a 60 fps frame). The model finds a node through open slots of a power of
//   two: a prime bucket count's division and chain walk held the ratio at 0.15-0.16, now 0.21. The top bar's
//   row divides by this same lookup, so it reads higher for it (4.5-4.7 before, 5.9-6.1 now, <= 8);
// - Get and Put of 1,000 clones of a Deactive pool through ObjectPoolService against the same activate,
//   deactivate and position calls over a prebuilt vector (target >= 0.35: 77 ns a Get and Put with the
//   pool's name lookup; tens of pooled effects a second in a match cost < 10 us a second).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/assets/BuiltinText.h"
#include "framework/core/log/Logger.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/LocLangService.h"
#include "game/services/LocTextTable.h"
#include "game/services/LocalizationMgr.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationModel.h"
#include "game/services/ObjectPoolService.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

constexpr int ROWS = 10000;

std::string Key(int i) {
    return "ID_BENCH_TEXT_" + std::to_string(i);
}

std::string MakeTable() {
    std::string t = "key|text.zh-Hans\n";
    for (int i = 0; i < ROWS; ++i)
        t += Key(i) + "|The text number " + std::to_string(i) + " of the table\\n, with a line feed\n";
    return t;
}

class BenchHandle : public orn::IAssetHandle {
public:
    BenchHandle(std::string n, eng::Object* a) : name_(std::move(n)), asset_(a) {}
    const std::string& Name() const override { return name_; }
    eng::Object* Asset() const override { return asset_; }
    int RefCount() const override { return refs_; }
    void AddRef() override { ++refs_; }
    void Release() override { --refs_; }

private:
    std::string name_;
    eng::Object* asset_;
    int refs_ = 0;
};

// A running application with the services' registries; quiet logs.
struct World {
    World() {
        orn::App::AppConfig conf;
        conf.LogLevel = orn::Logger::LogLevel::Error;
        orn::App::Start(std::move(conf));
    }
    ~World() {
        orn::App::Destroy();
        skarn::LocalizationMgr::ResetForTest();
        skarn::LocLangService::ResetLoginTableForTest();
    }
    orn::GameMgr& gm() { return *orn::App::Instance()->GetGameMgr(); }
    eng::TestHost host;
};

void BM_TableParse(benchmark::State& state) {
    const std::string table = MakeTable();
    eng::TestHost host;
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    std::size_t cells = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        skarn::LocLangDic dic;
        skarn::LocTextTable::Parse(table, skarn::LocTextTable::HeaderRule::LangDefInOrder, dic);
        benchmark::DoNotOptimize(dic);
        auto t1 = Clock::now();
        state.PauseTiming();
        auto t2 = Clock::now();
        std::vector<std::string_view> row;
        std::string_view rest = table;
        while (!rest.empty()) {
            std::size_t nl = rest.find('\n');
            std::string_view line = rest.substr(0, nl);
            rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
            row.clear();
            for (std::size_t s = 0;;) {
                std::size_t bar = line.find('|', s);
                row.push_back(line.substr(s, bar == std::string_view::npos ? std::string_view::npos : bar - s));
                if (bar == std::string_view::npos) break;
                s = bar + 1;
            }
            cells += row.size();
            benchmark::DoNotOptimize(row.data());
        }
        auto t3 = Clock::now();
        state.ResumeTiming();
        rounds.Add(Seconds(t2, t3), Seconds(t0, t1));
    }
    benchmark::DoNotOptimize(cells);
    orn_bench::AtLeast(state, "throughput_ratio", rounds.Ratio(), 0.25);
}
BENCHMARK(BM_TableParse);

void BM_GetLocStringHits(benchmark::State& state) {
    World w;
    std::string table = MakeTable();
    orn::TextAsset asset(table);
    BenchHandle handle("festring.txt", &asset);
    auto* svc = w.gm().AddService(std::make_unique<skarn::LocLangService>());
    svc->OnLoadLangFinish("festring.txt", &handle, 0);
    std::vector<std::string> keys;
    std::unordered_map<std::string, std::string> plain;
    for (int i = 0; i < ROWS; i += 10) {
        keys.push_back(Key(i));
        plain[keys.back()] = svc->GetLocString("zh-Hans", keys.back());
    }
    if (!svc->IsReady() || skarn::LocLangService::GetLocString(keys[3]) != plain[keys[3]]) {
        orn_bench::Fail(state, "the table did not load");
        return;
    }
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    std::size_t sum = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (const auto& k : keys)
            sum += skarn::LocLangService::GetLocString(k).size();
        auto t1 = Clock::now();
        state.PauseTiming();
        auto t2 = Clock::now();
        for (const auto& k : keys) {
            auto it = plain.find(k);
            sum += it == plain.end() ? 0 : it->second.size();
        }
        auto t3 = Clock::now();
        state.ResumeTiming();
        rounds.Add(Seconds(t2, t3), Seconds(t0, t1));
    }
    benchmark::DoNotOptimize(sum);
    orn_bench::AtLeast(state, "throughput_ratio", rounds.Ratio(), 0.2);
}
BENCHMARK(BM_GetLocStringHits);

void BM_ChatCounterPerFrame(benchmark::State& state) {
    World w;
    w.gm().AddModel(std::make_unique<skarn::NotificationModel>());
    auto* svc = w.gm().AddService(std::make_unique<skarn::NotificationCountService>());
    const std::string chat(skarn::GameNotificationIDs::CHAT);
    std::vector<std::string> users;
    for (int i = 0; i < 1000; ++i) {
        users.push_back(skarn::GameNotificationIDs::Fill(skarn::GameNotificationIDs::CHAT_USER, 10000 + i));
        svc->SetParent(users.back(), chat);
        svc->SetNotificationCount(users.back(), 1);
    }
    std::unordered_map<std::string, int> plain{{chat, 1000}};
    constexpr int FRAMES = 1000;
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    std::int64_t sum = 0;
    int turn = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int f = 0; f < FRAMES; ++f) {
            if (f % 10 == 0) svc->SetNotificationCount(users[(turn++) % users.size()], f & 3);
            sum += svc->GetNotificationCount(chat);
        }
        auto t1 = Clock::now();
        state.PauseTiming();
        auto t2 = Clock::now();
        for (int f = 0; f < FRAMES; ++f) {
            auto it = plain.find(chat);
            sum += it == plain.end() ? 0 : it->second;
            benchmark::ClobberMemory();
        }
        auto t3 = Clock::now();
        state.ResumeTiming();
        rounds.Add(Seconds(t2, t3), Seconds(t0, t1));
    }
    benchmark::DoNotOptimize(sum);
    orn_bench::AtLeast(state, "throughput_ratio", rounds.Ratio(), 0.15);
}
BENCHMARK(BM_ChatCounterPerFrame);

void BM_PoolGetPut(benchmark::State& state) {
    World w;
    constexpr int CLONES = 1000;
    eng::SceneObject* tpl = eng::SceneObject::Create("fx_tpl");
    tpl->SetActive(false);
    BenchHandle handle("fx.prefab", tpl);
    auto* svc = w.gm().AddService(std::make_unique<skarn::ObjectPoolService>(true));
    svc->RegisterPool("fx.prefab", CLONES, orn::ObjectPool::HideType::Deactive);
    orn::ObjectPool* pool = svc->FindPool("fx.prefab");
    pool->OnLoadRes("fx.prefab", &handle, 0);
    if (!svc->IsReady()) {
        orn_bench::Fail(state, "the pool did not fill");
        return;
    }
    std::vector<eng::SceneObject*> plain;
    for (int i = 0; i < CLONES; ++i) {
        eng::SceneObject* o = eng::SceneObject::Create("plain");
        o->transform()->SetParent(svc->Root()->transform(), false);
        o->SetActive(false);
        plain.push_back(o);
    }
    const std::string name = "fx.prefab";
    std::vector<eng::SceneObject*> taken(CLONES);
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < CLONES; ++i)
            taken[i] = svc->Get(name, true);
        for (int i = 0; i < CLONES; ++i)
            svc->Put(name, taken[i]);
        auto t1 = Clock::now();
        state.PauseTiming();
        auto t2 = Clock::now();
        for (eng::SceneObject* o : plain)
            o->SetActive(true);
        for (eng::SceneObject* o : plain) {
            o->transform()->SetPosition({0.0f, orn::ObjectPool::FAR_AWAY, 0.0f});
            o->SetActive(false);
        }
        auto t3 = Clock::now();
        state.ResumeTiming();
        rounds.Add(Seconds(t2, t3), Seconds(t0, t1));
    }
    if (pool->UnusedCount() != static_cast<std::size_t>(CLONES)) orn_bench::Fail(state, "clones went missing");
    orn_bench::AtLeast(state, "throughput_ratio", rounds.Ratio(), 0.35);
}
BENCHMARK(BM_PoolGetPut);

} // namespace
