/*
 * Merges incoming redeemer records into the player's holdings, a map from table type to a map from
 * id to record. Server balances and deltas share one path, Apply, which differs only in whether a
 * quantity replaces the held one or is added to it. The getters hand out new lists that point to
 * the held records.
 */
#include "game/economy/UserInventoryModel.h"

#include "framework/core/log/Logger.h"
#include "game/economy/LoginInventory.h"

namespace skarn {

void UserInventoryModel::OnStart() {
    redeemerDict.clear();
    if (const ProtoRedeemerList* login = LoginInventory()) {
        OnRedeemerUpdate(RedeemerDataHelper::ParseRedeemerDataList(login));
    } else {
        orn::Logger::LogWarning("no inventory in login data");
    }
}

void UserInventoryModel::OnRedeemerUpdate(const RedeemerDataList& list) {
    Apply(list, Rule::Set);
}

void UserInventoryModel::AddRedeemers(const RedeemerDataList& list) {
    Apply(list, Rule::Add);
}

void UserInventoryModel::Apply(const RedeemerDataList& list, Rule rule) {
    for (const RedeemerDataPtr& r : list) {
        if (!r) continue;
        // The type comes from the table row, not from the incoming record, so a record can't be
        // filed under a type of its own.
        const redeemers::Ptr* row = redeemers::dic().try_get(r->ID);
        if (row == nullptr || !*row) {
            orn::Logger::LogWarning("unknown redeemer skipped:{0}", r->ID);
            continue;
        }
        IdMap& ids = redeemerDict[(*row)->type];
        // The held object is changed in place, so lists handed out earlier show the new quantity
        // too. With 5 held and 3 coming in, Set leaves 3 and Add leaves 8. An id listed twice is
        // applied twice, in list order.
        if (RedeemerDataPtr* held = ids.try_get(r->ID)) {
            (*held)->Quantity = rule == Rule::Set ? r->Quantity
                                                  : RedeemerDataHelper::SaturateQuantity(
                                                        r->ID, std::int64_t{(*held)->Quantity} + r->Quantity);
        } else {
            // Cloned so that later changes to the quantity don't reach the caller's record.
            ids.try_emplace(r->ID, RedeemerData::Clone(r));
        }
    }
}

RedeemerDataList UserInventoryModel::GetRedeemerList(const std::string& type) const {
    RedeemerDataList out;
    if (const IdMap* ids = redeemerDict.try_get(type)) {
        out.reserve(ids->size());
        for (const auto& [id, r] : *ids)
            out.push_back(r);
    }
    return out;
}

RedeemerChangeBody UserInventoryModel::GetChangeBody(const std::string& type) const {
    RedeemerChangeBody out;
    if (const IdMap* ids = redeemerDict.try_get(type)) {
        out.reserve(ids->size());
        for (const auto& [id, r] : *ids)
            out.push_back(r);
    }
    return out;
}

// No value means the id was never filed; a record that has run down to zero returns 0.
std::optional<std::int64_t> UserInventoryModel::HeldQuantity(const std::string& type,
                                                             const std::string& id) const {
    RedeemerDataPtr r = HeldRecord(type, id);
    if (!r) return std::nullopt;
    return r->Quantity;
}

RedeemerDataPtr UserInventoryModel::HeldRecord(const std::string& type, const std::string& id) const {
    const IdMap* ids = redeemerDict.try_get(type);
    const RedeemerDataPtr* r = ids ? ids->try_get(id) : nullptr;
    return r ? *r : nullptr;
}

} // namespace skarn
