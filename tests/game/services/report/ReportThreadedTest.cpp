// Exceptions and ring lines written from four threads while the main thread dispatches.
#include <set>
#include <stdexcept>
#include <thread>

#include "game/services/ReportLogsService.h"
#include "tests/game/services/report/ReportTestSupport.h"

namespace skarn::test {
namespace {

// Lets worker threads log through the shared Logger while the main thread works against them,
// pumping frames in one test and draining the ring in the other. Both tests join their writers
// before the final checks, so the totals no longer move when they are compared.
class ReportThreadedTest : public ReportFixture {};

TEST_F(ReportThreadedTest, EachDistinctTextFromFourThreadsIsReportedOnce) {
    StartApp();
    CreateReport()->Run();
    constexpr int kThreads = 4;
    constexpr int kTexts = 25;
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    // Thread t writes texts t * 25 to t * 25 + 24, thread 2 for instance 50 to 74, so no two
    // threads share a text.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &done] {
            for (int i = 0; i < kTexts; ++i)
                orn::Logger::Log(orn::Logger::LogLevel::Exception,
                                 "exception:\ntype: T\nmsg: text " + std::to_string(t * kTexts + i));
            ++done;
        });
    }
    while (done.load() < kThreads)
        Pump();
    for (auto& w : threads)
        w.join();
    ASSERT_TRUE(Settle([&] {
        return routes_.Count() >= kThreads * kTexts && reporter().QueuedCount() == 0 &&
               reporter().status() == "none";
    }));
    // A multiset keeps repeats, so a text reported twice shows up in both the size and its count.
    std::multiset<std::string> msgs;
    for (const auto& r : routes_.Reports())
        msgs.insert(r.info.msg());
    ASSERT_EQ(msgs.size(), static_cast<std::size_t>(kThreads * kTexts));
    for (int i = 0; i < kThreads * kTexts; ++i)
        EXPECT_EQ(msgs.count("text " + std::to_string(i)), 1u) << i;
}

TEST_F(ReportThreadedTest, RingTakesLinesFromFourWritersBesideTheReporter) {
    StartApp(false);
    CreateReport()->Run();
    auto* ring = orn::App::GameMgr().AddService(std::make_unique<ReportLogsService>());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i)
                orn::Logger::Log(orn::Logger::LogLevel::Msg, "w");
        });
    }
    std::string taken;
    // These drains race with the writers, so how much each one takes varies from run to run.
    for (int i = 0; i < 20; ++i)
        taken += ring->TakeLogs();
    for (auto& w : threads)
        w.join();
    taken += ring->TakeLogs();
    EXPECT_EQ(ring->Count(), 0u);
    // Whole lines only, none torn or doubled by the concurrent drains.
    std::size_t lines = 0;
    // Each line is two bytes, so a torn line breaks the comparison at its offset. Any other text
    // logged into the ring would fail it too.
    for (std::size_t p = 0; p < taken.size(); p += 2, ++lines)
        ASSERT_EQ(taken.compare(p, 2, "w\n"), 0) << p;
    // Even if the early drains get nothing, the last one finds a full ring. More than 4 * 500
    // lines would mean some were taken twice.
    EXPECT_GE(lines, ReportLogsService::LOG_CAPACITY);
    EXPECT_LE(lines, 2000u);
}

} // namespace
} // namespace skarn::test
