/*
 * Boots the client through its first state and checks what that state leaves behind: the GUI
 * layers, the render manager with its shadow rule, touch input, HTTP and the services built by the
 * startup factories. A typical test writes a configuration, boots with factories that record their
 * arguments in calls, then compares those records, the active state and the log with what it
 * expects. App, AppDef and StartupFactories are reached through static members, so a test that
 * boots more than once destroys the application and the "/main" object and runs a step between
 * boots. The HTTPS fixture adds a local server and sends it a signed request through the booted
 * HTTP manager.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/core/input/InputAction.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/net/http/AuthFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/input/TouchStrategy.h"
#include "game/config/StartConf.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/startup/InitState.h"
#include "platform/engine/scene/SceneLoad.h"
#include "tests/game/startup/StartupTestSupport.h"
#include "server/TestServer.h"
#include "tests/framework/core/support/Pump.h"

namespace skarn::test {
namespace {

using InitStateTest = StartupTest;

TEST_F(InitStateTest, ShippedLayersRenderManagerTouchInputAndSafeHttp) {
    BootRecorded();
    ASSERT_NE(nullptr, orn::App::Instance());
    auto* gui = orn::GUIMgr::Instance();
    ASSERT_NE(nullptr, gui);
    const std::vector<std::string> names = {
        "ui_background", "ui_panel",     "ui_dock",   "ui_floating_panel", "ui_scene",
        "ui_popup",      "ui_game_core", "ui_dialog", "ui_global",         "ui_foreground"};
    // The count is compared before the names, so an eleventh layer fails here, while the loop
    // below catches one that is missing or renamed.
    ASSERT_EQ(names.size(), gui->GUIFrameMgr().Layers().size());
    for (const auto& n : names) {
        SCOPED_TRACE(n);
        orn::GUIFrameLayer* layer = gui->GUIFrameMgr().GetGUIFrameLayer(n);
        ASSERT_NE(nullptr, layer);
        EXPECT_NE(nullptr, layer->LayerTransform); // built from the shipped layer template
    }
    EXPECT_NE(nullptr, gm().SceneMgr().GetRenderMgr<GlobalRenderMgr>());
    // The cast is made on the address, so a strategy of another type gives null and a failed
    // check, where a cast on the reference would throw.
    EXPECT_NE(nullptr, dynamic_cast<orn::TouchStrategy*>(&app().GetInputMgr()->Strategy()));
    auto* http = dynamic_cast<orn::HttpMgr*>(app().GetHttpMgr());
    ASSERT_NE(nullptr, http);
    EXPECT_FALSE(http->UnsafeMode());
    EXPECT_FALSE(http->UseWWW);
}

TEST_F(InitStateTest, AppliedProfileSetsShadowDistanceByState) {
    BootRecorded();
    PerformanceMgr* perf = gm().SceneMgr().GetRenderMgr<GlobalRenderMgr>()->PerformanceMgr();
    ASSERT_NE(nullptr, perf);
    struct Case {
        const char* state;
        float distance;
    };
    // BattleState comes twice so that the distance has to go 100, 10, 100: the third row shows
    // that it rises again after HomeState lowered it.
    const Case cases[] = {{"BattleState", 100.0f}, {"HomeState", 10.0f}, {"BattleState", 100.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // The third row meets the BattleState that the first one added, so a state is added only
        // when it is not there yet.
        if (gm().GetState(c.state) == nullptr) gm().AddState(std::make_unique<NamedState>(c.state));
        gm().SetActiveState(c.state);
        // Every row applies the same empty profile, so the difference between 100 and 10 can only
        // come from the active state.
        perf->SetPerformanceProfile(proto::PerformanceProfile());
        EXPECT_EQ(c.distance, perf->ShadowDistance());
    }
    EXPECT_EQ(orn::SysUtil::Platform(), perf->GetDeviceProfile().platform());

    // A throwing listener is contained; one that removes itself runs once; the shadow rule still runs.
    int selfRemoving = 0;
    // The id is known only once AddProfileAppliedListener returns. The lambda therefore captures
    // this variable by reference and reads it when it runs, not when it is created.
    PerformanceMgr::ListenerId self = 0;
    perf->AddProfileAppliedListener([](PerformanceMgr&) { throw std::runtime_error("listener failed"); });
    self = perf->AddProfileAppliedListener([&](PerformanceMgr& p) {
        ++selfRemoving;
        p.RemoveProfileAppliedListener(self);
    });
    // The table above ended in BattleState at 100, so the 10 expected below must be set by the
    // calls that follow.
    gm().SetActiveState("HomeState");
    perf->SetPerformanceProfile(proto::PerformanceProfile());
    // The second application is the real test of the removal: a listener still registered would
    // bring selfRemoving to 2.
    perf->SetPerformanceProfile(proto::PerformanceProfile());
    EXPECT_EQ(1, selfRemoving);
    EXPECT_EQ(10.0f, perf->ShadowDistance());
    EXPECT_TRUE(AnyLineContains("listener failed"));
}

TEST_F(InitStateTest, ASceneLoadRunsTheShadowRuleAgain) {
    BootRecorded();
    PerformanceMgr* perf = gm().SceneMgr().GetRenderMgr<GlobalRenderMgr>()->PerformanceMgr();
    ASSERT_NE(nullptr, perf);
    EXPECT_EQ(orn::SysUtil::DeviceId(), perf->DeviceId()); // no log-in user yet
    // The source knows a single scene, "arena", whose builder creates nothing, and answers null
    // for other names. The returned id is kept because RemoveSceneSource needs it at the end.
    const std::uint32_t source = eng::SceneManager::AddSceneSource([](std::string_view name) -> eng::SceneBuilder {
        if (name != "arena") return nullptr;
        return [] {};
    });
    for (const auto& [state, distance] : {std::pair{"BattleState", 100.0f}, std::pair{"HomeState", 10.0f}}) {
        SCOPED_TRACE(state);
        if (gm().GetState(state) == nullptr) gm().AddState(std::make_unique<NamedState>(state));
        gm().SetActiveState(state);
        // 1 is neither of the expected distances, so it wipes out whatever the state change may
        // have set. If the load did not run the rule, the check would still find 1.
        perf->SetShadowDistance(1.0f);
        ASSERT_TRUE(eng::SceneManager::LoadScene("arena"));
        th().Step(2);
        EXPECT_EQ(distance, perf->ShadowDistance());
    }
    eng::SceneManager::RemoveSceneSource(source);
}

TEST_F(InitStateTest, NextStateByEnvironment) {
    struct Case {
        const char* env;
        bool setup;
    };
    // Only "development" and "regulation" lead to SetupState. An unknown name such as "x" goes the
    // same way as "production", and so does a configuration with no environment line.
    const Case cases[] = {{"development", true}, {"regulation", true}, {"production", false},
                          {"review", false},     {"x", false},         {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        // The records are emptied for each row, so that the counts of 1 below belong to this boot
        // and not to the sum of several.
        calls = {};
        AppDef::ResetDefaults(); // no key: the default environment
        AppDef::SetEngineDebugFlag(true);
        // The row with the empty name leaves the line out altogether instead of writing
        // "environment=" with nothing after it. The row "x" gives "environment=x", a line break
        // and then the http_server line.
        BootRecorded((c.env[0] != '\0' ? std::string("environment=") + c.env + "\n" : std::string()) +
                     "http_server=https://srv:9\n");
        ASSERT_NE(nullptr, orn::App::Instance());
        EXPECT_EQ(c.setup ? 1 : 0, calls.setupState);
        EXPECT_EQ(c.setup ? "SetupState" : "LoginState", ActiveState());
        if (!c.setup) {
            ASSERT_EQ(1u, calls.loginState.size());
            // Each record is a pair: the server description handed to the log-in state, then its
            // user data. Only http_server was configured, so apiurl is filled from it and the
            // other addresses stay empty.
            const ServerInfo& s = calls.loginState[0].first;
            EXPECT_EQ("default", s.name);
            EXPECT_EQ("https://srv:9", s.apiurl);
            EXPECT_TRUE(s.pushurl.empty() && s.chaturl.empty() && s.stageurl.empty() && s.otaurl.empty());
            EXPECT_FALSE(s.httpCertsPro);
            EXPECT_EQ(orn::SysUtil::DeviceId(), calls.loginState[0].second.deviceId);
        }
        orn::App::Destroy();
        eng::Destroy(eng::SceneObject::Find("/main"));
        th().Step();
    }
}

TEST_F(InitStateTest, ExceptionReportAndPushNotificationFactories) {
    struct Case {
        const char* name;
        bool debug;
        std::string extra; // appended to the configuration
        bool reportEnabled;
        std::string provider;
        PushNotificationProviderType type;
    };
    // The provider name is matched with its case: "jpush" selects JPush, while "JPush" in the
    // third row gives None.
    const Case cases[] = {
        {"debug", true, "", true, "jpush", PushNotificationProviderType::JPush},
        {"release", false, "", true, "jpush", PushNotificationProviderType::JPush},
        {"report disabled, other provider", true, "", false, "JPush", PushNotificationProviderType::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls = {};
        AppDef::SetEngineDebugFlag(c.debug);
        AppDef::EnableExceptionReport = c.reportEnabled;
        AppDef::PushNotificationProvider = c.provider;
        BootRecorded();
        if (c.reportEnabled) {
            ASSERT_EQ(1u, calls.exceptionReport.size());
            // The debug flag decides all three settings: with it on, the report takes a screenshot
            // and restarts the application; with it off, it takes none and quits.
            EXPECT_EQ(c.debug, calls.exceptionReport[0].enableScreenShot);
            EXPECT_EQ(c.debug, calls.exceptionReport[0].restartAfterReport);
            EXPECT_EQ(!c.debug, calls.exceptionReport[0].quitAfterReport);
            EXPECT_NE(nullptr, gm().GetService("ExceptionReport"));
        } else {
            EXPECT_TRUE(calls.exceptionReport.empty());
        }
        // The push factory is called once even when the provider maps to None, and its service is
        // registered then too. Disabling the exception report in the third row does not hold this
        // step back.
        ASSERT_EQ(1u, calls.push.size());
        EXPECT_EQ(c.type, calls.push[0]);
        EXPECT_NE(nullptr, gm().GetService("PushNotificationService"));
        orn::App::Destroy();
        eng::Destroy(eng::SceneObject::Find("/main"));
        th().Step();
    }
}

TEST_F(InitStateTest, EmptyFactoriesAreSkippedAndAThrowingStepStopsTheSequence) {
    // The test sets only the application factory here. The exception report and push steps each
    // log a warning and are passed over, but without a next state the sequence ends in an error
    // and InitState stays active.
    StartupFactories::appFactory = std::make_shared<StartupAppFactory>();
    WriteConfig("environment=production\n");
    Boot();
    ASSERT_NE(nullptr, orn::App::Instance());
    EXPECT_TRUE(Has(eng::LogKind::Warning, "InitExceptionReport not available"));
    EXPECT_TRUE(Has(eng::LogKind::Warning, "InitPushNotification not available"));
    EXPECT_TRUE(Has(eng::LogKind::Error, "no next state"));
    EXPECT_EQ("InitState", ActiveState());
    orn::App::Destroy();
    eng::Destroy(eng::SceneObject::Find("/main"));
    th().Step();

    InstallRecordingFactories(calls);
    // Set after the recording factories, so that this one throws in their place while the push and
    // log-in factories still record. Their empty records below then prove that the sequence
    // stopped at the throw.
    StartupFactories::exceptionReport = [](const ExceptionReportConfig&) -> std::unique_ptr<orn::Service> {
        throw std::runtime_error("reporter failed");
    };
    // Drops the lines of the first boot, so the exception line looked for below can only come from
    // the second.
    th().ClearLines();
    Boot();
    EXPECT_TRUE(AnyLineContains("app start exception"));
    EXPECT_TRUE(calls.push.empty()); // the later steps never ran
    EXPECT_TRUE(calls.loginState.empty());
    ASSERT_NE(nullptr, orn::App::Instance());
    EXPECT_EQ("InitState", ActiveState());
}

// A step that records the active state on every frame: the initial state is never active in one.
class ActiveStateProbe : public orn::Service {
public:
    explicit ActiveStateProbe(std::vector<std::string>* seen) : seen_(seen) { id = "ActiveStateProbe"; }
    void Update() override { seen_->push_back(orn::App::GameMgr().GetActiveState().ID()); }

private:
    // Borrowed, not owned: the list belongs to the test that made the probe, which reads it after
    // the frames have run.
    std::vector<std::string>* seen_;
};

TEST_F(InitStateTest, NeverActiveDuringAnUpdate) {
    std::vector<std::string> seen;
    InstallRecordingFactories(calls);
    // The probe takes the place of the push service, so the start-up sequence itself registers it
    // and its updates begin as early as those of a real service would.
    StartupFactories::pushNotificationService =
        [&](PushNotificationProviderType) -> std::unique_ptr<orn::Service> {
        return std::make_unique<ActiveStateProbe>(&seen);
    };
    WriteConfig("environment=production\n");
    Boot();
    th().Step(2);
    // An empty list would let the loop below pass without checking anything, so at least one
    // update must have been seen.
    ASSERT_FALSE(seen.empty());
    for (const auto& s : seen)
        EXPECT_EQ("LoginState", s);
}

// HTTPS to the local test server with its certificate in "certs".
class InitStateHttpsTest : public InitStateTest {
protected:
    const std::string secret = "0123456789abcdef0123456789abcdef0123456789abcdef";
    // Must stay below secret: members are initialised in the order of their declaration, and the
    // server's settings copy that string.
    TestServer server{{secret, "0.0.1.0001", true}};
    // A fatal failure in SetUp makes the framework skip the test body, so no case runs against a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(server.Start()); }

    // A signed GET of "/ping" through the application's HTTP manager; the response's error code.
    int Ping() {
        auto* http = dynamic_cast<orn::HttpMgr*>(app().GetHttpMgr());
        auto router = std::make_shared<orn::DefaultHttpRouter>();
        router->ServerUrl = AppDef::ServerUrl;
        router->SetHttpRequestFactoty(std::make_shared<orn::DefaultHttpRequestFactory>());
        router->SetHttpResponseFactoty(std::make_shared<orn::DefaultHttpResponseFactory>());
        // The filter signs with the version and secret of the running configuration, which is why
        // Ping builds its router after the boot. The configuration carries the same secret as the
        // server, so the signatures agree.
        router->AddFilter(std::make_shared<orn::AuthFilter>(AppDef::Version, RunningStartConf().Secret));
        http->SetRouter(router);
        bool done = false;
        int code = 1;
        router->GetEmpty("/ping", [&](orn::HttpRequest&, orn::HttpResponse& rsp) {
            done = true;
            code = rsp.ErrorCode;
        });
        orn::testing::PumpUntil(th().clock(), [&] { return done; }, [this] { th().Step(); },
                                orn::testing::PumpBound::Both(20000));
        // 99 stands for no answer within the bound. It differs from the 0 and -2 that the cases
        // expect, so a timeout cannot pass for either.
        return done ? code : 99;
    }
};

TEST_F(InitStateHttpsTest, CertificatesFromTheCertsFolderAndTheWhitelist) {
    server.Route("GET", "/ping", Reply::Code(0, "pong"));
    struct Case {
        const char* name;
        std::string certsPro;
        std::vector<std::string> certFiles; // name order decides the load order
        int code;
        bool enableFailed;
    };
    // In the first row the server's certificate sorts second, so the ping succeeds only if more
    // than the first file is loaded. The second row has the right certificate but https_certs_pro
    // is false, and the ping ends in -2. In the third the file is no certificate, so enabling
    // fails and the ping is refused as well.
    const Case cases[] = {
        {"pinned and whitelisted", "true", {"a_other.txt", "b_server.txt"}, 0, false},
        {"not whitelisted: the system store refuses it", "false", {"b_server.txt"}, -2, false},
        {"not a certificate", "true", {"a_bad.txt"}, -2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Files of the previous row must go first, or b_server.txt would still be there in the row
        // that expects a refusal.
        std::filesystem::remove_all(Resources() + "/certs");
        for (const auto& f : c.certFiles) {
            const bool bad = f == "a_bad.txt";
            const bool other = f == "a_other.txt";
            auto otherCert = MakeTestCertificate();
            WriteResource("certs/" + f, bad     ? "not a pem"
                                        : other ? otherCert->certPem
                                                : server.CertificatePem());
        }
        // This text is no certificate either. Were the file loaded, the first two rows would
        // report a failure as the third does, so their clean log shows that its extension keeps it
        // out.
        WriteResource("certs/ignored.pem", "not read");
        AppDef::ResetDefaults();
        AppDef::SetEngineDebugFlag(true);
        th().ClearLines();
        BootRecorded("environment=production\nhttp_server=" + server.HttpsUrl() +
                     "\nhttps_certs_pro=" + c.certsPro + "\nsecret=" + secret + "\n");
        ASSERT_NE(nullptr, orn::App::Instance());
        EXPECT_EQ("LoginState", ActiveState()); // start-up goes on either way
        bool failed = false;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix without scanning the rest of the line.
        for (const auto& l : Lines(eng::LogKind::Error))
            failed |= l.rfind("enable certificates failed:", 0) == 0;
        EXPECT_EQ(c.enableFailed, failed);
        EXPECT_EQ(c.code, Ping());
        // Also checked in the row that is refused: the certificate was loaded there, so the
        // refusal comes from the setting and not from a file that was passed over.
        if (!c.enableFailed)
            EXPECT_NE(std::string::npos, AppDef::CertificatesPem.find(server.CertificatePem()));
        EXPECT_FALSE(AnyLineContains(secret));
        orn::App::Destroy();
        eng::Destroy(eng::SceneObject::Find("/main"));
        th().Step();
    }
}

} // namespace
} // namespace skarn::test
