// The log-in state and its first step against the local test server (real HTTP manager and worker).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/time/Clock.h"
#include "framework/core/time/SysTimeUtil.h"
#include "framework/net/http/HttpFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/res/metadata/MetadataService.h"
#include "framework/ui/text/Localization.h"
#include "game/social/settings/ui/UserSettingGraphicsLogic.h"
#include "game/startup/login/CoreLoginDelegate.h"
#include "game/startup/login/LoginChain.h"
#include "game/startup/login/LoginState.h"
#include "game/startup/login/LoginSubState.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"
#include "game/startup/login/StateAuthInit.h"
#include "game/ui/UiFind.h"
#include "platform/engine/app/Application.h"
#include "platform/engine/app/Prefs.h"
#include "platform/engine/assets/bundle/AssetBundle.h"
#include "platform/engine/scene/SceneLoad.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/game/startup/login/LoginTestSupport.h"
#include "tests/framework/core/support/Pump.h"

namespace skarn::test {
namespace {

using Journal = std::vector<std::string>;

// The core wave plus a controllable ready flag, recording every hook.
class RecDelegate : public ILoginDelegate {
public:
    explicit RecDelegate(Journal& j) : j_(j) {}
    // InstallLoginCore runs at each start, so a restarted log-in gets its core set-up again.
    // "Start" is journalled first, ahead of whatever the installation causes.
    void Start(LoginState& st) override {
        j_.push_back("Start");
        InstallLoginCore(st);
    }
    // Reads a public flag, so a test can hold the first step in its wait and release it in a later
    // frame.
    bool IsReady() override { return ready; }
    void OnPreLogin() override { j_.push_back("OnPreLogin"); }
    void OnAuthInit(const proto::AuthInitResult& msg) override {
        j_.push_back("OnAuthInit");
        authInit = msg;
        // Taken from the same frame clock as TimingFilter, so the two times can be subtracted. The
        // initial -1 means that no reply has been handled yet.
        authInitAt = orn::App::Clock().FrameTime();
    }
    void OnOrnMgrsFinish() override { j_.push_back("OnOrnMgrsFinish"); }
    void OnAccountLogin(const proto::AuthAccountLoginResult&) override {}
    void OnUserLogin(const proto::AuthUserLoginResult&) override {}
    void OnPostLogin() override {}
    void OnFailedLogin() override {}
    void Destroy() override { j_.push_back("Destroy"); }

    bool ready = true;
    proto::AuthInitResult authInit;
    std::int64_t authInitAt = -1;

private:
    Journal& j_;
};

// Notes the frame time at which each response reaches the main thread.
class TimingFilter : public orn::HttpFilter {
public:
    explicit TimingFilter(std::vector<std::int64_t>& at) : at_(at) {}
    void OnResponse(const std::shared_ptr<orn::HttpRequest>& req, const std::shared_ptr<orn::HttpResponse>& rsp) override {
        at_.push_back(orn::App::Clock().FrameTime());
        // Passes the response on. Without this call the filter would keep it from the handlers
        // behind it.
        NextResponse(req, rsp);
    }

private:
    std::vector<std::int64_t>& at_;
};

class LoginThreadedTest : public LoginFixture {
protected:
    LoginThreadedTest() { StartServer(); }
    // Registers a new LoginState and makes it active, which runs the delegate's Start before this
    // returns. An empty apiurl means the local test server. A second call in one test comes after
    // RemoveState, so that the old state is gone first.
    LoginState& StartLogin(std::string apiurl = {}) {
        ServerInfo s;
        s.name = "default";
        s.apiurl = apiurl.empty() ? server().HttpUrl() : apiurl;
        UserInfo u;
        u.deviceId = "dev-1";
        auto d = std::make_unique<RecDelegate>(j);
        // The raw pointer is taken before ownership moves into the state, so it is valid only as
        // long as that state keeps the delegate.
        delegate = d.get();
        // Must be set before SetActiveState: readiness is already asked during the start, and
        // OnPreLogin can follow without a single frame.
        delegate->ready = ready;
        LoginState* st = gm().AddState(std::make_unique<LoginState>(s, u, std::move(d)));
        gm().SetActiveState(LoginState::kID);
        return *st;
    }
    // Steps frames, with a little real time for the HTTP worker before each, until pred holds: the log-in's
    // time-outs run on the host clock, the server answers in wall time; the wait ends once both have passed.
    bool Pump(const std::function<bool()>& pred, int maxFrames = 3000) {
        return orn::testing::PumpPacedUntil(th().clock(), pred, [this] { th().Step(); },
                                            std::chrono::microseconds(200),
                                            orn::testing::PumpBound::AtLeastFrames(maxFrames, 20000));
    }
    LoginState& st() { return *gm().GetState<LoginState>(); }
    // Needs a running log-in, because the state manager is null once the state has ended. The
    // result is null if the named step is missing or has another type.
    StateAuthInit* AuthInit() {
        return dynamic_cast<StateAuthInit*>(st().StateManager()->GetState(StateAuthInit::NAME));
    }
    eng::SceneObject* InitScreen() { return AuthInit() ? AuthInit()->Loading() : nullptr; }
    // A missing object counts as not shown, so a false result does not prove that the path exists.
    bool Shown(const char* path) {
        eng::SceneObject* o = ui::FindObj(InitScreen(), path);
        return o != nullptr && o->activeSelf();
    }
    std::string TextOf(const char* path) {
        auto* t = ui::FindComp<eng::Text>(InitScreen(), path);
        // The marker keeps a missing text component apart from one whose text is empty.
        return t ? t->text() : "<none>";
    }
    // Invokes the button's handlers directly, so it also works on a panel that is not showing. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    void Click(const char* path) {
        auto* b = ui::FindComp<eng::Button>(InitScreen(), path);
        ASSERT_NE(b, nullptr) << path;
        b->onClick.Invoke();
    }
    bool Has(const Journal& jj, const std::string& what) {
        for (const auto& e : jj)
            if (e == what) return true;
        return false;
    }
    std::string Cur() { return st().CurrentSubStateName(); }

