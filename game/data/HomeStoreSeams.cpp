#include "game/data/HomeStoreSeams.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"

namespace skarn::seams {

IChestShow* ChestShow() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? gm->GetController<IChestShow>() : nullptr;
}

IRewardPresenter* RewardPresenter() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? gm->GetController<IRewardPresenter>() : nullptr;
}

ICurrencyCheck* CurrencyCheck() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? gm->GetController<ICurrencyCheck>() : nullptr;
}

IAvatarReveal* AvatarReveal() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? dynamic_cast<IAvatarReveal*>(gm->GetView("HomeView")) : nullptr;
}

} // namespace skarn::seams
