/*
 * Checks the garage's ratings, upgrade prices, skill bonuses and red dots, and the request sent
 * when a car turns up in the inventory. A test sets the owned cars, then Start adds the models,
 * services and controllers, and Hold feeds the inventory. A change in the inventory or the car
 * list makes the dots be worked out again, and the tests read them back through the notification
 * counts. Parsed prices are cached outside the fixture, so the cache is emptied before each test.
 */
#include <cmath>
#include <limits>

#include "framework/core/log/Format.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/economy/InventoryController.h"
#include "game/economy/UserInventoryModel.h"
#include "game/garage/GarageController.h"
#include "game/garage/GarageUtil.h"
#include "game/garage/TankUpgradeController.h"
#include "game/garage/UserGarageModel.h"
#include "game/garage/ui/GarageViewHelpers.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationModel.h"
#include "tests/game/home/HomeTestSupport.h"

namespace skarn::test {
namespace {

class GarageRulesTest : public HomeTest {
protected:
    // The cost cache is static and would otherwise carry parsed rows from one test into the next,
    // which would upset the parse counts.
    GarageRulesTest() { GarageUtil::ClearCostCache(); }
    // Call this after the owned cars are set. The models and the count service are added before
    // the garage controllers that work on them, so the dots are already worked out when it
    // returns.
    void Start() {
        dots = gm().AddModel(std::make_unique<NotificationModel>());
        counts = gm().AddService(std::make_unique<NotificationCountService>());
        inventory = gm().AddModel(std::make_unique<UserInventoryModel>());
        inventoryCtl = gm().AddController(std::make_unique<InventoryController>());
        garage = gm().AddModel(std::make_unique<UserGarageModel>());
        ctl = gm().AddController(std::make_unique<GarageController>());
        upgrade = gm().AddController(std::make_unique<TankUpgradeController>());
    }
    // Goes through the inventory controller and not straight to the model, so the garage hears of
    // the change as it would in the game.
    void Hold(const std::string& id, std::int32_t q) {
        inventoryCtl->UpdateInventory({std::make_shared<RedeemerData>(id, q)});
    }
    // Fills the car's id into the dot's format and returns the count held under that id.
    std::int32_t Dot(std::string_view fmt, const std::string& car) {
        return counts->GetNotificationCount(GameNotificationIDs::Fill(fmt, car));
    }
    std::int32_t UpgradeDot(const std::string& car) {
        return Dot(GameNotificationIDs::GARAGE_CAR_FORMAT, car);
    }
    std::int32_t UnlockDot(const std::string& car) {
        return Dot(GameNotificationIDs::GARAGE_NEW_CAR_AVAILABLE_FORMAT, car);
    }

