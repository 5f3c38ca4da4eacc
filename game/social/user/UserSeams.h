#pragma once
// How the user controller and the user's screens reach the economy and the inventory, which sit above them:
// the first registered controller (or model) implementing each seam. Without one the caller logs "no <owner>"
// and goes on, or shows nothing. Main thread only.
#include <cstdint>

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

// A model: the signed-in player's experience within the level and the level's span. None: 0 of 0.
class IExpProgressSource {
public:
    virtual ~IExpProgressSource() = default;
    virtual void GetLocalPlayerExpProgress(std::int32_t& current, std::int32_t& span) const = 0;
};

namespace seams {
ILevelUpSink* LevelUpSink();
IInventorySink* InventorySink();
IExpProgressSource* ExpProgressSource();
} // namespace seams

} // namespace skarn
