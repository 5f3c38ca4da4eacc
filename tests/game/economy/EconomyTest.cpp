// The economy model and controller: level and experience from the total, event order and buses, level-ups,
// and the inventory's "resource" event reaching the model.
#include <limits>

#include "game/economy/EconomyController.h"
#include "game/economy/InventoryController.h"
#include "game/economy/UserEconomyModel.h"
#include "protocol/item_store.pb.h"
#include "tests/game/economy/EconomyTestSupport.h"

namespace skarn::test {
namespace {

using GGE = orn::GameGeneralEvents;

// Feeds resource records to the economy model and checks the level, experience and balances it
// derives and the events it raises. Feed hands a list straight to the model, while the controller
// tests go through the inventory's event or the level-up handler. Events are recorded as short
// text, in `own` for the model's bus and in `game` for the game's bus, so order and bus can both
// be compared. The level table is global: tests that load other rows rely on the base fixture to
// reset and refill it around each test.
class EconomyModelTest : public EconomyTest {
protected:
    static constexpr std::string_view NAMES[] = {
        GGE::ECONOMY_PLAYER_LEVEL_CHANGED,  GGE::ECONOMY_PLAYER_EXP_CHANGED,        GGE::ECONOMY_GOLD_CHANGED,
        GGE::ECONOMY_HARD_CURRENCY_CHANGED, GGE::ECONOMY_RANK_BATTLE_POINT_CHANGED, GGE::USER_LEVEL_UP};
    EconomyModelTest() {
        model = gm().AddModel(std::make_unique<UserEconomyModel>());
        for (std::string_view n : NAMES) {
            // The same names are watched on both buses, so an event raised on the wrong one shows
            // up in the other list.
            model->EventMgr().RegisterHandler(n, orn::EventMgr::EventHandler(this, &EconomyModelTest::OnOwn));
            gm().EventMgr().RegisterHandler(n, orn::EventMgr::EventHandler(this, &EconomyModelTest::OnGame));
        }
        own.clear();
    }
    void OnOwn(const orn::Event& e) {
        const auto* c = dynamic_cast<const EconomyChangedEvent*>(&e);
        // A value change is written with both ends, as in "ECONOMY_GOLD_CHANGED 0->500"; other
        // events leave just their name.
        own.push_back(Short(e) +
                      (c ? " " + std::to_string(c->OldValue) + "->" + std::to_string(c->NewValue) : ""));
    }
    void OnGame(const orn::Event& e) {
        std::string line = Short(e);
        if (const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e))
            if (const auto* l = std::any_cast<proto::UserLevelUp>(&g->body))
                line += " " + std::to_string(l->level());
        game.push_back(line);
    }
    static std::string Short(const orn::Event& e) {
        // Cuts the common prefix by length without comparing it, so
        // "GameGeneralEvents.USER_LEVEL_UP" becomes "USER_LEVEL_UP". A name shorter than the
        // prefix would make substr throw.
        return e.Name().substr(std::string("GameGeneralEvents.").size());
    }

    // Quantities are totals, not deltas: feeding 90 and then 120 experience leaves 120.
    void Feed(std::vector<std::pair<const char*, int>> records) {
        RedeemerChangeBody body;
        for (const auto& [id, q] : records)
            body.push_back(std::make_shared<const RedeemerData>(id, q));
        model->FilterAndUpdateRedeemers(&body);
    }

