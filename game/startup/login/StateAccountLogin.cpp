/*
 * Logs the account in with the credentials in the shared bag, then passes the reply on. Start
 * shows the status and posts the request; the answer arrives later in responseHandler, which
 * stores it in the models and the bag, informs the delegate and moves the chain to "login_msg". A
 * failed or undecodable answer opens the error dialog and leaves this step current, so it can be
 * started again.
 */
#include "game/startup/login/StateAccountLogin.h"

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "game/config/AppDef.h"
#include "game/config/LoginModel.h"
#include "game/social/user/UserModel.h"
#include "game/startup/login/ILoginDelegate.h"
#include "game/startup/login/LoginFrameLogic.h"
#include "game/startup/login/LoginStepUi.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"

namespace skarn {

void StateAccountLogin::Start() {
    LoginSubState::Start();
    loginstep::ShowStatus(Props(), "ID_LOGIN_STATUS_ACCOUNT_LOGIN");
    sendRequest();
}

void StateAccountLogin::Stop() {
    LoginSubState::Stop();
    loginstep::HideStatus(Props());
}

void StateAccountLogin::sendRequest() {
    proto::AuthAccountLogin req;
    // Without a bag the request still goes out, with the name, data and device fields unset.
    if (LoginSubStateSharedProps* p = Props()) {
        req.set_authname(p->AuthName);
        req.set_authdata(p->AuthData);
        req.set_deviceid(p->DeviceID);
    }
    req.set_platform(orn::SysUtil::Platform());
    req.set_channel(AppDef::Channel);
    req.set_lang(loginstep::CurLanguage());
    // The request is remembered before it is sent, so the model holds it even if the log-in fails.
    if (LoginModel* m = loginstep::FindLoginModel()) m->AccountLoginData = req;
    router().PostPbMsg(PATH, req,
                       orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                           this, [this](orn::HttpRequest& rq, orn::HttpResponse& rs) { responseHandler(rq, rs); }),
                       false, REQUEST_TIMEOUT_MS);
}

void StateAccountLogin::responseHandler(orn::HttpRequest& req, orn::HttpResponse& rsp) {
    // The wrapper drops answers for a retired step; this test covers a step that is still alive
    // after its chain has moved on.
    if (!IsCurrent()) {
        orn::Logger::LogWarning("answer ignored, step not current:{0},{1}", Name(), req.Uri);
        return;
    }
    LoginSubStateSharedProps* p = Props();
    if (!rsp.OK()) {
        orn::Logger::LogError("account login failed: [uri]{0}, [method]{1}, [errcode]{2}, [httpcode]{3}", req.Uri,
                              req.Method, rsp.ErrorCode, rsp.HttpCode);
        loginstep::ShowError(p, rsp.ErrorCode);
        return;
    }
    std::optional<proto::AuthAccountLoginResult> reply = rsp.PbMsg<proto::AuthAccountLoginResult>();
    if (!reply) {
        orn::Logger::LogError("decode response failed:{0}", req.Uri);
        // There is no server code for a reply that arrived but did not decode, so -1 is shown
        // instead.
        loginstep::ShowError(p, -1);
        return;
    }
    if (LoginModel* m = loginstep::FindLoginModel()) m->AccountLoginResultData = *reply;
    if (UserModel* u = loginstep::FindUserModel()) {
        u->AccountToken = reply->token();
        u->AuthID = reply->authid();
    }
    if (p != nullptr) {
        p->Token = reply->token();
        // assign replaces the old contents, so a repeated log-in does not pile up entries from an
        // earlier reply.
        p->Messages.assign(reply->messages().begin(), reply->messages().end());
        p->Users.assign(reply->users().begin(), reply->users().end());
        p->Realms.assign(reply->realms().begin(), reply->realms().end());
        if (LoginFrameLogic* l = p->FrameLogic.get()) l->SetAid(reply->aid());
    }
    orn::Logger::LogMsg("account login reply received: realms {0}, users {1}, messages {2}", reply->realms_size(),
                        reply->users_size(), reply->messages_size());
    // The delegate runs after the models and the bag are filled, so it can read the new token and
    // lists there.
    if (ILoginDelegate* d = LoginDelegate()) d->OnAccountLogin(*reply);
    // Comes last because it stops this step and starts the next within the same call.
    if (LoginSubStateManager* m = Manager()) m->ChangeState("login_msg");
}

} // namespace skarn
