#pragma once
// How the user controller reaches the economy and the inventory, which sit above it: the first registered
// controller implementing each seam. Without one the caller logs "no <owner>" and goes on. Main thread only.
#include "game/data/RedeemerData.h"

namespace google::protobuf {
template <typename T> class RepeatedPtrField;
}
namespace proto {
class UserLevelUp;
}

namespace skarn {

using ProtoLevelUpList = google::protobuf::RepeatedPtrField<proto::UserLevelUp>;

// A controller: takes the level-ups a server answer carries.
class ILevelUpSink {
public:
    virtual ~ILevelUpSink() = default;
    virtual void OnUserLevelUp(const ProtoLevelUpList& levelUps) = 0;
};

// A controller: takes trade results and absolute balances into the inventory.
class IInventorySink {
public:
    virtual ~IInventorySink() = default;
    virtual void OnRedeemerUpdate(const ProtoTradeList& trades) = 0;
    virtual void UpdateInventory(const RedeemerDataList& balances) = 0;
};

namespace seams {
ILevelUpSink* LevelUpSink();
IInventorySink* InventorySink();
} // namespace seams

} // namespace skarn