    UserEconomyModel* model = nullptr;
    std::vector<std::string> own, game;
};

TEST_F(EconomyModelTest, LevelAndExperienceFollowTheTotal) {
    // The level is the last row whose start is not above the total, and the experience is what
    // lies beyond that start: 249 passes the row at 100 but not the one at 250, giving level 2 and
    // 249 - 100 = 149. The closing 0 shows that a falling total lowers the level again.
    struct Case {
        int total;
        int level;
        std::int64_t exp;
    } cases[] = {{99, 1, 99}, {100, 2, 0}, {249, 2, 149}, {250, 3, 0}, {1000, 3, 750}, {0, 1, 0}};
    for (const auto& c : cases) {
        Feed({{"resource_xp", c.total}});
        EXPECT_EQ(model->PlayerLevel(), c.level) << c.total;
        EXPECT_EQ(model->Experience(), c.exp) << c.total;
    }
    // A limit is the distance to the next row's start: 100 - 0 for level 1 and 250 - 100 for level
    // 2. Level 3 has no next row and level 0 no row at all, so both give -1.
    EXPECT_EQ(UserEconomyModel::GetExpLimit(1), 100);
    EXPECT_EQ(UserEconomyModel::GetExpLimit(2), 150);
    EXPECT_EQ(UserEconomyModel::GetExpLimit(3), -1);
    EXPECT_EQ(UserEconomyModel::GetExpLimit(0), -1);

    std::int32_t cur = 0, span = 0;
    // 260 is 10 past the last start at 250; the missing row for level 4 gives the span of -1 and
    // the warning counted below.
    UserEconomyModel::GetExpProgressByTotalExp(260, cur, span);
    EXPECT_EQ(cur, 10);
    EXPECT_EQ(span, -1);
    EXPECT_EQ(Count("Fail to get level config. Level : 4"), 1);
    UserEconomyModel::GetExpProgressByTotalExp(120, cur, span);
    EXPECT_EQ(cur, 20);
    EXPECT_EQ(span, 150);
    // A start is inclusive: exactly 100 already belongs to level 2.
    ASSERT_NE(UserEconomyModel::GetLvConfigByTotalExp(100), nullptr);
    EXPECT_EQ(UserEconomyModel::GetLvConfigByTotalExp(100)->level, 2);

    Feed({{"resource_xp", 120}});
    model->GetLocalPlayerExpProgress(cur, span);
    EXPECT_EQ(cur, 20);
    EXPECT_EQ(span, 150);
}

TEST_F(EconomyModelTest, ChangesRaiseOnTheModelsOwnBusInOrder) {
    // Registering ran the first refresh: the experience event at total 0 even though nothing is held.
    auto fresh = std::make_unique<UserEconomyModel>();
    std::vector<std::string> first;
    struct Rec {
        std::vector<std::string>* out;
        void On(const orn::Event& e) { out->push_back(e.Name()); }
    } rec{&first};
    fresh->EventMgr().RegisterHandler(GGE::ECONOMY_PLAYER_EXP_CHANGED,
                                      orn::EventMgr::EventHandler(&rec, &Rec::On));
    // An empty list still runs a refresh, unlike the null list at the end of this test.
    RedeemerChangeBody none;
    fresh->FilterAndUpdateRedeemers(&none);
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(fresh->TotalExp(), 0);
    // This model was never handed to the game manager, so the test ends its life itself.
    fresh->OnDestroy();

    Feed({{"resource_xp", 90}});
    own.clear();
    // The input order differs on purpose from the event order expected below, which is therefore
    // the model's own and not the list's.
    Feed({{"resource_rb_point", 7},
          {"resource_diamond", 3},
          {"resource_gold", 500},
          {"resource_xp", 120},
          {"tank_t1", 1}});
    // Old and new experience are both measured from the new level's start of 100: 90 - 100 = -10
    // and 120 - 100 = 20. The tank record raises nothing.
    EXPECT_EQ(own, (std::vector<std::string>{
                       "ECONOMY_PLAYER_LEVEL_CHANGED 1->2", "ECONOMY_PLAYER_EXP_CHANGED -10->20",
                       "ECONOMY_GOLD_CHANGED 0->500", "ECONOMY_HARD_CURRENCY_CHANGED 0->3",
                       "ECONOMY_RANK_BATTLE_POINT_CHANGED 0->7"}));
    EXPECT_TRUE(game.empty());
    EXPECT_EQ(model->RankBattlePoint(), 7);
    EXPECT_EQ(dynamic_cast<IRankPointSource*>(model)->RankBattlePoint(), 7);

    own.clear();
    // Diamonds and rank points are missing here yet raise no change to 0, so a list is merged into
    // the held records and does not replace them.
    Feed({{"resource_gold", 500}, {"resource_xp", 120}});
    Feed({});
    EXPECT_TRUE(own.empty());
    model->FilterAndUpdateRedeemers(nullptr);
    EXPECT_TRUE(own.empty());
}

TEST_F(EconomyModelTest, MissingValuesCountAsZeroWithAWarning) {
    // Drops the lines logged while the fixture was built, so the exact counts cover this one
    // refresh.
    th().ClearLines();
    Feed({{"resource_xp", 10}});
    EXPECT_EQ(Count("Fail to get value of redeemer: resource_gold"), 1);
    EXPECT_EQ(Count("Fail to get value of redeemer: resource_xp"), 0);
    EXPECT_EQ(model->Gold(), 0);
}

// Level rows at the ends of the int32 range: spans and in-level experience are 64-bit, and what is handed
// out as int32 saturates with a warning instead of wrapping.
TEST_F(EconomyModelTest, HostileLevelRowsSaturateInsteadOfWrapping) {
    using W = TableBlobWriter;
    W l = W::fromSchema("player_level_up");
    // The widest gap two int32 starts can have: 2147483647 - (-2147483648) = 4294967295, which
    // needs 64 bits.
    const std::int32_t starts[] = {std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()};
    for (int n = 1; n <= 2; ++n)
        l.row({{"id", Str("player_level_" + std::to_string(n))},
               {"level", Num(n)},
               {"total_exp", Num(starts[n - 1])}});
    const std::string blob = l.bytes();
    ASSERT_EQ(player_level_up::Reset(std::string_view(blob)), 0);
    EXPECT_EQ(UserEconomyModel::GetExpLimit(1), 4294967295LL);
    Feed({{"resource_xp", 5}});
    EXPECT_EQ(model->PlayerLevel(), 1);
    // 5 - (-2147483648) = 2147483653, already 6 above the int32 maximum.
    EXPECT_EQ(model->Experience(), 2147483653LL);
    th().ClearLines();
    std::int32_t cur = 0, span = 0;
    // The outputs are int32, so both values are clamped to 2147483647 here, while the 64-bit
    // getters above return them whole.
    model->GetLocalPlayerExpProgress(cur, span);
    EXPECT_EQ(cur, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(span, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(Count("economy value saturated:experience 2147483653"), 1);
    EXPECT_EQ(Count("economy value saturated:exp limit 4294967295"), 1);
    UserEconomyModel::GetExpProgressByTotalExp(5, cur, span);
    EXPECT_EQ(cur, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(span, std::numeric_limits<std::int32_t>::max());
}

// Below the first row no row is passed: level 1, and the experience is the total itself.
TEST_F(EconomyModelTest, BelowTheFirstRowTheExperienceIsTheTotal) {
    using W = TableBlobWriter;
    W l = W::fromSchema("player_level_up");
    for (int n = 1; n <= 2; ++n)
        l.row({{"id", Str("player_level_" + std::to_string(n))},
               {"level", Num(n)},
               {"total_exp", Num(n == 1 ? 10 : 100)}});
    const std::string blob = l.bytes();
    ASSERT_EQ(player_level_up::Reset(std::string_view(blob)), 0);
    own.clear();
    Feed({{"resource_xp", 5}});
    EXPECT_EQ(model->PlayerLevel(), 1);
    EXPECT_EQ(model->Experience(), 5);
    // The level was 1 before and stays 1, so the experience event stands alone.
    EXPECT_EQ(own, (std::vector<std::string>{"ECONOMY_PLAYER_EXP_CHANGED 0->5"}));
    std::int32_t cur = 0, span = 0;
    UserEconomyModel::GetExpProgressByTotalExp(5, cur, span);
    EXPECT_EQ(cur, 5);
    // The span is still that of level 1, 100 - 10 = 90, although the total has not reached its
    // start.
    EXPECT_EQ(span, 90);
    Feed({{"resource_xp", 30}});
    // Once the row at 10 is passed, experience counts from it: 30 - 10 = 20.
    EXPECT_EQ(model->Experience(), 20);
}

// Adds the inventory and both controllers to the model fixture, so the same recorders see what
// arrives through them. The calls run synchronously and need no update loop.
class EconomyControllerTest : public EconomyModelTest {
protected:
    EconomyControllerTest() {
        gm().AddModel(std::make_unique<UserInventoryModel>());
        inventory = gm().AddController(std::make_unique<InventoryController>());
        ctl = gm().AddController(std::make_unique<EconomyController>());
    }
    static ProtoLevelUpList LevelUps(std::initializer_list<int> levels) {
        ProtoLevelUpList out;
        for (int l : levels)
            out.Add()->set_level(l);
        return out;
    }
    InventoryController* inventory = nullptr;
    EconomyController* ctl = nullptr;
};

TEST_F(EconomyControllerTest, LevelUpsRaiseOnTheGameBusAndTheLastStays) {
    // The pointer was set in the constructor, where ASSERT macros cannot be used, so it is checked
    // here.
    ASSERT_NE(ctl, nullptr);
    ctl->OnUserLevelUp(LevelUps({2, 3}));
    EXPECT_EQ(game, (std::vector<std::string>{"USER_LEVEL_UP 2", "USER_LEVEL_UP 3"}));
    ASSERT_TRUE(model->LevelUpData().has_value());
    EXPECT_EQ(model->GetLevelUpData()->level(), 3);
    EXPECT_EQ(Count("user levelup:2"), 1);
    ctl->ResetLevelUpData();
    EXPECT_FALSE(model->LevelUpData().has_value());
    ctl->OnUserLevelUp(LevelUps({}));
    // An empty list raises nothing: the two events from the first call are still the only ones.
    EXPECT_EQ(game.size(), 2u);
}

TEST_F(EconomyControllerTest, TheInventorysResourceEventRefreshesTheModel) {
    own.clear();
    inventory->UpdateInventory({R("resource_gold", 700), R("tank_t1", 1)});
    EXPECT_EQ(model->Gold(), 700);
    // The tank travels in the same update but leaves no trace in the economy model.
    EXPECT_EQ(own, (std::vector<std::string>{"ECONOMY_GOLD_CHANGED 0->700"}));
    // The model keeps the inventory's own records: a later delta is read through them.
    inventory->AddRedeemerManually(R("resource_gold", -200));
    EXPECT_EQ(model->Gold(), 500);
    // Another body is the no-list case.
    own.clear();
    // A string where the record list is expected ends like a null list: no refresh and no event.
    gm().EventMgr().EmitEvent(orn::GeneralEvent(GGE::RedeemerDictChanged("resource"), std::string("x")));
    EXPECT_TRUE(own.empty());
    // After the controller is gone the event no longer reaches the model.
    gm().RemoveController("EconomyController");
    inventory->AddRedeemerManually(R("resource_gold", 1));
    // The extra 1 would make 501. Gold() stays at 500 because it returns the value taken at the
    // last refresh, not a live sum of the records.
    EXPECT_EQ(model->Gold(), 500);
}

} // namespace
} // namespace skarn::test
