/*
 * Checks how the player statistics tab turns a profile into its two lists: badge cells, one per
 * display-order slot, and car cells, one per garage car. The first two tests call the static
 * builders BadgeCells and CarCells directly on small hand-made tables; the last one opens a real
 * detail screen and checks both its data lists and its visible cells. The badge and tank tables
 * are global, so a test loads its rows before building cells, and both fixtures empty the tables
 * again in TearDown.
 */
#include <string>
#include <utility>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/ui/widget/OrnTabs.h"
#include "game/data/Tables.h"
#include "game/rooms/RoomSeams.h"
#include "game/social/user/ui/PlayerStatisticsView.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/social/user/ui/PlayerDetailFixture.h"

namespace skarn::test {
namespace {

// The alternative is picked by index, so the text cannot convert to some other alternative of the
// value.
TableValue S(const std::string& s) {
    return TableValue(std::in_place_index<3>, s);
}
TableValue I(std::int64_t v) {
    return TableValue(std::in_place_index<1>, v);
}

// One `badge` row. `order` goes into `display_order`, the slot the badge competes for, and
// `priority` ranks the badges that share a slot.
struct BadgeRow {
    std::string id;
    std::int64_t priority, order;
};

void LoadBadges(const std::vector<BadgeRow>& rows) {
    TableBlobWriter w = TableBlobWriter::fromSchema("badge");
    for (const BadgeRow& r : rows)
        w.row({{"id", S(r.id)}, {"priority", I(r.priority)}, {"display_order", I(r.order)}});
    badge::Reset(std::string_view(w.bytes()));
}

// Ten tanks "t0".."t9" whose display order runs backwards (t9 first), each with the paint "paint_<id>".
void LoadTanks() {
    TableBlobWriter w = TableBlobWriter::fromSchema("tank");
    for (int i = 0; i < 10; ++i) {
        const std::string id = "t" + std::to_string(i);
        // With 10 - i, t9 gets 1, t8 gets 2 and t0 gets 10, so cells left in table order would not
        // pass as sorted.
        w.row({{"id", S(id)}, {"display_order", I(10 - i)}, {"default_paint", S("paint_" + id)}});
    }
    tank::Reset(std::string_view(w.bytes()));
}

// Reduces the cells to id and lock flag, so one EXPECT_EQ compares a whole list, order included.
std::vector<std::pair<std::string, bool>> Cells(const PlayerStatisticsView::BadgeList& list) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& d : list)
        out.emplace_back(d.BadgeId, d.ShowLock);
    return out;
}

// Keeps the order of `ids`, which matters: BadgeCells settles equal priorities by the order of
// ownership.
google::protobuf::RepeatedPtrField<std::string> Owned(std::vector<std::string> ids) {
    google::protobuf::RepeatedPtrField<std::string> out;
    for (std::string& id : ids)
        *out.Add() = std::move(id);
    return out;
}

class PlayerStatisticsCells : public ::testing::Test {
protected:
    void TearDown() override {
        badge::ResetForTest();
        tank::ResetForTest();
    }
};

// The owned badge with the highest priority takes the slot; with none owned, the lowest priority
// is shown locked. Slot 1 holds a3 and a1: owning both shows a3, owning neither shows a1 with its
// lock.
TEST_F(PlayerStatisticsCells, EachSlotShowsItsBestOwnedBadgeOrItsLowestLocked) {
    // Table order puts the higher priorities first, so neither rule can lean on the table's order.
    LoadBadges({{"a3", 3, 1}, {"a1", 1, 1}, {"c3", 3, 3}, {"c1", 1, 3}, {"b2", 2, 2}, {"c1b", 1, 3}});
    struct Case {
        const char* name;
        std::vector<std::string> owned;
        std::vector<std::pair<std::string, bool>> shown;
    };
    // In slot 3, c1 and c1b tie at priority 1. Owning c1b and then c1 shows c1b, the first owned,
    // while with neither owned the locked cell is c1, the earlier table row. "zz" has no row and
    // changes nothing.
    const std::vector<Case> cases = {
        {"both of a slot", {"a1", "a3"}, {{"a3", false}, {"b2", true}, {"c1", true}}},
        {"none", {}, {{"a1", true}, {"b2", true}, {"c1", true}}},
        {"equal priorities keep the first owned",
         {"c1b", "c1"},
         {{"a1", true}, {"b2", true}, {"c1b", false}}},
        {"unknown id skipped", {"zz", "b2"}, {{"a1", true}, {"b2", false}, {"c1", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cells(PlayerStatisticsView::BadgeCells(Owned(c.owned))), c.shown);
    }
}

TEST_F(PlayerStatisticsCells, UnlockedCarsComeFirstThenByDisplayOrder) {
    LoadTanks();
    std::vector<std::string> garage;
    for (int i = 0; i < 10; ++i)
        garage.push_back("t" + std::to_string(i));
    proto::UserProfile p;
    // The garage cars are added against their display order (t1 has 9, t5 has 5, t8 has 2), so the
    // profile's own order cannot produce the expected list.
    for (auto [id, paint, level] : {std::tuple{"t1", "red", 4}, std::tuple{"t5", "blue", 2},
                                    std::tuple{"t8", "gold", 7}, std::tuple{"other", "x", 1}}) {
        proto::CarSimapleInfo* car = p.add_unlockedcars();
        car->set_carid(id);
        car->set_paint(paint);
        car->set_level(level);
    }
    const PlayerStatisticsView::CarList cells = PlayerStatisticsView::CarCells(garage, p);
    ASSERT_EQ(cells.size(), 10u) << "the car outside the garage has no cell";
    // By display order the unlocked cars run 2, 5, 9 and the locked ones 1, 3, 4, 6, 7, 8, 10. t9
    // has the lowest value of all, yet comes fourth because it is locked.
    const std::vector<std::string> order = {"t8", "t5", "t1", "t9", "t7", "t6", "t4", "t3", "t2", "t0"};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i].CarID, order[i]);
        // Indexes 0 to 2 are the unlocked cars; from 3 on, a cell falls back to the tank's default
        // paint and level 0.
        EXPECT_EQ(cells[i].IsLocked, i >= 3);
        if (i >= 3) {
            EXPECT_EQ(cells[i].CarPaint, "paint_" + order[i]);
            EXPECT_EQ(cells[i].CarLevel, 0);
        }
    }
    EXPECT_EQ(cells[0].CarPaint, "gold");
    EXPECT_EQ(cells[0].CarLevel, 7);
    EXPECT_EQ(cells[2].CarPaint, "red");
}

