/*
 * Resolves the screens' interfaces through the running game manager at each call and caches
 * nothing, so an answer follows the current registration. Most lookups go by interface type, while
 * the home state and home view go by id. Callers must handle null.
 */
#include "game/data/HomeStoreSeams.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"

namespace skarn::seams {

namespace {
orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}
template <class T> T* Ctl() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetController<T>() : nullptr;
}
// A view wins over a controller when both implement the interface.
template <class T> T* ViewOrCtl() {
    orn::GameMgr* gm = Gm();
    if (gm == nullptr) return nullptr;
    if (T* v = gm->GetView<T>()) return v;
    return gm->GetController<T>();
}
} // namespace

IChestShow* ChestShow() {
    return Ctl<IChestShow>();
}
ICurrencyCheck* CurrencyCheck() {
    return Ctl<ICurrencyCheck>();
}
bool CheckCurrency(const RedeemerData& spend, std::function<void()> success, std::function<void()> cancel) {
    if (ICurrencyCheck* check = CurrencyCheck())
        return check->CheckCurrency(spend, std::move(success), std::move(cancel));
    // Neither callback runs on this path: the true result alone tells the caller to go ahead.
    orn::Logger::LogWarning("no currency check:{0}", spend.ID);
    return true;
}
IRewardPresenter* RewardPresenter() {
    return Ctl<IRewardPresenter>();
}
INewCarReveal* NewCarReveal() {
    return ViewOrCtl<INewCarReveal>();
}
IBlueprintDialog* BlueprintDialog() {
    return ViewOrCtl<IBlueprintDialog>();
}

// Looked up by id and then cast, so a state registered as "HomeState" without this interface also
// gives null.
IHomeEntry* HomeEntry() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? dynamic_cast<IHomeEntry*>(gm->GetState("HomeState")) : nullptr;
}

IAvatarReveal* AvatarReveal() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? dynamic_cast<IAvatarReveal*>(gm->GetView("HomeView")) : nullptr;
}

} // namespace skarn::seams
