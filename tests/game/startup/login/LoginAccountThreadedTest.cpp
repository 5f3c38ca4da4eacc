// The external-account, account log-in, message, realm and user log-in steps against the local test server
// (real HTTP manager and worker) and the publisher SDK stand-in (callbacks from its own thread).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/core/time/SysTimeUtil.h"
#include "framework/net/NetHooks.h"
#include "framework/net/codes/Opcode.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "framework/res/db/DB.h"
#include "framework/res/metadata/Metadata.h"
#include "framework/res/metadata/MetadataService.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/config/LoginEvents.h"
#include "game/config/LoginModel.h"
#include "game/services/MarloSDKListener.h"
#include "game/services/MarloSDKProxy.h"
#include "game/services/PushService.h"
#include "game/social/user/UserModel.h"
#include "game/startup/login/CoreLoginDelegate.h"
#include "game/startup/login/LoginFrameLogic.h"
#include "game/startup/login/LoginState.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"
#include "game/startup/login/StateAuthInit.h"
#include "game/startup/login/StateLoginExternalAccount.h"
#include "game/startup/login/StateUserLogin.h"
#include "game/ui/UiFind.h"
#include "platform/android/JavaClass.h"
#include "platform/engine/app/Application.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/app/Prefs.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/sdk/MarloSDKFake.h"
#include "tests/game/startup/login/LoginTestSupport.h"
#include "server/stream/StreamPeer.h"
#include "tests/framework/core/support/Pump.h"

namespace skarn::test {
namespace {

using FS = orn::GUIFrame::FrameState;
using Journal = std::vector<std::string>;
using eng::sdk::MarloCallback;
using eng::sdk::MarloSDKFake;

// Returns the id itself behind a marker, so the tests can check which text was chosen without
// depending on any real translation. "T:" marks a plain text and "F:" a format with one argument.
class Loc : public orn::ILocaliser {
public:
    std::string GetCurLanguage() override { return "sv"; }
    std::string GetLocString(std::string_view id) override {
        // These ids get a placeholder: "ID_LOGIN_ERROR_CODE" becomes "F:ID_LOGIN_ERROR_CODE({0})",
        // and code 7 then shows as "F:ID_LOGIN_ERROR_CODE(7)". Another id that takes an argument
        // has to be matched here too, or the argument will not appear in the text.
        if (id.ends_with("_LABEL") || id == "ID_LOGIN_ERROR_CODE" || id == "ID_LOGIN_MAINTENANCE_END_AT")
            return "F:" + std::string(id) + "({0})";
        return "T:" + std::string(id);
    }
};

// Keeps auth_init waiting (never ready) and registers the two models, recording the later hooks with what
// the models held at that moment.
class ModelsDelegate : public ILoginDelegate {
public:
    explicit ModelsDelegate(Journal& j) : j_(j) {}
    void Start(LoginState& st) override {
        InstallLoginCore(st);
        // Called by hand because auth_init never becomes ready here. The models must exist before
        // a test moves the chain to the steps that write to them.
        OnPreLogin();
    }
    bool IsReady() override { return false; }
    void OnPreLogin() override {
        orn::GameMgr& gm = orn::App::GameMgr();
        // Each model is added only when it is absent, so another call keeps the registered one and
        // what it holds.
        if (withModels && gm.GetModel(LoginModel::MODEL_ID) == nullptr) gm.AddModel(std::make_unique<LoginModel>());
        if (withModels && gm.GetModel(UserModel::MODEL_ID) == nullptr) gm.AddModel(std::make_unique<UserModel>());
    }
    void OnAuthInit(const proto::AuthInitResult&) override {}
    void OnOrnMgrsFinish() override {}
    void OnAccountLogin(const proto::AuthAccountLoginResult& r) override {
        j_.push_back("OnAccountLogin " + r.token() + " in " + Cur());
    }
    void OnUserLogin(const proto::AuthUserLoginResult& r) override {
        orn::GameMgr& gm = orn::App::GameMgr();
        auto* lm = gm.GetModel<LoginModel>();
        auto* um = gm.GetModel<UserModel>();
        // Puts the reply's token next to what the models hold at this moment, with "-" for a
        // missing model or value. Equal tokens in one entry, as in "OnUserLogin stk-1
        // login:stk-1", prove that the models were filled before the hook ran.
        j_.push_back("OnUserLogin " + r.stoken() + " login:" + (lm ? lm->LoginData.stoken() : "-") +
                     " uid:" + (um && um->Uid ? *um->Uid : "-") + " name:" + (um && um->UserName ? *um->UserName : "-") +
                     " in " + Cur());
    }
    void OnPostLogin() override {}
    void OnFailedLogin() override {}
    void Destroy() override {}

    // Has to be set before the state starts, since Start already registers the models.
    bool withModels = true;

private:
    static std::string Cur() {
        auto* st = orn::App::GameMgr().GetState<LoginState>();
        return st ? st->CurrentSubStateName() : "";
    }
    Journal& j_;
};

// Runs the log-in steps against the local server and the SDK fake. The chain rests in auth_init
// after StartLogin; a test then sets the server's replies and the shared props, moves to the step
// it wants with ChangeState, and pumps frames until the answer has taken effect.
class LoginAccountThreadedTest : public LoginFixture {
protected:
    LoginAccountThreadedTest() {
        // The bridge is reset here and again in the destructor, so that a failure scripted by one
        // test does not carry over into the next.
        eng::JavaBridge::Reset();
        MarloSDKFake::Install();
        orn::NetHooks::SetLocaliser(&loc_);
        StartServer();
    }
    ~LoginAccountThreadedTest() override {
        // The hook holds a plain pointer to the member loc_. It is cleared in the destructor body,
        // which runs before the members are destroyed, so it does not dangle.
        orn::NetHooks::SetLocaliser(nullptr);
        eng::JavaBridge::Reset();
    }

