#pragma once
// The core wave of the log-in and the delegate that runs only it, until the game's log-in delegate exists.
// - InstallLoginCore builds the request router for the state's server (filters: inspection in debug builds,
//   screen blocking, signing with `secret`, maintenance), installs it in the HTTP manager, then adds the
//   server-time and metadata services. Without `secret`, the running start's (RunningStartConf).
// - CoreLoginDelegate: IsReady is the metadata service's Ready flag; OnAuthInit resets the server clock from
//   the reply and starts the exception reporter when there is one; every other hook only logs its name.
//   Main thread only.
#include <string>

#include "game/startup/login/ILoginDelegate.h"

namespace skarn {

class LoginState;

void InstallLoginCore(LoginState& st, const std::string& secret);
void InstallLoginCore(LoginState& st);

// Sets StartupFactories::loginState: a log-in state driven by a CoreLoginDelegate.
void InstallLoginStateFactory();

class CoreLoginDelegate : public ILoginDelegate {
public:
    void Start(LoginState& st) override;
    bool IsReady() override;
    void OnPreLogin() override;
    void OnAuthInit(const proto::AuthInitResult& msg) override;
    void OnOrnMgrsFinish() override;
    void OnAccountLogin(const proto::AuthAccountLoginResult& msg) override;
    void OnUserLogin(const proto::AuthUserLoginResult& msg) override;
    void OnPostLogin() override;
    void OnFailedLogin() override;
    void Destroy() override;
};

} // namespace skarn
