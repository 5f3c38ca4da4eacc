#pragma once
// The home test kit: the `redeemers` rows the home and store tests and the default world add to the battle
// kit's (trophies, a blueprint per car, three boxes), and builders for the log-in reply's parts. The
// economy world merges these rows into the default world's "redeemer" blob, so tests and world share them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "protocol/login.pb.h"

namespace skarn::test {

class HomeTables {
public:
    static constexpr const char* TROPHY = "resource_trophy";
    static constexpr const char* CAR = "tank_1";
    static constexpr const char* BOXES[] = {"box_common", "box_rare", "box_epic"};
    // The chest slots' boxes, with drop groups (`effect`), model paths and icons.
    static constexpr const char* CHEST_BOXES[] = {"box_silver", "box_gold"};

    // A box's `effect` JSON (an array of drop groups); empty for an id the kit does not know.
    static std::string BoxEffect(const std::string& boxId, const std::string& car = CAR);

    static std::string BlueprintId(const std::string& car) { return car + "_blueprint"; }
    // A `redeemers` table blob of the kit's rows, with a blueprint for each of `cars`.
    static std::string RedeemersTable(const std::vector<std::string>& cars = {CAR});
    // The RedeemerResp payload `generic` with the kit's rows after its own.
    static std::string MergeRedeemerPayload(const std::string& generic,
                                            const std::vector<std::string>& cars = {CAR});

    // The log-in reply's inventory block.
    static proto::UserInventory Inventory(const std::vector<std::pair<std::string, std::int32_t>>& holdings);
};

} // namespace skarn::test
