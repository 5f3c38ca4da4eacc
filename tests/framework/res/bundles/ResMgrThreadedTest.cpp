#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/framework/res/bundles/BundleEnv.h"

namespace {

// Bundle answers may come from any thread; they are only queued, and the main thread's dispatch takes each
// exactly once.
TEST(ResMgrThreaded, BundleAnswersFromManyThreadsAreEachDispatchedOnce) {
    orn_test::BundleEnv e;
    e.updateEachFrame = false;
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ++started;
            for (int i = 0; i < kEach; ++i) {
                e.res->OnLoadBundle("b" + std::to_string(t), 0);
                e.res->OnLoadSceneBundle("s" + std::to_string(t), 0);
            }
        });
    while (started < kThreads)
        std::this_thread::yield();
    for (int i = 0; i < 50; ++i)
        e.res->DispatchBundles();
    for (auto& th : threads)
        th.join();
    e.res->DispatchBundles();
    e.res->DispatchSceneBundles();
    EXPECT_EQ(e.Log().Count("unknown bundle: b"), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(e.Log().Count("unknown bundle: s"), static_cast<std::size_t>(kThreads * kEach));
}

} // namespace
