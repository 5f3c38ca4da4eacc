#pragma once
// The home test kit: the `redeemers` rows the home and store tests and the default world add to the battle
// kit's (trophies, a blueprint per car, three boxes), and builders for the log-in reply's parts. The
// economy world merges these rows into the default world's "redeemer" blob, so tests and world share them.
// The garage's rows (AddGarageRows) go onto the battle kit's tables: the `rarity` rows "com", "rare" and
// "epic" (levels 1 to 3, card_sfx "fx_p_CardIdle_<id>"); the garage columns on its own "tank_a"
// (owned, display_order 2) and "tank_b" (locked, display_order 1, 10 blueprints to unlock) rows, so each id
// is held once and the cars keep their models; a second locked car "tank_defender" (display_order 3, no
// unlock items); ratings on the skins and paints (skin_a 20, paint_a 10) with large icons; the
// `tank_level_up` rows "<car>_lv1" (rating 100) and "tank_a_lv2" (rating 150, 20 blueprints and 1000 gold);
// the defender's skill "skill_armor" (upgrade_hp) and its level-2 row; and TankConf(), the "tank_conf"
// section.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "protocol/login.pb.h"
#include "server/content/TableBlobWriter.h"

namespace skarn::test {

class HomeTables {
public:
    static constexpr const char* TROPHY = "resource_trophy";
    static constexpr const char* CAR = "tank_1";
    static constexpr const char* BOXES[] = {"box_common", "box_rare", "box_epic"};
    // The chest slots' boxes, with drop groups (`effect`), model paths and icons.
    static constexpr const char* CHEST_BOXES[] = {"box_silver", "box_gold"};
    static constexpr const char* OWNED_CAR = "tank_a";
    static constexpr const char* LOCKED_CARS[] = {"tank_b", "tank_defender"};
    static constexpr std::int32_t LEVEL_2_BLUEPRINTS = 20;
    static constexpr std::int32_t LEVEL_2_GOLD = 1000;
    static constexpr std::int32_t UNLOCK_BLUEPRINTS = 10;

    using TableRows = std::vector<std::pair<std::string, std::vector<TableBlobWriter::Row>>>;
    // Adds the garage's columns and rows to `rows` (tables of the battle kit's form); a table not there yet
    // is appended.
    static void AddGarageRows(TableRows& rows);
    // Sets `cols` on the row `id` of `table` in `rows`, making the table and the row when missing.
    static void SetColumns(TableRows& rows, const std::string& table, const std::string& id,
                           const TableBlobWriter::Row& cols);
    // The "tank_conf" section as a kvconf document: {"tank_conf":{...}}.
    static std::string TankConf();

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
