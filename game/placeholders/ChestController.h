#pragma once
// Stands in for the chest controller until its own work lands: registered under its class name. OpenChest
// posts "chest/open" (its own part only reports a failure, then the caller's handler runs); SetChest has no
// chest screen to open, so it logs "chest screen not available" and runs the close callback at once.
// Virtual so that tests register scripted controllers.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/http/HttpRequest.h"
#include "game/data/RedeemerData.h"

namespace skarn {

class ChestController : public orn::Controller {
public:
    static constexpr const char* OPEN_PATH = "chest/open";

    std::string ID() const override { return "ChestController"; }
    virtual void OpenChest(const std::string& chestId, std::int32_t openType, std::int32_t unitPrice,
                           std::int32_t cost, orn::HttpHandler handler);
    virtual void SetChest(const std::string& boxId, const std::string& purchaseItemId,
                          RedeemerDataList rewards, std::function<void()> closeCb, bool backwardForbidden,
                          bool honorChest);
};

} // namespace skarn