    ServerInfo LoginServer() {
        ServerInfo s;
        s.name = "default";
        s.apiurl = server().HttpUrl();
        return s;
    }
    static UserInfo LoginUser() {
        UserInfo u;
        u.deviceId = "dev-1";
        return u;
    }
    // Leaves the chain in auth_init. The flag is set on the delegate before it is moved into the
    // state, because afterwards the state owns it and may already have started it.
    LoginState& StartLogin(bool withModels = true) {
        auto d = std::make_unique<ModelsDelegate>(j);
        d->withModels = withModels;
        LoginState* st =
            gm().AddState(std::make_unique<LoginState>(LoginServer(), LoginUser(), std::move(d)));
        gm().SetActiveState(LoginState::kID);
        return *st;
    }
    // The log-in again from its start; the old chain is freed two frames later.
    void RestartLogin() {
        st().Restart(LoginServer(), LoginUser());
        th().Step(2);
    }
    // Frames until pred holds: the log-in's timers run on the host clock, the servers answer in wall time; the
    // wait ends once both have passed.
    bool Pump(const std::function<bool()>& pred, int maxFrames = 1200) {
        return orn::testing::PumpUntil(th().clock(), pred, [this] { Frame(); },
                                       orn::testing::PumpBound::AtLeastFrames(maxFrames, 20000));
    }
    // One frame after a little real time for the workers, so the host does not race past their answers.
    void Frame() {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        th().Step();
    }
    // This and the next three accessors dereference unchecked and need a log-in state, so
    // StartLogin has to come first.
    LoginState& st() { return *gm().GetState<LoginState>(); }
    LoginSubStateManager& mgr() { return *st().StateManager(); }
    LoginSubStateSharedProps& props() { return *mgr().Props(); }
    std::string Cur() { return st().CurrentSubStateName(); }
    LoginModel* lm() { return gm().GetModel<LoginModel>(); }
    UserModel* um() { return gm().GetModel<UserModel>(); }
    MarloSDKFake& fake() { return *MarloSDKFake::Current(); }
    // A frame that does not exist reads as Closed, the same as one that was closed. The tests can
    // therefore use one check for a dialog that never opened and one already freed.
    FS State(const std::string& id) {
        orn::GUIFrame* f = fm().GetFrame(id);
        return f ? f->State() : FS::Closed;
    }
    // Opening a frame takes several frames of the host, so dialogs are waited for with this before
    // their texts are read or their buttons clicked.
    bool Ready(const std::string& id) {
        return Pump([&] { return State(id) == FS::Ready; });
    }
    eng::SceneObject* Root(const std::string& id) {
        orn::GUIFrame* f = fm().GetFrame(id);
        return f ? f->Root() : nullptr;
    }
    std::string Text(const std::string& id, const char* path) {
        auto* t = ui::FindComp<eng::Text>(Root(id), path);
        return t ? t->text() : "<none>";
    }
    // Invokes the button's handler directly, without any input event, so what the handler does at
    // once can be checked on the next line. The ASSERT only leaves this helper; the calling test
    // goes on after a failure.
    void Click(const std::string& id, const char* path) {
        auto* b = ui::FindComp<eng::Button>(Root(id), path);
        ASSERT_NE(b, nullptr) << id << "/" << path;
        b->onClick.Invoke();
    }
    int CountLines(const std::string& part) {
        int n = 0;
        for (const auto& l : Lines())
            if (l.find(part) != std::string::npos) ++n;
        return n;
    }
    // Searches every captured line for the tokens and device ids used by the server's replies and
    // the SDK fake. The entry with the backslash is the SDK token from PublisherLogIn as it looks
    // once escaped inside the JSON log-in data. A new secret in a reply needs its own entry here.
    void NoSecretLogged() {
        for (const auto& l : Lines())
            for (const char* secret : {"acct-token", "push-token", "chat-token", "stage-token", "t\\\"x", "fake-marlo-token",
                                       "fake-android-id", "fake-ad-id"})
                EXPECT_EQ(l.find(secret), std::string::npos) << l;
    }

    void PublisherLogIn(const char* env, const char* name, const char* data);

