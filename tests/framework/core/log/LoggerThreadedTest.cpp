/*
 * Four writer threads log 200 lines each while another thread keeps adding and removing a
 * listener, and a counting listener checks that each line is delivered on the thread that wrote
 * it. The writers are joined before the churn is told to stop, so listener changes can overlap the
 * writing to its end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/core/log/Logger.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

using LoggerThreadedTest = CoreFixture;

TEST_F(LoggerThreadedTest, LinesFromFourThreadsReachListenersOnTheWritingThread) {
    Logger::Init(Logger::LogLevel::Msg, Logger::LogTraceType::None);
    std::atomic<int> heard{0};
    std::atomic<int> wrongThread{0};
    constexpr int kThreads = 4, kLines = 200;
    // The listener lambda does not capture a thread_local: it reads the copy of whichever thread
    // runs it, which is what exposes delivery on another thread.
    thread_local int writerTag = 0;
    Logger::AddLogWithoutStackListener([&](Logger::LogLevel, const std::string& text) {
        // The prefix is 10 characters long, so text[10] is the thread number. That holds while
        // kThreads stays a single digit.
        if (text.rfind("msg:\nline ", 0) != 0) return;
        // The tag in the text must be the tag of the thread running this listener.
        int tag = text[10] - '0';
        if (tag != writerTag) ++wrongThread;
        ++heard;
    });
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop) {
            auto id = Logger::AddLogListener([](Logger::LogLevel, const std::string&) {});
            Logger::RemoveLogListener(id);
        }
    });
    std::vector<std::thread> writers;
    for (int t = 1; t <= kThreads; ++t) {
        writers.emplace_back([t] {
            writerTag = t;
            for (int i = 0; i < kLines; ++i) Logger::LogMsg("line {0} {1}", t, i);
        });
    }
    for (auto& w : writers) w.join();
    stop = true;
    churn.join();
    EXPECT_EQ(heard.load(), kThreads * kLines);
    EXPECT_EQ(wrongThread.load(), 0);
}

} // namespace
} // namespace orn::testing