    Journal j;
    RecDelegate* delegate = nullptr;
    bool ready = true;
};

TEST_F(LoginThreadedTest, StartBuildsTheChainAndTheSharedDialogs) {
    // Holding the delegate back keeps the chain in its first step, so the set-up can be examined
    // before a request goes out.
    ready = false;
    LoginState& s = StartLogin();
    EXPECT_EQ(j, (Journal{"Start"}));
    LoginSubStateManager* m = s.StateManager();
    ASSERT_NE(m, nullptr);
    std::vector<std::string> expected(kLoginChainNames.begin(), kLoginChainNames.end());
    EXPECT_EQ(m->Names(), expected);
    EXPECT_EQ(Cur(), "auth_init");
    LoginSubStateSharedProps* p = m->Props();
    EXPECT_EQ(p->DeviceID, "dev-1");
    EXPECT_EQ(p->Server.apiurl, server().HttpUrl());
    ASSERT_TRUE(p->FrameLogic);
    for (auto* d : {p->ErrorDialog.get(), p->FatalDialog.get()}) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Layer, fm().GetGUIFrameLayer("ui_dialog"));
        EXPECT_EQ(d->ClosedType, orn::GUIFrameClosedType::Destroy);
        EXPECT_TRUE(d->BackwardForbidden);
        EXPECT_TRUE(d->Logic);
    }
    EXPECT_EQ(p->ErrorDialog->ID, "ui_login_error");
    EXPECT_EQ(p->FatalDialog->ID, "ui_login_fatal");
    // The screens of the first step are up and kept across loads; the router points at the server.
    ASSERT_NE(InitScreen(), nullptr);
    EXPECT_EQ(InitScreen()->name(), "ui_login_init");
    EXPECT_EQ(p->Loading.Get(), InitScreen());
    EXPECT_EQ(p->LoginBG.Get()->name(), "ui_login_bg");
    EXPECT_EQ(orn::App::HttpMgr().Router().ServerUrl, server().HttpUrl());
    eng::Camera* cam = gm().SceneMgr().Camera().EngineCamera();
    auto* initCanvas = InitScreen()->GetComponent<eng::Canvas>();
    auto* bgCanvas = p->LoginBG.Get()->GetComponent<eng::Canvas>();
    ASSERT_NE(initCanvas, nullptr);
    ASSERT_NE(bgCanvas, nullptr);
    EXPECT_EQ(initCanvas->worldCamera(), cam);
    EXPECT_EQ(bgCanvas->worldCamera(), cam);
    EXPECT_FLOAT_EQ(bgCanvas->planeDistance(), 1.0f);
    // Both screens outlive a scene load.
    const auto src = eng::SceneManager::AddSceneSource([](std::string_view n) -> eng::SceneBuilder {
        if (n != "other") return nullptr;
        return [] {};
    });
    // Weak references turn false when their object is destroyed, so they can be asked after the
    // load without keeping the screens alive.
    eng::Weak<eng::SceneObject> init = InitScreen(), bg = p->LoginBG;
    ASSERT_TRUE(eng::SceneManager::LoadScene("other"));
    th().Step(2);
    EXPECT_TRUE(init);
    EXPECT_TRUE(bg);
    // The source was registered through a static call and not with the fixture, so the test takes
    // it out itself.
    eng::SceneManager::RemoveSceneSource(src);
}