    Journal j;
    Loc loc_;
};

// Follows the whole device log-in with one realm and no messages, from the external-account step
// to init_services, and compares what the server received, what the shared props carry and what
// the two models hold.
TEST_F(LoginAccountThreadedTest, DeviceLogInRunsThroughToTheServicesStep) {
    StartLogin();
    auto screen = std::make_shared<orn::GUIFrameInfo>();
    screen->ID = "ui_login";
    screen->Layer = fm().GetGUIFrameLayer("ui_panel");
    // The frame shares its logic object with the shared props. The status and account id that the
    // steps write there are what the opened frame shows.
    screen->Logic = props().FrameLogic;
    fm().Open(screen);
    ASSERT_TRUE(Ready("ui_login"));
    AppDef::Authenticator = "device";
    mgr().ChangeState("login_external_account");
    // Handed on inside its own Start.
    EXPECT_EQ(props().AuthName, "device");
    EXPECT_EQ(props().AuthData, "dev-1");
    EXPECT_EQ(Cur(), "account_login");
    // No frame has run since ChangeState, so the account step must have written its status line
    // inside its own Start.
    EXPECT_EQ(props().FrameLogic->GetStatus(), "T:ID_LOGIN_STATUS_ACCOUNT_LOGIN");
    ASSERT_TRUE(Pump([&] { return Cur() == "init_services"; }));
    EXPECT_EQ(Text("ui_login", "top/Info/Aid"), "F:ID_LOGIN_AID_LABEL(A-100)");
    // The services step now writes its own line.
    EXPECT_EQ(props().FrameLogic->GetStatus(), "T:ID_LOGIN_STATUS_INIT_SERVICES");

    const auto acc = auth().AccountRequests();
    ASSERT_EQ(acc.size(), 1u);
    EXPECT_EQ(acc[0].authname(), "device");
    EXPECT_EQ(acc[0].authdata(), "dev-1");
    EXPECT_EQ(acc[0].deviceid(), "dev-1");
    EXPECT_EQ(acc[0].platform(), orn::SysUtil::Platform());
    EXPECT_EQ(acc[0].channel(), AppDef::Channel);
    EXPECT_EQ(acc[0].lang(), "sv");
    // The messages are compared by their serialised bytes, as protobuf classes have no equality
    // operator. The model must hold exactly the request that went out.
    EXPECT_EQ(lm()->AccountLoginData.SerializeAsString(), acc[0].SerializeAsString());
    EXPECT_EQ(lm()->AccountLoginResultData.token(), "acct-token");
    EXPECT_EQ(um()->AccountToken, "acct-token");
    EXPECT_EQ(um()->AuthID, "auth-1");
    EXPECT_EQ(props().Token, "acct-token");
    ASSERT_EQ(props().Realms.size(), 1u);
    EXPECT_EQ(props().RealmID, "r1"); // one realm: taken without a list
    EXPECT_EQ(State("ui_login_msg"), FS::Closed);
    EXPECT_EQ(State("ui_login_select_realm"), FS::Closed);

    const auto users = auth().UserRequests();
    ASSERT_EQ(users.size(), 1u);
    const proto::AuthUserLogin& u = users[0];
    EXPECT_EQ(u.token(), "acct-token");
    EXPECT_EQ(u.deviceid(), "dev-1");
    EXPECT_EQ(u.realmid(), "r1");
    EXPECT_EQ(u.platform(), orn::SysUtil::Platform());
    EXPECT_EQ(u.lang(), "sv");
    EXPECT_EQ(u.channel(), AppDef::Channel);
    EXPECT_EQ(u.version(), AppDef::Version);
    // The values with the "fake-" prefix come from the SDK fake, while the package name comes from
    // the application itself.
    EXPECT_EQ(u.cpachannel(), "fake-channel");
    EXPECT_EQ(u.cpapackname(), eng::Application::identifier());
    EXPECT_EQ(u.cpaandroidid(), "fake-android-id");
    EXPECT_EQ(u.cpaosversion(), "fake-os-1");
    EXPECT_EQ(u.cpadevicemodel(), "fake-model");
    EXPECT_EQ(u.cpagoogleaid(), "fake-ad-id");
    // These three test presence, not content: the fields must be left out of the request
    // altogether, and an empty string would already fail.
    EXPECT_FALSE(u.has_cpaidfa());
    EXPECT_FALSE(u.has_cpaappversion());
    EXPECT_FALSE(u.has_cpaopenid());
    EXPECT_GT(u.time().clienttime(), 0);
    EXPECT_TRUE(u.has_metadatainfo());
    // The request must offer gzip, which is read from the header the server recorded and not from
    // the message.
    EXPECT_NE(auth().UserRecorded()[0].acceptEncoding.find("gzip"), std::string::npos);
    EXPECT_EQ(lm()->LoginReqData.SerializeAsString(), u.SerializeAsString());
    EXPECT_EQ(auth().UidForToken("stk-1"), "u-1");

    // Models first, then the delegate, then the next step.
    EXPECT_EQ(j, (Journal{"OnAccountLogin acct-token in account_login",
                          "OnUserLogin stk-1 login:stk-1 uid:u-1 name:Pilot in user_login"}));
    EXPECT_EQ(props().UserLoginResponse.stoken(), "stk-1");
    // The user model is filled from the user log-in reply alone here; the account token and auth
    // id checked earlier came with the account reply.
    UserModel& m = *um();
    EXPECT_EQ(m.PushToken, "push-token");
    EXPECT_EQ(m.ChatToken, "chat-token");
    EXPECT_EQ(m.StageToken, "stage-token");
    EXPECT_EQ(m.Aid, "A-100");
    EXPECT_EQ(m.UserPortraitURL(), "pic_1");
    EXPECT_EQ(m.UserPortraitFrame, "frame_1");
    EXPECT_EQ(m.AllianceName, "Club");
    EXPECT_EQ(m.Flag(), "SE");
    EXPECT_EQ(m.LikeCount, 7);
    EXPECT_EQ(m.AvatarID(), "avatar_3");
    NoSecretLogged();
}

// Shared body of the two publisher tests, which differ in the environment and in the name and data
// expected in the account request. The SDK log-in has to happen exactly once in both.
void LoginAccountThreadedTest::PublisherLogIn(const char* env, const char* name, const char* data) {
    StartLogin();
    AppDef::Authenticator = "marlo";
    AppDef::Env = env;
    // A stalled account reply holds the chain in account_login, so the props and the request can
    // be inspected before anything later changes them.
    Reply stalled = Reply::Code(0);
    stalled.stall = true;
    auth().SetAccountReply(stalled);
    // The id is 2^53 + 1, which a double cannot hold: passing through one would turn it into
    // 9007199254740992. The quote in the token checks the escaping. Both are chosen to break a
    // careless conversion to JSON.
    fake().Script("startLogin", MarloCallback::LoginFinish(9007199254740993, "t\"x", "quick", 5));
    mgr().ChangeState("login_external_account");
    // The SDK answers from its own thread, so the step must still be waiting straight after
    // ChangeState, unlike the device path, which hands on within the same call.
    EXPECT_EQ(Cur(), "login_external_account");
    ASSERT_TRUE(Pump([&] { return auth().AccountRequests().size() == 1; }));
    EXPECT_EQ(Cur(), "account_login");
    EXPECT_EQ(props().AuthName, name);
    EXPECT_EQ(props().AuthData, data);
    EXPECT_EQ(auth().AccountRequests()[0].authdata(), data);
    EXPECT_EQ(fake().Count("startLogin"), 1);
    EXPECT_TRUE(Logged("marlo login succeed"));
    // Stop removed both handlers.
    MarloSDKListener& l = *MarloSDKProxy::Instance().Listener();
    EXPECT_TRUE(l.LoginSuccessEvent.Empty());
    EXPECT_TRUE(l.LoginFailedEvent.Empty());
    NoSecretLogged();
}

TEST_F(LoginAccountThreadedTest, PublisherLogInOutsideRegulationSendsTheSdkAccountAsJson) {
    // In a raw string the backslash stands for itself, so the expected text holds the escaped
    // quote. The id has to appear as a plain number with all its digits.
    PublisherLogIn("production", "marlo", R"({"app_uid":9007199254740993,"app_token":"t\"x"})");
}

TEST_F(LoginAccountThreadedTest, PublisherLogInUnderRegulationStillSendsTheDevice) {
    // The SDK log-in still runs, as PublisherLogIn checks its count, but its account is not used:
    // the request carries the device name and id.
    PublisherLogIn("regulation", "device", "dev-1");
}

TEST_F(LoginAccountThreadedTest, SdkFailureShowsTheCodeAndRetrySubscribesOnce) {
    StartLogin();
    AppDef::Authenticator = "marlo";
    // Keeps the chain in account_login after the later success, so a second hand-on or a doubled
    // request would show there.
    Reply stalled = Reply::Code(0);
    stalled.stall = true;
    auth().SetAccountReply(stalled);
    fake().Script("startLogin", MarloCallback::LoginFailed("quick", 7));
    mgr().ChangeState("login_external_account");
    ASSERT_TRUE(Ready("ui_login_error"));
    EXPECT_TRUE(Logged("marlo login failed"));
    EXPECT_EQ(Text("ui_login_error", "Body/Remark"), "F:ID_LOGIN_ERROR_CODE(7)");
    // Retry: a new SDK log-in, the handlers still once each; one success hands on once.
    fake().Script("startLogin", MarloCallback::LoginFinish(5, "tok", "quick", 5));
    Click("ui_login_error", "BottomButtons/Confirm");
    ASSERT_TRUE(Pump([&] { return fake().Count("startLogin") == 2; }));
    MarloSDKListener& l = *MarloSDKProxy::Instance().Listener();
    // A retry that subscribed again without giving up the first handler would give 2 here, and one
    // SDK success would then be handled twice.
    EXPECT_EQ(l.LoginSuccessEvent.Count(), 1u);
    EXPECT_EQ(l.LoginFailedEvent.Count(), 1u);
    ASSERT_TRUE(Pump([&] { return auth().AccountRequests().size() == 1; }));
    // A few more frames give a doubled handler the chance to send its second request before the
    // count is checked.
    th().Step(5);
    EXPECT_EQ(Cur(), "account_login");
    EXPECT_EQ(auth().AccountRequests().size(), 1u);
}

TEST_F(LoginAccountThreadedTest, LateSdkAnswerToAStepNoLongerCurrentIsIgnored) {
    StartLogin();
    AppDef::Authenticator = "marlo";
    fake().Script("startLogin", MarloCallback::LoginFinish(5, "tok", "quick", 5));
    auto* ext = dynamic_cast<StateLoginExternalAccount*>(mgr().GetState("login_external_account"));
    ASSERT_NE(ext, nullptr);
    mgr().ChangeState("login_external_account");
    // Waits for the SDK thread without running a frame. The answer has been given but the game
    // thread has not handled it, which is the gap this test needs.
    ASSERT_TRUE(fake().WaitIdle());
    // The step is no longer current when its answer is raised: the handler must not hand on.
    mgr().ChangeState("init_services");
    MarloSDKListener& l = *MarloSDKProxy::Instance().Listener();
    EXPECT_TRUE(l.LoginSuccessEvent.Empty());
    // Calls the handler directly as well. Removing the subscription covers the usual case; this
    // covers the handler's own check that its step is still the current one.
    ext->OnMarloLoginSucc(5, "tok", MarloLoginType::TYPE_QUICK_LOGIN);
    th().Step(3);
    EXPECT_EQ(Cur(), "init_services");
    EXPECT_TRUE(auth().AccountRequests().empty());
}

TEST_F(LoginAccountThreadedTest, UnknownAuthenticatorKeepsTheChainWhereItIs) {
    StartLogin();
    AppDef::Authenticator = "x";
    mgr().ChangeState("login_external_account");
    th().Step(5);
    EXPECT_EQ(Cur(), "login_external_account");
    EXPECT_TRUE(Logged("unsupport authenticator:x"));
    // The unknown name must be turned down before the SDK is touched, so not even the proxy object
    // exists.
    EXPECT_EQ(MarloSDKProxy::Existing(), nullptr);
}

TEST_F(LoginAccountThreadedTest, AccountFailuresOpenTheErrorDialogAndRetryPostsANewRequest) {
    struct Case {
        const char* what;
        Reply reply;
        int code;
        const char* line;
    };
    // The first case is a code sent by the server, which the dialog shows as it is. In the second
    // the server reports 0 but the body does not decode as the expected message, and the step
    // reports -1 itself.
    const std::vector<Case> cases = {
        {"server code", Reply::Code(5), 5, "account login failed: [uri]"},
        {"no decode", Reply::Code(0, "\xff\xff\xff"), -1, "decode response failed:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (gm().GetState<LoginState>() == nullptr) StartLogin();
        j.clear();
        AppDef::Authenticator = "device";
        auth().SetAccountReply(c.reply);
        // The server keeps counting across the cases, so each case compares with the count at its
        // start: one request for the failure and one for the retry make before + 2.
        const std::size_t before = auth().AccountRequests().size();
        mgr().ChangeState("login_external_account");
        ASSERT_TRUE(Ready("ui_login_error"));
        EXPECT_TRUE(Logged(c.line));
        EXPECT_EQ(Text("ui_login_error", "Body/Remark"), "F:ID_LOGIN_ERROR_CODE(" + std::to_string(c.code) + ")");
        EXPECT_TRUE(j.empty());
        EXPECT_EQ(Cur(), "account_login");
        // Retry with the server answering again: a newly built request, which the model then holds.
        Reply stalled = Reply::Code(0);
        stalled.stall = true;
        auth().SetAccountReply(stalled);
        // Changes the input between the failure and the retry. "dev-2" can reach the model only if
        // the request is built again from the props, not if the old one is sent once more.
        props().AuthData = "dev-2";
        Click("ui_login_error", "BottomButtons/Confirm");
        ASSERT_TRUE(Pump([&] { return auth().AccountRequests().size() == before + 2; }));
        EXPECT_EQ(lm()->AccountLoginData.authdata(), "dev-2");
        server().ReleaseStalled();
        // The released reply may end in an error or move the chain on, and either is accepted.
        // Waiting for it here keeps it from arriving in the middle of the next case.
        ASSERT_TRUE(Pump([&] { return State("ui_login_error") == FS::Ready || Cur() != "account_login"; }));
        th().Step(3);
        fm().Close("ui_login_error");
        th().Step(3);
    }
    EXPECT_TRUE(Logged("[errcode]5"));
}

TEST_F(LoginAccountThreadedTest, MaintenanceCodeIsTheFiltersAndNeverReachesTheStep) {
    StartLogin();
    AppDef::Authenticator = "device";
    // The maintenance answer is handled before the account step sees it, so the step neither logs
    // a failure nor opens its dialog and simply remains current.
    auth().SetAccountReply(AuthInitReplies::Maintenance({{"sv", "closed for now"}}));
    mgr().ChangeState("login_external_account");
    // The maintenance notice belongs to the loading screen held by the auth_init step, which can
    // be fetched by name although it is no longer current.
    auto* init = dynamic_cast<StateAuthInit*>(mgr().GetState(StateAuthInit::NAME));
    ASSERT_NE(init, nullptr);
    ASSERT_TRUE(Pump([&] {
        eng::SceneObject* o = ui::FindObj(init->Loading(), "Maintenance");
        return o != nullptr && o->activeSelf();
    }));
    // The notice is already showing; these frames leave time for a wrong error dialog or log line
    // to turn up.
    th().Step(5);
    EXPECT_FALSE(Logged("account login failed"));
    EXPECT_TRUE(j.empty());
    EXPECT_EQ(State("ui_login_error"), FS::Closed);
    EXPECT_EQ(Cur(), "account_login");
}

TEST_F(LoginAccountThreadedTest, MessagesThenTheRealmListThenTheUserLogIn) {
    std::vector<proto::LoginMessage> msgs(1);
    msgs[0].set_title("Hello");
    msgs[0].set_content("news");
    // Two realms force the list to be shown, and one message makes login_msg stop for its dialog.
    // The existing user sits in the second realm, the one picked below.
    auth().SetAccountReply(AuthLoginReplies::Ok(AuthLoginReplies::Account(
        {AuthLoginReplies::Realm("r1"), AuthLoginReplies::Realm("r2")},
        {AuthLoginReplies::User("r2", "second")}, msgs)));
    StartLogin();
    AppDef::Authenticator = "device";
    mgr().ChangeState("login_external_account");
    ASSERT_TRUE(Ready("ui_login_msg"));
    EXPECT_EQ(Cur(), "login_msg");
    Click("ui_login_msg", "Title/CloseButton");
    ASSERT_TRUE(Ready("ui_login_select_realm"));
    EXPECT_EQ(Cur(), "select_realm");
    eng::SceneObject* tpl = ui::FindObj(Root("ui_login_select_realm"), "Button");
    ASSERT_NE(tpl, nullptr);
    std::vector<eng::SceneObject*> buttons;
    eng::Transform* parent = tpl->transform()->parent();
    // The frame copies a template button for each realm. The template is a sibling of its copies,
    // so it is skipped, and so is whatever is inactive; two realms must leave two buttons.
    for (int i = 0; i < parent->childCount(); ++i) {
        eng::SceneObject* c = parent->GetChild(i)->sceneObject();
        if (c != tpl && c->activeSelf()) buttons.push_back(c);
    }
    ASSERT_EQ(buttons.size(), 2u);
    // The buttons are expected in the order of the realm list, so index 1 is "r2". The click
    // stores the choice at once, before any frame runs.
    buttons[1]->GetComponent<eng::Button>()->onClick.Invoke();
    EXPECT_EQ(props().RealmID, "r2");
    ASSERT_TRUE(Pump([&] { return Cur() == "init_services"; }));
    ASSERT_EQ(auth().UserRequests().size(), 1u);
    EXPECT_EQ(auth().UserRequests()[0].realmid(), "r2");
}

TEST_F(LoginAccountThreadedTest, WithoutMessagesTheRealmStepStartsInTheSameCall) {
    StartLogin();
    Reply stalled = Reply::Code(0);
    stalled.stall = true;
    auth().SetUserReply(stalled);
    // Two realms make select_realm stop at its list. A single one would be taken directly and the
    // chain would go on to user_login.
    props().Realms = {AuthLoginReplies::Realm("r1"), AuthLoginReplies::Realm("r2")};
    std::vector<std::string> started;
    // Records each step as it starts. No frame runs before the comparison, so both names can be
    // there only if login_msg hands on inside its own Start.
    mgr().AddSubStateStarted([&](const std::string& n) { started.push_back(n); });
    mgr().ChangeState("login_msg");
    EXPECT_EQ(started, (std::vector<std::string>{"login_msg", "select_realm"}));
    th().Step(5);
    EXPECT_EQ(State("ui_login_msg"), FS::Closed);
}

TEST_F(LoginAccountThreadedTest, NoRealmIsAnErrorAndItsRetryAsksTheServerAgain) {
    StartLogin();
    Reply stalled = Reply::Code(0);
    stalled.stall = true;
    auth().SetAccountReply(stalled);
    // Entered directly, without an account reply, so the realm list in the props is empty.
    mgr().ChangeState("select_realm");
    EXPECT_TRUE(Logged("no realm in account login reply"));
    ASSERT_TRUE(Ready("ui_login_error"));
    EXPECT_EQ(Text("ui_login_error", "Body/Remark"), "F:ID_LOGIN_ERROR_CODE(-1)");
    EXPECT_EQ(props().RealmID, "");
    Click("ui_login_error", "BottomButtons/Confirm");
    // The retry goes back to account_login instead of repeating select_realm, which would find the
    // same empty list again.
    ASSERT_TRUE(Pump([&] { return auth().AccountRequests().size() == 1; }));
    EXPECT_EQ(Cur(), "account_login");
}

TEST_F(LoginAccountThreadedTest, UserLogInPostsInItsFirstFrameWithTheMetadataInServiceOrder) {
    StartLogin();
    auto* ms = gm().GetService<orn::MetadataService>();
    ASSERT_NE(ms, nullptr);
    // The names are added out of alphabetical order on purpose: a sorted list would put "kvconf"
    // first, while the request must keep the order in which they were added.
    for (const char* name : {"matching", "kvconf", "mapconf"}) ms->AddMetadata(std::make_shared<orn::Metadata>(name, 300));
    th().Step(); // a fresh install: the cache has been looked at, so all are ready
    props().Token = "acct-token";
    props().RealmID = "r9";
    mgr().ChangeState("user_login");
    // Built and handed to the router inside Start.
    ASSERT_EQ(lm()->LoginReqData.metadatainfo().metadatalist_size(), 3);
    ASSERT_TRUE(Pump([&] { return auth().UserRequests().size() == 1; }));
    const auto reqs = auth().UserRequests();
    const auto& list = reqs[0].metadatainfo().metadatalist();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].name(), "matching");
    EXPECT_EQ(list[1].name(), "kvconf");
    EXPECT_EQ(list[2].name(), "mapconf");
    EXPECT_FALSE(list[0].has_hash()); // holds none yet
    EXPECT_EQ(auth().UserRequests()[0].realmid(), "r9");
    ASSERT_TRUE(Pump([&] { return Cur() == "init_services"; }));
}

