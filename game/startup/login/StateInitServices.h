#pragma once
// "init_services": signs requests with the user log-in's session token, opens the push and chat connections
// with the servers and tokens of the reply (a server record's override first) and waits until both have
// logged in; then hands on and runs the delegate's post-login wave. 30 s without both, and no connection
// logged out meanwhile, hands on as a failed log-in.
// - Main thread only. `State` moves once from "login" to "finished".
// - A logged-out connection opens the shared error dialog once while it is not showing; its retry (Start)
//   connects every logged-out connection again and restarts the 30 s window.
#include <string>

#include "game/startup/login/LoginSubState.h"

namespace skarn {

class StateInitServices : public LoginSubState {
public:
    static constexpr const char* NAME = "init_services";
    static constexpr double TIMEOUT_SECONDS = 30.0;

    StateInitServices() : LoginSubState(NAME) {}
    void Init() override;
    void Start() override;
    void Stop() override;
    void Update() override;
    void LoginSuccess();
    void LoginFailed(const std::string& reason);

    const std::string& State() const { return state_; }
    double PrepareStartTime() const { return prepareStartTime_; }

private:
    std::string state_ = "login";
    double prepareStartTime_ = 0;
};

} // namespace skarn
