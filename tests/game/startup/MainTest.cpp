/*
 * Boots the game through the fixture, drives frames, pause and quit through th(), and checks what
 * reaches the application behind the /main object. Small doubles do the observing: a render
 * manager and a service that count calls through pointers to test locals, and a service that
 * throws on demand. BootRecorded comes first in each test, because the application, its managers
 * and /main are used only after it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "framework/core/scene/RenderMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/game/startup/StartupTestSupport.h"

namespace skarn::test {
namespace {

struct Counts {
    int update = 0, late = 0, fixed = 0, gui = 0;
};

class CountingRenderMgr : public orn::RenderMgr {
public:
    // The counters stay with the test, so they can still be read after App::Destroy; they must
    // outlive the manager.
    explicit CountingRenderMgr(Counts* c) : c_(c) {}
    void Update() override { ++c_->update; }
    void LateUpdate() override { ++c_->late; }
    void FixedUpdate() override { ++c_->fixed; }
    void OnGUI() override { ++c_->gui; }

private:
    Counts* c_;
};

// Throws from its Update while `throws` is set.
class ThrowingService : public orn::Service {
public:
    ThrowingService(bool* throws, bool unknown) : throws_(throws), unknown_(unknown) {
        id = "ThrowingService";
    }
    void Update() override {
        if (!*throws_) return;
        // An int does not derive from std::exception, so only a catch-all handler can stop it.
        if (unknown_) throw 42;
        throw std::runtime_error("service update failed");
    }

private:
    bool* throws_;
    bool unknown_;
};

class CountingService : public orn::Service {
public:
    explicit CountingService(int* n) : n_(n) { id = "CountingService"; }
    void Update() override { ++*n_; }

private:
    int* n_;
};

using MainTest = StartupTest;

TEST_F(MainTest, StartKeepsMainAcrossLoadsAndStartsTheApplication) {
    BootRecorded();
    ASSERT_NE(nullptr, orn::App::Instance());
    eng::SceneObject* main = eng::SceneObject::Find("/main");
    ASSERT_NE(nullptr, main);
    // Living in the persistent scene is what lets the object survive while "start" becomes the
    // active scene.
    EXPECT_EQ(&eng::Host::Current().PersistentScene(), main->scene());
    EXPECT_EQ(AppDef::Delegate(), app().GetConf().Listener);
    EXPECT_EQ(StartupFactories::appFactory, app().GetConf().Factory);
    EXPECT_EQ("start", eng::Host::Current().ActiveScene().name());
}

TEST_F(MainTest, FramePassesForwardOnlyWhileAnInstanceExists) {
    BootRecorded();
    Counts counts;
    gm().SceneMgr().SetRenderMgr(std::make_unique<CountingRenderMgr>(&counts));
    struct Case {
        const char* name;
        int Counts::*field;
    };
    th().Step(3);
    const Case cases[] = {{"update", &Counts::update}, {"late", &Counts::late}, {"gui", &Counts::gui}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(3, counts.*c.field);
    }
    // Three frames make 0.05 s, room for two whole steps of 0.02 s; leftover time can shift the
    // number, so only more than zero is required.
    EXPECT_GT(counts.fixed, 0); // 0.02 s steps under 1/60 s frames
    const Counts before = counts;
    orn::App::Destroy();
    th().Step(3); // the entry stays; nothing is forwarded and nothing throws
    EXPECT_EQ(before.update, counts.update);
    EXPECT_EQ(before.late, counts.late);
    EXPECT_EQ(before.fixed, counts.fixed);
    EXPECT_EQ(before.gui, counts.gui);
    th().SetPaused(true); // no instance: no pause either
    th().SetPaused(false);
    EXPECT_EQ(nullptr, orn::App::Instance());
}

TEST_F(MainTest, PauseAndResumeReachTheApplication) {
    BootRecorded();
    th().SetPaused(true);
    EXPECT_TRUE(app().IsPause());
    th().SetPaused(false);
    EXPECT_FALSE(app().IsPause());
    EXPECT_TRUE(Has(eng::LogKind::Info, "application become pause"));
    EXPECT_TRUE(Has(eng::LogKind::Info, "application become resume"));
}

TEST_F(MainTest, QuitThenDestroyShutsDownOnce) {
    BootRecorded();
    int shutdowns = 0;
    delegate().OnAppShutdown += [&](orn::App&) { ++shutdowns; };
    th().Quit(); // OnQuit, then every object destroyed: the entry's OnDestroy finds no instance
    EXPECT_EQ(1, shutdowns);
    EXPECT_EQ(nullptr, orn::App::Instance());
    int lines = 0;
    // Whole lines are compared and each match adds one, so a second shutdown would give 2.
    for (const auto& l : Lines(eng::LogKind::Info))
        lines += l == "application shutdown";
    EXPECT_EQ(1, lines);
}

TEST_F(MainTest, AThrowingServiceUpdateIsLoggedAndTheNextFrameRunsWhole) {
    for (bool unknown : {false, true}) {
        SCOPED_TRACE(unknown ? "not a std::exception" : "std::exception");
        BootRecorded();
        bool throws = true;
        int counted = 0;
        // Order matters: the throwing service is added first, so the counting one is in the part
        // of the pass that gets skipped.
        gm().AddService(std::make_unique<ThrowingService>(&throws, unknown));
        gm().AddService(std::make_unique<CountingService>(&counted));
        // Drops the boot's lines, so a match below can only come from this frame.
        th().ClearLines();
        th().Step();
        EXPECT_EQ(0, counted); // the rest of that pass is skipped
        EXPECT_TRUE(AnyLineContains(unknown ? "unknown exception" : "service update failed"));
        throws = false;
        th().Step();
        EXPECT_EQ(1, counted);
        // The services point at this round's locals, so the application goes before they leave
        // scope. /main goes too, and a frame passes, before the next round boots again.
        orn::App::Destroy();
        eng::Destroy(eng::SceneObject::Find("/main"));
        th().Step();
    }
}

} // namespace
} // namespace skarn::test
