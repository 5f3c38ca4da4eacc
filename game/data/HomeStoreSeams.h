#pragma once
// Seams of the home and store screens that libraries below them call. Each lookup asks the game manager
// for the first registered module implementing it (none before start or after shutdown). Main thread only.
#include <functional>
#include <string>

#include "game/data/RedeemerData.h"
#include "platform/engine/math/Vector.h"

namespace proto {
class BaseUserProperty;
}

namespace proto {
class BaseUserProperty;
}

namespace skarn {

// A controller: the chest-opening screen. None: the caller logs and shows nothing.
class IChestShow {
public:
    virtual ~IChestShow() = default;
    virtual void SetChest(const std::string& boxId, const std::string& purchaseItemId,
                          RedeemerDataList rewards, std::function<void()> closeCb, bool backwardForbidden,
                          bool honorChest) = 0;
};

// A controller: the currency check every purchase runs first. False when the player lacks gold, diamonds or
// blueprints; the matching buy-more dialog then opens with `success` and `cancel`. None: the purchase
// proceeds (the server prices every request itself) with the warning "no currency check".
class ICurrencyCheck {
public:
    virtual ~ICurrencyCheck() = default;
    virtual bool CheckCurrency(const RedeemerData& spend, std::function<void()> success,
                               std::function<void()> cancel) = 0;
};

// A controller: presents obtained redeemers (a chest show, the new-car reveal, a coin flight or a result
// dialog) and applies the answer's `base`. `itemId` is empty outside the store; `screenPoint` zero for none.
class IRewardPresenter {
public:
    virtual ~IRewardPresenter() = default;
    virtual void OnPlayerGetNewRedeemers(const RedeemerDataList& obtained,
                                         const proto::BaseUserProperty& base, const std::string& itemId,
                                         eng::Vector3 screenPoint) = 0;
};

// The showroom's new-car reveal. None: the reveal is skipped with a log line.
class INewCarReveal {
public:
    virtual ~INewCarReveal() = default;
    virtual void OpenReveal(const std::string& carId, const std::string& skin, const std::string& paint) = 0;
};

// The blueprint dialog: the missing blueprints of a car, with confirm and cancel actions.
class IBlueprintDialog {
public:
    virtual ~IBlueprintDialog() = default;
    virtual void OpenBlueprintDialog(RedeemerDataPtr missing, std::function<void()> confirm,
                                     std::function<void()> cancel) = 0;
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

// A view ("HomeView"): shows the reveal of a newly unlocked avatar. None: nothing is shown.
class IAvatarReveal {
public:
    virtual ~IAvatarReveal() = default;
    virtual void ShowAvatarReveal(const std::string& avatarId) = 0;
};

namespace seams {
IChestShow* ChestShow();
ICurrencyCheck* CurrencyCheck();
// The registered check's answer; with none, true and the warning "no currency check".
bool CheckCurrency(const RedeemerData& spend, std::function<void()> success, std::function<void()> cancel);
IRewardPresenter* RewardPresenter();
// Views or controllers, first registered of either.
INewCarReveal* NewCarReveal();
IBlueprintDialog* BlueprintDialog();
IHomeEntry* HomeEntry();
IAvatarReveal* AvatarReveal();
} // namespace seams

} // namespace skarn
