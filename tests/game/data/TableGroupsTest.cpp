/*
 * Drives table rebuilds from serialized group messages and checks both sides of a delivery: which
 * tables change, and how often the listeners run. A payload is decoded, each item's blob goes to
 * the table that its name picks within the group, and the rebuild event follows once, even when
 * items were refused or unknown. A payload that does not decode stops before either step. Tables,
 * events and logged lines are reached through shared state, so a test that needs old rows loads
 * them before it delivers.
 */
#include <stdexcept>

#include "server/content/TableBlobWriter.h"
#include "tests/game/data/GroupTestSupport.h"

namespace skarn::test {
namespace {

using W = TableBlobWriter;

// The header comes from the table's own schema, so the blob is well formed and a test that sees it
// refused can blame the item's name. An empty title is left out of the row rather than set.
std::string OneRow(std::string_view table, const std::string& id, const std::string& title = "") {
    W::Row r = {{"id", TableValue(std::in_place_index<3>, id)}};
    if (!title.empty()) r["title"] = TableValue(std::in_place_index<3>, title);
    return W::fromSchema(table).row(r).bytes();
}

// A template because the three groups have item messages of different types that share only
// set_name and set_data.
template <typename Info> void Add(Info* info, const std::string& name, const std::string& data) {
    info->set_name(name);
    info->set_data(data);
}

class TableGroupsTest : public GroupTest {};

TEST_F(TableGroupsTest, GdsResetsEachNamedTableInOrderThenRaisesOnceWithTheMessage) {
    GdsTable::Init(300);
    ASSERT_EQ(map_list::Reset(OneRow("map_list", "m_keep")), 0);
    ASSERT_EQ(avatar::Reset(OneRow("avatar", "a_old")), 0);
    ASSERT_EQ(badge::Reset(OneRow("badge", "b_keep")), 0);

    proto::GdsResp resp;
    Add(resp.add_gdslist(), "tank", OneRow("tank", "t1", "first"));
    Add(resp.add_gdslist(), "avatar", "\x02\x00xx"); // flag "xx": refused
    Add(resp.add_gdslist(), "map_list", OneRow("map_list", "m_new"));
    // Resetting a table empties it first, so this second tank blob leaves one row, t2, and not t1
    // beside it.
    Add(resp.add_gdslist(), "tank", OneRow("tank", "t2", "second"));
    resp.add_gdslist()->set_data(OneRow("task", "no name"));
    Add(resp.add_gdslist(), "skill_basic", OneRow("skill_basic", "s1"));
    auto* rehash = resp.add_rehash();
    rehash->set_buffstate("stun");
    rehash->set_reid(3);

    std::vector<std::string> calls;
    GdsTable::OnRebuild().Add([&](const proto::GdsResp& m) {
        calls.push_back("first");
        // Every table of the delivery is in its new state when listeners run.
        EXPECT_NE(tank::dic().try_get(std::string("t2")), nullptr);
        EXPECT_NE(skill_basic::dic().try_get(std::string("s1")), nullptr);
        ASSERT_EQ(m.rehash_size(), 1);
        EXPECT_EQ(m.rehash(0).buffstate(), "stun");
        EXPECT_EQ(m.rehash(0).reid(), 3);
    });
    GdsTable::OnRebuild().Add([&](const proto::GdsResp& m) {
        calls.push_back("second");
        EXPECT_EQ(m.gdslist_size(), 6);
    });
    Deliver("gds", resp.SerializeAsString());

    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    ASSERT_EQ(tank::dic().size(), 1u);
    EXPECT_EQ(tank::dic().at_index(0).second->title, "second") << "the later blob of a name wins";
    EXPECT_TRUE(avatar::dic().empty()) << "a refused blob leaves its table empty";
    EXPECT_EQ(Count("rebuild gds table err:avatar"), 1);
    EXPECT_EQ(Count("unknown gds to build:map_list"), 1);
    // Count matches whole lines: the map_list line above starts with the same text and would make
    // this 2 if prefixes counted.
    EXPECT_EQ(Count("unknown gds to build:"), 1) << "the item without a name";
    EXPECT_TRUE(map_list::dic().contains("m_keep"));
    EXPECT_FALSE(map_list::dic().contains("m_new"));
    EXPECT_TRUE(badge::dic().contains("b_keep")) << "tables the delivery does not name keep their rows";
    EXPECT_EQ(Count("rebuild gds:hash1"), 1);
}

TEST_F(TableGroupsTest, APayloadThatDoesNotDecodeResetsNothingAndRaisesNothing) {
    GdsTable::Init(300);
    ASSERT_EQ(tank::Reset(OneRow("tank", "t_keep")), 0);
    int events = 0;
    GdsTable::OnRebuild().Add([&](const proto::GdsResp&) { ++events; });
    // 0x0a opens field 1 as length-delimited, and the three 0xff bytes are a varint length that
    // never ends, so protobuf parsing must fail.
    Deliver("gds", std::string("\x0a\xff\xff\xff", 4));
    EXPECT_EQ(Count("decode gds failed"), 1);
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(tank::dic().contains("t_keep"));
}

TEST_F(TableGroupsTest, AThrowingListenerIsLoggedAndTheNextStillRuns) {
    MapConfTable::Init(300);
    std::vector<int> calls;
    MapConfTable::OnRebuild().Add([&](const proto::MapConfResp&) {
        calls.push_back(1);
        throw std::runtime_error("listener broke");
    });
    MapConfTable::OnRebuild().Add([&](const proto::MapConfResp&) { calls.push_back(2); });
    // An empty message serializes to no bytes. The two added bytes are field 1 with length 0,
    // which still decodes; the explicit size keeps the trailing zero byte in the string.
    Deliver("mapconf", proto::MapConfResp().SerializeAsString() + std::string("\x0a\x00", 2));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(CountContaining("listener broke"), 1);
    EXPECT_EQ(CountContaining("rebuild listener failed:MapConfTable.OnRebuild"), 1);
}

TEST_F(TableGroupsTest, MapConfWithARefusedElementTableResetsTheOthersAndTheCachesFindNoElements) {
    MapConfTable::Init(300);
    ASSERT_EQ(map_element::Reset(OneRow("map_element", "me_old")), 0);
    // The caches are refreshed from a listener, when the tables are already in their new state, so
    // they see the new m1 and the emptied map_element.
    MapConfTable::OnRebuild().Add([](const proto::MapConfResp&) { GDSHelper::RefreshMapConfAFXParam(); });
    proto::MapConfResp resp;
    Add(resp.add_mapconflist(), "game_mode", OneRow("game_mode", "game_mode_gem"));
    W::Row map = {
        {"id", TableValue(std::in_place_index<3>, std::string("m1"))},
        {"bgm_config", TableValue(std::in_place_index<3>, std::string(R"({"name":"bgm","loop":true})"))}};
    Add(resp.add_mapconflist(), "map_list", W::fromSchema("map_list").row(map).bytes());
    // A column count of -1 makes the blob malformed behind a correct flag. The refusal still costs
    // the table its old row me_old.
    Add(resp.add_mapconflist(), "map_element", W().flag("map_element").rawI32(-1).bytes());
    Add(resp.add_mapconflist(), "map_schedule", OneRow("map_schedule", "s1"));
    // Names are matched with their case. The blob itself is a valid map_list, so if this item were
    // accepted, m1 would be replaced by x and the checks on m1 would fail.
    Add(resp.add_mapconflist(), "Map_list", OneRow("map_list", "x"));
    resp.add_maps();
    Deliver("mapconf", resp.SerializeAsString());

    EXPECT_EQ(Count("rebuild mapconf table err:map_element"), 1);
    EXPECT_EQ(Count("unknown MapConf to build:Map_list"), 1);
    EXPECT_TRUE(game_mode::dic().contains("game_mode_gem"));
    EXPECT_TRUE(map_schedule::dic().contains("s1"));
    EXPECT_TRUE(map_element::dic().empty());
    EXPECT_TRUE(GDSHelper::mapElementAFXParamDic().empty());
    EXPECT_EQ(GDSHelper::GetMapAFXControlParam("m1").name, "bgm");
    EXPECT_TRUE(GDSHelper::GetMapAFXControlParam("m1").loop);
}

TEST_F(TableGroupsTest, RedeemerAcceptsOnlyRedeemersAndStillRaises) {
    RedeemerTable::Init(300);
    ASSERT_EQ(redeemers::Reset(OneRow("redeemers", "resource_gold")), 0);
    int events = 0;
    RedeemerTable::OnRebuild().Add([&](const proto::RedeemerResp&) { ++events; });
    proto::RedeemerResp resp;
    // The blob is valid and only the singular item name is unknown, so the table is not touched
    // and resource_gold stays.
    Add(resp.add_redeemerlist(), "redeemer", OneRow("redeemers", "resource_diamond"));
    Deliver("redeemer", resp.SerializeAsString());
    EXPECT_EQ(Count("unknown redeemer to build:redeemer"), 1);
    EXPECT_TRUE(redeemers::dic().contains("resource_gold"));
    EXPECT_EQ(events, 1);

    proto::RedeemerResp bad;
    // The reverse case: the item name is right and the flag inside the blob is wrong. The table
    // was chosen, so it ends up empty, and the event is raised all the same.
    Add(bad.add_redeemerlist(), "redeemers", W().flag("redeemer").bytes());
    Deliver("redeemer", bad.SerializeAsString());
    EXPECT_EQ(Count("rebuild gds table err:redeemers"), 1);
    EXPECT_TRUE(redeemers::dic().empty());
    EXPECT_EQ(events, 2);
    EXPECT_EQ(Count("rebuild redeemer:hash2"), 1);
}

TEST_F(TableGroupsTest, InitAgainReplacesTheEntryAndKeepsOneHandler) {
    int events = 0;
    // Added before either Init, so the one event below also shows that Init leaves the listeners
    // in place.
    GdsTable::OnRebuild().Add([&](const proto::GdsResp&) { ++events; });
    GdsTable::Init(300);
    const auto first = svc->GetMetadata("gds");
    GdsTable::Init(120);
    const auto second = svc->GetMetadata("gds");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->Period(), 120);
    EXPECT_EQ(svc->Metadatas().size(), 1u);
    Deliver("gds", proto::GdsResp().SerializeAsString() + std::string("\x0a\x00", 2));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(CountContaining("rebuild gds:"), 1);
}

TEST_F(TableGroupsTest, WithoutAServiceInitRegistersNothing) {
    // Only the groups lose the service. The fixture's svc can still be asked, and it must have no
    // entries.
    SetGroupMetadataService(nullptr);
    GdsTable::Init(300);
    KVConfTable::Init(300);
    EXPECT_TRUE(svc->Metadatas().empty());
    EXPECT_EQ(Count("no metadata service to init:gds"), 1);
    // Starts at 0 so that -1 also proves the callback was run before Refresh returned.
    int code = 0;
    GdsTable::Refresh(false, [&](const std::string&, int c) { code = c; });
    EXPECT_EQ(code, -1);
}

} // namespace
} // namespace skarn::test
