/*
 * Checks the application's life cycle through the entries that its recording managers, listener
 * and modules write into one shared journal. Most tests start the App with Config(), clear the
 * journal, make one call and compare the result with a full list, so an added, missing or moved
 * step fails them. Where order alone is not enough, hooks sample the application's state in the
 * middle of a call. The App is reached through a static instance, so the fixture destroys it after
 * each test to keep it from leaking into the next.
 */
#include <gtest/gtest.h>

#include "framework/core/app/App.h"
#include "framework/core/app/AppSlots.h"
#include "framework/core/time/Clock.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/core/app/Exception.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/sys/SysUtil.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/core/support/Recording.h"

namespace orn::testing {
namespace {

using Entries = std::vector<std::string>;

class AppTest : public CoreFixture {
protected:
    // The application must go before the journal and listener it writes to.
    ~AppTest() override { App::Destroy(); }
    App::AppConfig Config(bool withListener = true) {
        App::AppConfig conf;
        conf.IsDebug = true;
        conf.LogLevel = Logger::LogLevel::Warning;
        conf.DBPath = "db.sqlite";
        conf.SrcDBPath = "src.sqlite";
        // The two switches get opposite values, so BuildOrder would notice if one manager were
        // handed the other's flag.
        conf.EnableEnet = true;
        conf.EnableLua = false;
        conf.Listener = withListener ? &listener : nullptr;
        conf.Factory = factory;
        return conf;
    }
    // Journal from `first` on, with construction lines ("*.new") left out.
    Entries Calls(const std::string& first) const {
        Entries out;
        for (auto& e : j.Since(first)) out.push_back(e);
        return out;
    }

