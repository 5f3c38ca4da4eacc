/*
 * Registers the push and chat services with the addresses and tokens of the user log-in reply,
 * then polls their status codes until the step can end. Init does the setup and starts the clock,
 * Start tells a first entry from a retry, and Update decides between the error dialog,
 * LoginSuccess and LoginFailed. Both services live in the game manager and are looked up again on
 * each use, so nothing here holds a pointer to them. The state_ string is the latch: once it is
 * "finished", Update returns at once and a retry reconnects nothing.
 */
#include "game/startup/login/StateInitServices.h"

#include <memory>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/time/Clock.h"
#include "framework/net/http/AuthFilter.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/chat/ChatController.h"
#include "game/chat/ChatService.h"
#include "game/services/PushService.h"
#include "game/startup/login/ILoginDelegate.h"
#include "game/startup/login/LoginStepUi.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"
#include "game/startup/login/StateLoadingNextState.h"

namespace skarn {
namespace {

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

double Now() {
    return orn::App::Clock().FrameTimeSec();
}

// The server record's override when set, else the reply's.
std::string Pick(const std::string& override, const std::string& reply) {
    return override.empty() ? reply : override;
}

// Looks the dialog up in the frame manager by its ID. A missing GUI manager, property block or
// dialog counts as not showing, so Update then goes on to its open call.
bool ErrorDialogLive(const LoginSubStateSharedProps* p) {
    orn::GUIMgr* gui = orn::GUIMgr::Instance();
    if (gui == nullptr || p == nullptr || !p->ErrorDialog) return false;
    return gui->GUIFrameMgr().GetFrame(p->ErrorDialog->ID) != nullptr;
}

} // namespace

void StateInitServices::Init() {
    LoginSubStateSharedProps* p = Props();
    loginstep::ShowStatus(p, "ID_LOGIN_STATUS_INIT_SERVICES");
    if (p == nullptr) return;
    const proto::AuthUserLoginResult& reply = p->UserLoginResponse;
    if (auto* auth = router().GetFilter<orn::AuthFilter>()) auth->SToken = reply.stoken();
    if (orn::GameMgr* gm = Gm()) {
        gm->AddService(
            std::make_unique<PushService>(Pick(p->Server.pushurl, reply.pushserver()), reply.pushtoken()));
        // Before the connection starts: the unread batch comes right after the chat log-in.
        InstallChatInbound(&ChatController::GetInstance());
        gm->AddService(
            std::make_unique<ChatService>(Pick(p->Server.chaturl, reply.chatserver()), reply.chattoken()));
    }
    // The time-out window opens after the services are registered, and also when there was no game
    // manager to register them with.
    prepareStartTime_ = Now();
}

void StateInitServices::Start() {
    // Read before the base Start, so the value tells whether this step was already initialized
    // before the present call.
    const bool again = Inited();
    LoginSubState::Start();
    if (!again || state_ != "login") return;
    // The error dialog's retry: the connections gave up their own attempts, so connect them again.
    orn::GameMgr* gm = Gm();
    if (gm == nullptr) return;
    // A connection that is still logging in or already logged in is left alone; reconnecting is
    // for the logged-out code.
    if (auto* push = gm->GetService<PushService>();
        push != nullptr && push->StatusCode() == PushService::ST_LOGGED_OUT)
        push->Connect();
    if (auto* chat = gm->GetService<ChatService>();
        chat != nullptr && chat->StatusCode() == ChatService::ST_LOGGED_OUT)
        chat->Connect();
    // Without a new mark the old window would go on: a retry 40 s after Init would time out in the
    // next Update that finds no connection logged out.
    prepareStartTime_ = Now();
}

void StateInitServices::Stop() {
    LoginSubState::Stop();
    loginstep::HideStatus(Props());
}

void StateInitServices::Update() {
    if (state_ != "login") return;
    orn::GameMgr* gm = Gm();
    PushService* push = gm ? gm->GetService<PushService>() : nullptr;
    ChatService* chat = gm ? gm->GetService<ChatService>() : nullptr;
    // A missing service or game manager reads as logged out, so it leads to the error dialog and
    // not to success.
    const int pushSt = push ? push->StatusCode() : PushService::ST_LOGGED_OUT;
    const int chatSt = chat ? chat->StatusCode() : ChatService::ST_LOGGED_OUT;
    // Tested before success and time-out. While either connection is logged out the method returns
    // here, so the 30 s limit cannot end the step under an open error dialog.
    if (pushSt == PushService::ST_LOGGED_OUT || chatSt == ChatService::ST_LOGGED_OUT) {
        // Asked once while it is not showing: the frame manager would refuse (and log) every frame.
        if (!ErrorDialogLive(Props()))
            loginstep::OpenFrame(Props() ? Props()->ErrorDialog : nullptr, nullptr);
        return;
    }
    if (pushSt == PushService::ST_LOGGED_IN && chatSt == ChatService::ST_LOGGED_IN) {
        // Latched before the hand-on, so a further Update cannot finish the step twice.
        state_ = "finished";
        LoginSuccess();
        return;
    }
    // Strictly greater: with a start mark of 100.0, a time of 130.0 still waits and 130.1 fails.
    if (Now() - prepareStartTime_ > TIMEOUT_SECONDS) {
        state_ = "finished";
        LoginFailed("login prepare game timeout");
    }
}

void StateInitServices::LoginSuccess() {
    orn::Logger::LogMsg("login success!");
    // The delegate is looked up before NextState and called after it, so the chain has been told
    // to move on by the time the post-login work runs.
    ILoginDelegate* d = LoginDelegate();
    if (LoginSubStateManager* m = Manager()) m->NextState();
    if (d != nullptr) d->OnPostLogin();
}

void StateInitServices::LoginFailed(const std::string& reason) {
    orn::Logger::LogError("login failed! {0}", reason);
    ILoginDelegate* d = LoginDelegate();
    LoginSubStateManager* m = Manager();
    if (m != nullptr) {
        // Marked before NextState. The loading step still runs its first Start normally, because
        // it restarts the application from its second Start on.
        if (auto* loading = dynamic_cast<StateLoadingNextState*>(m->GetState(StateLoadingNextState::NAME)))
            loading->MarkLoginFailed();
        m->NextState();
    }
    if (d != nullptr) d->OnFailedLogin();
}

} // namespace skarn
