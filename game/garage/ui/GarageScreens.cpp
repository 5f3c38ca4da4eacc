/*
 * Hands the garage seams a factory that makes a new TankUpgradeFrameLogic per call, so callers
 * need not know that class.
 */
#include "game/garage/ui/GarageScreens.h"

#include <memory>
#include <utility>

#include "game/garage/GarageSeams.h"
#include "game/garage/ui/TankUpgradeFrameLogic.h"

namespace skarn {

void GarageScreens::Install() {
    GarageScreenSeams s;
    s.NewTankUpgradeScreen = [] { return std::make_shared<TankUpgradeFrameLogic>(); };
    seams::InstallGarageScreens(std::move(s));
}

} // namespace skarn
