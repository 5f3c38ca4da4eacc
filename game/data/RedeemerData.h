#pragma once
// One owned, earned or paid item: a `redeemers` id, a signed quantity and the server's status code.
// Records are shared (RedeemerDataPtr); whoever builds a list owns it. Main thread only.
// - Config and Type are looked up on every access; an unknown id logs the table's missing-id line and
//   gives no row and an empty type.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// The JSON shape of one redeemer in table text columns: {"id": text, "q": int32}.
struct RedeemerDataTranslator {
    std::string id;
    std::int32_t q = 0;
};

class RedeemerData;
using RedeemerDataPtr = std::shared_ptr<RedeemerData>;

class RedeemerData {
public:
    enum class RedeemerStatus : std::int32_t { Ok = 0, ReachDailyLimit = 1, ReachTotalLimit = 2 };

    RedeemerData() = default;
    RedeemerData(std::string id, std::int32_t quantity) : ID(std::move(id)), Quantity(quantity) {}
    // A null source leaves the empty record.
    explicit RedeemerData(const proto::Redeemer* source) { SetData(source); }
    explicit RedeemerData(const RedeemerDataTranslator* source) { SetData(source); }

    // Fills id, quantity and status (from Context); null changes nothing.
    void SetData(const proto::Redeemer* source);
    // Fills id and quantity with status Ok; null changes nothing.
    void SetData(const RedeemerDataTranslator* source);

    // A new record with the same id and quantity and status Ok; null for none.
    static RedeemerDataPtr Clone(const RedeemerData* source);
    static RedeemerDataPtr Clone(const RedeemerDataPtr& source) { return Clone(source.get()); }
    // Same id and quantity; the status is ignored. False for none.
    bool IsSame(const RedeemerData* other) const {
        return other != nullptr && other->ID == ID && other->Quantity == Quantity;
    }

    redeemers::Ptr Config() const { return redeemers::GetById(ID); }
    std::string Type() const;

    std::string ID;
    std::int32_t Quantity = 0;
    RedeemerStatus Status = RedeemerStatus::Ok;
};

using RedeemerDataList = std::vector<RedeemerDataPtr>;
using ProtoRedeemerList = google::protobuf::RepeatedPtrField<proto::Redeemer>;
using ProtoTradeList = google::protobuf::RepeatedPtrField<proto::RedeemerTradeResult>;

class RedeemerDataHelper {
public:
    // One new record per entry, in order; null gives an empty list.
    static RedeemerDataList ParseRedeemerDataList(const ProtoRedeemerList* list);
    // One {"id","q"} object; none for empty text, text that is not an object, or malformed JSON (which
    // logs "parse redeemer json failed:" with the text's first 64 bytes). Never throws.
    static RedeemerDataPtr ParseRedeemerData(std::string_view json);
    // An array of such objects, one record per element in order (a null element gives the empty record);
    // empty for empty text, JSON null, or malformed JSON (logged as above). A member of the wrong type
    // keeps its default and logs "redeemer json type mismatch: <member>".
    static RedeemerDataList ParseRedeemerDataArray(std::string_view json);

    // Trade results folded per id in first-seen order into new entries; the last entry seen gives Id, Type
    // and Context (a non-zero context logs "can not parse context" once per entry). Obtained (RedeemResult)
    // and spent (SpendResult) sum their quantities; the after-change balances (AfterChange) keep the last
    // value in trade order. Sums are 64-bit and saturate to int32 with "redeemer quantity saturated:".
    // Null for no list or no trade result; an empty list when no trade lists anything.
    static std::unique_ptr<ProtoRedeemerList> MergeObtainedRedeemers(const ProtoTradeList* trades);
    // The same, skipping every trade whose Source is `excludeSource`.
    static std::unique_ptr<ProtoRedeemerList>
    MergeObtainedRedeemersWithExclude(const ProtoTradeList* trades, std::string_view excludeSource);
    static std::unique_ptr<ProtoRedeemerList> MergeSpentRedeemers(const ProtoTradeList* trades);
    static std::unique_ptr<ProtoRedeemerList> MergeAfterChangeRedeemers(const ProtoTradeList* trades);

    // A 64-bit total clamped to int32; out of range logs "redeemer quantity saturated:<id> <total>".
    static std::int32_t SaturateQuantity(std::string_view id, std::int64_t total);
};

// What the player holds, by redeemer type and id; the inventory model implements it. The first registered
// model implementing it is the one asked; with none, nothing is held.
class IRedeemerHoldings {
public:
    virtual ~IRedeemerHoldings() = default;
    virtual std::optional<std::int64_t> HeldQuantity(const std::string& type,
                                                     const std::string& id) const = 0;
    // The held record itself, or null.
    virtual RedeemerDataPtr HeldRecord(const std::string& type, const std::string& id) const {
        (void)type;
        (void)id;
        return nullptr;
    }
};

class UserInventoryHelper {
public:
    // Held quantity minus the cost's quantity, computed in 64 bits and saturated to 32; 0 for no cost.
    static std::int32_t CheckIsRedeemerEnough(const RedeemerData* cost);
    static std::int32_t CheckIsRedeemerEnough(const RedeemerDataPtr& cost) {
        return CheckIsRedeemerEnough(cost.get());
    }
    // True for no costs or when every cost is covered (unknown ids count as none held).
    static bool CheckIsRedeemerEnough(const RedeemerDataList* costs);
    static bool CheckIsRedeemerEnough(const RedeemerDataList& costs) { return CheckIsRedeemerEnough(&costs); }
    // The held record of `id` under its table type; none (and "Could not find redeemer : <id>" for an empty
    // or unknown id) otherwise.
    static RedeemerDataPtr GetRedeemerInventory(const std::string& id);
    // The registered holdings model, or null.
    static const IRedeemerHoldings* Holdings();
};

} // namespace skarn
