#pragma once
// The log-in state's hooks into the game: the sub-states call them at fixed points of the log-in, so every
// module exists before the first sub-state that needs it.
// - Main thread only. Created with the log-in state, owned by it, kept across its restarts (Start runs again).
#include "protocol/login.pb.h"

namespace skarn {

class LoginState;

class ILoginDelegate {
public:
    virtual ~ILoginDelegate() = default;
    virtual void Start(LoginState& st) = 0;
    // Polled every frame, at most 30 s, before OnPreLogin.
    virtual bool IsReady() = 0;
    virtual void OnPreLogin() = 0;
    virtual void OnAuthInit(const proto::AuthInitResult& msg) = 0;
    virtual void OnOrnMgrsFinish() = 0;
    virtual void OnAccountLogin(const proto::AuthAccountLoginResult& msg) = 0;
    virtual void OnUserLogin(const proto::AuthUserLoginResult& msg) = 0;
    virtual void OnPostLogin() = 0;
    virtual void OnFailedLogin() = 0;
    virtual void Destroy() = 0;
};

} // namespace skarn
