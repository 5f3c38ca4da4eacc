// The chat frame's message list on the shipped layout with 500 messages shown: adding an older page of 16 at
// the head (instantiation, time labels, layout and ScrollToIndex) against a full rebuild of the same 516
// messages, timed in turn in each round (target: the head insertion takes at most 0.2x the rebuild's time).
// The ratio is reported as the counter "head_vs_rebuild".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "game/chat/ChatController.h"
#include "game/chat/ui/ChatFrameLogic.h"
#include "game/chat/ui/ChatTemplates.h"
#include "game/social/user/UserModel.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kShown = 500;
constexpr int kPage = 16;

skarn::IChatView::MessageList Messages(int from, int count) {
    skarn::IChatView::MessageList out;
    for (int i = from; i < from + count; ++i) {
        auto m = std::make_shared<skarn::ChatMessage>();
        m->id = i + 1;
        const bool partner = i % 2 == 0;
        m->sender = partner ? "u2" : "u1";
        m->receiver = partner ? "u1" : "u2";
        m->type = skarn::ChatMessage::MSG_PM;
        m->ts = 1600000000 + 100 * static_cast<std::int64_t>(i);
        m->content = std::string(40 + i % 80, 'm');
        out.push_back(std::move(m));
    }
    return out;
}

void BM_HeadPageVsRebuild(benchmark::State& state) {
    eng::TestHost host;
    orn::App::Start(orn::App::AppConfig{});
    auto* user = orn::App::GameMgr().AddModel(std::make_unique<skarn::UserModel>());
    user->Uid = "u1";
    skarn::ChatController::ResetForTest();
    eng::SceneObject* root = eng::SceneObject::Create(skarn::ChatFrameLogic::ID);
    skarn::ChatTemplates::Chat()(*root);
    skarn::ChatFrameLogic logic;
    logic.Bind(*root);

    const auto all = Messages(0, kShown + kPage);
    const skarn::IChatView::MessageList shown(all.begin() + kPage, all.end());
    // Another conversation's list: its first message goes the other way, so showing it rebuilds.
    const skarn::IChatView::MessageList other = Messages(10001, 1);
    // Each round times both sides in turn, one pair: the ratio is the pairs' median, so a busy moment of the
    // machine slows one pair, not one side of the run.
    orn_bench::Pairs rounds;
    for (auto _ : state) {
        state.PauseTiming();
        logic.SetMessages(other);
        logic.SetMessages(shown);
        logic.LayoutMessages();
        state.ResumeTiming();

        auto t0 = Clock::now();
        logic.SetMessages(all); // an older page at the head
        logic.LayoutMessages();
        logic.ScrollToIndex(kPage - 1);
        const double head = std::chrono::duration<double>(Clock::now() - t0).count();

        state.PauseTiming();
        logic.SetMessages(other);
        state.ResumeTiming();
        t0 = Clock::now();
        logic.SetMessages(all); // another conversation: everything again
        logic.LayoutMessages();
        logic.ScrollToBottom();
        rounds.Add(head, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.counters["head_ms"] = rounds.First() * 1000;
    state.counters["rebuild_ms"] = rounds.Second() * 1000;
    orn_bench::AtMost(state, "head_vs_rebuild", rounds.Ratio(), 0.2);
    eng::DestroyImmediate(root);
    skarn::ChatController::ResetForTest();
    orn::App::Destroy();
}
BENCHMARK(BM_HeadPageVsRebuild)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
