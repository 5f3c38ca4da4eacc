#pragma once
// What the store screen asks of the purchase flow: the first registered controller implementing it (the store
// controller). None: a tap logs "no store purchase" and buys nothing; a reward shown elsewhere has its answer
// applied in full. Main thread only.
#include <functional>
#include <map>
#include <string>

#include "game/data/RedeemerData.h"
#include "platform/engine/scene/SceneObject.h"

namespace proto {
class BaseUserProperty;
class StoreConfItem;
} // namespace proto

namespace skarn {

// A store cell's objects the purchase flow updates after a purchase: "mask" (sold-out mask, start of the coin
// flight) and "amount" (remaining count); either may be missing or gone.
using StoreCellUi = std::map<std::string, eng::Weak<eng::SceneObject>>;

class IStorePurchase {
public:
    virtual ~IStorePurchase() = default;
    // A direct purchase; `done` (may be null) runs after a successful one.
    virtual void BuyItem(const proto::StoreConfItem& item, std::function<void()> done,
                         const StoreCellUi& ui) = 0;
    // A purchase after the confirmation the price type asks for.
    virtual void BuyItemWithConfirm(const proto::StoreConfItem& item, const StoreCellUi& ui) = 0;
};

namespace seams {
IStorePurchase* StorePurchase();
} // namespace seams

} // namespace skarn