TEST_F(LoginAccountThreadedTest, UserLogInMaintenanceShowsTheDialogFillsNoModelAndRetryPostsAgain) {
    StartLogin();
    // Two hours and ten minutes from now, 7200 + 600 = 7800 s, so the announced end lies well
    // ahead while the test runs.
    const std::int64_t end = orn::SysTimeUtil::GetCurrentTimestamp() + 2 * 3600 + 600;
    auth().SetUserReply(AuthLoginReplies::Ok(AuthLoginReplies::Maintenance("back soon", end)));
    mgr().ChangeState("user_login");
    ASSERT_TRUE(Ready("ui_login_maintenance"));
    EXPECT_EQ(Text("ui_login_maintenance", "Body/Content"), "back soon");
    // The shared props keep the maintenance reply, but the models must not: they are filled only
    // by a real log-in, and the delegate's hook is held back with them.
    EXPECT_TRUE(props().UserLoginResponse.maintenance());
    EXPECT_FALSE(lm()->LoginData.maintenance());
    EXPECT_FALSE(um()->Uid.has_value());
    EXPECT_TRUE(j.empty());
    EXPECT_EQ(Cur(), "user_login");
    auth().SetUserReply(AuthLoginReplies::Ok(AuthLoginReplies::User()));
    Click("ui_login_maintenance", "BottomButtons/Confirm");
    ASSERT_TRUE(Pump([&] { return Cur() == "init_services"; }));
    // One request brought the maintenance answer and one came from the dialog's button, so the
    // retry posts exactly once.
    EXPECT_EQ(auth().UserRequests().size(), 2u);
    EXPECT_EQ(um()->Uid, "u-1");
}

