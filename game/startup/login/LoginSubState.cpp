/*
 * Resolves what a log-in step needs from the running app at the moment of the call, so no router
 * or state pointer is cached across a change. A step without a manager is never current.
 */
#include "game/startup/login/LoginSubState.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpMgr.h"
#include "game/startup/login/LoginState.h"
#include "game/startup/login/LoginSubStateManager.h"

namespace skarn {

orn::HttpRouter& LoginSubState::router() { return orn::App::HttpMgr().Router(); }

LoginState* LoginSubState::GetLoginState() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? dynamic_cast<LoginState*>(&gm->GetActiveState()) : nullptr;
}

// Null once another game state is active, so callers must test it.
ILoginDelegate* LoginSubState::LoginDelegate() {
    LoginState* st = GetLoginState();
    return st ? st->LoginDelegate() : nullptr;
}

bool LoginSubState::IsCurrent() const {
    return manager_ != nullptr && manager_->CurState() == this;
}

void PendingSubState::Start() {
    LoginSubState::Start();
    orn::Logger::LogWarning("sub-state not built yet: {0}", Name());
}

} // namespace skarn