TEST_F(LoginThreadedTest, EndDestroysTheScreensAndCollectsButKeepsTheRecords) {
    ready = false;
    StartLogin();
    eng::Weak<eng::SceneObject> init = InitScreen();
    eng::Weak<eng::SceneObject> bg = st().StateManager()->Props()->LoginBG;
    // The count is read before the switch, because the check is for exactly one more collection,
    // not for a fixed total.
    const int gc = eng::garbageCollectCount();
    gm().AddState(std::make_unique<orn::NullState>());
    // Making another state active ends the log-in at once: Destroy and the collection are checked
    // before a frame is stepped, the screens one frame later.
    gm().SetActiveState("NullState");
    EXPECT_TRUE(Has(j, "Destroy"));
    EXPECT_EQ(eng::garbageCollectCount(), gc + 1);
    th().Step();
    EXPECT_FALSE(init);
    EXPECT_FALSE(bg);
    // The ended state is still registered with the game manager. Its server and user records
    // remain readable, while its step manager is already gone.
    LoginState& s = *gm().GetState<LoginState>();
    EXPECT_EQ(s.Server().name, "default");
    EXPECT_EQ(s.User().deviceId, "dev-1");
    EXPECT_EQ(s.StateManager(), nullptr);
}

TEST_F(LoginThreadedTest, ReadyServiceSendsTheRequestInTheFirstFrameWithTheDeviceFacts) {
    // Stored before the start so that it is in place when the request is built; the level expected
    // below belongs to this choice.
    eng::Prefs::SetString(UserSettingGraphicsLogic::PREF_KEY, "medium");
    // Read before the start, which makes it a lower bound for the client time in the request.
    const std::int64_t before = orn::SysTimeUtil::GetCurrentTimestamp();
    StartLogin();
    EXPECT_EQ(j, (Journal{"Start", "OnPreLogin"}));
    // The server records a request after its route answered it, so both are waited for.
    ASSERT_TRUE(Pump([&] { return auth().InitRequests().size() == 1 && server().RequestCount() == 1; }));
    const proto::AuthInit req = auth().InitRequests()[0];
    EXPECT_EQ(req.deviceid(), "dev-1");
    EXPECT_EQ(req.platform(), "mac");
    EXPECT_EQ(req.deviceprofilelevel(), 5);
    EXPECT_EQ(req.version(), AppDef::Version);
    EXPECT_EQ(req.channel(), AppDef::Channel);
    EXPECT_GE(req.time().clienttime(), before);
    const auto recorded = server().Requests();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_TRUE(recorded[0].signatureOk);
    EXPECT_EQ(recorded[0].acceptEncoding.find("gzip"), std::string::npos);
}

TEST_F(LoginThreadedTest, TheReplyIsHandledThreeHundredMillisecondsAfterItArrives) {
    std::vector<std::int64_t> arrived;
    StartLogin();
    // Added after the start, because StartLogin sends its request before it returns. The click
    // below produces a second request whose response passes this filter.
    orn::App::HttpMgr().Router().AddFilter(std::make_shared<TimingFilter>(arrived));
    // The request went out before the filter: send again through it.
    Click("Error/BottomButtons/Confirm");
    ASSERT_TRUE(Pump([&] { return delegate->authInitAt >= 0; }));
    ASSERT_FALSE(arrived.empty());
    // Time moves in frames, so the delay is met or slightly passed, not hit exactly. With a delay
    // of 300, a response at 1000 must be handled from 1300 up to 1349.
    EXPECT_GE(delegate->authInitAt - arrived.back(), StateAuthInit::HANDLE_DELAY_MS);
    EXPECT_LT(delegate->authInitAt - arrived.back(), StateAuthInit::HANDLE_DELAY_MS + 50);
}

