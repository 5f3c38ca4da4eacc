// "init_services" and "loading" against the test server's push and chat peers: the endpoints, the session
// token, success, the 30 s time-out, a logged-out connection and the error dialog's retry.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/time/Clock.h"
#include "framework/net/http/AuthFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/chat/ChatService.h"
#include "game/tutorial/TutorialManager.h"
#include "game/services/PushService.h"
#include "game/startup/login/CoreLoginDelegate.h"
#include "game/startup/login/LoginDialogs.h"
#include "game/startup/login/LoginState.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"
#include "game/startup/login/StateInitServices.h"
#include "game/startup/login/StateLoadingNextState.h"
#include "tests/game/startup/login/LoginTestSupport.h"
#include "tests/framework/core/support/Pump.h"
#include "server/stream/StreamPeer.h"

namespace skarn::test {
namespace {

using Journal = std::vector<std::string>;

// Keeps auth_init waiting and records the post-login and failed-log-in hooks with the sub-state current then.
class HooksDelegate : public ILoginDelegate {
public:
    // Only a reference to the journal is kept, so the entries land in the fixture's own j, where
    // the tests read them after the state has taken ownership of the delegate.
    explicit HooksDelegate(Journal& j) : j_(j) {}
    void Start(LoginState& st) override { InstallLoginCore(st); }
    // With this false the chain does not leave auth_init by itself; it moves on when StartServices
    // calls ChangeState.
    bool IsReady() override { return false; }
    void OnPreLogin() override {}
    void OnAuthInit(const proto::AuthInitResult&) override {}
    void OnOrnMgrsFinish() override {}
    void OnAccountLogin(const proto::AuthAccountLoginResult&) override {}
    void OnUserLogin(const proto::AuthUserLoginResult&) override {}
    void OnPostLogin() override { j_.push_back("OnPostLogin in " + Cur()); }
    void OnFailedLogin() override { j_.push_back("OnFailedLogin in " + Cur()); }
    void Destroy() override {}

private:
    // Looks the state up at the moment the hook runs, so an entry such as "OnPostLogin in loading"
    // proves that the sub-state had already changed before the hook was called. Without a log-in
    // state the name is empty.
    static std::string Cur() {
        auto* st = orn::App::GameMgr().GetState<LoginState>();
        return st ? st->CurrentSubStateName() : "";
    }
    Journal& j_;
};

std::string Addr(std::uint16_t port) {
    return "127.0.0.1:" + std::to_string(port);
}

// The peers, the reply and the journal are members with initialisers, so they exist before the
// constructor body runs. A test may replace an address in the reply, but it has to do so before
// StartServices copies the reply into the shared props.
class InitServicesThreadedTest : public LoginFixture {
protected:
    InitServicesThreadedTest() {
        StartServer();
        // EXPECT is used here because the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(push.Start());
        EXPECT_TRUE(chat.Start());
        reply.set_stoken("stk-secret");
        reply.set_pushserver(Addr(push.Port()));
        reply.set_pushtoken("push-tok");
        reply.set_chatserver(Addr(chat.Port()));
        reply.set_chattoken("chat-tok");
    }

    // The token and layout must suit the service that connects. With answer false the peer still
    // accepts the connection but leaves the log-in unanswered.
    static StreamPeerConfig Peer(StreamLayout layout, const char* token, bool answer = true) {
        StreamPeerConfig c;
        c.layout = layout;
        c.token = token;
        c.autoAnswer = answer;
        return c;
    }

