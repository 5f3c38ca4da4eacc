#include "game/startup/login/LoginChain.h"

#include <memory>
#include <string>

#include "game/startup/login/LoginSubState.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/StateAuthInit.h"
#include "game/startup/login/StateDownload.h"
#include "game/startup/login/StateImgPoolPreload.h"
#include "game/startup/login/StateInitLua.h"
#include "game/startup/login/StateInitMgrs.h"
#include "game/startup/login/StateLoadLocString.h"
#include "game/startup/login/StatePreload.h"

namespace skarn {

void BuildLoginChain(LoginSubStateManager& manager) {
    manager.Add(std::make_unique<StateAuthInit>());
    manager.Add(std::make_unique<StateInitMgrs>());
    manager.Add(std::make_unique<StateDownload>());
    manager.Add(std::make_unique<StatePreload>());
    manager.Add(std::make_unique<StateImgPoolPreload>());
    manager.Add(std::make_unique<StateLoadLocString>());
    manager.Add(std::make_unique<StateInitLua>());
    for (std::size_t i = 7; i < kLoginChainNames.size(); ++i)
        manager.Add(std::make_unique<PendingSubState>(std::string(kLoginChainNames[i])));
}

} // namespace skarn
