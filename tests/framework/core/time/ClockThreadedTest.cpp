/*
 * Runs Clock::Update on the main thread while three threads keep adding and removing listeners, to
 * show that a listener registered throughout is called exactly once per update.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/core/time/Clock.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

using ClockThreadedTest = CoreFixture;

TEST_F(ClockThreadedTest, ListenersAddedAndRemovedFromOtherThreadsWhileUpdating) {
    Clock clock;
    clock.Start();
    std::atomic<int> steady{0};
    clock.AddOnUpdate([&] { ++steady; });
    std::atomic<bool> stop{false};
    std::vector<std::thread> churn;
    for (int t = 0; t < 3; ++t) {
        churn.emplace_back([&] {
            while (!stop) {
                auto id = clock.AddOnUpdate([] {});
                clock.RemoveOnUpdate(id);
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        th().clock().Advance(1'000'000);
        clock.Update();
    }
    stop = true;
    // The threads use clock and stop by reference, so they must end before these locals do.
    for (auto& t : churn) t.join();
    EXPECT_EQ(steady.load(), 2000);
}

} // namespace
} // namespace orn::testing
