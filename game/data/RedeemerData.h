#pragma once
// One owned, earned or paid item: a `redeemers` id, a signed quantity and the server's status code.
// Records are shared (RedeemerDataPtr); whoever builds a list owns it. Main thread only.
// - Config and Type are looked up on every access; an unknown id logs the table's missing-id line and
//   gives no row and an empty type.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/data/Tables.h"

namespace proto {
class Redeemer;
class RedeemerTradeResult;
} // namespace proto
namespace google::protobuf {
template <typename T> class RepeatedPtrField;
}

namespace skarn {

class RedeemerData {
public:
    enum class RedeemerStatus : std::int32_t { Ok = 0, ReachDailyLimit = 1, ReachTotalLimit = 2 };

    RedeemerData() = default;
    RedeemerData(std::string id, std::int32_t quantity) : ID(std::move(id)), Quantity(quantity) {}
    // A null source leaves the empty record.
    explicit RedeemerData(const proto::Redeemer* source) { SetData(source); }

    // Fills id, quantity and status (from Context); null changes nothing.
    void SetData(const proto::Redeemer* source);

    redeemers::Ptr Config() const { return redeemers::GetById(ID); }
    std::string Type() const;

    std::string ID;
    std::int32_t Quantity = 0;
    RedeemerStatus Status = RedeemerStatus::Ok;
};

using RedeemerDataPtr = std::shared_ptr<RedeemerData>;
using RedeemerDataList = std::vector<RedeemerDataPtr>;
using ProtoRedeemerList = google::protobuf::RepeatedPtrField<proto::Redeemer>;
using ProtoTradeList = google::protobuf::RepeatedPtrField<proto::RedeemerTradeResult>;

class RedeemerDataHelper {
public:
    // One new record per entry, in order; null gives an empty list.
    static RedeemerDataList ParseRedeemerDataList(const ProtoRedeemerList* list);
    // The obtained (RedeemResult) or spent (SpendResult) quantities summed per id in first-seen order, as new
    // entries (sums in 64 bits, saturated to int32); null for no list or no trade result.
    static std::unique_ptr<ProtoRedeemerList> MergeObtainedRedeemers(const ProtoTradeList* trades);
    static std::unique_ptr<ProtoRedeemerList> MergeSpentRedeemers(const ProtoTradeList* trades);
};

// What the player holds, by redeemer type and id; the inventory model implements it. The first registered
// model implementing it is the one asked; with none, nothing is held.
class IRedeemerHoldings {
public:
    virtual ~IRedeemerHoldings() = default;
    virtual std::optional<std::int64_t> HeldQuantity(const std::string& type,
                                                     const std::string& id) const = 0;
};

class UserInventoryHelper {
public:
    // Held quantity minus the cost's quantity, computed in 64 bits and saturated to 32; 0 for no cost.
    static std::int32_t CheckIsRedeemerEnough(const RedeemerData* cost);
    static std::int32_t CheckIsRedeemerEnough(const RedeemerDataPtr& cost) {
        return CheckIsRedeemerEnough(cost.get());
    }
    // The registered holdings model, or null.
    static const IRedeemerHoldings* Holdings();
};

} // namespace skarn
