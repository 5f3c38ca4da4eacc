#pragma once
// "loading": the last step of the log-in. Prepares the tutorial manager once and re-arms the retention
// reminders, and stays on screen until the delegate enters the game's first state. After a failed log-in its
// retry (Start again) restarts the application.
// - Main thread only. Never hands on.
#include "game/startup/login/LoginSubState.h"

namespace skarn {

class StateLoadingNextState : public LoginSubState {
public:
    static constexpr const char* NAME = "loading";

    StateLoadingNextState() : LoginSubState(NAME) {}
    void Init() override;
    void Start() override;
    // Set by the failed log-in: the next Start restarts the application.
    void MarkLoginFailed() { loginFailed_ = true; }
    bool LoginFailed() const { return loginFailed_; }

private:
    bool loginFailed_ = false;
    int starts_ = 0;
};

} // namespace skarn
