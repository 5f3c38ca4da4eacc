/*
 * Builds table blobs and protobuf messages in memory for tests. RedeemersTable writes its rows
 * through a schema-driven blob writer and takes the chest rows' drop groups from BoxEffect, while
 * MergeRedeemerPayload puts the finished blob into a serialized reply. Rows and drop groups both
 * get a car's blueprint id from BlueprintId, so the two agree for the same car. No state is kept
 * between calls.
 */
#include "tests/support/home/HomeTables.h"

#include "protocol/item_store.pb.h"
#include "protocol/metadata_tables.pb.h"
#include "tests/support/tableblob/TableBlobWriter.h"

namespace skarn::test {

std::string HomeTables::RedeemersTable(const std::vector<std::string>& cars) {
    // The value's alternative is picked by position, 3 for text and 0 for booleans in this
    // function, so these indices must follow TableValue's order.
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
    // Chest rows also carry an effect and a prefab, so the shared row helper does not fit. Both
    // boxes use the first car only: {"tank_2", "tank_3"} puts tank_2_blueprint in the effects. An
    // empty list falls back to CAR.
    for (const char* box : CHEST_BOXES)
        w.row({{"id", str(box)},
               {"type", str("box")},
               {"enabled", TableValue(std::in_place_index<0>, true)},
               {"effect", str(BoxEffect(box, cars.empty() ? std::string(CAR) : cars.front()))},
               {"prefab", str(std::string("models/chests/") + box)},
               {"icon_small", str(std::string(box) + "_s")},
               {"icon_large", str(std::string(box) + "_l")}});
    return w.bytes();
}

// The blueprint id is spliced into the JSON unescaped, so a car id must hold no quotes or
// backslashes.
std::string HomeTables::BoxEffect(const std::string& boxId, const std::string& car) {
    // A gold group, then the car's blueprints; the gold box adds a chance of diamonds.
    const std::string bp = BlueprintId(car);
    if (boxId == "box_silver")
        return R"([{"id":"gold","chance":1,"min":1,"max":1,"items":[{"id":"g","redeemerId":"resource_gold","min":50,"max":100,"weight":1}]},)"
               R"({"id":"parts","chance":1,"min":1,"max":2,"items":[{"id":"bp","redeemerId":")" +
               bp + R"(","min":2,"max":5,"weight":1}]}])";
    if (boxId == "box_gold")
        return R"([{"id":"gold","chance":1,"min":1,"max":1,"items":[{"id":"g","redeemerId":"resource_gold","min":200,"max":400,"weight":1}]},)"
               R"({"id":"parts","chance":1,"min":2,"max":3,"items":[{"id":"bp","redeemerId":")" +
               bp +
               R"(","min":5,"max":10,"weight":3},{"id":"gem","redeemerId":"resource_diamond","min":5,"max":10,"weight":1}]}])";
    return {};
}

std::string HomeTables::MergeRedeemerPayload(const std::string& generic,
                                             const std::vector<std::string>& cars) {
    proto::RedeemerResp r;
    r.ParseFromString(generic);
    const std::string kit = RedeemersTable(cars);
    // The first entry with this name takes the merged blob and ends the search; the other entries
    // go back out as parsed.
    for (auto& e : *r.mutable_redeemerlist())
        if (e.name() == "redeemers") {
            e.set_data(UnionTableBlob("redeemers", e.data(), kit));
            return r.SerializeAsString();
        }
    // A reply without such an entry gets one that holds the kit's rows alone.
    auto* e = r.add_redeemerlist();
    e->set_name("redeemers");
    e->set_data(kit);
    return r.SerializeAsString();
}

proto::UserInventory
HomeTables::Inventory(const std::vector<std::pair<std::string, std::int32_t>>& holdings) {
    proto::UserInventory inv;
    // Pairs become entries one to one, in order: a repeated id gives two entries, and quantities
    // are not checked.
    for (const auto& [id, q] : holdings) {
        proto::Redeemer* r = inv.add_redeemers();
        r->set_id(id);
        r->set_quantity(q);
    }
    return inv;
}

} // namespace skarn::test
