/*
 * Sends the user log-in request once the metadata is ready and turns the reply into models, a
 * delegate call and the next step. Start leads through DoRequest and sendRequest to
 * responseHandler, which ends in FinishLogin, the maintenance dialog, the fatal dialog or the
 * error dialog. A second role outlasts the step: after the post-login event the object listens on
 * the push router for bans and kick-outs. These handlers stay until destruction, so the object
 * must live as long as such messages are to be shown.
 */
#include "game/startup/login/StateUserLogin.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/core/time/SysTimeUtil.h"
#include "framework/net/codes/Errcode.h"
#include "framework/net/codes/Opcode.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "framework/res/metadata/Metadata.h"
#include "framework/res/metadata/MetadataService.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/config/AppDef.h"
#include "game/config/LoginEvents.h"
#include "game/config/LoginModel.h"
#include "game/services/MarloSDKProxy.h"
#include "game/services/PushService.h"
#include "game/services/ServiceHelper.h"
#include "game/social/user/UserModel.h"
#include "game/startup/login/ILoginDelegate.h"
#include "game/startup/login/LoginDialogs.h"
#include "game/startup/login/LoginStepUi.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"
#include "platform/engine/app/Application.h"

namespace skarn {
namespace {

orn::GameMgr* Game() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

// Null when the manager or the service is missing or the service has another type. The router
// belongs to the push service, so callers fetch it anew and do not store it.
orn::StreamMsgRouter* PushRouter() {
    orn::GameMgr* gm = Game();
    auto* push = gm ? dynamic_cast<PushService*>(gm->GetService("PushService")) : nullptr;
    return push ? &push->Router() : nullptr;
}

} // namespace

StateUserLogin::StateUserLogin() : LoginSubState(NAME) {
    prepareUI();
    // Subscribed for the object's whole life and not between Start and Stop, so the event is also
    // heard while a later step is current.
    postLoginRegistered_.Register({{PostLoginEvt::EVT_POST_LOGIN, {this, &StateUserLogin::OnPostLogin}}});
}

StateUserLogin::~StateUserLogin() {
    orn::CoroutineMgr::ClearTimeout(waitHandle_);
    postLoginRegistered_.Unregister();
    // The push handlers capture a plain this pointer, so they must leave the router before the
    // object is gone.
    UnregisterPush();
}

void StateUserLogin::prepareUI() {
    maintenanceDialog_ = loginstep::MakeFrame(LoginMaintenanceFrameLogic::RES_ID, "ui_dialog",
                                              std::make_shared<LoginMaintenanceFrameLogic>());
}

void StateUserLogin::Start() {
    LoginSubState::Start();
    loginstep::ShowStatus(Props(), "ID_LOGIN_STATUS_USER_LOGIN");
    DoRequest();
}

void StateUserLogin::Stop() {
    LoginSubState::Stop();
    // Without this, metadata becoming ready after the step was left would still send the request.
    orn::CoroutineMgr::ClearTimeout(waitHandle_);
    loginstep::HideStatus(Props());
}

// True without a metadata service, and null entries are skipped; a single entry that is not ready
// holds the request back.
bool StateUserLogin::AllReady() const {
    orn::MetadataService* ms = ServiceHelper::MetadataService();
    if (ms == nullptr) return true;
    for (const auto& m : ms->Metadatas())
        if (m && !m->Ready()) return false;
    return true;
}

void StateUserLogin::DoRequest() {
    // A retry may come while an earlier wait is still running; two waits would each send a
    // request.
    orn::CoroutineMgr::ClearTimeout(waitHandle_);
    // Ready metadata cost no frame.
    if (AllReady()) {
        sendRequest();
        return;
    }
    // Checks again at each interval. The wait ends when the metadata is ready, or when Stop, a new
    // DoRequest or the destructor clears the handle.
    waitHandle_ = orn::CoroutineMgr::SetFrameInterval(orn::SafeAction::Wrap<>(this, [this] {
        if (!AllReady()) return;
        // Cleared before sending, so that one wait leads to one request.
        orn::CoroutineMgr::ClearTimeout(waitHandle_);
        sendRequest();
    }));
}

void StateUserLogin::sendRequest() {
    proto::AuthUserLogin req;
    // Without shared properties these three fields keep their protobuf defaults and the request is
    // still sent.
    if (LoginSubStateSharedProps* p = Props()) {
        req.set_token(p->Token);
        req.set_deviceid(p->DeviceID);
        req.set_realmid(p->RealmID);
    }
    req.set_platform(orn::SysUtil::Platform());
    req.set_lang(loginstep::CurLanguage());
    req.set_channel(AppDef::Channel);
    req.set_version(AppDef::Version);
    MarloSDKProxy& sdk = MarloSDKProxy::Instance();
    req.set_cpachannel(sdk.GetChannelID());
    req.set_cpapackname(eng::Application::identifier());
    req.set_cpaandroidid(sdk.getAndroidId());
    req.set_cpaosversion(sdk.getOSVersion());
    req.set_cpadevicemodel(sdk.getDeviceModel());
    req.set_cpagoogleaid(sdk.getGoogleAdId());
    req.mutable_time()->set_clienttime(orn::SysTimeUtil::GetCurrentTimestamp());
    proto::MetadataInfoAllReq* all = req.mutable_metadatainfo();
    if (orn::MetadataService* ms = ServiceHelper::MetadataService()) {
        for (const auto& m : ms->Metadatas()) {
            if (!m) continue;
            proto::MetadataInfoReq* e = all->add_metadatalist();
            e->set_name(m->Name());
            // The hash is optional and set only when present. With one entry that has a hash and
            // one that has none, the list still holds both names.
            if (m->Hash()) e->set_hash(*m->Hash());
        }
    }
    // Stored before posting, so the model already holds the request when the reply is handled.
    if (LoginModel* lm = loginstep::FindLoginModel()) lm->SetLoginReqData(req);
    router().PostPbMsg(PATH, req,
                       orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                           this, [this](orn::HttpRequest& rq, orn::HttpResponse& rs) { responseHandler(rq, rs); }),
                       true, REQUEST_TIMEOUT_MS);
}

