/*
 * Fills a sub-state manager with newly made steps, each handed over by unique pointer so that the
 * manager owns it. The order of the Add calls is the order of the log-in, so a step that needs the
 * result of another has to stay behind it.
 */
#include "game/startup/login/LoginChain.h"

#include <memory>
#include <string>

#include "game/startup/login/LoginSubState.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/StateAccountLogin.h"
#include "game/startup/login/StateAuthInit.h"
#include "game/startup/login/StateDownload.h"
#include "game/startup/login/StateImgPoolPreload.h"
#include "game/startup/login/StateInitLua.h"
#include "game/startup/login/StateInitMgrs.h"
#include "game/startup/login/StateInitServices.h"
#include "game/startup/login/StateLoadLocString.h"
#include "game/startup/login/StateLoadingNextState.h"
#include "game/startup/login/StateLoginExternalAccount.h"
#include "game/startup/login/StateLoginMsg.h"
#include "game/startup/login/StatePreload.h"
#include "game/startup/login/StateSelectRealm.h"
#include "game/startup/login/StateUserLogin.h"

namespace skarn {

// LoginState::OnStart runs this on each new manager, before it registers observers and enters the
// first step. A change of order here has to be matched in kLoginChainNames, which lists the chain
// separately: StateLoginMsg is added tenth, and login_msg is the tenth name.
void BuildLoginChain(LoginSubStateManager& manager) {
    manager.Add(std::make_unique<StateAuthInit>());
    manager.Add(std::make_unique<StateInitMgrs>());
    manager.Add(std::make_unique<StateDownload>());
    manager.Add(std::make_unique<StatePreload>());
    manager.Add(std::make_unique<StateImgPoolPreload>());
    manager.Add(std::make_unique<StateLoadLocString>());
    manager.Add(std::make_unique<StateInitLua>());
    manager.Add(std::make_unique<StateLoginExternalAccount>());
    manager.Add(std::make_unique<StateAccountLogin>());
    manager.Add(std::make_unique<StateLoginMsg>());
    manager.Add(std::make_unique<StateSelectRealm>());
    manager.Add(std::make_unique<StateUserLogin>());
    manager.Add(std::make_unique<StateInitServices>());
    manager.Add(std::make_unique<StateLoadingNextState>());
}

} // namespace skarn
