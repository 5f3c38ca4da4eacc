#include "game/data/HomeStoreSeams.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"

namespace skarn::seams {

IChestShow* ChestShow() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? gm->GetController<IChestShow>() : nullptr;
}

IHomeEntry* HomeEntry() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? dynamic_cast<IHomeEntry*>(gm->GetState("HomeState")) : nullptr;
}

} // namespace skarn::seams