TEST_F(LoginAccountThreadedTest, UserLogInFailures) {
    struct Case {
        int code;
        const char* frame;
        const char* title;
        bool logged;
    };
    // Code 1509 opens the fatal dialog with the ban text and logs no failure. Code 5 stands for
    // the other failures: it opens the error dialog and is logged.
    for (const Case& c : {Case{1509, "ui_login_fatal", "T:ID_LOGIN_ERROR_TITLE", false},
                          Case{5, "ui_login_error", "T:ID_LOGIN_ERROR_TITLE", true}}) {
        SCOPED_TRACE(c.code);
        if (gm().GetState<LoginState>() == nullptr) StartLogin();
        auth().SetUserReply(Reply::Code(c.code));
        mgr().ChangeState("user_login");
        ASSERT_TRUE(Ready(c.frame));
        EXPECT_EQ(Text(c.frame, "Title/Text"), c.title);
        if (c.code == 1509) EXPECT_EQ(Text(c.frame, "Body/Content"), "T:ID_LOGIN_USER_BANNED");
        EXPECT_EQ(Logged("auth user login failed: [uri]"), c.logged);
        // Checks the dialog of the opposite case, so that one failure never opens both.
        EXPECT_EQ(State(c.code == 1509 ? "ui_login_error" : "ui_login_fatal"), FS::Closed);
        EXPECT_EQ(Cur(), "user_login");
        // Closes the dialog and lets a few frames pass, since the next case starts by expecting it
        // to be gone.
        fm().Close(c.frame);
        th().Step(3);
    }
    EXPECT_TRUE(Logged("[errcode]5"));
}

