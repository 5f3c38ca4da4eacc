// The home test kit's garage rows on the battle kit's tables, read by the real table readers: the garage of
// the default world's player.
#include <set>
#include <string>

#include "game/garage/GarageUtil.h"
#include "game/garage/UserGarageModel.h"
#include "server/content/HomeTables.h"
#include "tests/game/home/HomeTestSupport.h"
#include "tests/support/battle/BattleTables.h"

namespace skarn::test {
namespace {

// Replaces the fixture's garage tables with the kit's rows in the constructor, so a test body
// finds them loaded. The merged rows stay in a member, because the first test also looks at them
// before they have gone through a reader.
class GarageKitTest : public HomeTest {
protected:
    GarageKitTest() {
        // Clearing comes first so that a row loaded earlier cannot answer a lookup meant for the
        // kit.
        ClearGarageTables();
        rows = BattleTables::GdsRows();
        // The garage rows are added to the map that already holds the battle kit's rows, so one
        // list per table reaches the reader.
        HomeTables::AddGarageRows(rows);
        for (const auto& [table, list] : rows) {
            // The reader's type has to be known at compile time, so names are matched to types by
            // hand. A table without a branch here is skipped silently, and a new garage table
            // needs its own branch.
            if (table == "tank")
                Load<tank>(table, list);
            else if (table == "tank_skin")
                Load<tank_skin>(table, list);
            else if (table == "tank_paint")
                Load<tank_paint>(table, list);
            else if (table == "tank_level_up")
                Load<tank_level_up>(table, list);
            else if (table == "skill_basic")
                Load<skill_basic>(table, list);
            else if (table == "skill_level_up")
                Load<skill_level_up>(table, list);
        }
    }
    template <typename T>
    static void Load(const std::string& table, const std::vector<TableBlobWriter::Row>& list) {
        // The writer takes its columns from the table's schema, then gets the rows one by one.
        TableBlobWriter w = TableBlobWriter::fromSchema(table);
        for (const auto& r : list)
            w.row(r);
        ResetTable<T>(w);
    }
    HomeTables::TableRows rows;
};

TEST_F(GarageKitTest, EachCarIsHeldOnceAndKeepsItsShippedModel) {
    // Ids are checked in the merged rows, since a loaded table may no longer show a duplicate. A
    // second insert of the same id returns false and fails with the table and id.
    for (const auto& [table, list] : rows) {
        std::set<std::string> ids;
        for (const auto& r : list)
            EXPECT_TRUE(ids.insert(std::get<3>(r.at("id"))).second)
                << table << " " << std::get<3>(r.at("id"));
    }
    tank::Ptr a = tank::GetById(HomeTables::OWNED_CAR);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->max_hp, 1000.0f) << "the battle kit's column stays";
    ASSERT_NE(tank_skin::GetById(a->default_skin), nullptr);
    EXPECT_EQ(tank_skin::GetById(a->default_skin)->appearance, "tank_skin_a.prefab");
    EXPECT_EQ(tank_skin::GetById(tank::GetById("tank_b")->default_skin)->appearance, "tank_skin_b.prefab");
    EXPECT_EQ(GarageUtil::GetCarBaseRating(HomeTables::OWNED_CAR), 130) << "level 1 100 + paint 10 + skin 20";
}

TEST_F(GarageKitTest, TheDefaultPlayerOwnsTheLocalCarAndSeesTheOthersLocked) {
    // The owned car is put in the log-in data before the model is added, because the model takes
    // its cars from there when it starts.
    Owned({Car(HomeTables::OWNED_CAR, 1)});
    auto* garage = gm().AddModel(std::make_unique<UserGarageModel>());
    std::vector<std::string> ids;
    for (const auto& c : garage->GarageList())
        ids.push_back(c->ID + (c->IsUnlocked ? "" : "(locked)"));
    // The owned car comes first, then the locked ones.
    EXPECT_EQ(ids, (std::vector<std::string>{"tank_a", "tank_b(locked)", "tank_defender(locked)"}));
    ASSERT_NE(garage->CurCarInfo(), nullptr);
    EXPECT_EQ(garage->CurCarInfo()->ID, HomeTables::OWNED_CAR);
    const CarInfoPtr defender = garage->GetCarInfoById("tank_defender");
    ASSERT_NE(defender, nullptr);
    ASSERT_EQ(defender->Skills.size(), 2u);
    EXPECT_EQ(defender->Skills[1].Type, CarSkillSlot::SlotType::SlotUpgradeHp);
    EXPECT_NE(defender->Skills[1].SkillConfig, nullptr) << "the kit's skill row";

    // The level passed is the one to reach: 2 asks for the step from 1 to 2. Level 3 is reported
    // as past the maximum further down.
    const GarageUtil::UpgradeCost two = GarageUtil::GetUpgradeTankCost(HomeTables::OWNED_CAR, 2);
    EXPECT_FALSE(two.isMaxLevel);
    ASSERT_EQ(two.materials.size(), 1u);
    EXPECT_EQ(two.materials[0]->ID, HomeTables::BlueprintId(HomeTables::OWNED_CAR));
    EXPECT_EQ(two.materials[0]->Quantity, HomeTables::LEVEL_2_BLUEPRINTS);
    ASSERT_EQ(two.resourceData.size(), 1u);
    EXPECT_EQ(two.resourceData[0]->ID, "resource_gold");
    EXPECT_EQ(two.resourceData[0]->Quantity, HomeTables::LEVEL_2_GOLD);
    EXPECT_TRUE(GarageUtil::GetUpgradeTankCost(HomeTables::OWNED_CAR, 3).isMaxLevel);
    ASSERT_EQ(GarageUtil::UnlockItems(tank::GetById("tank_b")).size(), 1u);
    EXPECT_EQ(GarageUtil::UnlockItems(tank::GetById("tank_b"))[0]->Quantity, HomeTables::UNLOCK_BLUEPRINTS);
    // A car without unlock items gives an empty list.
    EXPECT_TRUE(GarageUtil::UnlockItems(tank::GetById("tank_defender")).empty());
}

} // namespace
} // namespace skarn::test
