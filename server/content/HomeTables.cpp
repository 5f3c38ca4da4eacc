/*
 * Rows and payloads for the home are made in two ways. AddGarageRows and SetColumns edit a set of
 * rows in place, finding or making the table and then the row, so they must run before the rows
 * are encoded. RedeemersTable encodes its own blob directly, and MergeRedeemerPayload joins that
 * blob into a reply that is already serialized. Costs and box drops are JSON text built by joining
 * strings, with blueprint ids taken from BlueprintId so that they match the `redeemers` rows.
 */
#include "server/content/HomeTables.h"

#include "protocol/item_store.pb.h"
#include "protocol/metadata_tables.pb.h"
#include "server/content/TableBlobWriter.h"

namespace skarn::test {
namespace {

// Upsert also uses this to compare ids: two values are equal only if they hold the same
// alternative, so an id stored as anything but a string is not found.
TableValue Str(const std::string& s) {
    return TableValue(std::in_place_index<3>, s);
}
TableValue Num(std::int32_t v) {
    return TableValue(std::in_place_index<1>, v);
}
TableValue Flt(float v) {
    return TableValue(std::in_place_index<2>, v);
}
TableValue Yes(bool v) {
    return TableValue(std::in_place_index<0>, v);
}

// The result refers into `rows`. Appending another table can move the elements, so finish with one
// table before asking for the next, as AddGarageRows does.
std::vector<TableBlobWriter::Row>& TableOf(HomeTables::TableRows& rows, const std::string& table) {
    for (auto& [name, list] : rows)
        if (name == table) return list;
    return rows.emplace_back(table, std::vector<TableBlobWriter::Row>{}).second;
}

// The row with that id, made when missing; the given columns are set on it.
void Upsert(std::vector<TableBlobWriter::Row>& list, const std::string& id,
            const TableBlobWriter::Row& cols) {
    // Rows without an id are passed over, and if two rows share the id the last one is taken.
    // Columns already present are overwritten and those not named in `cols` stay, which is how
    // tank_a keeps its radius and skin.
    TableBlobWriter::Row* row = nullptr;
    for (auto& r : list) {
        auto it = r.find("id");
        if (it != r.end() && it->second == Str(id)) row = &r;
    }
    if (row == nullptr) row = &list.emplace_back(TableBlobWriter::Row{{"id", Str(id)}});
    for (const auto& [k, v] : cols)
        (*row)[k] = v;
}

// Cost("resource_gold", 1000) gives [{"id":"resource_gold","q":1000}]. The id is inserted without
// escaping, so it must not contain quotes or backslashes.
std::string Cost(const std::string& id, std::int32_t q) {
    return R"([{"id":")" + id + R"(","q":)" + std::to_string(q) + "}]";
}

} // namespace

void HomeTables::SetColumns(TableRows& rows, const std::string& table, const std::string& id,
                            const TableBlobWriter::Row& cols) {
    Upsert(TableOf(rows, table), id, cols);
}

// Running it twice leaves the same rows as running it once, because every write goes through
// Upsert with fixed values. It expects the rows of BattleKitTables::GdsRows: on an empty set,
// tank_a and tank_b would come out without radius, height or default skin.
void HomeTables::AddGarageRows(TableRows& rows) {
    // The reward cards' rarities, each with its idle effect, so the cards have faces.
    auto& rarity = TableOf(rows, "rarity");
    // The order sets the level: "rare" is at index 1 and gets level 2. The loop's bound of 3 must
    // change together with this list.
    const char* rarities[] = {"com", "rare", "epic"};
    for (int i = 0; i < 3; ++i)
        Upsert(rarity, rarities[i],
               {{"title", Str(std::string("ID_RARITY_") + rarities[i])},
                {"level", Num(i + 1)},
                {"card_sfx", Str(std::string("fx_p_CardIdle_") + rarities[i])}});
    auto& tank = TableOf(rows, "tank");
    Upsert(tank, OWNED_CAR,
           {{"title", Str("ID_TANK_A")},
            {"enabled", Yes(true)},
            {"display_order", Num(2)},
            {"default_paint", Str("paint_a")},
            {"skill_main_weapon", Str("skill_gun")},
            {"skill_special_weapon", Str("skill_missile")}});
    Upsert(tank, "tank_b",
           {{"title", Str("ID_TANK_B")},
            {"enabled", Yes(true)},
            {"display_order", Num(1)},
            {"default_paint", Str("paint_b")},
            {"skill_main_weapon", Str("skill_gun")},
            {"unlock_items", Str(Cost(BlueprintId("tank_b"), UNLOCK_BLUEPRINTS))}});
    // The battle kit has no such car, so this call creates the row and has to bring the body
    // values itself; the skin and paint are borrowed from tank_b.
    Upsert(tank, "tank_defender",
           {{"title", Str("ID_TANK_DEFENDER")},
            {"enabled", Yes(true)},
            {"display_order", Num(3)},
            {"radius", Flt(1.3f)},
            {"height", Flt(1.6f)},
            {"max_hp", Flt(1500.0f)},
            {"default_skin", Str("skin_b")},
            {"default_paint", Str("paint_b")},
            {"skill_main_weapon", Str("skill_gun")},
            {"skill_upgrade_hp", Str("skill_armor")}});
    auto& skins = TableOf(rows, "tank_skin");
    Upsert(skins, "skin_a", {{"rating", Num(20)}});
    Upsert(skins, "skin_b", {{"rating", Num(30)}});
    auto& paints = TableOf(rows, "tank_paint");
    Upsert(paints, "paint_a", {{"rating", Num(10)}, {"icon_large", Str("paint_a_l")}});
    Upsert(paints, "paint_b", {{"rating", Num(15)}, {"icon_large", Str("paint_b_l")}});
    auto& levels = TableOf(rows, "tank_level_up");
    // The cars are named one by one, so a car added to LOCKED_CARS gets no level row until it is
    // added here as well.
    for (const char* car : {OWNED_CAR, LOCKED_CARS[0], LOCKED_CARS[1]})
        Upsert(levels, std::string(car) + "_lv1", {{"level", Num(1)}, {"rating", Num(100)}});
    Upsert(levels, std::string(OWNED_CAR) + "_lv2",
           {{"level", Num(2)},
            {"rating", Num(150)},
            {"upgrade_materials", Str(Cost(BlueprintId(OWNED_CAR), LEVEL_2_BLUEPRINTS))},
            {"upgrade_resources", Str(Cost("resource_gold", LEVEL_2_GOLD))}});
    Upsert(TableOf(rows, "skill_basic"), "skill_armor", {{"category", Str("upgrade_hp")}});
    Upsert(TableOf(rows, "skill_level_up"), "skill_armor_lv2",
           {{"upgrade_property_1_type", Str("upgrade_property_max_hp")},
            {"upgrade_property_1_value", Flt(0.1f)}});
}

// The default car is spelled out and does not follow OWNED_CAR. The max_hp of 2000 lies above the
// kit's cars, which have 1000 and 1500.
std::string HomeTables::TankConf() {
    return R"({"tank_conf":{"default_tanks":"tank_a","max_hp":2000,"max_base_damage":200,"max_fire_rate":5,)"
           R"("max_range":40,"max_speed":10}})";
}

std::string HomeTables::RedeemersTable(const std::vector<std::string>& cars) {
    auto str = [](const std::string& s) { return TableValue(std::in_place_index<3>, s); };
    TableBlobWriter w = TableBlobWriter::fromSchema("redeemers");
    auto row = [&](const std::string& id, const char* type) {
        w.row({{"id", str(id)},
               {"type", str(type)},
               {"enabled", TableValue(std::in_place_index<0>, true)},
               {"icon_small", str(id + "_s")},
               {"icon_large", str(id + "_l")}});
    };
    row(TROPHY, "resource");
    for (const std::string& car : cars)
        row(BlueprintId(car), "tank_blueprint");
    for (const char* box : BOXES)
        row(box, "box");
    // The drops name the blueprint of the first car only, even when several are given. CAR stands
    // in for an empty list, on which front() would be undefined. An id added to CHEST_BOXES needs
    // its own branch in BoxEffect, or its effect stays empty.
    for (const char* box : CHEST_BOXES)
        w.row({{"id", str(box)},
               {"type", str("box")},
               {"enabled", TableValue(std::in_place_index<0>, true)},
               {"effect", str(BoxEffect(box, cars.empty() ? std::string(CAR) : cars.front()))},
               {"prefab", str(std::string("chest_") + box + ".prefab")},
               {"icon_small", str(std::string(box) + "_s")},
               {"icon_large", str(std::string(box) + "_l")}});
    return w.bytes();
}

std::string HomeTables::BoxEffect(const std::string& boxId, const std::string& car) {
    // A gold group, then the car's blueprints; the gold box adds a chance of diamonds.
    const std::string bp = BlueprintId(car);
    if (boxId == "box_silver")
        return R"([{"id":"gold","chance":1,"min":1,"max":1,"items":[{"id":"g","redeemerId":"resource_gold","min":50,"max":100,"weight":1}]},)"
               R"({"id":"parts","chance":1,"min":1,"max":2,"items":[{"id":"bp","redeemerId":")" +
               bp + R"(","min":2,"max":5,"weight":1}]}])";
    // In the "parts" group the blueprint has weight 3 and the diamonds 1, so the blueprint holds
    // three quarters of the group's weight.
    if (boxId == "box_gold")
        return R"([{"id":"gold","chance":1,"min":1,"max":1,"items":[{"id":"g","redeemerId":"resource_gold","min":200,"max":400,"weight":1}]},)"
               R"({"id":"parts","chance":1,"min":2,"max":3,"items":[{"id":"bp","redeemerId":")" +
               bp +
               R"(","min":5,"max":10,"weight":3},{"id":"gem","redeemerId":"resource_diamond","min":5,"max":10,"weight":1}]}])";
    // This is an empty string and not an empty JSON array, so check for it before parsing.
    return {};
}

