#include "game/startup/login/LoginChain.h"

#include <memory>
#include <string>

#include "game/startup/login/LoginSubState.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/StateAccountLogin.h"
#include "game/startup/login/StateAuthInit.h"
#include "game/startup/login/StateLoginExternalAccount.h"
#include "game/startup/login/StateLoginMsg.h"
#include "game/startup/login/StateSelectRealm.h"
#include "game/startup/login/StateUserLogin.h"

namespace skarn {

void BuildLoginChain(LoginSubStateManager& manager) {
    manager.Add(std::make_unique<StateAuthInit>());
    for (std::size_t i = 1; i < kLoginChainNames.size(); ++i) {
        const std::string_view name = kLoginChainNames[i];
        std::unique_ptr<LoginSubState> s;
        if (name == StateLoginExternalAccount::NAME) s = std::make_unique<StateLoginExternalAccount>();
        if (name == StateAccountLogin::NAME) s = std::make_unique<StateAccountLogin>();
        if (name == StateLoginMsg::NAME) s = std::make_unique<StateLoginMsg>();
        if (name == StateSelectRealm::NAME) s = std::make_unique<StateSelectRealm>();
        if (name == StateUserLogin::NAME) s = std::make_unique<StateUserLogin>();
        manager.Add(s ? std::move(s) : std::make_unique<PendingSubState>(std::string(name)));
    }
}

} // namespace skarn