TEST_F(LoginAccountThreadedTest, WithoutModelsTheWritesAreSkippedWithAWarning) {
    StartLogin(false);
    AppDef::Authenticator = "device";
    mgr().ChangeState("login_external_account");
    ASSERT_TRUE(Pump([&] { return Cur() == "init_services"; }));
    EXPECT_TRUE(Logged("model not registered: LoginModel"));
    EXPECT_TRUE(Logged("model not registered: UserModel"));
    // The missing models only cost the writes: both hooks still run, one for the account and one
    // for the user log-in.
    EXPECT_EQ(j.size(), 2u);
}

TEST_F(LoginAccountThreadedTest, WithoutTheSdkTheUserLogInStillPostsWithEmptyDeviceFields) {
    // Scripted before the log-in starts, so that the proxy finds no SDK instance when it is first
    // needed.
    eng::JavaBridge::ScriptFailure(MarloSDKFake::PROXY_CLASS, "getInstance", eng::JAVA_CALL_FAILED, "none");
    StartLogin();
    mgr().ChangeState("user_login");
    ASSERT_TRUE(Pump([&] { return auth().UserRequests().size() == 1; }));
    const proto::AuthUserLogin u = auth().UserRequests()[0];
    EXPECT_EQ(u.cpachannel(), "");
    EXPECT_EQ(u.cpaandroidid(), "");
    EXPECT_EQ(u.cpaosversion(), "");
    EXPECT_EQ(u.cpadevicemodel(), "");
    EXPECT_EQ(u.cpagoogleaid(), "");
    // Each of the five fields read above should leave a line. The check is a lower bound because
    // other calls to the SDK may log the same text.
    EXPECT_GE(CountLines("publisher sdk not available"), 5);
    EXPECT_FALSE(MarloSDKProxy::Instance().Running());
}

TEST_F(LoginAccountThreadedTest, PushedBanAndKickOutOpenTheFatalDialogAndSurviveRestarts) {
    StreamPeer peer;
    ASSERT_TRUE(peer.Start());
    StartLogin();
    auto* push = gm().AddService(std::make_unique<PushService>("127.0.0.1:" + std::to_string(peer.Port()), "push-token"));
    ASSERT_NE(push, nullptr);
    ASSERT_TRUE(Pump([&] { return push->Ready(); }));
    orn::StreamMsgRouter& r = push->Router();
    // Stands in for the services step: the chain stays in auth_init here, and the event alone
    // makes the handlers register.
    auto postLogin = [&] { gm().EventMgr().EmitEvent(PostLoginEvt()); };
    // The handlers must not be there merely because the service exists or the log-in has started;
    // they come with the post-login event.
    EXPECT_FALSE(r.HasHandler(orn::Opcode::SCUserBanned));
    postLogin();
    EXPECT_TRUE(r.HasHandler(orn::Opcode::SCUserBanned));
    EXPECT_TRUE(r.HasHandler(orn::Opcode::SCUserKickedOut));

    peer.Send(orn::Opcode::SCUserBanned, "");
    ASSERT_TRUE(Ready("ui_login_fatal"));
    EXPECT_TRUE(Logged("receive a push message: user banned"));
    EXPECT_EQ(Text("ui_login_fatal", "Body/Content"), "T:ID_LOGIN_USER_BANNED");
    fm().Close("ui_login_fatal");
    ASSERT_TRUE(Pump([&] { return State("ui_login_fatal") == FS::Closed; }));
    th().Step(10); // the closed frame is freed
    peer.Send(orn::Opcode::SCUserKickedOut, "");
    ASSERT_TRUE(Ready("ui_login_fatal"));
    EXPECT_TRUE(Logged("receive a push message: user kicked off"));
    EXPECT_EQ(Text("ui_login_fatal", "Title/Text"), "T:ID_COMMON_USER_KICKED_OUT_TITLE");
    EXPECT_EQ(Text("ui_login_fatal", "Body/Content"), "T:ID_COMMON_USER_KICKED_OUT_CONTENT");
    fm().Close("ui_login_fatal");
    th().Step(3);

    // The second round shows that handlers registered after a restart are given back as well, not
    // only those of the first chain.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        RestartLogin(); // the old chain is freed, and its handlers with it
        EXPECT_FALSE(r.HasHandler(orn::Opcode::SCUserBanned));
        postLogin();
        EXPECT_TRUE(r.HasHandler(orn::Opcode::SCUserBanned));
        EXPECT_TRUE(r.HasHandler(orn::Opcode::SCUserKickedOut));
    }
    EXPECT_FALSE(Logged("duplicate msg handler register"));
    // Three chains have existed by now, the first one and two restarts. Only the living one may
    // still listen, or one event would register handlers several times.
    EXPECT_EQ(gm().EventMgr().HandlerCount(PostLoginEvt::EVT_POST_LOGIN), 1u);
    NoSecretLogged();
}