    // These point to objects owned by the game manager and are null until Start has run.
    NotificationModel* dots = nullptr;
    NotificationCountService* counts = nullptr;
    UserInventoryModel* inventory = nullptr;
    InventoryController* inventoryCtl = nullptr;
    UserGarageModel* garage = nullptr;
    GarageController* ctl = nullptr;
    TankUpgradeController* upgrade = nullptr;
};

TEST_F(GarageRulesTest, Ratings) {
    Owned({Car("car_a", 2)});
    Start();
    // The base rating uses the level 1 row even though the car is owned at level 2.
    EXPECT_EQ(GarageUtil::GetCarBaseRating("car_a"), 130) << "100 + paint 10 + skin 20";
    EXPECT_EQ(GarageUtil::GetCarBaseRating("car_b"), 120) << "without the paint row";
    EXPECT_EQ(GarageUtil::GetCarBaseRating("car_x"), 0);
    EXPECT_EQ(CountContaining("fail to find tank car_x, skip calculate paint and skin rating."), 1);
    EXPECT_EQ(GarageUtil::GetCarBaseRating(""), 0);
    EXPECT_EQ(GarageUtil::GetMyCarRating("car_a"), 180) << "level 2 row 150 + 10 + 20";
    // This rating needs an owned car. Otherwise it is 0 and a line is logged.
    EXPECT_EQ(GarageUtil::GetMyCarRating("car_b"), 0);
    EXPECT_EQ(CountContaining("Could not find car_b in my car list."), 1);
}

TEST_F(GarageRulesTest, UpgradeCostsOfBothForms) {
    Start();
    const GarageUtil::UpgradeCost two = GarageUtil::GetUpgradeTankCost("car_a", 2);
    EXPECT_FALSE(two.isMaxLevel);
    ASSERT_EQ(two.materials.size(), 1u);
    EXPECT_EQ(two.materials[0]->ID, "car_a_bp");
    EXPECT_EQ(two.materials[0]->Quantity, 20);
    ASSERT_EQ(two.resourceData.size(), 1u);
    EXPECT_EQ(two.resourceData[0]->Quantity, 1000);
    // Writes into the returned list to show that the cached price is not shared: asking again must
    // still give 20.
    two.materials[0]->Quantity = 1;
    EXPECT_EQ(GarageUtil::GetUpgradeTankCost("car_a", 2).materials[0]->Quantity, 20) << "callers get copies";

    // The number of log lines is compared before and after, which catches a message of whatever
    // wording.
    const std::size_t lines = Messages().size();
    const GarageUtil::UpgradeCost max = GarageUtil::GetUpgradeTankCost("car_a", 3);
    EXPECT_TRUE(max.isMaxLevel);
    EXPECT_TRUE(max.materials.empty());
    EXPECT_TRUE(max.resourceData.empty());
    EXPECT_EQ(Messages().size(), lines) << "silent at the maximum";

    // The list starts with a leftover entry, so a size of 1 afterwards proves that the call
    // empties it before filling it.
    RedeemerDataList res{std::make_shared<RedeemerData>("stale", 1)}, mat;
    EXPECT_TRUE(upgrade->GetUpgradeTankCost("car_a", 2, res, mat));
    ASSERT_EQ(res.size(), 1u);
    EXPECT_EQ(res[0]->ID, "resource_gold");
    EXPECT_EQ(mat[0]->ID, "car_a_bp");
    // The controller's form refuses with false and logs the reason, where the helper's form stays
    // silent at the maximum. The lists still hold the level 2 price when the first case runs, so
    // that case also shows them being emptied on failure.
    struct Case {
        const char* car;
        std::int32_t level;
        const char* log;
    } cases[] = {{"car_a", 3, "Could not find ID:car_a_lv3 in tank_level_up."},
                 {"car_a", 0, "wrong param, tankid :car_a, nextLv :0"},
                 {"", 2, "wrong param, tankid :, nextLv :2"}};
    for (const Case& c : cases) {
        EXPECT_FALSE(upgrade->GetUpgradeTankCost(c.car, c.level, res, mat)) << c.log;
        EXPECT_TRUE(res.empty() && mat.empty()) << c.log;
        EXPECT_EQ(CountContaining(c.log), 1) << c.log;
    }
}

TEST_F(GarageRulesTest, SkillAndBaseProperties) {
    Start();
    // Levels start at 1. A level below that is logged as a wrong call, while a level without a row
    // just gives null.
    EXPECT_EQ(GarageUtil::GetSkillLevelConfig("sk_a_main", 0), nullptr);
    EXPECT_EQ(CountContaining("skill lv should > 0"), 1);
    EXPECT_EQ(GarageUtil::GetSkillLevelConfig("sk_a_main", 9), nullptr);
    EXPECT_EQ(CountContaining("sk_a_main_lv9"), 0) << "an unknown key is silent";

    // The bonus is the base value times the multiplier minus one. For max_hp that is 1000 x (1.25
    // - 1) = 250. A multiplier of 0.8 would give -200, but the result does not go below 0.
    struct Case {
        const char* car;
        std::int32_t level;
        const char* property;
        float want;
    } cases[] = {
        {"car_a", 2, "max_hp", 250.0f},   // the first max_hp slot (1.25) wins over the later 2.0
        {"car_a", 2, "base_dmg", 100.0f}, // (3 - 1) x 50
        {"car_a", 3, "max_hp", 0.0f},     // 0.8 adds nothing
        {"car_a", 2, "speed", 0.0f},      // not an upgrade key
        {"car_a", 4, "max_hp", 0.0f},     // no level row
        {"car_x", 2, "max_hp", 0.0f},     // no car row
        {"car_a", 2, "", 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ctl->GetSkillPropertyValue(c.car, "sk_a_main", c.level, c.property), c.want)
            << c.car << " " << c.level << " " << c.property;

    // The values are the car's own columns. A name that is not a known property gives 0.
    const std::pair<const char*, float> base[] = {
        {"speed", 5.5f},  {"max_hp", 1000.0f}, {"base_dmg", 50.0f}, {"fire_rate", 2.0f},
        {"range", 30.0f}, {"armor", 0.0f},     {"", 0.0f}};
    for (const auto& [name, want] : base)
        EXPECT_EQ(ctl->GetCarBasePropertyData("car_a", name), want) << name;
    EXPECT_EQ(ctl->GetCarBasePropertyData("", "speed"), 0.0f);
}

TEST_F(GarageRulesTest, RedDotsFollowTheGarageAndTheInventory) {
    Owned({Car("car_a", 1)});
    Start();
    // The dot must hang under the garage's system dot, or the count shown there would not follow
    // the car.
    EXPECT_EQ(dots->GetParentsRecursively(
                  GameNotificationIDs::Fill(GameNotificationIDs::GARAGE_CAR_FORMAT, "car_a")),
              (std::vector<std::string>{std::string(GameNotificationIDs::GARAGE_SYSTEM)}));
    EXPECT_EQ(UpgradeDot("car_a"), 0) << "no blueprints";
    EXPECT_EQ(UnlockDot("car_b"), 0) << "no blueprints for the unlock";
    EXPECT_EQ(UnlockDot("car_free"), 1) << "nothing to unlock with";
    EXPECT_EQ(UnlockDot("car_a"), 0) << "owned";

    // Level 2 costs 20 blueprints, so this is exactly enough.
    Hold("car_a_bp", 20);
    EXPECT_EQ(UpgradeDot("car_a"), 1) << "blueprints suffice; the gold does not count";
    // The free car's unlock dot is also 1 at this point, yet the system count is no higher than
    // the one upgrade.
    EXPECT_EQ(counts->GetNotificationCount(GameNotificationIDs::GARAGE_SYSTEM), 1);
    // Ten blueprints is the price of unlocking car_b.
    Hold("car_b_bp", 10);
    EXPECT_EQ(UnlockDot("car_b"), 1);

    // The list event: an upgraded car at its maximum level loses its dot; the unlocked car its unlock dot.
    garage->UpdateCarInfo(Car("car_a", 2));
    // At level 2 the next level would be 3, which has no row, so there is nothing to upgrade to
    // even with blueprints in hand.
    EXPECT_EQ(UpgradeDot("car_a"), 0);
    garage->AddCarToGarage(Car("car_b"));
    EXPECT_EQ(UnlockDot("car_b"), 0);
    // A car gained during play has its upgrade dot linked to the system dot too, not just the cars
    // present at the start.
    EXPECT_EQ(dots->GetParentsRecursively(
                  GameNotificationIDs::Fill(GameNotificationIDs::GARAGE_CAR_FORMAT, "car_b")),
              (std::vector<std::string>{std::string(GameNotificationIDs::GARAGE_SYSTEM)}));
}

TEST_F(GarageRulesTest, HostileLevelsFromTheServerGiveNoDotAndNoRating) {
    // The two ends of the 32-bit range. Adding one to the largest value would overflow, so the
    // next level must not be computed blindly.
    Owned({Car("car_a", std::numeric_limits<std::int32_t>::max()),
           Car("car_b", std::numeric_limits<std::int32_t>::min())});
    Start();
    // Enough blueprints are held for a level 2 upgrade, so a dot of 0 for car_a comes from its
    // level and not from missing items.
    Hold("car_a_bp", 100);
    EXPECT_EQ(UpgradeDot("car_a"), 0) << "no level above the largest";
    EXPECT_EQ(UpgradeDot("car_b"), 0);
    // The level part adds 0, and paint 10 and skin 20 remain.
    EXPECT_EQ(GarageUtil::GetMyCarRating("car_a"), 30) << "no level row: paint and skin only";
}

TEST_F(GarageRulesTest, TheRedDotPassParsesEachRowOnce) {
    Owned({Car("car_a", 1)});
    Start();
    // Taken after Start, whose own pass over the dots has already parsed the rows needed.
    const std::size_t parsed = GarageUtil::ParseCount();
    Hold("car_a_bp", 5);
    Hold("car_a_bp", 25);
    EXPECT_EQ(GarageUtil::ParseCount(), parsed) << "warm cache";
    // Reloading the tables makes the cached rows outdated. The next pass has to parse again, or it
    // would go on using prices from the replaced rows.
    FillTables(); // fresh rows
    Hold("car_a_bp", 30);
    EXPECT_GT(GarageUtil::ParseCount(), parsed);
    EXPECT_EQ(UpgradeDot("car_a"), 1);
}

// Ids that hold "{0}" or "{1}" would change if the text were run through the formatter a second
// time. The 300 character id checks that length does not cut the text, and the extreme levels
// check sign and digits.
TEST(GarageKeysTest, DotIdsAndLevelKeysAreTheFormattedTexts) {
    // Built by appending: each must stay the text the formatter gives, whatever the id holds.
    for (const std::string& car :
         std::initializer_list<std::string>{"car_a", "", "{0}", "car_{1}_}", std::string(300, 'x')}) {
        EXPECT_EQ(garage::UpgradeDotId(car),
                  GameNotificationIDs::Fill(GameNotificationIDs::GARAGE_CAR_FORMAT, car));
        EXPECT_EQ(garage::UnlockDotId(car),
                  GameNotificationIDs::Fill(GameNotificationIDs::GARAGE_NEW_CAR_AVAILABLE_FORMAT, car));
        for (const std::int32_t level :
             {1, 0, -7, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()})
            EXPECT_EQ(GarageUtil::TankLevelKey(car, level), orn::Format("{0}_lv{1}", car, level));
    }
}

TEST_F(GarageRulesTest, ATankInventoryChangeAsksOnlyForCarsNotOwned) {
    Owned({Car("car_a", 1)});
    Start();
    // The inventory now names a car that the garage already has, so no request may go out.
    Hold("car_a", 1);
    EXPECT_TRUE(router->sent.empty()) << "every car owned";
    // Two missing cars in one update must share a single request, not send one each.
    inventoryCtl->UpdateInventory(
        {std::make_shared<RedeemerData>("car_free", 1), std::make_shared<RedeemerData>("car_b", 1)});
    ASSERT_EQ(router->Paths(), (std::vector<std::string>{"/car/infos"}));
    const auto body = router->Body<proto::CarInfosReq>(0);
    EXPECT_EQ(std::vector<std::string>(body.carids().begin(), body.carids().end()),
              (std::vector<std::string>{"car_free", "car_b"}))
        << "the inventory's order";
    proto::CarInfosRes res;
    *res.add_cars() = Car("car_b");
    *res.add_cars() = Car("car_free");
    // Answers the first request with code 0. The cars come back in another order than asked, which
    // must not matter.
    router->Answer(0, 0, &res);
    EXPECT_EQ(garage->CarCount(), 3);
    // A car was already selected, so the answer's first car, car_b, does not take its place.
    EXPECT_EQ(garage->CurCar()->id, "car_a") << "the current car does not change";
}

} // namespace
} // namespace skarn::test
