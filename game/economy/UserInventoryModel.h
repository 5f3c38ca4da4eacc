#pragma once
// Everything the player holds: one record per redeemer id, filed under the id's table type. ID
// "UserInventoryModel"; main thread only.
// - The model owns its records: each is a clone (status Ok) of the first record that brought its id, and
//   afterwards only its Quantity changes, so a listener's record stays the same object. Entries are never
//   removed. Both maps keep first-arrival order, and so does every list handed out.
// - Ids absent from the `redeemers` table have no type: they are skipped with "unknown redeemer skipped:".
// - Registering fills it from the log-in data's inventory without an event.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/core/containers/OrderedMap.h"
#include "game/data/RedeemerData.h"

namespace skarn {

// The body of an inventory change event: every record held under the event's type.
using RedeemerChangeBody = std::vector<std::shared_ptr<const RedeemerData>>;

class UserInventoryModel : public orn::Model, public IRedeemerHoldings {
public:
    using IdMap = orn::OrderedMap<std::string, RedeemerDataPtr>;
    using TypeMap = orn::OrderedMap<std::string, IdMap>;

    std::string ID() const override { return "UserInventoryModel"; }
    void OnStart() override;

    const TypeMap& GetUserInventory() const { return redeemerDict; }
    // Absolute balances: a held id takes the quantity, a new one is filed as a clone.
    void OnRedeemerUpdate(const RedeemerDataList& list);
    // Deltas: added to the held quantity (64-bit, saturated to int32); a new id is filed with the delta.
    void AddRedeemers(const RedeemerDataList& list);
    // A new list of the records held under `type`; empty for a type never seen.
    RedeemerDataList GetRedeemerList(const std::string& type) const;
    // The same, as a change event's body.
    RedeemerChangeBody GetChangeBody(const std::string& type) const;

    std::optional<std::int64_t> HeldQuantity(const std::string& type, const std::string& id) const override;
    RedeemerDataPtr HeldRecord(const std::string& type, const std::string& id) const override;

private:
    enum class Rule { Set, Add };
    void Apply(const RedeemerDataList& list, Rule rule);

    TypeMap redeemerDict;
};

} // namespace skarn