// Garage model whose list comes from `ids`, which a test may change while a screen is open. The
// count and the current car keep their empty values whatever `ids` holds.
class GarageDouble : public orn::Model, public IGarageCars {
public:
    std::string ID() const override { return "UserGarageModel"; }
    std::int32_t CarCount() const override { return 0; }
    std::int32_t CurCarIndex() const override { return -1; }
    const CarRef* CurCar() const override { return nullptr; }
    void SetCurCar(std::int32_t) override {}
    std::vector<std::string> GarageListIds() const override { return ids; }
    std::vector<std::string> ids;
};

class PlayerStatisticsTabTest : public PlayerDetailTest {
protected:
    // The base teardown runs first, while the tables still hold the rows the screen was built
    // from.
    void TearDown() override {
        PlayerDetailTest::TearDown();
        badge::ResetForTest();
        tank::ResetForTest();
    }
};

TEST_F(PlayerStatisticsTabTest, TheTabFillsBothListsFromTheProfileAndTheOwnGarage) {
    LoadBadges({{"a1", 1, 1}, {"b1", 1, 2}});
    LoadTanks();
    auto* garage = gm().AddModel(std::make_unique<GarageDouble>());
    garage->ids = {"t0", "t1", "t2"};
    proto::UserProfile p = Profile("u2", "Second", "p2.png", "", "DE");
    *p.add_unlockedbadges() = "b1";
    // t2 is in the garage and "elsewhere" is not, so the three garage cars give three cells, not
    // four.
    p.add_unlockedcars()->set_carid("t2");
    p.add_unlockedcars()->set_carid("elsewhere");
    social->AddPlayer(p);
    Logic* l = OpenDetail("u2");
    ASSERT_NE(l, nullptr);
    PlayerStatisticsView* v = l->StatisticsView();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Cells(v->BadgeDataList()),
              (std::vector<std::pair<std::string, bool>>{{"a1", true}, {"b1", false}}));
    ASSERT_EQ(v->CarDataList().size(), 3u);
    EXPECT_EQ(v->CarDataList()[0].CarID, "t2");
    EXPECT_FALSE(v->CarDataList()[0].IsLocked);

    // Shown as a tab, the cells come up from the shipped cell templates.
    l->TabPanel()->Select(1);
    th().Step(3);
    auto* cars = ui::FindComp<orn::OrnDynamicScrollView>(
        DetailRoot(), "tab_panel/con/con_tab_content/result_content/right_container/car_scroll_view");
    ASSERT_NE(cars, nullptr);
    std::vector<std::string> shown;
    eng::Transform* content = ui::FindObj(cars->sceneObject(), "Viewport/Content")->transform();
    // Inactive children and children without a CarCollectionItem are passed over, which leaves the
    // ids of the cells on show.
    for (int i = 0; i < content->childCount(); ++i)
        if (eng::SceneObject* o = content->GetChild(i)->sceneObject(); o->activeSelf())
            if (auto* cell = o->GetComponent<CarCollectionItem>()) shown.push_back(cell->CurData().CarID);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "t2") << "the unlocked car leads";
    // The own garage changes while the frame is up: the next refresh follows it.
    garage->ids.push_back("t3");
    // The push changes just the double's vector; this call rebuilds the cell list from it, going
    // from 3 cells to 4.
    v->UpdateView(false);
    EXPECT_EQ(v->CarDataList().size(), 4u);
}

} // namespace
} // namespace skarn::test
