/*
 * Runs the log-in as a game state, with a new sub-state manager and new shared properties for each
 * start. Server, user, delegate and observers belong to the state itself and carry over from one
 * chain to the next.
 */
#include "game/startup/login/LoginState.h"

#include <utility>

#include "framework/core/app/App.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/MaintenanceFilter.h"
#include "game/startup/login/ILoginDelegate.h"
#include "game/startup/login/LoginChain.h"
#include "game/startup/login/LoginSubState.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"

namespace skarn {

LoginState::LoginState(ServerInfo server, UserInfo user, std::unique_ptr<ILoginDelegate> delegate)
    : server_(std::move(server)), user_(std::move(user)), delegate_(std::move(delegate)) {}

// Covers a state destroyed without OnEnd; after OnEnd both pointers are empty and Retire does
// nothing.
LoginState::~LoginState() {
    Retire();
    FreeRetired();
}

void LoginState::OnStart() {
    // Comes first, so that what the delegate sets up is in place before any sub-state runs.
    if (delegate_) delegate_->Start(*this);
    props_ = std::make_unique<LoginSubStateSharedProps>();
    props_->Init();
    props_->DeviceID = user_.deviceId;
    props_->Server = server_;
    manager_ = std::make_unique<LoginSubStateManager>(props_.get());
    BuildLoginChain(*manager_);
    // Observers join before the first NextState, or they would miss the first step.
    for (const auto& observer : subStateObservers_) manager_->AddSubStateStarted(observer);
    orn::State::OnStart();
    manager_->NextState();
}

void LoginState::OnEnd() {
    if (delegate_) delegate_->Destroy();
    if (manager_) manager_->Destroy();
    // The auth-init maintenance handler would outlive the log-in when the download step never ran.
    if (orn::App* app = orn::App::Instance()) {
        if (auto* http = dynamic_cast<orn::HttpMgr*>(app->GetHttpMgr())) {
            if (auto* mf = http->Router().GetFilter<orn::MaintenanceFilter>()) mf->RemoveCustomErrorHandler();
        }
    }
    // From here StateManager returns null, so late dialog callbacks find no chain to act on.
    Retire();
    orn::State::OnEnd();
}

void LoginState::Update() {
    // A chain retired during the update below is kept until the next frame.
    FreeRetired();
    if (manager_) manager_->Update();
}

// Takes its arguments by value, so a caller can pass this state's own Server() and User().
void LoginState::Restart(ServerInfo server, UserInfo user) {
    OnEnd();
    server_ = std::move(server);
    user_ = std::move(user);
    OnStart();
}

void LoginState::AddSubStateStarted(std::function<void(const std::string& name)> observer) {
    if (!observer) return;
    subStateObservers_.push_back(observer);
    if (manager_) manager_->AddSubStateStarted(std::move(observer));
}

std::string LoginState::CurrentSubStateName() const {
    LoginSubState* cur = manager_ ? manager_->CurState() : nullptr;
    return cur ? cur->Name() : std::string();
}

void LoginState::Retire() {
    if (manager_) {
        manager_->RetireStates();
        retiredManagers_.push_back(std::move(manager_));
    }
    if (props_) retiredProps_.push_back(std::move(props_));
}

void LoginState::FreeRetired() {
    // Managers first: their sub-states point into the props.
    retiredManagers_.clear();
    retiredProps_.clear();
}

} // namespace skarn
