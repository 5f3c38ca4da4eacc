#pragma once
// The game state of the log-in: owns the log-in delegate and a fresh chain of the fourteen sub-states per
// start, which it updates every frame.
// - Main thread only. ID "LoginState".
// - Restart and OnEnd may run from inside a sub-state or one of its handlers: the old chain is retired and
//   freed at the next Update or with the state, never while its code may be on the stack.
// - Server and User stay readable after OnEnd.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "game/config/StartupSeams.h"
#include "game/config/ServerInfo.h"
#include "game/config/UserInfo.h"

namespace skarn {

class ILoginDelegate;
class LoginSubStateManager;
struct LoginSubStateSharedProps;

class LoginState : public orn::State, public ILoginStateView {
public:
    static constexpr const char* kID = "LoginState";

    LoginState(ServerInfo server, UserInfo user, std::unique_ptr<ILoginDelegate> delegate);
    ~LoginState() override;

    std::string ID() const override { return kID; }
    void OnStart() override;
    void OnEnd() override;
    void Update() override;

    void Restart(ServerInfo server, UserInfo user);

    ILoginDelegate* LoginDelegate() const { return delegate_.get(); }
    const ServerInfo& Server() const override { return server_; }
    const UserInfo& User() const override { return user_; }
    void SetServer(ServerInfo s) { server_ = std::move(s); }
    void SetUser(UserInfo u) { user_ = std::move(u); }
    LoginSubStateManager* StateManager() const { return manager_.get(); }
    std::string CurrentSubStateName() const override;
    // Told each sub-state name as it starts, in every chain this state builds (see LoginSubStateManager).
    void AddSubStateStarted(std::function<void(const std::string& name)> observer);

private:
    void Retire();
    void FreeRetired();

    ServerInfo server_;
    UserInfo user_;
    std::unique_ptr<ILoginDelegate> delegate_;
    std::unique_ptr<LoginSubStateSharedProps> props_;
    std::unique_ptr<LoginSubStateManager> manager_;
    std::vector<std::function<void(const std::string&)>> subStateObservers_;
    std::vector<std::unique_ptr<LoginSubStateSharedProps>> retiredProps_;
    std::vector<std::unique_ptr<LoginSubStateManager>> retiredManagers_;
};

} // namespace skarn
