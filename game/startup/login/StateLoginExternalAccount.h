#pragma once
// "login_external_account": obtains the authentication name and data, from the device or from the
// publisher SDK's quick log-in, as AppDef::Authenticator says.
// - Main thread only. The SDK handlers are keyed by this sub-state, so a retry (Start again without Stop)
//   subscribes once; they are bound weakly, removed by Stop and on destruction, and a callback that reaches
//   this sub-state while it is not current is ignored.
// - The SDK token goes only into AuthData, which is never logged.
#include <cstdint>
#include <memory>
#include <string>

#include "game/services/MarloLoginType.h"
#include "game/startup/login/LoginSubState.h"

namespace skarn {

class MarloSDKListener;

class StateLoginExternalAccount : public LoginSubState {
public:
    static constexpr const char* NAME = "login_external_account";

    struct MarloAuthData {
        std::int64_t app_uid = 0;
        std::string app_token;
        // Compact JSON, members in this order, the uid as a number over the full int64 range.
        std::string ToJson() const;
    };

    StateLoginExternalAccount() : LoginSubState(NAME) {}
    ~StateLoginExternalAccount() override;

    void Start() override;
    void Stop() override;

    void StartLoginDevice();
    void StartLoginMarlo();
    void StopLoginDevice() {}
    void StopLoginMarlo();
    void OnMarloLoginSucc(std::int64_t appUid, const std::string& appToken, MarloLoginType type);
    void onMarloLoginFailed(MarloLoginType type, std::int32_t errCode);
    void ShowError(std::int32_t errCode);

private:
    bool IsCurrent() const;
    std::weak_ptr<MarloSDKListener> listener_;
};

} // namespace skarn
