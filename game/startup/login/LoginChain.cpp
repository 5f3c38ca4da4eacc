#include "game/startup/login/LoginChain.h"

#include <memory>
#include <string>

#include "game/startup/login/LoginSubState.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/StateAuthInit.h"

namespace skarn {

void BuildLoginChain(LoginSubStateManager& manager) {
    manager.Add(std::make_unique<StateAuthInit>());
    for (std::size_t i = 1; i < kLoginChainNames.size(); ++i)
        manager.Add(std::make_unique<PendingSubState>(std::string(kLoginChainNames[i])));
}

} // namespace skarn
