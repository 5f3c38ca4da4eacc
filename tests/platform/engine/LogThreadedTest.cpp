/*
 * Checks that a Log delivers every line when several threads write at once, both while other
 * subscriptions come and go and when a callback logs again from inside delivery. Callbacks run
 * alongside writes from other threads, so what they share is atomic or held under a mutex, and
 * results are compared only after the threads are joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "platform/engine/log/Log.h"

namespace {

// Four writers; a subscriber present from start to end sees every line, while other threads keep
// subscribing and unsubscribing.
TEST(LogThreadedTest, SubscribersGetEveryLineWhileOthersChurn)
{
    eng::Log log;
    for (auto k : {eng::LogKind::Info, eng::LogKind::Warning, eng::LogKind::Error, eng::LogKind::Assert,
                   eng::LogKind::Exception})
        log.SetStackTraceMode(k, eng::StackTraceMode::None);
    // Guards seen, since writer threads may deliver lines at the same time.
    std::mutex mu;
    std::set<std::string> seen;
    log.Subscribe([&](const eng::LogLine& l) {
        std::lock_guard<std::mutex> lk(mu);
        seen.insert(l.text);
    });
    std::atomic<bool> stop{false};
    std::atomic<int> churned{0};
    std::vector<std::thread> churn;
    for (int c = 0; c < 2; ++c)
        churn.emplace_back([&] {
            while (!stop.load()) {
                const auto id = log.Subscribe([&](const eng::LogLine&) { churned.fetch_add(1); });
                log.Unsubscribe(id);
            }
        });
    constexpr int PER_WRITER = 500;
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < PER_WRITER; ++i)
                log.Write(eng::LogKind::Info, std::to_string(w) + ":" + std::to_string(i));
        });
    // Writers finish before stop is set, so the churn threads keep subscribing for as long as
    // lines are being written.
    for (auto& t : writers)
        t.join();
    stop = true;
    for (auto& t : churn)
        t.join();
    EXPECT_EQ(seen.size(), 4u * PER_WRITER);
}

TEST(LogThreadedTest, SubscriberLoggingFromWorkerThreads)
{
    eng::Log log;
    log.SetStackTraceMode(eng::LogKind::Info, eng::StackTraceMode::None);
    std::atomic<int> lines{0};
    log.Subscribe([&](const eng::LogLine& l) {
        lines.fetch_add(1);
        if (l.text == "a")
            log.Write(eng::LogKind::Info, "b");
    });
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&] {
            for (int i = 0; i < 100; ++i)
                log.Write(eng::LogKind::Info, "a");
        });
    for (auto& t : ts)
        t.join();
    // 4 threads write 100 lines of "a", and each triggers one "b", which triggers nothing more:
    // 400 + 400 = 800. A nested line must not be dropped because another thread is delivering.
    EXPECT_EQ(lines.load(), 800);
}

} // namespace
