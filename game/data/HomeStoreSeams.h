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

namespace skarn {

// A controller: the chest-opening screen. None: the caller logs and shows nothing.
class IChestShow {
public:
    virtual ~IChestShow() = default;
    virtual void SetChest(const std::string& boxId, const std::string& purchaseItemId,
                          RedeemerDataList rewards, std::function<void()> closeCb, bool backwardForbidden,
                          bool honorChest) = 0;
};

// A controller: presents rewards the player has just got (the store's reward flights and toast). `base`
// may be null. None: the caller shows nothing.
class IRewardPresenter {
public:
    virtual ~IRewardPresenter() = default;
    virtual void OnPlayerGetNewRedeemers(RedeemerDataList rewards, const proto::BaseUserProperty* base,
                                         const std::string& itemId, eng::Vector3 screenPoint) = 0;
};

// A controller: whether the player can pay `price`; a shortfall offers its own purchase. None: not checked.
class ICurrencyCheck {
public:
    virtual ~ICurrencyCheck() = default;
    virtual bool CheckCurrency(const RedeemerData& price) = 0;
};

// A view ("HomeView"): shows the reveal of a newly unlocked avatar. None: nothing is shown.
class IAvatarReveal {
public:
    virtual ~IAvatarReveal() = default;
    virtual void ShowAvatarReveal(const std::string& avatarId) = 0;
};

namespace seams {
IChestShow* ChestShow();
IRewardPresenter* RewardPresenter();
ICurrencyCheck* CurrencyCheck();
IAvatarReveal* AvatarReveal();
} // namespace seams

} // namespace skarn
