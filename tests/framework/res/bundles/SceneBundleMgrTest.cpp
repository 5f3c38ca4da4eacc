/*
 * Checks how SceneBundleMgr opens the bundle of a scene, hands the scene to the engine and answers
 * the listeners when the engine reports a load. GetScene opens and closes bundles inside the call,
 * while the scene change and the callbacks wait for the next Step. The cases therefore look at the
 * state on both sides of a step. Engine-wide counts of open bundles and kept objects show what a
 * switch or a shutdown leaves behind.
 */
#include <gtest/gtest.h>

#include "platform/engine/assets/bundle/AssetBundle.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/SceneLoad.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/res/bundles/BundleEnv.h"

namespace {

using orn_test::Calls;

// Gives each scene a single root object named after it, such as "S-root", so a test can see which
// scene is active by looking for that object.
std::string SceneBundle(const std::vector<std::string>& scenes) {
    eng::BundleWriter w;
    for (const auto& s : scenes)
        w.Add(s, "scene", R"({"roots":[{"name":")" + s + R"(-root"}]})");
    return w.Bytes();
}

struct SceneMgrTest : ::testing::Test {
    orn_test::BundleEnv e;
    orn::SceneBundleMgr& mgr() { return e.res->GetSceneBundleMgr(); }
    void SetUp() override {
        e.Cache("A", SceneBundle({"S", "S2"}));
        e.Cache("B", SceneBundle({"T"}));
        ASSERT_TRUE(e.Ready());
        // The index is filled directly once the manager is ready. Q is listed under a bundle that
        // was never put in the cache, which gives a scene that is known but cannot be opened.
        e.res->IdxMap().Parse("S:A\nS2:A\nT:B\nQ:NoFile\n");
    }
};

TEST_F(SceneMgrTest, SwitchingBundlesClosesThePreviousOneKeepingItsObjects) {
    Calls c;
    mgr().GetScene("S", e.SceneInto(c));
    EXPECT_TRUE(c.log.empty());
    e.Step();
    EXPECT_EQ(c.log, std::vector<std::string>{"S:0"});
    EXPECT_NE(eng::SceneObject::Find("S-root"), nullptr);
    // Keeps its own hold on the bundle so its state can still be asked for after the manager has
    // moved on to another one.
    auto a = mgr().loadedSceneBundle();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name(), "A");

    mgr().GetScene("T", e.SceneInto(c));
    EXPECT_TRUE(a->isUnloaded()) << "closed right after the new scene is handed over";
    EXPECT_EQ(eng::AssetBundle::keptObjectCount(), 1) << "what was read from it is kept";
    EXPECT_EQ(mgr().loadedSceneBundle()->name(), "B");
    EXPECT_EQ(mgr().loadedSceneName(), "T");
    EXPECT_EQ(eng::AssetBundle::openBundleCount(), 1);
    // The old bundle is already closed, but the listener for T has not been called; that takes a
    // frame.
    EXPECT_EQ(c.log.size(), 1u);
    e.Step();
    EXPECT_EQ(c.log, (std::vector<std::string>{"S:0", "T:0"}));
    EXPECT_EQ(eng::SceneObject::Find("S-root"), nullptr);
    EXPECT_NE(eng::SceneObject::Find("T-root"), nullptr);

    // The current scene again: the open bundle is reused.
    auto b = mgr().loadedSceneBundle();
    mgr().GetScene("T", e.SceneInto(c));
    EXPECT_EQ(mgr().loadedSceneBundle(), b);
    EXPECT_EQ(eng::AssetBundle::openBundleCount(), 1);
    e.Step();
    EXPECT_EQ(c.log.back(), "T:0");
    EXPECT_EQ(c.log.size(), 3u);
}

