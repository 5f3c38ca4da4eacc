/*
 * Fills AuthName and AuthData in the shared properties, either from the device ID or from the
 * SDK's log-in, and then moves the chain on. Start and Stop branch on the same authenticator
 * setting, so each start has its matching stop. The device path finishes inside Start, while the
 * SDK path subscribes to the listener's events and finishes in a callback.
 */
#include "game/startup/login/StateLoginExternalAccount.h"

#include <nlohmann/json.hpp>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "game/config/AppDef.h"
#include "game/services/MarloSDKListener.h"
#include "game/services/MarloSDKProxy.h"
#include "game/startup/login/LoginStepUi.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"

namespace skarn {

// ordered_json keeps the order of insertion, where the default json type would sort the keys and
// put app_token first. A uid of 7 and the token "ab" give {"app_uid":7,"app_token":"ab"}.
std::string StateLoginExternalAccount::MarloAuthData::ToJson() const {
    nlohmann::ordered_json j;
    j["app_uid"] = app_uid;
    j["app_token"] = app_token;
    return j.dump();
}

// Covers destruction without a Stop: the handlers are keyed by this pointer and must not stay
// behind.
StateLoginExternalAccount::~StateLoginExternalAccount() { StopLoginMarlo(); }

bool StateLoginExternalAccount::IsCurrent() const { return Manager() != nullptr && Manager()->CurState() == this; }

void StateLoginExternalAccount::Start() {
    LoginSubState::Start();
    loginstep::ShowStatus(Props(), "ID_LOGIN_STATUS_EXTERNAL_ACCOUNT_LOGIN");
    const std::string& a = AppDef::Authenticator;
    if (a == "device")
        StartLoginDevice();
    else if (a == "marlo")
        StartLoginMarlo();
    else
        orn::Logger::LogError("unsupport authenticator:{0}", a);
}

void StateLoginExternalAccount::Stop() {
    LoginSubState::Stop();
    loginstep::HideStatus(Props());
    const std::string& a = AppDef::Authenticator;
    if (a == "device")
        StopLoginDevice();
    else if (a == "marlo")
        StopLoginMarlo();
    else
        orn::Logger::LogError("unsupport authenticator:{0}", a);
}

void StateLoginExternalAccount::StartLoginDevice() {
    if (LoginSubStateSharedProps* p = Props()) {
        p->AuthName = "device";
        p->AuthData = p->DeviceID;
    }
    // NextState runs before Start has returned, so nothing that relies on this step being current
    // may follow the device branch there.
    if (LoginSubStateManager* m = Manager()) m->NextState();
}

void StateLoginExternalAccount::StartLoginMarlo() {
    MarloSDKProxy& proxy = MarloSDKProxy::Instance();
    // Removes the handlers of an earlier try before new ones are added under the same key.
    StopLoginMarlo();
    if (const std::shared_ptr<MarloSDKListener>& l = proxy.Listener()) {
        l->LoginSuccessEvent.Add(this, orn::SafeAction::Wrap<std::int64_t, const std::string&, MarloLoginType>(
                                           this, [this](std::int64_t uid, const std::string& token, MarloLoginType t) {
                                               OnMarloLoginSucc(uid, token, t);
                                           }));
        l->LoginFailedEvent.Add(this, orn::SafeAction::Wrap<MarloLoginType, std::int32_t>(
                                          this, [this](MarloLoginType t, std::int32_t code) { onMarloLoginFailed(t, code); }));
        // Remembers the listener actually subscribed to, so that removal reaches it even if the
        // proxy has another by then. The weak pointer does not keep it alive.
        listener_ = l;
    }
    // Comes after the subscription, so an answer that arrives at once finds its handlers.
    proxy.StartLogin(MarloLoginType::TYPE_QUICK_LOGIN);
}

void StateLoginExternalAccount::StopLoginMarlo() {
    // A listener that is already gone took its events with it, so there is nothing to remove. The
    // reset makes a second call do nothing.
    if (std::shared_ptr<MarloSDKListener> l = listener_.lock()) {
        l->LoginSuccessEvent.Remove(this);
        l->LoginFailedEvent.Remove(this);
    }
    listener_.reset();
}

void StateLoginExternalAccount::OnMarloLoginSucc(std::int64_t appUid, const std::string& appToken, MarloLoginType) {
    if (!IsCurrent()) return;
    orn::Logger::LogMsg("marlo login succeed");
    if (LoginSubStateSharedProps* p = Props()) {
        // In this environment the SDK log-in must still succeed, but the chain goes on with the
        // device identity and the SDK's uid and token are dropped.
        if (AppDef::Env == "regulation") {
            p->AuthName = "device";
            p->AuthData = p->DeviceID;
        } else {
            p->AuthName = "marlo";
            p->AuthData = MarloAuthData{appUid, appToken}.ToJson();
        }
    }
    if (LoginSubStateManager* m = Manager()) m->NextState();
}

void StateLoginExternalAccount::onMarloLoginFailed(MarloLoginType, std::int32_t errCode) {
    if (!IsCurrent()) return;
    orn::Logger::LogError("marlo login failed");
    // The step stays current after a failure, so a new Start can run the SDK log-in again.
    ShowError(errCode);
}

void StateLoginExternalAccount::ShowError(std::int32_t errCode) { loginstep::ShowError(Props(), errCode); }

} // namespace skarn
