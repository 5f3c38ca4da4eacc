#pragma once
// One step of the log-in chain. The manager owns its sub-states; a sub-state reaches the manager, the shared
// property bag, the current router and the active log-in state through the accessors below.
// - Main thread only.
// - Start runs Init the first time it is called; every concrete Start and Stop calls the base first.
// - Sub-states are eng::Tracked, so deferred callbacks bound to them (orn::SafeAction) do nothing once the
//   chain that owned them is gone.
#include <string>

#include "platform/engine/scene/Object.h"

namespace orn {
class HttpRouter;
}

namespace skarn {

class ILoginDelegate;
class LoginState;
class LoginSubStateManager;
struct LoginSubStateSharedProps;

class LoginSubState : public eng::Tracked {
public:
    explicit LoginSubState(std::string name) : name_(std::move(name)) {}
    ~LoginSubState() override = default;
    LoginSubState(const LoginSubState&) = delete;
    LoginSubState& operator=(const LoginSubState&) = delete;

    const std::string& Name() const { return name_; }
    bool Inited() const { return inited_; }

    virtual void Init() {}
    // Marks the sub-state inited before Init runs, so a hand-on from inside Init cannot run it twice.
    virtual void Start() {
        if (inited_) return;
        inited_ = true;
        Init();
    }
    virtual void Stop() {}
    virtual void Update() {}

    void SetManager(LoginSubStateManager* manager, LoginSubStateSharedProps* props) {
        manager_ = manager;
        props_ = props;
    }
    LoginSubStateManager* Manager() const { return manager_; }
    // True while this is its chain's current step; a screen or an answer of a step that is no longer
    // current must not move the log-in on.
    bool IsCurrent() const;
    LoginSubStateSharedProps* Props() const { return props_; }
    // Ends the sub-state's liveness when its chain is dropped: callbacks bound to it do nothing from then on,
    // although its memory lives until the chain is freed.
    void Retire() { KillToken(); }

    // The HTTP manager's current router.
    static orn::HttpRouter& router();
    // The game manager's active state when it is a log-in state, else null.
    static LoginState* GetLoginState();
    // The delegate of the active log-in state, else null.
    static ILoginDelegate* LoginDelegate();

private:
    std::string name_;
    bool inited_ = false;
    LoginSubStateManager* manager_ = nullptr;
    LoginSubStateSharedProps* props_ = nullptr;
};

// A step of the chain that is not built yet: it keeps the chain's names and order and never hands on.
class PendingSubState : public LoginSubState {
public:
    explicit PendingSubState(std::string name) : LoginSubState(std::move(name)) {}
    void Start() override;
};

} // namespace skarn