// The user log-in step's waits for the metadata, held by a database that answers only when told: its cache
// look-ups run on its worker and are answered on the frames it is updated in. It outlives the application,
// which the fixture shuts down first.
class UserLoginWaitTest : public LoginAccountThreadedTest {
protected:
    // Replaces the metadata service by one over the held database, with these blobs cached by this version.
    void HoldMetadata(std::initializer_list<const char*> names) {
        // The service set up by the log-in is removed first, so StartLogin has to be called before
        // this helper.
        gm().RemoveService<orn::MetadataService>();
        const std::string path = eng::Paths::persistentDataPath() + "/held.db";
        std::ofstream(path).close(); // an empty file is an empty database: no source to copy
        held = std::make_unique<orn::DB>(path, "");
        held->Start();
        ASSERT_TRUE(held->Ready());
        orn::MetadataServiceConfig cfg;
        cfg.AppId = AppDef::AppId;
        cfg.Version = AppDef::Version;
        cfg.DB = held.get();
        auto* ms = gm().AddService(std::make_unique<orn::MetadataService>(std::move(cfg)));
        ASSERT_NE(ms, nullptr);
        for (const char* name : names) {
            // Marks the blob as cached by the running version, which makes the service look it up
            // in the database. Without the mark there is nothing to look up and the blob is ready
            // after a frame, as on a fresh install.
            eng::Prefs::SetString(AppDef::AppId + ".metadata.version." + name, AppDef::Version);
            ms->AddMetadata(std::make_shared<orn::Metadata>(name, 300));
        }
        // Frames alone must not make the blobs ready, because nothing calls Update on the held
        // database. If they were, the tests built on this would pass without any waiting.
        th().Step(3);
        ASSERT_FALSE(AllReady());
    }
    bool AllReady() {
        // An empty list counts as ready, so a test has to name at least one blob to get a wait.
        for (const auto& m : gm().GetService<orn::MetadataService>()->Metadatas())
            if (!m->Ready()) return false;
        return true;
    }
    // Lets the database answer: the blobs are ready within a few frames.
    void Release() {
        ASSERT_TRUE(Pump([&] {
            // The update sits inside the condition, so the database is driven once for each check
            // that Pump makes, and its answers are delivered there.
            held->Update();
            return AllReady();
        }));
    }
    // Frames with real time for the HTTP worker between them.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }

    std::unique_ptr<orn::DB> held;
};

// Nothing is sent while a blob is not ready; once all are, one request goes out, and the wait ends with it.
TEST_F(UserLoginWaitTest, TheRequestWaitsForEveryBlobAndGoesOutOnce) {
    StartLogin();
    HoldMetadata({"matching", "kvconf"});
    auth().SetUserReply(Reply::Code(5)); // the step stays, its error dialog open
    mgr().ChangeState("user_login");
    // Gives a request that was sent too early time to reach the server before the check for none.
    Frames(40);
    EXPECT_TRUE(auth().UserRequests().empty());
    Release();
    ASSERT_TRUE(Ready("ui_login_error"));
    // The answer has arrived and its dialog is open. The extra frames would let a wait that did
    // not end send a second request.
    Frames(60);
    ASSERT_EQ(auth().UserRequests().size(), 1u);
    EXPECT_EQ(auth().UserRequests()[0].metadatainfo().metadatalist_size(), 2);
    EXPECT_EQ(Cur(), "user_login");
}

// Leaving the step while it waits ends the wait: the blobs becoming ready later send nothing.
TEST_F(UserLoginWaitTest, LeavingTheStepWhileItWaitsSendsNothingLater) {
    StartLogin();
    HoldMetadata({"matching"});
    mgr().ChangeState("user_login");
    Frames(10);
    mgr().ChangeState("init_services");
    // The blobs become ready only now, with another step current, so a wait that outlived its step
    // would post here.
    Release();
    Frames(60);
    EXPECT_TRUE(auth().UserRequests().empty());
    // Coming back to the step sends at once: the blobs are ready.
    mgr().ChangeState("user_login");
    ASSERT_TRUE(Pump([&] { return auth().UserRequests().size() == 1; }));
}

// A retry of the step while it waits (its error dialog's button restarts it) keeps one wait, not two.
TEST_F(UserLoginWaitTest, ARetryWhileWaitingKeepsOneWait) {
    StartLogin();
    HoldMetadata({"matching"});
    auth().SetUserReply(Reply::Code(5));
    mgr().ChangeState("user_login");
    Frames(5);
    // Together with ChangeState this starts the step three times. If each start left its own wait,
    // releasing the blobs would send up to three requests.
    mgr().ReStart();
    mgr().ReStart();
    Frames(5);
    Release();
    ASSERT_TRUE(Ready("ui_login_error"));
    Frames(60);
    EXPECT_EQ(auth().UserRequests().size(), 1u);
}

