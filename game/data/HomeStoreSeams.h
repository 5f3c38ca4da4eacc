#pragma once
// Seams of the home and store screens that libraries below them call. Each lookup asks the game manager
// for the first registered module implementing it (none before start or after shutdown). Main thread only.
#include <functional>
#include <string>

#include "game/data/RedeemerData.h"

namespace skarn {

// A controller: the chest-opening screen. None: the caller logs and shows nothing.
class IChestShow {
public:
    virtual ~IChestShow() = default;
    virtual void SetChest(const std::string& boxId, const std::string& purchaseItemId,
                          RedeemerDataList rewards, std::function<void()> closeCb, bool backwardForbidden,
                          bool honorChest) = 0;
};

// A state: the home, registered as "HomeState". Preload is the state's own (orn::State).
class IHomeEntry {
public:
    virtual ~IHomeEntry() = default;
    // Preloads the home, then makes it the active state.
    virtual void EnterHome() = 0;
    // When set at activation the lobby screens open instead of the home screens; cleared on leaving.
    virtual void SetEnterToMatch(bool enter) = 0;
};

namespace seams {
IChestShow* ChestShow();
IHomeEntry* HomeEntry();
} // namespace seams

} // namespace skarn
