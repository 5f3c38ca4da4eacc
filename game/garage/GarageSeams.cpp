/*
 * Holds the one installed set of garage screen factories in a function-local static, and finds the
 * home scene's input through the game manager, null without one.
 */
#include "game/garage/GarageSeams.h"

#include <utility>

#include "game/ui/SeamLookup.h"

namespace skarn::seams {

namespace {
GarageScreenSeams& Screens() {
    static GarageScreenSeams screens;
    return screens;
}
} // namespace

IHomeInput* HomeInput() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->SceneMgr().GetOperationMgr<IHomeInput>() : nullptr;
}

void InstallGarageScreens(GarageScreenSeams screens) {
    Screens() = std::move(screens);
}

const GarageScreenSeams& GarageScreens() {
    return Screens();
}

} // namespace skarn::seams
