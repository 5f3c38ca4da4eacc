/*
 * Runs the user's garage model on small fixture tables and checks which cars it lists, in what
 * order, and which one is current. Owned cars go into the log-in data first, then the model is
 * started and reads them, so a test that needs cars sets them before Start. Changes afterwards
 * come through the model's own calls or through the seam that other screens use. The fixture
 * counts list events, which shows whether a change was announced once or not at all.
 */
#include <algorithm>

#include "framework/core/events/EventMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/garage/UserGarageModel.h"
#include "game/rooms/RoomSeams.h"
#include "game/social/user/UserCache.h"
#include "platform/engine/app/Prefs.h"
#include "tests/game/home/HomeTestSupport.h"

namespace skarn::test {
namespace {

class GarageModelTest : public HomeTest {
protected:
    GarageModelTest() {
        // Registered before a model exists, so the event raised while the model starts is counted
        // as well. The first test expects 1 for that reason.
        gm().EventMgr().RegisterHandler(orn::GameGeneralEvents::GARAGE_MY_GARAGE_LIST_CHANGED,
                                        orn::EventMgr::EventHandler(this, &GarageModelTest::OnList));
    }
    ~GarageModelTest() override {
        // A handler is removed by building an equal one from the same object and method. Without
        // this the event manager would keep a pointer to a destroyed fixture.
        gm().EventMgr().UnRegisterHandler(orn::GameGeneralEvents::GARAGE_MY_GARAGE_LIST_CHANGED,
                                          orn::EventMgr::EventHandler(this, &GarageModelTest::OnList));
    }
    void OnList(const orn::Event&) { ++listEvents; }
    UserGarageModel& Start() {
        // The game manager owns the model, and the fixture keeps a plain pointer to it.
        garage = gm().AddModel(std::make_unique<UserGarageModel>());
        return *garage;
    }
    // Turns a list into texts so that order, content and lock state are compared in one step: a
    // locked car_b becomes "car_b(locked)".
    static std::vector<std::string> Ids(const std::vector<CarInfoPtr>& list) {
        std::vector<std::string> out;
        for (const auto& c : list)
            out.push_back(c->ID + (c->IsUnlocked ? "" : "(locked)"));
        return out;
    }
    // Null until Start runs, and no longer valid once the model has been removed.
    UserGarageModel* garage = nullptr;
    int listEvents = 0;
};

TEST_F(GarageModelTest, ANewPlayerSeesEveryEnabledCarLockedInDisplayOrder) {
    UserGarageModel& g = Start();
    EXPECT_TRUE(g.MyCars().empty());
    EXPECT_EQ(g.CurCarInfo(), nullptr);
    EXPECT_EQ(g.CurCar(), nullptr);
    EXPECT_EQ(g.CurCarIndex(), -1);
    // The expected order is not alphabetical: car_b stands before car_a because the list follows
    // the display order.
    EXPECT_EQ(Ids(g.GarageList()),
              (std::vector<std::string>{"car_b(locked)", "car_a(locked)", "car_free(locked)"}));
    // Through the seam the other screens read: the same cars, in the same order.
    const IGarageCars& seam = g;
    EXPECT_EQ(seam.GarageListIds(), (std::vector<std::string>{"car_b", "car_a", "car_free"}));

    // A locked record: level 1, the row's defaults and one level-1 slot per non-empty skill column.
    const CarInfoPtr a = g.GetCarInfoById("car_a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Level, 1);
    EXPECT_EQ(a->CurSkin.ID, "skin_a");
    EXPECT_NE(a->CurSkin.Config, nullptr);
    EXPECT_EQ(a->CurPaint.ID, "paint_a");
    ASSERT_EQ(a->Skills.size(), 2u);
    EXPECT_EQ(a->Skills[0].Type, CarSkillSlot::SlotType::SlotMainWeapon);
    EXPECT_EQ(a->Skills[1].Type, CarSkillSlot::SlotType::SlotAbility);
    for (const auto& s : a->Skills) {
        EXPECT_EQ(s.Level, CarInfo::SKILL_INIT_LV);
        EXPECT_NE(s.SkillConfig, nullptr);
    }
    // The slot count follows the row, so car_b has four slots where car_a has two.
    EXPECT_EQ(g.GetCarInfoById("car_b")->Skills.size(), 4u);
    EXPECT_EQ(listEvents, 1);
}

// The index counts in the sorted list car_b, car_a, so a remembered car_a is index 1. A remembered
// car that is not owned, like no remembered car, falls back to index 0, which is car_b.
TEST_F(GarageModelTest, TheRememberedCarIsSelectedAndOnlyAnExplicitChoiceIsWritten) {
    struct Case {
        const char* remembered;
        std::int32_t index;
        const char* car;
    } cases[] = {{"car_a", 1, "car_a"}, {"car_gone", 0, "car_b"}, {nullptr, 0, "car_b"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered ? c.remembered : "(none)");
        // The stored choice outlives a model, so it is wiped before each round.
        eng::Prefs::DeleteAll();
        if (c.remembered) UserCache::SetString(UserGarageModel::LAST_SELECT_CAR_ID, c.remembered);
        // Removes the cars of the round before, so that the log-in data holds just the two added
        // next.
        login->LoginData.clear_cars();
        Owned({Car("car_a"), Car("car_b")});
        UserGarageModel& g = Start();
        EXPECT_EQ(Ids(g.MyCars()), (std::vector<std::string>{"car_b", "car_a"}));
        EXPECT_EQ(g.CurCarIndex(), c.index);
        ASSERT_NE(g.CurCar(), nullptr);
        EXPECT_EQ(g.CurCar()->id, c.car);
        EXPECT_EQ(g.CurCarInfo(), g.MyCars()[static_cast<std::size_t>(c.index)]);
        // The key exists after the start exactly when the case stored it. Falling back to car_b
        // must not write car_b, and "car_gone" must still be there.
        EXPECT_EQ(eng::Prefs::HasKey("u1:LAST_SELECT_CAR_ID"), c.remembered != nullptr)
            << "start writes nothing";
        if (c.remembered) EXPECT_EQ(eng::Prefs::GetString("u1:LAST_SELECT_CAR_ID"), c.remembered);
        // The model is taken out so that the next round can start a new one that reads the new
        // preferences.
        gm().RemoveModel(garage);
    }
}

TEST_F(GarageModelTest, TheSeamSelectsByIndexAndWritesTheUsersKey) {
    Owned({Car("car_a"), Car("car_b")});
    Start();
    IGarageCars* seam = seams::GarageCars();
    // Starting the model also makes it reachable through the seam, and both pointers name the same
    // object.
    ASSERT_EQ(seam, garage);
    EXPECT_EQ(seam->CarCount(), 2);
    seam->SetCurCar(1);
    EXPECT_EQ(seam->CurCar()->id, "car_a");
    EXPECT_EQ(seam->CurCar()->paint, "paint_a");
    EXPECT_EQ(seam->CurCar()->skin, "skin_a");
    EXPECT_EQ(eng::Prefs::GetString("u1:LAST_SELECT_CAR_ID"), "car_a");
    // With two cars the valid indexes are 0 and 1, so these are the nearest values outside. Both
    // are ignored and the selection stays at 1.
    for (std::int32_t bad : {-1, 2}) {
        seam->SetCurCar(bad);
        EXPECT_EQ(seam->CurCarIndex(), 1) << bad;
    }
    // This car has a table row but is not owned, so it shows that ownership decides and not the
    // row.
    garage->SetCurCarById("car_free");
    EXPECT_EQ(seam->CurCar()->id, "car_a") << "a car not owned is not selected";
    garage->SetCurCarById("car_b");
    EXPECT_EQ(seam->CurCarIndex(), 0);
    EXPECT_EQ(eng::Prefs::GetString("u1:LAST_SELECT_CAR_ID"), "car_b");
}

TEST_F(GarageModelTest, AnOwnedDisabledCarIsListedAndARowlessCarSortsLast) {
    // The input order is mixed on purpose. Cars with a row come first in display order, then the
    // rowless ones by id, so car_aa_unknown stands before car_zz_unknown.
    Owned({Car("car_zz_unknown"), Car("car_c"), Car("car_aa_unknown"), Car("car_a")});
    UserGarageModel& g = Start();
    EXPECT_EQ(Ids(g.MyCars()),
              (std::vector<std::string>{"car_c", "car_a", "car_aa_unknown", "car_zz_unknown"}));
    // Here car_c is listed because it is owned. The new player's list leaves it out.
    EXPECT_EQ(Ids(g.GarageList()),
              (std::vector<std::string>{"car_c", "car_a", "car_aa_unknown", "car_zz_unknown", "car_b(locked)",
                                        "car_free(locked)"}));
    EXPECT_EQ(g.GetCarInfoById("car_zz_unknown")->Config, nullptr);
    EXPECT_GE(CountContaining("unknown tank id:car_zz_unknown"), 1);
}

TEST_F(GarageModelTest, AnUnlockedCarBeforeTheSelectionKeepsTheSelectionOnTheSameCar) {
    Owned({Car("car_a")});
    UserGarageModel& g = Start();
    EXPECT_EQ(g.CurCarIndex(), 0);
    // The start has already raised an event, so the later check compares with this count and not
    // with zero.
    const int before = listEvents;
    g.AddCarToGarage(Car("car_b"));
    EXPECT_EQ(listEvents, before + 1);
    EXPECT_EQ(Ids(g.MyCars()), (std::vector<std::string>{"car_b", "car_a"}));
    // The new car_b sorts before car_a, which moves car_a from index 0 to 1. An index kept
    // unchanged would have switched the selection to car_b.
    EXPECT_EQ(g.CurCarIndex(), 1);
    EXPECT_EQ(g.CurCar()->id, "car_a");
    EXPECT_FALSE(g.IsCarLocked("car_b"));
    EXPECT_TRUE(g.IsCarLocked("car_free"));
    EXPECT_FALSE(g.IsCarLockedByAsset("model_a"));
    // An asset that matches no owned car counts as locked.
    EXPECT_TRUE(g.IsCarLockedByAsset("model_other"));
}

TEST_F(GarageModelTest, UpdatingReplacesTheRecordAndAnUnownedCarIsRefused) {
    Owned({Car("car_a", 1), Car("car_b", 1)});
    UserGarageModel& g = Start();
    g.SetCurCarById("car_a");
    // The shared pointer keeps the old record alive after the update, so both records can be
    // compared: the old one stays at level 1 and the new one has level 2.
    const CarInfoPtr old = g.CurCarInfo();
    g.UpdateCarInfo(Car("car_a", 2));
    ASSERT_NE(g.CurCarInfo(), nullptr);
    EXPECT_NE(g.CurCarInfo(), old) << "replaced, not changed";
    EXPECT_EQ(old->Level, 1);
    EXPECT_EQ(g.CurCarInfo()->Level, 2);
    EXPECT_EQ(g.CurCarInfo(), g.GetMyCar("car_a"));
    EXPECT_EQ(g.CurCar()->id, "car_a");

    const int before = listEvents;
    // An update is not a way to gain a car: one that is not owned is logged and left locked,
    // without a list event.
    g.UpdateCarInfo(Car("car_free", 3));
    EXPECT_EQ(CountContaining("Could not find the car you want to update."), 1);
    EXPECT_EQ(listEvents, before);
    EXPECT_TRUE(g.IsCarLocked("car_free"));
}

TEST_F(GarageModelTest, ServerSlotsAreHeldInSlotOrderAndAnUnknownSlotKeepsItsLevel) {
    // The slots are given out of order. The unknown "bogus" slot is held under the main weapon
    // type with its level 9 and no skill, so it lands first, followed by special weapon 2, ability
    // 3 and upgrade hp 4.
    Owned({Car("car_b", 1, {{"upgrade_hp", 4}, {"ability", 3}, {"bogus", 9}, {"special_weapon", 2}})});
    UserGarageModel& g = Start();
    const CarInfoPtr b = g.GetMyCar("car_b");
    ASSERT_EQ(b->Skills.size(), 4u);
    using T = CarSkillSlot::SlotType;
    const std::pair<T, std::int32_t> want[] = {
        {T::SlotMainWeapon, 9}, {T::SlotSpecialWeapon, 2}, {T::SlotAbility, 3}, {T::SlotUpgradeHp, 4}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(b->Skills[i].Type, want[i].first) << i;
        EXPECT_EQ(b->Skills[i].Level, want[i].second) << i;
    }
    EXPECT_EQ(b->Skills[0].SkillConfig, nullptr) << "the unknown slot has no skill";
    EXPECT_NE(b->Skills[1].SkillConfig, nullptr);
    EXPECT_EQ(CountContaining("unknown skill slot type. bogus"), 1);
}

TEST_F(GarageModelTest, LookupsAndOneEventPerAnswer) {
    UserGarageModel& g = Start();
    EXPECT_EQ(g.GetCarInfoById(""), nullptr);
    EXPECT_EQ(CountContaining("Fail to find carinfo in garage. carid : "), 1);
    EXPECT_EQ(g.GetCarInfoById("nope"), nullptr);
    // The count is still 1 after the second lookup, so that lookup added no line.
    EXPECT_EQ(CountContaining("Fail to find carinfo"), 1) << "an unknown id is silent";

    proto::CarInfosRes res;
    for (const char* id : {"car_a", "car_b", "car_free"})
        *res.add_cars() = Car(id);
    const int before = listEvents;
    g.AddCarsToGarage(res.cars());
    // Three cars in one answer raise one event, not three.
    EXPECT_EQ(listEvents, before + 1);
    EXPECT_EQ(g.CarCount(), 3);
    EXPECT_EQ(g.CurCar()->id, "car_a") << "with none selected, the answer's first car is, before the sort";
    // The cars sort to car_b, car_a, car_free, so the chosen car_a ends at index 1 although it
    // came first in the answer.
    EXPECT_EQ(g.CurCarIndex(), 1);
}

} // namespace
} // namespace skarn::test
