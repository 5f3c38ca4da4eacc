#pragma once
// What the application delegate needs of the log-in state and of the battle flow, before their libraries
// exist. Each is found as the object registered under its id that implements the interface; when none does,
// the action is skipped.
// - Main thread only. Nothing returned is owned by the caller.
#include <string>

#include "game/config/ServerInfo.h"
#include "game/config/UserInfo.h"

namespace skarn {

// The state "LoginState".
class ILoginStateView {
public:
    static constexpr const char* STATE_ID = "LoginState";
    // The sub-state that runs while the player signs in with an external account.
    static constexpr const char* EXTERNAL_ACCOUNT_SUBSTATE = "login_external_account";
    virtual ~ILoginStateView() = default;
    // The current sub-state's name, or empty when none runs.
    virtual std::string CurrentSubStateName() const = 0;
    virtual const ServerInfo& Server() const = 0;
    virtual const UserInfo& User() const = 0;
};

// The controller "BattleProcessController".
class IBattleResumePolicy {
public:
    static constexpr const char* CONTROLLER_ID = "BattleProcessController";
    virtual ~IBattleResumePolicy() = default;
    // True when the running match is on the tutorial map.
    virtual bool IsTutorialMatch() const = 0;
    virtual void HandleResumeBattle() = 0;
};

} // namespace skarn
