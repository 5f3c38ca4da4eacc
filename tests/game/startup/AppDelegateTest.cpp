/*
 * Boots the app through replaceable factories and checks its delegate through log lines, journals
 * of fake services and requests to a local server. The first tests follow start, shutdown, exit
 * and restart. The table test then sends the app to the background and back for a chosen time and
 * compares the logged steps and service calls for each state. The last fixture adds a real HTTP
 * router for the log-in data refresh. Loops that boot more than once destroy the app and "/main"
 * and step a frame before the next round.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/AppSlots.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/AuthFilter.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/res/bundles/ResMgrAppFactory.h"
#include "framework/res/metadata/MetadataService.h"
#include "framework/ui/images/ImgPool.h"
#include "game/config/LoginEvents.h"
#include "game/config/LoginModel.h"
#include "game/config/StartConf.h"
#include "game/ui/CommonDialog.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/game/startup/StartupTestSupport.h"
#include "server/TestServer.h"
#include "tests/framework/core/support/Pump.h"

namespace skarn::test {
namespace {

// Steps compares whole lines with this set, so a text here must equal the logged one letter for
// letter. A log line missing from the set is dropped without notice.
const std::set<std::string> kStepLines = {"refresh server time due to back from background...",
                                          "restart app back from background...",
                                          "refresh battle due to back from background...",
                                          "refresh app data back from background...",
                                          "disconnect chat and push due to enter background...",
                                          "try disconnect stage due to enter background...",
                                          "reconnect chat and push due to back from background..."};

// One tick is 100 nanoseconds. An absence of 300 seconds is 3,000,000,000 ticks, already more than
// 32 bits with a sign can hold, hence the 64-bit type.
constexpr std::int64_t kTicksPerSecond = 10'000'000;

class AppDelegateTest : public StartupTest {
protected:
    // Step lines of the background policy, in order.
    std::vector<std::string> Steps() {
        std::vector<std::string> out;
        for (const auto& l : Lines(eng::LogKind::Info))
            if (kStepLines.count(l)) out.push_back(l);
        return out;
    }
    // A state registered under the same id is removed first. That happens for InitState, which
    // stays registered after the start.
    void Activate(const std::string& id) {
        if (gm().GetState(id) != nullptr) gm().RemoveState(id);
        gm().AddState(std::make_unique<NamedState>(id));
        gm().SetActiveState(id);
    }
    // The wall clock has to jump between the two pause calls, since the time away is what the app
    // sees between them. A negative value sets the clock back. No frame is stepped here, so
    // callers that need later work must step themselves.
    void Away(std::int64_t seconds) {
        th().SetPaused(true);
        th().clock().JumpWall(seconds * kTicksPerSecond);
        th().SetPaused(false);
    }
};

TEST_F(AppDelegateTest, StartFillsTheSlotsRunsTheInitialStateThenRaises) {
    InstallRecordingFactories(calls);
    bool slotsFilledDuringInit = false;
    // The recording factory is kept and called from the wrapper, so the login state is still made
    // and recorded as usual.
    auto login = StartupFactories::loginState;
    StartupFactories::loginState = [&](const ServerInfo& s, const UserInfo& u) {
        // Runs while the login state is being made, which is before the start event, and so shows
        // that the slots are filled by then. The cast tells the game's dialog hook from the one
        // that stands there otherwise.
        slotsFilledDuringInit = orn::NetHooks::HasScreenBlocker() &&
                                dynamic_cast<CommonDialogNetHook*>(&orn::NetHooks::CommonDialog()) != nullptr;
        return login(s, u);
    };
    AppDelegate d;
    std::vector<std::string> seen;
    d.OnAppStart += [&](orn::App&) { seen.push_back("start:" + orn::App::GameMgr().GetActiveState().ID()); };
    d.OnAppShutdown += [&](orn::App&) {
        // The shutdown line is not yet in the log when the listener runs, which gives "first"; a
        // listener called after the line would record "late".
        seen.push_back(std::string("shutdown:") +
                       (Has(eng::LogKind::Info, "application shutdown") ? "late" : "first"));
    };
    // Placed between two recording listeners: the one after it must still run, so an exception in
    // one listener may not stop the others or the start.
    d.OnAppStart += [](orn::App&) { throw std::runtime_error("listener failed"); };
    d.OnAppStart += [&](orn::App&) { seen.push_back("after a throwing listener"); };
    orn::App::AppConfig conf;
    conf.Factory = StartupFactories::appFactory;
    // Handed over as a plain pointer to a local, so the delegate has to outlive the app, which is
    // destroyed further down in this test.
    conf.Listener = &d;
    orn::App::Start(conf);
    EXPECT_TRUE(Has(eng::LogKind::Info, "application start"));
    EXPECT_TRUE(slotsFilledDuringInit);
    EXPECT_NE(nullptr, gm().GetState("InitState")); // stays registered
    // LoginState is already active when the start event comes, so the initial state has handed
    // over by then.
    EXPECT_EQ((std::vector<std::string>{"start:LoginState", "after a throwing listener"}), seen);
    orn::App::Destroy();
    EXPECT_EQ("shutdown:first", seen.back());
    EXPECT_FALSE(orn::NetHooks::HasScreenBlocker());
    // The dialog slot can still be read after the shutdown, but it no longer holds the game's
    // hook.
    EXPECT_EQ(nullptr, dynamic_cast<CommonDialogNetHook*>(&orn::NetHooks::CommonDialog()));
}

// The real resource manager, for the resources snapshot.
class ResFactory : public StartupAppFactory {
public:
    std::unique_ptr<orn::IDownloadSlot> MakeDownloadMgr() override { return orn::MakeDownloadSlot(); }
    std::unique_ptr<orn::IResSlot> MakeResMgr(orn::IDownloadSlot& dl) override {
        return orn::MakeResSlot(dl);
    }
};

TEST_F(AppDelegateTest, ShutdownSnapshotsOnlyInDebugAndOnlyOfWhatExists) {
    struct Case {
        const char* name;
        bool debug;
        bool imgPool;
        bool realRes;
        bool poolLine;
        bool resLine;
    };
    // A line is expected only when debug is on and its source exists. The release row has both
    // sources and still expects neither line, so it tests the flag alone.
    const Case cases[] = {
        {"debug, pool and resources", true, true, true, true, true},
        {"debug, neither", true, false, false, false, false},
        {"release", false, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallRecordingFactories(calls);
        // Set after the recording factories and before Boot, so that this round starts with the
        // real resource manager.
        if (c.realRes) StartupFactories::appFactory = std::make_shared<ResFactory>();
        AppDef::SetEngineDebugFlag(c.debug);
        WriteConfig("environment=production\n");
        Boot();
        ASSERT_NE(nullptr, orn::App::Instance());
        if (c.imgPool) gm().AddService(std::make_unique<orn::ImgPool>());
        // Drops the lines of the start, leaving only those of the shutdown to be searched.
        th().ClearLines();
        orn::App::Destroy();
        // The value -1 means that the line was not seen; otherwise it is the line's position in
        // the log.
        int pool = -1, res = -1, last = -1, i = 0;
        for (const auto& l : Lines(eng::LogKind::Info)) {
            // Only the beginning is compared, because the snapshot itself follows in the same
            // entry.
            if (l.rfind("img pool mem snapshot before hutdown:\n", 0) == 0) pool = i;
            if (l.rfind("resources mem snapshot before hutdown:\n", 0) == 0) res = i;
            if (l == "application shutdown") last = i;
            ++i;
        }
        EXPECT_EQ(c.poolLine, pool >= 0);
        EXPECT_EQ(c.resLine, res >= 0);
        // The snapshots have to come before the final shutdown line. When neither was written, as
        // in the second case, both comparisons are with -1 and only prove that the shutdown line
        // exists.
        if (c.debug) {
            EXPECT_GT(last, pool);
            EXPECT_GT(last, res);
        }
        // Destruction happens in the frame's destroy phase, so the step is needed before the next
        // round can boot without the old "/main".
        eng::Destroy(eng::SceneObject::Find("/main"));
        th().Step();
    }
}

TEST_F(AppDelegateTest, ExitQuitsTheHostAfterTheFrame) {
    BootRecorded();
    app().Exit();
    // No frame is stepped, so both the log line and the quit request must be there as soon as Exit
    // returns.
    EXPECT_TRUE(Has(eng::LogKind::Info, "application exit"));
    EXPECT_TRUE(eng::Host::Current().IsQuitRequested());
}

TEST_F(AppDelegateTest, RestartReloadsTheStartSceneAndStartsAgainTwice) {
    BootRecorded();
    eng::SceneObject* kept = eng::SceneObject::Create("kept");
    // This object is marked to outlive scene loads, while "other" below is not. Together they show
    // that the restart clears the scene but spares what was marked.
    kept->KeepAcrossSceneLoads();
    // The weak reference reads as null once its object is destroyed, so it can be asked after the
    // restart without touching a dead object.
    eng::Weak<eng::SceneObject> keptWeak(kept);
    int shutdowns = 0;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        eng::Weak<eng::SceneObject> other(eng::SceneObject::Create("other"));
        eng::Weak<eng::SceneObject> oldMain(eng::SceneObject::Find("/main"));
        // Added to the current delegate in each round. If the old delegate lived on, round two
        // would call two listeners and the count would be 1 + 2 = 3 where 2 is expected.
        delegate().OnAppShutdown += [&](orn::App&) { ++shutdowns; };
        app().Restart();
        th().Step(); // the restart step; "/main" and "other" die in this frame's destroy phase
        EXPECT_EQ(nullptr, other.Get());
        EXPECT_EQ(nullptr, oldMain.Get());
        EXPECT_EQ(round, shutdowns);
        th().Step(2); // the start scene is back; its entry starts again
        ASSERT_NE(nullptr, orn::App::Instance());
        EXPECT_NE(nullptr, eng::SceneObject::Find("/main"));
        EXPECT_EQ("LoginState", ActiveState());
        EXPECT_NE(nullptr, keptWeak.Get());
    }
    int starts = 0;
    for (const auto& l : Lines(eng::LogKind::Info))
        starts += l == "application start";
    // One start from the first boot and one from each of the two restarts. The log is not cleared
    // in between, so it holds all three.
    EXPECT_EQ(3, starts);
    EXPECT_EQ(3u, calls.loginState.size());
}

TEST_F(AppDelegateTest, BackgroundPolicyTable) {
    const std::string T = "refresh server time due to back from background...";
    const std::string R = "reconnect chat and push due to back from background...";
    const std::string X = "restart app back from background...";
    const std::string D = "refresh app data back from background...";
    const std::string B = "refresh battle due to back from background...";
    const std::string P = "disconnect chat and push due to enter background...";
    const std::string S = "try disconnect stage due to enter background...";
    // The expected order of the calls on pausing: push, chat, then stage. Only push and chat are
    // connected again on return.
    const std::vector<std::string> pauseCalls = {"PushService.Disconnect", "ChatService.Disconnect",
                                                 "StageService.Disconnect"};
    const std::vector<std::string> reconnect = {"PushService.Connect", "ChatService.Connect"};
    // Takes the first list by value, so the shared lists above stay unchanged.
    auto cat = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        std::string state;
        // Used only for LoginState, where it decides whether coming back restarts the app.
        std::string subState;
        // Seconds away, given to Away.
        std::int64_t absence;
        bool tutorial;
        // Status reported by the fake stage service. With 1 its Disconnect is called; with 0 or 2
        // the step is still logged but the call is left out.
        int stageStatus;
        std::vector<std::string> steps;
        std::vector<std::string> journal;
    };
    // The HomeState rows pin the limits: 299 seconds only refreshes the time and reconnects, 300
    // also refreshes the data, 86399 still does, and 86400 restarts without reconnecting. The
    // clock set back by 5 seconds counts as a short absence. InitState, SetupState and the
    // external account log-in do nothing even after 90000 seconds, while other log-in states
    // restart after one. BattleState after 400 seconds refreshes the battle in place of the data,
    // and a tutorial battle restarts after reconnecting.
    const std::vector<Case> cases = {
        {"InitState", "", 90000, false, 1, {}, {}},
        {"SetupState", "", 90000, false, 1, {}, {}},
        {"LoginState", "login_external_account", 90000, false, 1, {}, {}},
        {"LoginState", "user_login", 1, false, 1, {P, S, X}, pauseCalls},
        {"LoginState", "", 1, false, 1, {P, S, X}, pauseCalls},
        {"HomeState", "", 0, false, 1, {P, S, T, R}, cat(pauseCalls, reconnect)},
        {"HomeState", "", 299, false, 1, {P, S, T, R}, cat(pauseCalls, reconnect)},
        {"HomeState", "", -5, false, 1, {P, S, T, R}, cat(pauseCalls, reconnect)},
        {"HomeState", "", 300, false, 1, {P, S, T, R, D}, cat(pauseCalls, reconnect)},
        {"HomeState", "", 86399, false, 1, {P, S, T, R, D}, cat(pauseCalls, reconnect)},
        {"HomeState", "", 86400, false, 1, {P, S, X}, pauseCalls},
        {"HomeState",
         "",
         10,
         false,
         2,
         {P, S, T, R},
         cat({"PushService.Disconnect", "ChatService.Disconnect"}, reconnect)},
        {"HomeState",
         "",
         10,
         false,
         0,
         {P, S, T, R},
         cat({"PushService.Disconnect", "ChatService.Disconnect"}, reconnect)},
        {"BattleState",
         "",
         400,
         false,
         1,
         {P, S, T, R, B},
         cat(cat(pauseCalls, reconnect), {"HandleResumeBattle"})},
        {"BattleState", "", 10, true, 1, {P, S, T, R, X}, cat(pauseCalls, reconnect)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state + "/" + c.subState + "/" + std::to_string(c.absence) +
                     (c.tutorial ? "/tutorial" : ""));
        BootRecorded();
        Journal journal;
        gm().AddService(std::make_unique<FakeConnectionService>("PushService", &journal));
        gm().AddService(std::make_unique<FakeConnectionService>("ChatService", &journal));
        gm().AddService(std::make_unique<FakeConnectionService>("StageService", &journal, c.stageStatus));
        gm().AddController(std::make_unique<FakeBattleResume>(&journal, c.tutorial));
        // LoginState is already active after the boot, so only its sub-state is set. The cast to a
        // reference throws if some other state is active.
        if (c.state == "LoginState") {
            dynamic_cast<FakeLoginState&>(gm().GetActiveState()).subState = c.subState;
        } else {
            Activate(c.state);
        }
        // Clears the lines of the boot, so that Steps sees only what the absence causes.
        th().ClearLines();
        Away(c.absence);
        EXPECT_EQ(c.steps, Steps());
        EXPECT_EQ(c.journal, journal);
        // The stored pause time must be back at zero in each case, also where the policy did
        // nothing or asked for a restart.
        EXPECT_EQ(0, delegate().pauseTime);
        // No frame has run since Away, so a restart is judged by its log line alone and the app is
        // taken down here.
        orn::App::Destroy();
        eng::Destroy(eng::SceneObject::Find("/main"));
        th().Step();
    }
}

// The log-in data refresh against the local test server.
class RefreshDataTest : public AppDelegateTest {
protected:
    const std::string secret = "0123456789abcdef0123456789abcdef0123456789abcdef";
    // Built from the secret above, which must therefore stay declared before it: members are
    // initialised in the order of their declaration.
    skarn::test::TestServer server{{secret, "0.0.1.0001", false}};
    struct Blocker : orn::IScreenBlocker {
        int blocks = 0, unblocks = 0;
        void BlockScreen(bool) override { ++blocks; }
        void UnBlockScreen(bool) override { ++unblocks; }
    } blocker;

    // The server has to run before a test boots the app, because BootWith writes its address into
    // the configuration.
    void SetUp() override { ASSERT_TRUE(server.Start()); }

    // An empty secret leaves the whole line out of the configuration, which is how the case
    // without a signing secret is made.
    void BootWith(const std::string& configSecret) {
        BootRecorded("environment=production\nhttp_server=" + server.HttpUrl() +
                     (configSecret.empty() ? "" : "\nsecret=" + configSecret) + "\n");
        ASSERT_NE(nullptr, orn::App::Instance());
        auto router = std::make_shared<orn::DefaultHttpRouter>();
        // Read after the boot, when the configuration with the test server's address has been
        // applied.
        router->ServerUrl = AppDef::ServerUrl;
        router->SetHttpRequestFactoty(std::make_shared<orn::DefaultHttpRequestFactory>());
        router->SetHttpResponseFactoty(std::make_shared<orn::DefaultHttpResponseFactory>());
        router->AddFilter(std::make_shared<orn::BlockScreenFilter>());
        router->AddFilter(std::make_shared<orn::AuthFilter>(AppDef::Version, RunningStartConf().Secret));
        http().SetRouter(router);
        // Set after the boot, since the start fills this slot with its own blocker and would
        // replace one set earlier.
        orn::NetHooks::SetScreenBlocker(&blocker);
        // The data refresh belongs to HomeState; from LoginState the same absence would restart
        // the app.
        Activate("HomeState");
    }
    orn::HttpMgr& http() { return *dynamic_cast<orn::HttpMgr*>(app().GetHttpMgr()); }

    LoginModel* AddLoginModel() {
        auto* m = gm().AddModel(std::make_unique<LoginModel>());
        proto::AuthUserLogin req;
        req.set_token("tok-1");
        req.set_realmid("realm-7");
        req.set_deviceid("dev-9");
        req.set_lang("en");
        // An outdated entry that must not be sent: the refresh has to replace this list with the
        // service's current one and leave the other fields alone.
        req.mutable_metadatainfo()->add_metadatalist()->set_name("stale");
        m->SetLoginReqData(req);
        return m;
    }
    orn::MetadataService* AddMetadataService() {
        orn::MetadataServiceConfig cfg;
        cfg.AppId = "skarn";
        cfg.Version = "0.0.1.0001";
        auto* s = gm().AddService(std::make_unique<orn::MetadataService>(cfg));
        proto::MetadataInfoResp info;
        info.set_name("mapconf");
        info.set_hash("h-map");
        // "matching" has no hash and "mapconf" has one, so the request is checked for both.
        s->AddMetadata(std::make_shared<orn::Metadata>("matching", 300));
        s->AddMetadata(std::make_shared<orn::Metadata>("mapconf", 300, &info));
        return s;
    }
    // Steps frames until the condition holds or the bound is reached. The server answers in real
    // time, so a fixed number of frames would not do.
    bool Pump(const std::function<bool()>& pred) {
        return orn::testing::PumpUntil(th().clock(), pred, [this] { th().Step(); },
                                       orn::testing::PumpBound::Both(20000));
    }
};

TEST_F(RefreshDataTest, ResendsTheKeptRequestWithFreshHashesAndAppliesTheAnswer) {
    proto::AuthUserLoginResult result;
    auto* listed = result.mutable_metadatainfo()->add_metadatalist();
    listed->set_name("newone");
    listed->set_hash("h-new");
    server.Route("POST", "/user/logindata", Reply::Code(0, result.SerializeAsString()));
    BootWith(secret);
    LoginModel* model = AddLoginModel();
    orn::MetadataService* mds = AddMetadataService();
    std::vector<std::string> events;
    orn::EventMgr::EventHandler h(&events, [](void* ctx, const orn::Event& e) {
        auto& ev = dynamic_cast<const UserLoginDataEvt&>(e);
        static_cast<std::vector<std::string>*>(ctx)->push_back(
            ev.LoginData().metadatainfo().metadatalist(0).name());
    });
    gm().EventMgr().RegisterHandler(UserLoginDataEvt::EVT_USER_LOGIN_DATA, h);

    // Taken before the refresh, because the answer adds "newone" to the service and a later copy
    // would no longer match what was sent.
    const auto mds2 = mds->Metadatas();
    // The shortest absence that makes HomeState refresh its data.
    Away(300);
    ASSERT_TRUE(Pump([&] { return Has(eng::LogKind::Info, "refresh app data success!"); }));
    ASSERT_EQ(1u, server.RequestCount());
    const RecordedRequest r = server.Requests()[0];
    EXPECT_EQ("/user/logindata", r.path);
    EXPECT_TRUE(r.signatureOk);
    EXPECT_NE(std::string::npos, r.acceptEncoding.find("gzip"));
    proto::AuthUserLogin sent;
    ASSERT_TRUE(sent.ParseFromString(r.body));
    EXPECT_EQ("tok-1", sent.token());
    EXPECT_EQ("realm-7", sent.realmid());
    EXPECT_EQ("dev-9", sent.deviceid());
    EXPECT_EQ("en", sent.lang());
    // Two entries are expected, so "stale" is gone and not merely joined by the fresh ones.
    ASSERT_EQ(static_cast<int>(mds2.size()), sent.metadatainfo().metadatalist_size());
    for (int i = 0; i < sent.metadatainfo().metadatalist_size(); ++i) {
        const auto& e = sent.metadatainfo().metadatalist(i);
        EXPECT_EQ(mds2[static_cast<std::size_t>(i)]->Name(), e.name());
        // An entry without a hash is sent with an empty one.
        EXPECT_EQ(mds2[static_cast<std::size_t>(i)]->Hash().value_or(""), e.hash());
    }
    EXPECT_EQ("matching", sent.metadatainfo().metadatalist(0).name());
    EXPECT_EQ(sent.SerializeAsString(), model->LoginReqData.SerializeAsString()); // stored back
    EXPECT_GE(blocker.blocks, 1);
    // Each block must be lifted again, or the screen would stay blocked after the refresh.
    EXPECT_EQ(blocker.blocks, blocker.unblocks);
    EXPECT_EQ(std::vector<std::string>{"newone"}, events);
    EXPECT_NE(nullptr, mds->GetMetadata("newone")); // handed to the metadata service
    // Checked over the log of the whole run, boot included, since the lines are not cleared in
    // this test.
    EXPECT_FALSE(AnyLineContains(secret));
}

TEST_F(RefreshDataTest, AFailedAnswerOrAMissingSecretRestarts) {
    struct Case {
        const char* name;
        std::string secret;
        int code;
        std::size_t reachedServer;
    };
    // Without a secret the request fails before it reaches the server, so the count is 0. In the
    // other case it arrives once and is answered with code 5. Both must end in a restart.
    const Case cases[] = {{"no signing secret", "", 0, 0}, {"server code 5", secret, 5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are shared by the rounds, so they go back to their defaults and the debug
        // flag is set again before each boot.
        AppDef::ResetDefaults();
        AppDef::SetEngineDebugFlag(true);
        // The server lives for the whole test, and the count below must cover this round only.
        server.ClearRequests();
        server.Route("POST", "/user/logindata", Reply::Code(c.code));
        BootWith(c.secret);
        AddLoginModel();
        AddMetadataService();
        th().ClearLines();
        Away(300);
        ASSERT_TRUE(Pump([&] { return Has(eng::LogKind::Info, "restart app back from background..."); }));
        EXPECT_EQ(c.reachedServer, server.RequestCount());
        EXPECT_FALSE(Has(eng::LogKind::Info, "refresh app data success!"));
        orn::App::Destroy();
        eng::Destroy(eng::SceneObject::Find("/main"));
        th().Step();
    }
}

TEST_F(RefreshDataTest, WithoutLoginModelOrMetadataServiceNothingIsSent) {
    // Each round adds only one of the two parts that the refresh needs.
    for (bool withModel : {false, true}) {
        SCOPED_TRACE(withModel ? "no metadata service" : "no log-in model");
        BootWith(secret);
        if (withModel) {
            AddLoginModel();
        } else {
            AddMetadataService();
        }
        Away(300);
        // The step is logged even though it cannot be carried out, so this line alone does not
        // mean that a request was made.
        EXPECT_TRUE(Has(eng::LogKind::Info, "refresh app data back from background..."));
        EXPECT_EQ(0u, http().QueuedCount());
        // The frames would let a request leave the queue late; the server must still have seen
        // none.
        th().Step(3);
        EXPECT_EQ(0u, server.RequestCount());
        orn::App::Destroy();
        eng::Destroy(eng::SceneObject::Find("/main"));
        th().Step();
    }
}

} // namespace
} // namespace skarn::test