    // The journal is declared first because the factory and the listener are constructed from it,
    // and members are initialised in declaration order.
    Journal j;
    std::shared_ptr<RecordingFactory> factory = std::make_shared<RecordingFactory>(j);
    RecListener listener{j};
};

TEST_F(AppTest, BuildOrder) {
    bool dbSawFlags = false;
    // Runs while the App constructor is making the database. The flag stays false if the debug
    // switch or log level is applied only after that point.
    factory->onMakeDB = [&] {
        dbSawFlags = SysUtil::IsDebug() && Logger::Level() == Logger::LogLevel::Warning;
    };
    // Constructed directly instead of through App::Start, so the exact comparison below also shows
    // that building alone starts no manager.
    App app(Config());
    EXPECT_TRUE(dbSawFlags);
    const Entries want = {"Clock.new", "DB.new", "DownloadMgr.new", "CacheAssetMgr.new", "ResMgr.new",
                          "InputMgr.new", "SockMgr.new", "HttpMgr.new", "EnetMgr.new", "LuaMgr.new",
                          // game manager's own build, then the game manager itself
                          "SceneMgr.new", "EventMgr.new", "GUIMgr.new", "SoundMgr.new", "MusicMgr.new",
                          "GameMgr.new"};
    EXPECT_EQ(j.entries, want);
    auto* db = dynamic_cast<RecDB*>(app.GetDB());
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->dbPath, "db.sqlite");
    EXPECT_EQ(db->srcPath, "src.sqlite");
    EXPECT_TRUE(dynamic_cast<RecManager*>(app.GetEnetMgr())->flag);
    EXPECT_FALSE(dynamic_cast<RecScriptMgr*>(app.GetLuaMgr())->flag);
    // Both managers must hold the very download manager the App hands out, which is why it is
    // built before them.
    EXPECT_EQ(dynamic_cast<RecCache*>(app.GetCacheAssetMgr())->dl, app.GetDLMgr());
    EXPECT_EQ(dynamic_cast<RecManager*>(app.GetResMgr())->dl, app.GetDLMgr());
    GameMgr& gm = *app.GetGameMgr();
    EXPECT_EQ(gm.GetActiveState().ID(), "NullState");
    EXPECT_EQ(gm.GetState("NullState"), nullptr); // the placeholder is not registered
}

TEST_F(AppTest, StartOrder) {
    bool publishedFirst = false, timerHostFirst = false, clockStarted = false;
    // Samples the state at the moment the database starts. Checks made after App::Start returns
    // could not tell whether the instance, the timer host and the clock were ready before the
    // first manager needed them.
    j.onEntry = [&](const std::string& e) {
        if (e != "DB.Start") return;
        publishedFirst = App::Instance() != nullptr;
        timerHostFirst = CoroutineMgr::Instance() != nullptr;
        clockStarted = App::Clock().FrameCount() == 0;
    };
    App::Start(Config());
    EXPECT_TRUE(publishedFirst);
    EXPECT_TRUE(timerHostFirst);
    EXPECT_TRUE(clockStarted);
    const Entries want = {"Clock.Start", "Clock.Reset", "DB.Start", "ResMgr.Start", "InputMgr.Start",
                          "SockMgr.Start", "HttpMgr.Start", "EnetMgr.Start", "LuaMgr.Start", "GameMgr.Start",
                          "MusicMgr.Start", "SoundMgr.Start", "SceneMgr.Start", "GUIMgr.Start",
                          "Listener.OnStart"};
    // Cuts off the construction entries, which App::Start also writes before the clock starts.
    EXPECT_EQ(Calls("Clock.Start"), want);
    GameMgr& gm = App::GameMgr();
    ASSERT_NE(gm.GetState("NullState"), nullptr);
    // Starting registers the placeholder state that BuildOrder finds active but unregistered, and
    // the active state is that same object.
    EXPECT_EQ(&gm.GetActiveState(), gm.GetState("NullState"));
}

TEST_F(AppTest, UpdateOrderAndOtherPasses) {
    App::Start(Config());
    App::GameMgr().AddService(std::make_unique<RecService>(j, "s"));
    App::GameMgr().AddView(std::make_unique<RecView>(j, "v"));
    App::GameMgr().AddState(std::make_unique<RecState>(j, "st"));
    App::GameMgr().SetActiveState("st");
    // Adding the modules and activating the state has written OnStart entries; they must go before
    // the exact comparison.
    j.Clear();
    App::Instance()->Update();
    const Entries update = {"Clock.Update", "DB.HandleExecResult", "DB.HandleWriteResult", "DB.HandleReadResult",
                            "DownloadMgr.UpdateWaitMap", "DownloadMgr.UpdateDownloadMap", "CacheAssetMgr.Update",
                            "ResMgr.Update", "SockMgr.Update", "HttpMgr.Update", "InputMgr.Update",
                            "EnetMgr.Update", "GameMgr.Update", "SoundMgr.Update", "MusicMgr.Update",
                            "SceneMgr.Update", "GUIMgr.Update", "service:s.Update", "view:v.Update",
                            "state:st.Update", "LuaMgr.Update"};
    EXPECT_EQ(j.entries, update);

    // Pairs a pass of the App with the journal it must produce, so that the three smaller passes
    // share one loop.
    struct Pass {
        void (App::*call)();
        Entries want;
    };
    const Pass passes[] = {
        {&App::LateUpdate, {"GameMgr.LateUpdate", "SceneMgr.LateUpdate"}},
        {&App::FixedUpdate, {"GameMgr.FixedUpdate", "SceneMgr.FixedUpdate"}},
        {&App::OnGUI,
         {"GameMgr.OnGUI", "SceneMgr.OnGUI", "GUIMgr.OnGUI", "service:s.OnGUI", "view:v.OnGUI", "state:st.OnGUI"}},
    };
    for (const auto& p : passes) {
        j.Clear();
        (App::Instance()->*p.call)();
        EXPECT_EQ(j.entries, p.want);
    }
}

TEST_F(AppTest, PauseAndResume) {
    App::Start(Config());
    App& app = *App::Instance();
    j.Clear();
    app.Pause();
    app.Pause();
    // Two calls leave one pair of entries: pausing while paused does nothing. The listener hears
    // of the pause before the clock is reset.
    EXPECT_EQ(j.entries, (Entries{"Listener.OnPause", "Clock.Reset"}));
    EXPECT_TRUE(app.IsPause());

    j.Clear();
    std::int64_t frames = App::Clock().FrameCount();
    app.Update();
    app.LateUpdate();
    app.FixedUpdate();
    app.OnGUI();
    EXPECT_TRUE(j.entries.empty());
    // An empty journal shows that no manager ran; the unchanged frame count shows that the clock
    // did not tick either.
    EXPECT_EQ(App::Clock().FrameCount(), frames);

    th().clock().AdvanceSeconds(100); // time in the background
    app.Resume();
    app.Resume();
    // Here the clock is reset before the listener is told, the reverse of pausing, and the second
    // Resume again adds nothing.
    EXPECT_EQ(j.entries, (Entries{"Clock.Reset", "Listener.OnResume"}));
    th().clock().AdvanceSeconds(0.25);
    app.Update();
    // The reset on resume discards the 100 seconds spent paused. Only the 0.25 seconds after it
    // count, which gives 250 milliseconds.
    EXPECT_EQ(App::Clock().DeltaTime(), 250);
}

TEST_F(AppTest, RestartRunsNextFrameAndExitAtOnce) {
    App::Start(Config());
    j.Clear();
    App::Instance()->Restart();
    // Restart has written nothing yet, while Exit below reports within its own call. The restart
    // entry appears only after the next step.
    EXPECT_TRUE(j.entries.empty());
    App::Instance()->Exit();
    EXPECT_EQ(j.entries, (Entries{"Listener.OnExit"}));
    j.Clear();
    th().Step();
    EXPECT_EQ(j.entries, (Entries{"Listener.OnRestart"}));
}

TEST_F(AppTest, ShutdownOrder) {
    App::Start(Config());
    GameMgr& gm = App::GameMgr();
    gm.AddService(std::make_unique<RecService>(j, "s"));
    gm.AddModel(std::make_unique<RecModel>(j, "m"));
    gm.AddView(std::make_unique<RecView>(j, "v"));
    gm.AddController(std::make_unique<RecController>(j, "c"));
    gm.AddState(std::make_unique<RecState>(j, "st"));
    gm.SetActiveState("st");
    bool fired = false;
    // Leaves a timer pending when the application goes. The steps taken after Destroy must not run
    // its callback.
    CoroutineMgr::SetTimeout([&] { fired = true; }, 10);
    j.Clear();
    App::Destroy();
    const Entries want = {
        "Listener.OnShutdown", "GameMgr.Shutdown", "EventMgr.Shutdown",
        // ClearStates: NullState takes over first
        "state:st.OnEnd", "state:st.delete", "controller:c.OnDestroy", "controller:c.delete", "view:v.OnDestroy",
        "view:v.delete", "model:m.OnDestroy", "model:m.delete", "service:s.OnDestroy", "service:s.delete",
        "GUIMgr.Shutdown", "SceneMgr.Shutdown", "SoundMgr.Shutdown", "MusicMgr.Shutdown", "LuaMgr.Shutdown",
        "EnetMgr.Shutdown", "HttpMgr.Shutdown", "SockMgr.Shutdown", "InputMgr.Shutdown", "ResMgr.Shutdown",
        "CacheAssetMgr.SaveIndexFile", "DownloadMgr.Shutdown", "DB.Shutdown",
        // dropped: clock, DB, then the managers from resources to the game manager
        "Clock.delete", "DB.delete", "ResMgr.delete", "InputMgr.delete", "SockMgr.delete", "HttpMgr.delete",
        "EnetMgr.delete", "LuaMgr.delete", "GameMgr.delete", "MusicMgr.delete", "SoundMgr.delete",
        "GUIMgr.delete", "SceneMgr.delete",
        // the download manager and the URL cache live until the App itself goes
        "CacheAssetMgr.delete", "DownloadMgr.delete"};
    EXPECT_EQ(j.entries, want);
    EXPECT_EQ(App::Instance(), nullptr);
    EXPECT_EQ(CoroutineMgr::Instance(), nullptr);
    th().Step(5);
    EXPECT_FALSE(fired);
    j.Clear();
    // Destroying again without an instance must do nothing; the fixture's destructor relies on
    // this as well.
    App::Destroy();
    EXPECT_TRUE(j.entries.empty());
}

TEST_F(AppTest, WithoutListenerEveryManagerStepStillRuns) {
    App::Start(Config(false));
    App& app = *App::Instance();
    app.Pause();
    app.Resume();
    app.Restart();
    app.Exit();
    th().Step();
    j.Clear();
    App::Destroy();
    // With a listener, ShutdownOrder has Listener.OnShutdown in front of this entry; without one
    // the sequence simply begins a step later.
    EXPECT_EQ(j.entries.front(), "GameMgr.Shutdown");
    EXPECT_NE(std::find(j.entries.begin(), j.entries.end(), "DB.Shutdown"), j.entries.end());
    // Searching backwards from position 0 can match only at the start of the entry, so this is a
    // prefix test.
    for (const auto& e : j.entries) EXPECT_EQ(e.rfind("Listener.", 0), std::string::npos) << e;
}

TEST_F(AppTest, AccessorsWithoutInstanceThrowAndSecondStartIsRefused) {
    EXPECT_EQ(App::Instance(), nullptr);
    EXPECT_THROW(App::Conf(), NullReferenceError);
    EXPECT_THROW(App::GameMgr(), NullReferenceError);
    EXPECT_THROW(App::Clock(), NullReferenceError);
    App::Start(Config());
    App* first = App::Instance();
    App::Start(Config());
    // The refused start leaves the running application in place instead of replacing it, and
    // reports the refusal as an error in the log.
    EXPECT_EQ(App::Instance(), first);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "a second start is refused"));
    App::Destroy();
    EXPECT_THROW(App::InputMgr(), NullReferenceError);
}

