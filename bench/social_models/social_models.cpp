// The current achievement tasks over a 2,000-row task table of 300 chains, against one walk of the same
// rows already sorted that keeps the first unclaimed row per type; and the default friend order of 200
// friends, against a stable sort of the same entries by a precomputed integer key. Each pair is timed in
// the same run; ours should keep at least half the baseline's rate. And a load of a 10,000-entry friend
// list (keyed by uid, then sorted) as the friend tab does at every showing, against a bound of its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/support/Target.h"
#include "game/data/Tables.h"
#include "game/social/achievements/AchievementModel.h"
#include "game/social/friends/FriendModel.h"
#include "protocol/social.pb.h"
#include "server/content/TableBlobWriter.h"

namespace {

using skarn::TableValue;

void FillTasks(std::mt19937& rng) {
    auto s = [](const std::string& v) { return TableValue(std::in_place_index<3>, v); };
    auto i = [](int v) { return TableValue(std::in_place_index<1>, v); };
    std::uniform_int_distribution<int> order(0, 2000);
    skarn::test::TableBlobWriter w = skarn::test::TableBlobWriter::fromSchema("task");
    for (int row = 0; row < 2000; ++row) {
        const int chain = row % 300;
        w.row({{"id", s("t" + std::to_string(row))},
               {"task_type", s("type" + std::to_string(chain))},
               {"target", i((row / 300 + 1) * 10)},
               {"title", s("Win {0}")},
               {"display_order", i(chain * 3 + order(rng) % 3)},
               {"rewards", s("")}});
    }
    skarn::task::Reset(std::string_view(w.bytes()));
}

template <typename F> double Nanos(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void BM_GetUserTasks(benchmark::State& state) {
    std::mt19937 rng(87);
    FillTasks(rng);
    skarn::AchievementModel model;
    std::uniform_int_distribution<int> coin(0, 2);
    for (const auto& [id, row] : skarn::task::dic()) {
        model.UserData[row->task_type] = 25;
        if (coin(rng) == 0) model.UserClaimed[row->id] = 1;
    }
    // The baseline's rows, sorted once outside the timing.
    std::vector<skarn::task::Ptr> sorted;
    for (const auto& [id, row] : skarn::task::dic())
        sorted.push_back(row);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a->display_order != b->display_order ? a->display_order < b->display_order : a->target < b->target;
    });
    benchmark::DoNotOptimize(model.GetUserTasks().size()); // builds the cached order
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    for (auto _ : state) {
        const double ours = Nanos([&] { benchmark::DoNotOptimize(model.GetUserTasks().size()); });
        rounds.Add(Nanos([&] {
            std::unordered_map<std::string_view, const skarn::task*> current;
            for (const skarn::task::Ptr& row : sorted) {
                auto [it, fresh] = current.try_emplace(row->task_type, row.get());
                if (!fresh && model.UserClaimed.count(it->second->id) != 0) it->second = row.get();
            }
            benchmark::DoNotOptimize(current.size());
        }), ours);
    }
    orn_bench::AtLeast(state, "rate_vs_presorted_walk", rounds.Ratio(), 0.5);
    skarn::task::ResetForTest();
}
BENCHMARK(BM_GetUserTasks)->Unit(benchmark::kMicrosecond);

void BM_SortFriendList(benchmark::State& state) {
    std::mt19937 rng(200);
    std::uniform_int_distribution<int> level(1, 30), status(0, 2), coin(0, 9), time(0, 1000);
    const char* statuses[] = {"inbattle", "online", "offline"};
    skarn::FriendModel model;
    model.OnStart();
    std::vector<skarn::FriendModel::Entry> entries;
    for (int n = 0; n < 200; ++n) {
        auto f = std::make_shared<proto::FriendRes>();
        f->set_uid("u" + std::to_string(n));
        f->set_name("Player " + std::to_string(time(rng)));
        f->set_level(level(rng));
        f->set_status(statuses[status(rng)]);
        f->set_time(time(rng));
        f->set_isnew(coin(rng) == 0);
        entries.push_back(std::move(f));
    }
    std::vector<std::pair<std::int64_t, skarn::FriendModel::Entry>> keyed;
    for (const auto& e : entries)
        keyed.emplace_back((e->isnew() ? 0 : 1LL << 40) + (static_cast<std::int64_t>(model.StatusRank(e->status())) << 32) +
                               (static_cast<std::int64_t>(100 - e->level()) << 16) + e->time(),
                           e);
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    for (auto _ : state) {
        model.MyFriendInfoList = entries;
        const double ours = Nanos([&] { model.SortFriendList(); });
        auto copy = keyed;
        rounds.Add(Nanos([&] {
            std::stable_sort(copy.begin(), copy.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        }), ours);
        benchmark::DoNotOptimize(copy.data());
    }
    orn_bench::AtLeast(state, "rate_vs_integer_key_sort", rounds.Ratio(), 0.5);
}
BENCHMARK(BM_SortFriendList)->Unit(benchmark::kMicrosecond);

void BM_LoadLongFriendList(benchmark::State& state) {
    constexpr int kFriends = 10000;
    std::mt19937 rng(10000);
    std::uniform_int_distribution<int> level(1, 30), status(0, 2), time(0, 100000);
    const char* statuses[] = {"inbattle", "online", "offline"};
    proto::FriendListRes res;
    for (int n = 0; n < kFriends; ++n) {
        proto::FriendRes* f = res.add_list();
        f->set_uid("uid-" + std::to_string(n));
        f->set_name("Player " + std::to_string(time(rng)));
        f->set_level(level(rng));
        f->set_status(statuses[status(rng)]);
        f->set_time(time(rng));
    }
    skarn::FriendModel model;
    model.OnStart();
    std::vector<double> ms; // per load: a load another process slowed down does not decide the figure
    for (auto _ : state) {
        ms.push_back(Nanos([&] { model.UpdateFriendList(res); }) / 1e6);
        benchmark::DoNotOptimize(model.MyFriendInfoList.data());
    }
    // A frame's share of the main thread: the tab may take at most a few frames to fill.
    orn_bench::AtMost(state, "ms_per_10000_friend_load", orn_bench::Median(std::move(ms)), 20.0);
}
BENCHMARK(BM_LoadLongFriendList)->Unit(benchmark::kMillisecond);

} // namespace