TEST_F(LoginThreadedTest, ReadyLateStillSendsButAfterThirtySecondsTheFatalPanelShows) {
    ready = false;
    StartLogin();
    // Stops just short of the thirty-second limit, so the next frame can still find the service
    // ready and send.
    th().StepFor(29.9);
    delegate->ready = true;
    th().Step();
    EXPECT_TRUE(Has(j, "OnPreLogin"));
    EXPECT_FALSE(Shown("Fatal"));

    // Cleared so that the first run's OnPreLogin cannot be mistaken for one from the second run.
    j.clear();
    ready = false;
    // The old state is removed before StartLogin adds another under the same id. The frame after
    // it lets the old screens go.
    gm().RemoveState(LoginState::kID);
    th().Step();
    StartLogin();
    // Just past the limit with the service never ready: the wait fails and the panel shows code
    // -1.
    th().StepFor(30.05);
    EXPECT_FALSE(Has(j, "OnPreLogin"));
    EXPECT_TRUE(Logged("init login delegate failed with timeout"));
    EXPECT_TRUE(Shown("Fatal"));
    EXPECT_TRUE(Shown("Fatal/Body/Remark"));
    EXPECT_EQ(TextOf("Fatal/Body/Remark"), orn::Localization::GetLocFormatString("ID_LOGIN_ERROR_CODE", std::vector<std::string>{"-1"}));

    // Leaving the step ends its wait: no fatal panel follows over the next step.
    j.clear();
    gm().RemoveState(LoginState::kID);
    th().Step();
    StartLogin();
    st().StateManager()->ChangeState("init_services");
    // Well past the limit counted from the start, so a wait that had outlived its step would have
    // shown the panel by now.
    th().StepFor(30.5);
    EXPECT_FALSE(Shown("Fatal"));
}