void StateUserLogin::responseHandler(orn::HttpRequest& req, orn::HttpResponse& rsp) {
    // A late reply must not overwrite the shared reply or move the chain while another step is
    // current.
    if (!IsCurrent()) {
        orn::Logger::LogWarning("answer ignored, step not current:{0},{1}", NAME, req.Uri);
        return;
    }
    LoginSubStateSharedProps* p = Props();
    if (rsp.OK()) {
        std::optional<proto::AuthUserLoginResult> reply = rsp.PbMsg<proto::AuthUserLoginResult>();
        // The exchange itself succeeded, so there is no server error code to show for a body that
        // does not decode; -1 is passed instead.
        if (!reply) {
            orn::Logger::LogError("decode response failed:{0}", req.Uri);
            loginstep::ShowError(p, -1);
            return;
        }
        // Stored before the maintenance check, so a maintenance reply replaces the previous one
        // too. StateInitServices later reads its addresses and tokens from here.
        if (p != nullptr) p->UserLoginResponse = *reply;
        if (!reply->maintenance()) {
            FinishLogin(*reply);
            return;
        }
        // Under maintenance the chain stays on this step, and neither the models nor the delegate
        // see the reply.
        std::shared_ptr<orn::GUIFrameInfo> info = maintenanceDialog_;
        const std::string msg = reply->maintenancemsg();
        const std::int64_t endAt = reply->maintenanceendat();
        loginstep::OpenFrame(info, [info, msg, endAt] {
            if (auto* l = dynamic_cast<LoginMaintenanceFrameLogic*>(info->Logic.get())) l->SetMessage(msg, endAt);
        });
        return;
    }
    if (rsp.ErrorCode == orn::Errcode::WERR_USER_BANNED) {
        // A ban goes to the fatal dialog and not to the error dialog used for other codes. Without
        // shared properties the copy kept by OnPostLogin is used.
        loginstep::ShowFatal(p ? p->FatalDialog : fatalDialog_, true);
        return;
    }
    orn::Logger::LogError("auth user login failed: [uri]{0}, [method]{1}, [errcode]{2}, [httpcode]{3}", req.Uri,
                          req.Method, rsp.ErrorCode, rsp.HttpCode);
    loginstep::ShowError(p, rsp.ErrorCode);
}