// Without a push service the post-log-in wave registers nothing and says so; a later wave, with the service
// there, registers both.
TEST_F(LoginAccountThreadedTest, APostLogInWithoutThePushServiceRegistersNothingUntilALaterOne) {
    StreamPeer peer;
    ASSERT_TRUE(peer.Start());
    StartLogin();
    gm().EventMgr().EmitEvent(PostLoginEvt());
    EXPECT_TRUE(Logged("push service not registered: no ban or kick-out handler"));
    auto* push = gm().AddService(
        std::make_unique<PushService>("127.0.0.1:" + std::to_string(peer.Port()), "push-token"));
    ASSERT_NE(push, nullptr);
    // A missed event is not made up for: adding the service later does not register the handlers,
    // and it takes another post-login event.
    EXPECT_FALSE(push->Router().HasHandler(orn::Opcode::SCUserBanned));
    gm().EventMgr().EmitEvent(PostLoginEvt());
    EXPECT_TRUE(push->Router().HasHandler(orn::Opcode::SCUserBanned));
    EXPECT_TRUE(push->Router().HasHandler(orn::Opcode::SCUserKickedOut));
}

// What the step hands to the router: the log-in path with its own time-out, not the default one.
class TimeoutFilter : public orn::HttpFilter {
public:
    // Records into the test's own vector by reference, so the vector has to be there for as long
    // as requests pass through the filter.
    explicit TimeoutFilter(std::vector<std::pair<std::string, int>>& seen) : seen_(seen) {}
    void OnRequest(const std::shared_ptr<orn::HttpRequest>& req) override {
        seen_.emplace_back(req->Uri, req->Timeout);
        // The request must be passed on, otherwise it would end in this filter and the server
        // would never receive it.
        NextRequest(req);
    }

private:
    std::vector<std::pair<std::string, int>>& seen_;
};

TEST_F(LoginAccountThreadedTest, UserLogInIsSentWithItsOwnTimeOut) {
    StartLogin();
    std::vector<std::pair<std::string, int>> seen;
    // Added after the log-in has started but before the step posts, so the user log-in is the one
    // request recorded.
    orn::App::HttpMgr().Router().AddFilter(std::make_shared<TimeoutFilter>(seen));
    mgr().ChangeState("user_login");
    ASSERT_TRUE(Pump([&] { return auth().UserRequests().size() == 1; }));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, StateUserLogin::PATH);
    EXPECT_EQ(seen[0].second, StateUserLogin::REQUEST_TIMEOUT_MS);
    // Guards the check above it: if both time-outs were equal, a step that forgot to set its own
    // would still pass.
    EXPECT_NE(StateUserLogin::REQUEST_TIMEOUT_MS, orn::HttpRequest::DefaultTimeout);
}

// The ban and kick-out opcodes are shared with other modules: the step takes only a free one, and gives back
// only its own, across restarts of the log-in.
class PushHandlersTest : public LoginAccountThreadedTest {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests may use push without
    // checking it. They begin with a ready push connection and no post-login event sent yet.
    void SetUp() override {
        ASSERT_TRUE(peer.Start());
        StartLogin();
        push = gm().AddService(
            std::make_unique<PushService>("127.0.0.1:" + std::to_string(peer.Port()), "push-token"));
        ASSERT_NE(push, nullptr);
        ASSERT_TRUE(Pump([&] { return push->Ready(); }));
    }
    void PostLogin() { gm().EventMgr().EmitEvent(PostLoginEvt()); }
    StreamPeer peer;
    PushService* push = nullptr;
};

TEST_F(PushHandlersTest, AnotherModulesHandlerIsNeitherDoubledNorTakenAway) {
    orn::StreamMsgRouter& r = push->Router();
    // The first opcode is held by the other module and the second is left free for the step. The
    // text is the line the step would log if it handled the first one itself.
    struct Case {
        std::int32_t theirs, ours;
        const char* ourLine;
    };
    for (const Case& c : {Case{orn::Opcode::SCUserBanned, orn::Opcode::SCUserKickedOut, "user banned"},
                          Case{orn::Opcode::SCUserKickedOut, orn::Opcode::SCUserBanned, "user kicked off"}}) {
        SCOPED_TRACE(c.theirs);
        int heard = 0;
        // Only the address of this variable matters: it identifies the owner when the handler is
        // registered and again when it is removed.
        const int owner = 0;
        // Has to come before PostLogin, so that the step finds this opcode already taken when it
        // registers its own handlers.
        r.RegisterMsgHandler(c.theirs, &owner,
                             [&](orn::StreamMsgRouter&, const orn::StreamMsg&) { ++heard; });
        PostLogin();
        EXPECT_TRUE(r.HasHandler(c.ours));
        RestartLogin();
        EXPECT_TRUE(r.HasHandler(c.theirs)) << "the other module's handler stays";
        EXPECT_FALSE(r.HasHandler(c.ours));
        // Being registered is not enough: the message must still reach the other module after the
        // restart, and exactly once.
        peer.Send(c.theirs, "");
        ASSERT_TRUE(Pump([&] { return heard == 1; }));
        EXPECT_FALSE(Logged(std::string("receive a push message: ") + c.ourLine));
        // Frees the opcode for the next case, where the roles are swapped. The handler also refers
        // to heard, which ends with this pass of the loop.
        r.UnRegisterMsgHandler(c.theirs, &owner);
    }
    // The router logs these lines when an opcode is registered twice or removed by someone else.
    // Their absence shows that the step checks first and does not rely on the router refusing.
    EXPECT_FALSE(Logged("duplicate msg handler register"));
    EXPECT_FALSE(Logged("unregister msg handler of another owner"));
}

TEST_F(PushHandlersTest, AKickOutAfterARestartReachesTheNewStep) {
    orn::StreamMsgRouter& r = push->Router();
    PostLogin();
    RestartLogin();
    EXPECT_FALSE(r.HasHandler(orn::Opcode::SCUserBanned));
    EXPECT_FALSE(r.HasHandler(orn::Opcode::SCUserKickedOut));
    // Registers the handlers of the new chain; the two checks before it make sure that none of the
    // old chain are left to answer in its place.
    PostLogin();
    peer.Send(orn::Opcode::SCUserKickedOut, "");
    ASSERT_TRUE(Ready("ui_login_fatal"));
    EXPECT_TRUE(Logged("receive a push message: user kicked off"));
    EXPECT_EQ(Text("ui_login_fatal", "Title/Text"), "T:ID_COMMON_USER_KICKED_OUT_TITLE");
}

} // namespace
} // namespace skarn::test