    // The log-in state waiting in auth_init, then moved to "init_services" with the reply.
    LoginState& StartServices(const std::string& pushurl = {}, const std::string& chaturl = {}) {
        ServerInfo s;
        s.name = "default";
        s.apiurl = server().HttpUrl();
        UserInfo u;
        u.deviceId = "dev-1";
        // The manager takes ownership of the state and hands back a plain pointer, which stays
        // usable for the return below.
        LoginState* st =
            gm().AddState(std::make_unique<LoginState>(s, u, std::make_unique<HooksDelegate>(j)));
        gm().SetActiveState(LoginState::kID);
        // The overrides and the reply must be in place before ChangeState, because the step
        // creates both services from them inside that call. An empty override leaves the choice to
        // the address in the reply.
        props().Server.pushurl = pushurl;
        props().Server.chaturl = chaturl;
        props().UserLoginResponse = reply;
        mgr().ChangeState(StateInitServices::NAME);
        return *st;
    }
    // Frames until pred holds: the services' timers run on the host clock, the peers answer in wall time.
    bool Pump(const std::function<bool()>& pred, int maxFrames = 3000) {
        // The 200 microseconds of pacing give the peers' threads real time between frames. The
        // frame count is a lower bound, not a limit that alone ends the wait.
        return orn::testing::PumpPacedUntil(th().clock(), pred, [this] { th().Step(); },
                                            std::chrono::microseconds(200),
                                            orn::testing::PumpBound::AtLeastFrames(maxFrames, 20000));
    }
    // This accessor and those built on it dereference unchecked, so they may be used only after
    // StartServices has added the state.
    LoginState& st() { return *gm().GetState<LoginState>(); }
    LoginSubStateManager& mgr() { return *st().StateManager(); }
    LoginSubStateSharedProps& props() { return *mgr().Props(); }
    std::string Cur() { return st().CurrentSubStateName(); }
    // Fetches the step by name, not as the current one, so its State() can still be read as
    // "finished" once the chain has moved on to "loading".
    StateInitServices& services() {
        return *dynamic_cast<StateInitServices*>(mgr().GetState(StateInitServices::NAME));
    }
    PushService* pushSvc() { return gm().GetService<PushService>(); }
    ChatService* chatSvc() { return gm().GetService<ChatService>(); }
    bool ErrorShown() { return fm().GetFrame("ui_login_error") != nullptr; }
    // Counts lines, not occurrences: a line that holds the text twice still adds one.
    int CountLines(const std::string& part) {
        int n = 0;
        for (const auto& l : Lines())
            n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

    // Both tokens equal the ones the constructor writes into the reply. The two services use
    // different layouts, so the peers cannot be swapped.
    StreamPeer push{Peer(StreamLayout::Plain, "push-tok")};
    StreamPeer chat{Peer(StreamLayout::Id, "chat-tok")};
    proto::AuthUserLoginResult reply;
    Journal j;
};

// One start covers both cases: the push address comes from an override, while the empty chat
// override falls back to the reply.
TEST_F(InitServicesThreadedTest, EndpointsComeFromTheOverrideElseTheReply) {
    // These peers take the same tokens and layouts as the fixture's own, so only the port tells
    // which of them was reached.
    StreamPeer otherPush(Peer(StreamLayout::Plain, "push-tok"));
    StreamPeer otherChat(Peer(StreamLayout::Id, "chat-tok"));
    ASSERT_TRUE(otherPush.Start());
    ASSERT_TRUE(otherChat.Start());
    StartServices(Addr(otherPush.Port()), "");
    // The session token signs requests from now on, before the connections exist.
    auto* auth = orn::App::HttpMgr().Router().GetFilter<orn::AuthFilter>();
    ASSERT_NE(auth, nullptr);
    EXPECT_EQ(auth->SToken, "stk-secret");
    // No frame has run yet, so these checks also show that both services are created inside
    // ChangeState.
    ASSERT_NE(pushSvc(), nullptr);
    ASSERT_NE(chatSvc(), nullptr);
    EXPECT_EQ(pushSvc()->ServerUrl(), Addr(otherPush.Port()));
    EXPECT_EQ(chatSvc()->ServerUrl(), Addr(chat.Port()));
    EXPECT_EQ(pushSvc()->Token(), "push-tok");
    EXPECT_EQ(chatSvc()->Token(), "chat-tok");
    ASSERT_TRUE(Pump([&] { return !j.empty(); }));
    EXPECT_TRUE(otherPush.WaitAccepted(1000, 1));
    // The push address in the reply must not be tried at all once an override is given, not even
    // as a second choice.
    EXPECT_EQ(push.Accepted(), 0);
    for (const std::string& l : Lines()) {
        EXPECT_EQ(l.find("stk-secret"), std::string::npos) << l;
        EXPECT_EQ(l.find("push-tok"), std::string::npos) << l;
        EXPECT_EQ(l.find("chat-tok"), std::string::npos) << l;
    }
}

TEST_F(InitServicesThreadedTest, BothLoggedInHandsOnToLoadingThenRunsThePostLoginWaveOnce) {
    StartServices();
    EXPECT_EQ(services().State(), "login");
    ASSERT_TRUE(Pump([&] { return !j.empty(); }));
    EXPECT_EQ(j, (Journal{"OnPostLogin in loading"}));
    EXPECT_EQ(services().State(), "finished");
    EXPECT_EQ(CountLines("login success!"), 1);
    // The walkthrough is rebuilt once per log-in, its handler kept single across log-ins.
    EXPECT_EQ(CountLines("tutorial manager init"), 1);
    TutorialManager& tutorial = TutorialManager::GetInstance();
    EXPECT_EQ(tutorial.EventMgr().HandlerCount(TutorialManager::EVENT_NAME), 1u);
    const TutorialStateMechine* walk = tutorial.GetStateMechine(TutorialManager::UNLOCK_TANK);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->States().size(), 14u);
    EXPECT_FALSE(walk->Started());
    // Goes past the 30 s window after success. A time-out still armed would add a second journal
    // entry or a "login failed!" line.
    th().StepFor(31.0);
    EXPECT_EQ(j.size(), 1u);
    EXPECT_EQ(CountLines("login success!"), 1);
    EXPECT_EQ(CountLines("login failed!"), 0);
}

TEST_F(InitServicesThreadedTest, ChatStillLoggingInTimesOutAfterThirtySecondsAndItsRetryRestarts) {
    StreamPeer silent(Peer(StreamLayout::Id, "chat-tok", false)); // never answers the log-in
    ASSERT_TRUE(silent.Start());
    reply.set_chatserver(Addr(silent.Port()));
    StartServices();
    // Waits until push is ready and the silent peer has accepted, so that the chat log-in is the
    // one thing still outstanding when the clock is moved.
    ASSERT_TRUE(Pump([&] { return pushSvc()->Ready() && silent.Accepted() > 0; }));
    const double start = services().PrepareStartTime();
    // Subtracts the time already used since the window opened. If 2.0 s have passed, this steps
    // 27.5 s and stands at 29.5 s; the 1.0 s step further down then reaches 30.5 s, just past the
    // limit.
    th().StepFor(29.5 - (orn::App::Clock().FrameTimeSec() - start));
    EXPECT_TRUE(j.empty());
    EXPECT_EQ(Cur(), StateInitServices::NAME);
    th().StepFor(1.0);
    // A time-out also hands on to "loading", and the failed hook runs there, not in the services
    // step.
    EXPECT_EQ(j, (Journal{"OnFailedLogin in loading"}));
    EXPECT_EQ(CountLines("login failed! login prepare game timeout"), 1);
    EXPECT_EQ(services().State(), "finished");
    EXPECT_FALSE(chatSvc()->Ready());
    // The error dialog's retry reaches "loading" again, which restarts the application after a failed log-in.
    EXPECT_EQ(CountLines("restart application after failed login"), 0);
    mgr().ReStart();
    EXPECT_EQ(CountLines("restart application after failed login"), 1);
}

TEST_F(InitServicesThreadedTest, ALoggedOutConnectionOpensTheDialogOnceAndItsRetryConnectsAgain) {
    StreamPeerConfig drop;
    drop.acceptThenClose = true;
    StreamPeer dropping(drop);
    ASSERT_TRUE(dropping.Start());
    reply.set_pushserver(Addr(dropping.Port()));
    StartServices();
    ASSERT_TRUE(Pump([&] { return pushSvc()->StatusCode() == PushService::ST_LOGGED_OUT && ErrorShown(); }));
    // The status turns to logged out only after several connections were accepted and closed. The
    // retry below has to add as many again, 4 + 4 = 8.
    EXPECT_EQ(dropping.Accepted(), 4);
    // Asked once while it shows: no refusal logged by the frame manager frame after frame.
    th().StepFor(31.0);
    EXPECT_TRUE(j.empty()) << "no time-out while a connection is logged out";
    EXPECT_EQ(CountLines("login failed!"), 0);

    // The dialog's retry: Start again connects the logged-out connection and opens a new 30 s window.
    fm().Destroy("ui_login_error");
    mgr().ReStart();
    EXPECT_EQ(pushSvc()->StatusCode(), PushService::ST_LOGGING_IN);
    ASSERT_TRUE(Pump([&] { return dropping.Accepted() == 8; }));
    // More than 31 s have passed since the first start, so a window that was not reopened would
    // have ended the step by now.
    EXPECT_EQ(services().State(), "login");
}

} // namespace
} // namespace skarn::test