TEST_F(LoginThreadedTest, RepliesDecideBetweenReviewUpdateRegionAndPlay) {
    struct Case {
        const char* what;
        proto::AuthInitResult reply;
        std::vector<const char*> shown;
        bool authInit;
        std::string cur;
    };
    const std::vector<Case> cases = {
        {"play", AuthInitReplies::Play(), {}, true, "init_mgrs"},
        {"update with skip", AuthInitReplies::Update("https://u.invalid/a", "1.2.3", false),
         {"Update", "Update/BottomButtons/Cancel"}, false, "auth_init"},
        {"forced update", AuthInitReplies::Update("https://u.invalid/a", "1.2.3", true), {"Update"}, false,
         "auth_init"},
        {"region", AuthInitReplies::RegionForbidden(), {"Region"}, false, "auth_init"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        j.clear();
        // The last round's delegate belonged to a state that has been removed, so the pointer is
        // cleared before the next start sets it.
        delegate = nullptr;
        auth().SetInitReply(AuthInitReplies::Ok(tc.reply));
        StartLogin();
        // Waits for whichever outcome comes first, so a wrong one fails the checks below at once
        // and does not run into the time-out.
        ASSERT_TRUE(Pump([&] { return Has(j, "OnAuthInit") || Shown("Update") || Shown("Region"); }));
        for (const char* p : tc.shown) EXPECT_TRUE(Shown(p)) << p;
        // A forced update offers no way to skip, so the panel is up but its Cancel button is
        // hidden.
        if (tc.reply.forceupdate()) EXPECT_FALSE(Shown("Update/BottomButtons/Cancel"));
        EXPECT_EQ(Has(j, "OnAuthInit"), tc.authInit);
        EXPECT_EQ(Cur(), tc.cur);
        if (tc.authInit) {
            LoginSubStateSharedProps* p = st().StateManager()->Props();
            EXPECT_EQ(p->OtaURL, tc.reply.otaurl());
            EXPECT_EQ(p->PreloadImages, (std::vector<std::string>{"img/a.png", "img/b.png"}));
            EXPECT_EQ(delegate->authInit.time().servertime(), tc.reply.time().servertime());
        }
        if (tc.reply.update() || tc.reply.forceupdate()) {
            EXPECT_EQ(st().StateManager()->Props()->UpdateURL, "https://u.invalid/a");
            // The remark must name both versions, the running one and the one offered.
            EXPECT_NE(TextOf("Update/Body/Remark").find(AppDef::Version), std::string::npos);
            EXPECT_NE(TextOf("Update/Body/Remark").find("1.2.3"), std::string::npos);
        }
        gm().RemoveState(LoginState::kID);
        th().Step();
    }
}

TEST_F(LoginThreadedTest, SkippingAnUpdateGoesOnOrShowsTheRegion) {
    for (bool region : {true, false}) {
        SCOPED_TRACE(region);
        j.clear();
        proto::AuthInitResult r = AuthInitReplies::Update("https://u.invalid/a", "2.0", false);
        // With both flags set the update panel comes first, and the region panel appears only
        // after the update is skipped.
        r.set_regionforbidden(region);
        auth().SetInitReply(AuthInitReplies::Ok(r));
        StartLogin();
        ASSERT_TRUE(Pump([&] { return Shown("Update"); }));
        Click("Update/BottomButtons/Cancel");
        // No frame is stepped after the click: the button's handler closes the panel and takes the
        // next decision itself.
        EXPECT_FALSE(Shown("Update"));
        EXPECT_EQ(Shown("Region"), region);
        EXPECT_EQ(Has(j, "OnAuthInit"), !region);
        EXPECT_EQ(Cur(), region ? "auth_init" : "init_mgrs");
        gm().RemoveState(LoginState::kID);
        th().Step();
    }
}

TEST_F(LoginThreadedTest, UpdateConfirmOpensOnlyWebAddresses) {
    for (const char* url : {"file:///x", "https://u.invalid/get"}) {
        SCOPED_TRACE(url);
        auth().SetInitReply(AuthInitReplies::Ok(AuthInitReplies::Update(url, "2.0", true)));
        StartLogin();
        ASSERT_TRUE(Pump([&] { return Shown("Update"); }));
        // The list of opened addresses grows over the rounds, so the check compares with the count
        // before this click.
        const std::size_t opened = eng::Application::OpenedUrls().size();
        Click("Update/BottomButtons/Confirm");
        EXPECT_TRUE(Shown("Update"));
        const bool web = std::string(url).rfind("https://", 0) == 0;
        EXPECT_EQ(eng::Application::OpenedUrls().size(), opened + (web ? 1 : 0));
        if (!web) EXPECT_TRUE(Logged("update url refused: file"));
        gm().RemoveState(LoginState::kID);
        th().Step();
    }
}

// The core wave's signing filter takes the secret of the running start's configuration, at each start.
TEST_F(LoginThreadedTest, TheCoreWaveSignsWithTheRunningStartsSecret) {
    struct Case {
        const char* name;
        std::string secret;
        bool signatureOk;
    };
    const Case cases[] = {{"the server's secret", SECRET, true},
                          {"another configuration's", std::string(48, 'f'), false},
                          {"the server's again", SECRET, true}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Set before the start or restart, because the signing filter takes the secret at that
        // moment.
        RunningConf().Secret = c.secret;
        // Emptied each round so that the first recorded request belongs to this start.
        server().ClearRequests();
        if (i == 0) {
            StartLogin();
        } else {
            // Later rounds restart the same state with its own records, which shows that a
            // restart, too, picks up the changed secret.
            st().Restart(st().Server(), st().User());
        }
        ASSERT_TRUE(Pump([&] { return !server().Requests().empty(); }));
        EXPECT_EQ(server().Requests()[0].path, "/auth/init");
        EXPECT_EQ(server().Requests()[0].signatureOk, c.signatureOk);
        // Neither secret may appear in the log, whether the signature was accepted or not.
        EXPECT_FALSE(Logged(std::string(48, 'f')));
        EXPECT_FALSE(Logged(SECRET));
    }
}

TEST_F(LoginThreadedTest, ReviewMoveRestartsAgainstTheGivenServerAndFreesTheOldChainLater) {
    // A second server with the same secret, so requests signed by the running start are valid
    // there as well.
    TestServer review(TestServerConfig{SECRET, "0.0.1.0001", false});
    AuthRoutes reviewAuth(review);
    ASSERT_TRUE(review.Start());
    auth().SetInitReply(AuthInitReplies::Ok(AuthInitReplies::Audit(review.HttpUrl(), true)));
    StartLogin();
    eng::Weak<eng::SceneObject> oldInit = InitScreen();
    // A request arriving at the second server shows that the move has happened; the first server's
    // reply alone would not.
    ASSERT_TRUE(Pump([&] { return !reviewAuth.InitRequests().empty(); }));
    EXPECT_TRUE(Logged("jump to review server"));
    EXPECT_EQ(st().Server().name, "Review");
    EXPECT_EQ(st().Server().apiurl, review.HttpUrl());
    EXPECT_EQ(orn::App::HttpMgr().Router().ServerUrl, review.HttpUrl());
    EXPECT_EQ(Cur(), "auth_init");
    EXPECT_FALSE(Shown("Update"));
    // The old screen may last until the end of the frame that restarts the log-in, so one more
    // frame runs before it must be gone.
    th().Step();
    EXPECT_FALSE(oldInit);
    EXPECT_NE(InitScreen(), nullptr);
    // Destroy of the old delegate comes before Start of the new one. There is no OnAuthInit
    // between them, because a reply that moves the log-in is not handed to the delegate.
    EXPECT_EQ(j, (Journal{"Start", "OnPreLogin", "Destroy", "Start", "OnPreLogin"}));
}

TEST_F(LoginThreadedTest, AReviewMoveToPlainHttpFromHttpsIsRefused) {
    auth().SetInitReply(AuthInitReplies::Ok(AuthInitReplies::Audit("ftp://r.invalid")));
    StartLogin();
    ASSERT_TRUE(Pump([&] { return Shown("Error"); }));
    EXPECT_TRUE(Logged("insecure review server url"));
    // A refused move leaves the state on the server it started with.
    EXPECT_EQ(st().Server().name, "default");
}

TEST_F(LoginThreadedTest, FailuresShowTheirPanelsAndConfirmSendsAgain) {
    auth().SetInitReply(Reply::Code(5));
    StartLogin();
    ASSERT_TRUE(Pump([&] { return Shown("Error"); }));
    // A code answered by the server leads to the Error panel; ClientError is for requests that got
    // no answer.
    EXPECT_FALSE(Shown("ClientError"));
    EXPECT_TRUE(Logged("auth init failed: [uri]/auth/init"));
    const std::string code5 =
        orn::Localization::GetLocFormatString("ID_LOGIN_ERROR_CODE", std::vector<std::string>{"5"});
    // The code is written into the ClientError remark even though that panel stays hidden here.
    EXPECT_EQ(TextOf("ClientError/Body/Remark"), code5);
    // The new reply is set before the click, because the click sends the request at once.
    auth().SetInitReply(AuthInitReplies::Ok(AuthInitReplies::Play()));
    Click("Error/BottomButtons/Confirm");
    EXPECT_FALSE(Shown("Error"));
    ASSERT_TRUE(Pump([&] { return Has(j, "OnAuthInit"); }));
    EXPECT_EQ(auth().InitRequests().size(), 2u);
}

TEST_F(LoginThreadedTest, ANetworkFailureShowsTheClientErrorPanel) {
    // Nothing is expected to listen on this port, so the connection itself fails and the remark
    // shows -2, apart from the -1 of the readiness time-out.
    StartLogin("http://127.0.0.1:1");
    ASSERT_TRUE(Pump([&] { return Shown("ClientError"); }));
    EXPECT_EQ(TextOf("ClientError/Body/Remark"),
              orn::Localization::GetLocFormatString("ID_LOGIN_ERROR_CODE", std::vector<std::string>{"-2"}));
}

TEST_F(LoginThreadedTest, MaintenanceShowsItsMessageAndNeverReachesTheHandler) {
    auth().SetInitReply(AuthInitReplies::Maintenance({{"", "back soon"}, {"en", "back soon en"}}));
    StartLogin();
    ASSERT_TRUE(Pump([&] { return Shown("Maintenance"); }));
    // Runs on past the delay before a reply is handled, so an error panel from late handling would
    // have appeared by now.
    th().StepFor(0.5);
    EXPECT_FALSE(Shown("Error"));
    EXPECT_FALSE(Shown("ClientError"));
    EXPECT_FALSE(Logged("auth init failed"));
    EXPECT_NE(TextOf("Maintenance/Body/Content").find("back soon"), std::string::npos);
}

TEST_F(LoginThreadedTest, StopHidesProgressAndStatusAndTheStripRuns) {
    ready = false;
    StartLogin();
    EXPECT_TRUE(Shown("bottom/Progress"));
    EXPECT_TRUE(Shown("bottom/Status"));
    eng::SceneObject* strip = ui::FindObj(InitScreen(), "bottom/Progress/orn_progress_bar/front_mask/Image");
    ASSERT_NE(strip, nullptr);
    // The strip is compared over one frame while the step is still waiting, so its movement does
    // not depend on a reply.
    const float x0 = strip->transform()->position().x;
    th().Step();
    EXPECT_GT(strip->transform()->position().x, x0);
    // "init_mgrs" shows both again: a step that leaves them alone sees them hidden.
    st().StateManager()->ChangeState("login_external_account");
    // Leaving the first step hides both at once; no frame is stepped in between.
    EXPECT_FALSE(Shown("bottom/Progress"));
    EXPECT_FALSE(Shown("bottom/Status"));
}

} // namespace
} // namespace skarn::test
