// The chat frame's refresh with 500 partners and 200 loaded messages in the selected conversation, on a view
// that only looks at what it is given, against a baseline of a stable sort of 500 weights and a copy of 200
// message pointers in the same run (target >= 0.5x its rate: no step of the refresh is quadratic). The ratio
// is reported as the counter "rate_ratio".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "game/chat/ChatController.h"
#include "game/social/user/UserModel.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPartners = 500;
constexpr int kMessages = 200;

class NullView : public skarn::IChatView {
public:
    void SetUsers(const UserList& users, bool) override { benchmark::DoNotOptimize(users.data()); }
    void SetMessages(const MessageList& list) override { benchmark::DoNotOptimize(list.data()); }
    int ScrollCapacity() const override { return 10; }
};

void BM_UpdateUIVsSortAndCopy(benchmark::State& state) {
    eng::TestHost host;
    orn::App::Start(orn::App::AppConfig{});
    auto* user = orn::App::GameMgr().AddModel(std::make_unique<skarn::UserModel>());
    user->Uid = "u1";
    user->SetUserPortraitURL("me.png");
    skarn::ChatController::ResetForTest();
    skarn::ChatController& c = skarn::ChatController::GetInstance();
    NullView view;
    c.SetView(&view);
    std::vector<std::int64_t> weights;
    for (int i = 0; i < kPartners; ++i) {
        auto u = std::make_shared<skarn::ChatUser>();
        u->uid = "u1";
        u->remoteUid = "p" + std::to_string(i);
        u->pic = "pic.png";
        u->ts = 1600000000 + (i * 7919) % 1000; // many equal weights
        weights.push_back(u->ts);
        c.UpdateUserCache(u);
    }
    for (int i = 0; i < kMessages; ++i) {
        skarn::ChatMessage m;
        m.id = i + 1;
        m.sender = i % 2 ? "p0" : "u1";
        m.ts = 1600000000 + i;
        c.AddMessage("p0", m);
    }
    c.SelectUser("p0", false);
    std::vector<const void*> pointers(kMessages, &view);
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    for (auto _ : state) {
        const auto t0 = Clock::now();
        c.UpdateUI(true);
        const auto t1 = Clock::now();
        std::vector<std::int64_t> w = weights;
        std::stable_sort(w.begin(), w.end(), std::greater<>());
        std::vector<const void*> copy = pointers;
        benchmark::DoNotOptimize(w.data());
        benchmark::DoNotOptimize(copy.data());
        const auto t2 = Clock::now();
        rounds.Add(std::chrono::duration<double>(t2 - t1).count(),
                   std::chrono::duration<double>(t1 - t0).count());
    }
    orn_bench::AtLeast(state, "rate_ratio", rounds.Ratio(), 0.5);
    c.SetView(nullptr);
    skarn::ChatController::ResetForTest();
    orn::App::Destroy();
}
BENCHMARK(BM_UpdateUIVsSortAndCopy)->Unit(benchmark::kMicrosecond);

} // namespace