// An existing "redeemers" entry is replaced by its union with the kit's rows, and the reply's
// other tables pass through unchanged. An empty `generic` parses as a reply without tables, so the
// result then holds the kit's table alone.
std::string HomeTables::MergeRedeemerPayload(const std::string& generic,
                                             const std::vector<std::string>& cars) {
    proto::RedeemerResp r;
    r.ParseFromString(generic);
    const std::string kit = RedeemersTable(cars);
    for (auto& e : *r.mutable_redeemerlist())
        if (e.name() == "redeemers") {
            e.set_data(UnionTableBlob("redeemers", e.data(), kit));
            return r.SerializeAsString();
        }
    auto* e = r.add_redeemerlist();
    e->set_name("redeemers");
    e->set_data(kit);
    return r.SerializeAsString();
}

// Each pair becomes its own entry in the given order; an id listed twice is not summed, and a
// quantity of 0 still makes an entry.
proto::UserInventory
HomeTables::Inventory(const std::vector<std::pair<std::string, std::int32_t>>& holdings) {
    proto::UserInventory inv;
    for (const auto& [id, q] : holdings) {
        proto::Redeemer* r = inv.add_redeemers();
        r->set_id(id);
        r->set_quantity(q);
    }
    return inv;
}

} // namespace skarn::test
