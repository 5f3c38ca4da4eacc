#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"

namespace {

// Handles copied to and dropped on worker threads while the main thread destroys the target.
TEST(LifetimeThreadedTest, WeakHandlesDroppedOnOtherThreads)
{
    eng::TestHost th;
    for (int round = 0; round < 20; ++round) {
        auto* so = eng::SceneObject::Create("shared");
        std::vector<eng::Weak<eng::SceneObject>> handles(64, eng::Weak<eng::SceneObject>(so));
        std::atomic<bool> go{false};
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t) {
            std::vector<eng::Weak<eng::SceneObject>> mine(handles.begin() + t * 16, handles.begin() + (t + 1) * 16);
            workers.emplace_back([m = std::move(mine), &go]() mutable {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < 100; ++i) {
                    eng::Weak<eng::SceneObject> extra = m[static_cast<size_t>(i) % m.size()];
                    (void)extra;
                }
                m.clear(); // last references may die here, on this thread
            });
        }
        handles.clear();
        go = true;
        eng::Destroy(so);
        th.Step();
        for (auto& w : workers)
            w.join();
    }
}

TEST(LifetimeThreadedTest, TrackedTokenCountsAcrossThreads)
{
    struct Model : eng::Tracked {};
    auto* m = new Model();
    eng::Weak<Model> w(m);
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([w] {
            for (int i = 0; i < 1000; ++i) {
                eng::Weak<Model> c = w;
                (void)c;
            }
        });
    delete m; // liveness read is on the main thread; counts are touched everywhere
    for (auto& t : ts)
        t.join();
    EXPECT_EQ(w.Get(), nullptr);
}

} // namespace