// The order matters: both models are filled before the delegate is called and before the next step
// can start, so either can read the tokens and ids from them.
void StateUserLogin::FinishLogin(const proto::AuthUserLoginResult& reply) {
    InitLoginModel(reply);
    InitUserModel(reply);
    if (ILoginDelegate* d = LoginDelegate()) d->OnUserLogin(reply);
    if (LoginSubStateManager* m = Manager()) m->NextState();
}

void StateUserLogin::InitLoginModel(const proto::AuthUserLoginResult& reply) {
    if (LoginModel* lm = loginstep::FindLoginModel()) lm->SetLoginData(reply);
}

void StateUserLogin::InitUserModel(const proto::AuthUserLoginResult& reply) {
    UserModel* u = loginstep::FindUserModel();
    // A missing user model is skipped without an error, and the log-in goes on.
    if (u == nullptr) return;
    u->PushToken = reply.pushtoken();
    u->ChatToken = reply.chattoken();
    u->StageToken = reply.stagetoken();
    u->Uid = reply.userprofile().uid();
    u->Aid = reply.userprofile().aid();
    u->SetData(reply);
}

void StateUserLogin::OnPostLogin(const orn::Event&) {
    // Keeps a copy so that the push handlers do not need the shared properties later. If these are
    // missing now, the earlier copy stays.
    if (LoginSubStateSharedProps* p = Props()) fatalDialog_ = p->FatalDialog;
    orn::StreamMsgRouter* r = PushRouter();
    if (r == nullptr) {
        orn::Logger::LogWarning("push service not registered: no ban or kick-out handler");
        return;
    }
    // The router keeps an opcode's first handler: register only what is free, and remember it for the end.
    if (!bannedRegistered_ && !r->HasHandler(orn::Opcode::SCUserBanned)) {
        r->RegisterMsgHandler(orn::Opcode::SCUserBanned, this,
                              [this](orn::StreamMsgRouter& rt, const orn::StreamMsg& m) { OnUserBanned(rt, m); });
        bannedRegistered_ = true;
    }
    if (!kickedRegistered_ && !r->HasHandler(orn::Opcode::SCUserKickedOut)) {
        r->RegisterMsgHandler(orn::Opcode::SCUserKickedOut, this,
                              [this](orn::StreamMsgRouter& rt, const orn::StreamMsg& m) { OnUserKickedOut(rt, m); });
        kickedRegistered_ = true;
    }
}

void StateUserLogin::UnregisterPush() {
    if (!bannedRegistered_ && !kickedRegistered_) return;
    // Without a router there is nothing to remove from, but the flags are cleared all the same, so
    // a second call returns at once.
    if (orn::StreamMsgRouter* r = PushRouter()) {
        if (bannedRegistered_) r->UnRegisterMsgHandler(orn::Opcode::SCUserBanned, this);
        if (kickedRegistered_) r->UnRegisterMsgHandler(orn::Opcode::SCUserKickedOut, this);
    }
    bannedRegistered_ = kickedRegistered_ = false;
}

// Not tied to this step being current, since a ban can arrive long after the chain has moved on.
void StateUserLogin::OnUserBanned(orn::StreamMsgRouter&, const orn::StreamMsg&) {
    orn::Logger::LogMsg("receive a push message: user banned");
    loginstep::ShowFatal(fatalDialog_, true);
}

void StateUserLogin::OnUserKickedOut(orn::StreamMsgRouter&, const orn::StreamMsg&) {
    orn::Logger::LogMsg("receive a push message: user kicked off");
    // Passes false where a ban passes true, which is how the shared fatal dialog call tells the
    // two cases apart.
    loginstep::ShowFatal(fatalDialog_, false);
}

} // namespace skarn
