#include <gtest/gtest.h>

#include <atomic>
#include <set>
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

// Scene-bundle answers from another thread race the main thread's scene requests: the answer is only
// recorded, and the dispatch looks its requests up on the main thread. Every request is answered once.
TEST(ResMgrThreaded, SceneBundleAnswersFromAnotherThreadWhileScenesAreRequested) {
    constexpr int kScenes = 300;
    orn_test::BundleEnv e;
    std::string map;
    for (int i = 0; i < kScenes; ++i)
        map += "s" + std::to_string(i) + ":b" + std::to_string(i) + "\n";
    e.Package("asset_map.txt", map);
    orn::ResMgrConfig c = e.Config();
    c.asset_map_stream_file = "asset_map.txt";
    ASSERT_TRUE(e.Ready(c));
    e.updateEachFrame = false;

    orn_test::Calls calls;
    std::atomic<bool> go{false};
    std::thread answers([&] {
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < kScenes; ++i)
            e.res->OnLoadSceneBundle("b" + std::to_string(i), 4);
    });
    go = true;
    for (int i = 0; i < kScenes; ++i) {
        e.res->GetSceneAsync("s" + std::to_string(i), e.SceneInto(calls));
        if (i % 16 == 0) e.res->DispatchSceneBundles();
    }
    answers.join();
    e.res->DispatchSceneBundles();

    ASSERT_EQ(calls.log.size(), static_cast<std::size_t>(kScenes));
    std::set<std::string> scenes;
    for (const auto& line : calls.log) {
        const auto colon = line.find(':');
        scenes.insert(line.substr(0, colon));
        EXPECT_NE(line.substr(colon + 1), "0") << line;
    }
    EXPECT_EQ(scenes.size(), static_cast<std::size_t>(kScenes)) << "each scene answered once";
}

} // namespace