TEST_F(AppTest, TypedSlotAccessIsChecked) {
    App::AppConfig conf;
    App::Start(conf); // the core's null objects
    App& app = App::Require();
    EXPECT_NE(dynamic_cast<NullDB*>(app.GetDB()), nullptr);
    EXPECT_NO_THROW(App::SlotAs<NullDB>(app.GetDB(), "DB"));
    // A slot filled with another type and an empty slot fail with the same exception, so callers
    // of SlotAs need no null check of their own.
    EXPECT_THROW(App::SlotAs<RecDB>(app.GetDB(), "DB"), NullReferenceError);
    EXPECT_THROW(App::SlotAs<RecDB>(static_cast<IDBSlot*>(nullptr), "DB"), NullReferenceError);
    // The interface manager's frame bus is a real one even with the null interface manager.
    int heard = 0;
    EventMgr& bus = App::GameMgr().GUIMgr().GUIFrameMgr().EventMgr();
    // The lambda captures nothing and gets the counter back through the context pointer, so
    // `heard` must outlive the registration.
    bus.RegisterHandler("OrnButtonClickEvent", EventMgr::EventHandler(&heard, [](void* c, const Event&) {
                            ++*static_cast<int*>(c);
                        }));
    bus.EmitEvent(Event("OrnButtonClickEvent"));
    EXPECT_EQ(heard, 1);
}

TEST_F(AppTest, DestroyFromInsideAnUpdateWaitsForItsEnd) {
    App::Start(Config());
    auto* s = App::GameMgr().AddService(std::make_unique<RecService>(j, "s"));
    App::GameMgr().AddService(std::make_unique<RecService>(j, "later"));
    // Destroys the App from a service in the middle of the frame. The service after it and the
    // script manager, which updates last, must still get their turn before shutdown begins.
    s->onUpdate = [] { App::Destroy(); };
    j.Clear();
    App::Instance()->Update();
    EXPECT_EQ(App::Instance(), nullptr);
    auto later = std::find(j.entries.begin(), j.entries.end(), "service:later.Update");
    auto lua = std::find(j.entries.begin(), j.entries.end(), "LuaMgr.Update");
    auto shut = std::find(j.entries.begin(), j.entries.end(), "Listener.OnShutdown");
    ASSERT_NE(shut, j.entries.end());
    // A missing entry would give the end iterator, which is not below `shut`, so these comparisons
    // also prove that both updates took place.
    EXPECT_LT(later, shut);
    EXPECT_LT(lua, shut);
}

} // namespace
} // namespace orn::testing