TEST_F(SceneMgrTest, ListenerRules) {
    Calls c;
    // Asking again from inside the callback is answered at once.
    orn::SceneLoadListener again(&e.target, [&](const std::string& n, int err) {
        c.log.push_back("outer " + n + ":" + std::to_string(err));
        mgr().GetScene("S", e.SceneInto(c));
        c.log.push_back("after inner");
    });
    mgr().GetScene("S", again);
    auto twice = e.SceneInto(c);
    mgr().GetScene("S", twice);
    mgr().GetScene("S", twice);
    // Three calls leave two listeners, because the same listener added twice for one scene is kept
    // once.
    EXPECT_EQ(mgr().waitingCount("S"), 2u);
    e.Step();
    // The request made inside the callback is answered before that callback goes on, so its "S:0"
    // stands between the two outer lines; the last "S:0" is the listener that was added twice.
    EXPECT_EQ(c.log, (std::vector<std::string>{"outer S:0", "S:0", "after inner", "S:0"}));

    // Each of these three requests is refused with a log line and no callback, so the log still
    // has four entries after two more frames.
    mgr().GetScene("", e.SceneInto(c));
    EXPECT_TRUE(e.Log().Has("illegal scene name: "));
    mgr().GetScene("S", orn::SceneLoadListener());
    EXPECT_TRUE(e.Log().Has("listener is null"));
    mgr().GetScene("Unlisted", e.SceneInto(c));
    EXPECT_TRUE(e.Log().Has("can not find bundle for scene: Unlisted"));
    e.Step(2);
    EXPECT_EQ(c.log.size(), 4u);
}

TEST_F(SceneMgrTest, SceneWithoutBundlePathLoadsNothing) {
    Calls c;
    mgr().GetScene("Q", e.SceneInto(c));
    EXPECT_TRUE(e.Log().Has("bundle is not in local file system: NoFile"));
    EXPECT_TRUE(e.Log().Has("there is no valid bundle for scene: Q"));
    // Nothing may reach the engine when the bundle has no file; otherwise a load would be pending
    // here.
    EXPECT_FALSE(eng::SceneManager::isLoadPending());
    EXPECT_EQ(mgr().waitingCount("Q"), 1u) << "the listener stays registered";
    e.Step(2);
    EXPECT_TRUE(c.log.empty());
}

TEST_F(SceneMgrTest, AnyNotificationAnswersTheSceneLastHandedOver) {
    // Offers a scene that comes from no bundle, so the engine can finish a load the manager did
    // not ask for.
    auto src = eng::SceneManager::AddSceneSource([](std::string_view n) -> eng::SceneBuilder {
        if (n != "Other") return nullptr;
        return [] { eng::SceneObject::Create("other-root"); };
    });
    Calls c;
    mgr().GetScene("S", e.SceneInto(c));
    ASSERT_TRUE(eng::SceneManager::LoadScene("Other")); // replaces the pending load
    e.Step();
    EXPECT_EQ(eng::Host::Current().ActiveScene().name(), "Other");
    // The manager does not compare scene names: the engine reports that Other was loaded, and the
    // listener waiting for S is still told that S succeeded.
    EXPECT_EQ(c.log, std::vector<std::string>{"S:0"});
    eng::SceneManager::RemoveSceneSource(src);
}

TEST_F(SceneMgrTest, ShutdownUnloadsTheOpenBundleAndStopsListening) {
    auto src = eng::SceneManager::AddSceneSource([](std::string_view n) -> eng::SceneBuilder {
        return n == "Other" ? eng::SceneBuilder([] {}) : nullptr;
    });
    Calls c;
    mgr().GetScene("S", e.SceneInto(c));
    e.Step();
    auto a = mgr().loadedSceneBundle();
    ASSERT_TRUE(a);
    // A weak reference shows whether the object still exists without keeping it alive itself.
    eng::Weak<eng::Object> desc(a->LoadAsset("S"));
    ASSERT_TRUE(desc.Get());
    mgr().AddSceneLoadCallback("S", e.SceneInto(c)); // waits for the next notification
    mgr().Shutdown();
    EXPECT_TRUE(a->isUnloaded());
    EXPECT_EQ(desc.Get(), nullptr) << "unloaded with its objects";
    EXPECT_FALSE(mgr().loadedSceneBundle());
    // This load sends out a notification. A manager that still listened would call the listener
    // added above, and the log would hold a second "S:0".
    eng::SceneManager::LoadScene("Other");
    e.Step(2);
    EXPECT_EQ(c.log, std::vector<std::string>{"S:0"});
    // Scene sources are registered with the engine's SceneManager and not with the fixture, so the
    // test takes its own out again.
    eng::SceneManager::RemoveSceneSource(src);
}

} // namespace
