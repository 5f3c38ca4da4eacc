#pragma once
// The car-level upgrade: "/tank/upgrade", the level-cost lookup of the upgrade screens and the opening of
// the upgrade screen "ui_upgrade_tank". ID "TankUpgradeController"; main thread only. One upgrade per car is
// in flight at a time; a second is refused with "car request in flight:" and its handler answered at once.
#include <cstdint>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/http/HttpRequest.h"
#include "game/data/RedeemerData.h"
#include "game/garage/RequestGuard.h"
#include "platform/engine/scene/Object.h"

namespace skarn {

class UserGarageModel;

class TankUpgradeController : public orn::Controller {
public:
    static constexpr const char* UPGRADE_PATH = "/tank/upgrade";
    static constexpr std::int32_t WERR_TANK_LEVEL_NOT_REACH = 1401;
    static constexpr const char* RES_ID = "ui_upgrade_tank";
    static constexpr const char* LAYER = "ui_popup";

    // The registered controller, looked up on first use and again once it is gone; null without one.
    static TankUpgradeController* Instance();
    // Through Instance; nothing without a controller.
    static void OpenTankUpgradeFrame(const std::string& carId);
    // Reuses the registered screen, else registers a new one (kept hidden on close).
    void OpenUpgradeFrame(const std::string& carId);

    std::string ID() const override { return "TankUpgradeController"; }
    void OnStart() override;

    void UpgradeTank(const std::string& carId, std::int32_t currentLevel, orn::HttpHandler handler = {});
    void OnUpgradeTankCallback(orn::HttpRequest& req, orn::HttpResponse& rsp);
    // True with the costs of the step to `nextLevel`; false (logged) for wrong arguments or no row.
    bool GetUpgradeTankCost(const std::string& carId, std::int32_t nextLevel, RedeemerDataList& resourceList,
                            RedeemerDataList& materialList) const;

private:
    UserGarageModel* Garage() const;

    eng::Weak<UserGarageModel> garageModel_;
    RequestGuard upgrades_;
};

} // namespace skarn
