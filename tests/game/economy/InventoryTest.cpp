// The inventory model and controller: absolute and delta updates, per-type broadcasts (nested ones too),
// trade results, the holdings questions and the fill from the log-in data.
#include "game/config/LoginModel.h"
#include "game/economy/InventoryController.h"
#include "game/economy/UserEconomyModel.h"
#include "game/social/user/UserController.h"
#include "protocol/item_store.pb.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/economy/EconomyTestSupport.h"

namespace skarn::test {
namespace {

// Runs the inventory controller and its model against a recorder of their events, and checks the
// held records, the broadcasts and the log lines. The fixture registers the model, then the
// controller, then attaches the recorder to the same event manager. Changes enter through
// UpdateInventory (absolute balances), AddRedeemerManually (deltas) or OnRedeemerUpdate (trade
// results); they end up in the model and raise an event per touched type, whose body lists the
// held records of that type. The log-in tests at the end use a bare fixture, because there the
// model fills itself while it is being registered.
class InventoryTest : public EconomyTest {
protected:
    InventoryTest() {
        model = gm().AddModel(std::make_unique<UserInventoryModel>());
        ctl = gm().AddController(std::make_unique<InventoryController>());
        events = std::make_unique<InventoryEvents>(gm().EventMgr());
    }
    // The recorder was built on the base fixture's event manager, so it goes before the base is
    // torn down.
    ~InventoryTest() override { events.reset(); }

    // Fills only the after-change list, in the order given. An id may repeat across results, which
    // the trade tests use to see which balance wins.
    static proto::RedeemerTradeResult After(std::vector<std::pair<const char*, int>> entries) {
        proto::RedeemerTradeResult t;
        for (const auto& [id, q] : entries) {
            proto::Redeemer* r = t.add_afterchange();
            r->set_id(id);
            r->set_quantity(q);
        }
        return t;
    }

    // Both raw pointers are borrowed: the game manager took the unique_ptrs. They must not be used
    // once a test has removed the model or the controller.
    UserInventoryModel* model = nullptr;
    InventoryController* ctl = nullptr;
    std::unique_ptr<InventoryEvents> events;
};

// Follows one gold record through both kinds of update: set to 100, set to 250, then -50 gives
// 200, and a delta of 2147483647 stops at the int32 maximum.
TEST_F(InventoryTest, AbsoluteAndDeltaUpdatesKeepTheHeldRecords) {
    ASSERT_NE(model, nullptr);
    ASSERT_NE(ctl, nullptr);
    ctl->UpdateInventory({R("resource_gold", 100)});
    ASSERT_EQ(events->bodies.size(), 1u);
    // Shares ownership of the record from the first event, so later changes made in place show
    // through this pointer.
    const std::shared_ptr<const RedeemerData> held = events->bodies[0].at(0);

    RedeemerDataPtr limited = R("resource_gold", 250);
    // A status that differs from the held one shows that an absolute update takes over the
    // quantity alone: the held record stays Ok below.
    limited->Status = RedeemerData::RedeemerStatus::ReachDailyLimit;
    ctl->UpdateInventory({limited});
    ASSERT_EQ(events->bodies.size(), 2u);
    EXPECT_EQ(events->bodies[1].at(0), held); // the same object, only its quantity changed
    EXPECT_EQ(held->Quantity, 250);
    EXPECT_EQ(held->Status, RedeemerData::RedeemerStatus::Ok);
    EXPECT_NE(held.get(), limited.get());

    ctl->AddRedeemerManually(R("resource_diamond", -100));
    ctl->AddRedeemerManually(R("resource_gold", -50));
    // A delta for an id with no record yet creates one starting from zero, and a balance may go
    // negative: 0 - 100 = -100.
    EXPECT_EQ(model->HeldQuantity("resource", "resource_diamond"), -100);
    EXPECT_EQ(held->Quantity, 200);

    // Deltas past the int32 range saturate, with one warning.
    ctl->AddRedeemerManually(R("resource_gold", 2147483647));
    EXPECT_EQ(held->Quantity, 2147483647);
    // The warning carries the sum before clamping, 200 + 2147483647 = 2147483847, so the addition
    // has to be done in a type wider than int32.
    EXPECT_EQ(Count("redeemer quantity saturated:resource_gold 2147483847"), 1);

    // Ids without a table row are skipped in both updates.
    ctl->UpdateInventory({R("nope", 5)});
    ctl->AddRedeemerManually(R("nope", 5));
    EXPECT_EQ(Count("unknown redeemer skipped:nope"), 2);
    for (const auto& [type, ids] : model->GetUserInventory())
        EXPECT_FALSE(ids.contains("nope")) << type;
    EXPECT_TRUE(model->GetRedeemerList("never").empty());
}

TEST_F(InventoryTest, ABroadcastRaisesEachTouchedTypeOnceWithEveryRecordOfIt) {
    // Held beforehand and absent from the delta list below, so its place in the tank event shows
    // that the body holds the whole type and not just the changed ids.
    ctl->UpdateInventory({R("tank_t2", 1)});
    events->seen.clear();
    th().ClearLines();
    // Resource ids stand on both sides of the tank id. The single resource event already has
    // resource_xp=3, so the whole list is applied before the first event goes out, and types
    // follow the order of their first appearance.
    ctl->AddRedeemerManually(RedeemerDataList{R("resource_gold", 10), R("tank_t1", 1), R("resource_xp", 3)});
    EXPECT_EQ(events->seen, (std::vector<std::string>{"resource: resource_gold=10 resource_xp=3",
                                                      "tank: tank_t2=1 tank_t1=1"}));
    EXPECT_EQ(
        Filtered({"Broadcast redeemer list changed", "AddRedeemerManually"}),
        (std::vector<std::string>{"AddRedeemerManually", "Broadcast redeemer list changed. type = resource",
                                  "Broadcast redeemer list changed. type = tank"}));
}

TEST_F(InventoryTest, AListenerChangingTheInventoryStartsANestedBroadcast) {
    bool nested = false;
    events->onEvent = [&](const orn::Event& e) {
        if (nested || e.Name() != orn::GameGeneralEvents::RedeemerDictChanged("resource")) return;
        // Set before the nested call, because that call raises the resource event again and this
        // listener would otherwise recurse.
        nested = true;
        ctl->AddRedeemerManually(RedeemerDataList{R("box_1", 1), R("resource_diamond", 5)});
    };
    ctl->AddRedeemerManually(RedeemerDataList{R("resource_gold", 10), R("tank_t1", 1)});
    // The nested call runs to its end inside the outer resource event: box and resource are raised
    // with the new records, and only then does the outer broadcast reach tank.
    EXPECT_EQ(events->seen,
              (std::vector<std::string>{"resource: resource_gold=10", // outer, before the change
                                        "box: box_1=1",               // nested
                                        "resource: resource_gold=10 resource_diamond=5", // nested
                                        "tank: tank_t1=1"}));                            // outer goes on once
}

TEST_F(InventoryTest, ABroadcastOfManyTypesRaisesEachOnceInOrder) {
    // More types than a broadcast keeps inline.
    TableBlobWriter r = TableBlobWriter::fromSchema("redeemers");
    std::vector<std::string> types;
    RedeemerDataList list;
    for (int i = 0; i < 11; ++i) {
        types.push_back("kind_" + std::to_string(i));
        const std::string id = "item_" + std::to_string(i);
        r.row({{"id", Str(id)}, {"type", Str(types.back())}});
        list.push_back(R(id, i + 1));
        list.push_back(R(id, i + 1)); // a type seen again is not raised again
    }
    const std::string rb = r.bytes();
    // The new table must be in place before the controller sees the list, since ids without a row
    // are skipped and no type would be raised.
    ASSERT_EQ(redeemers::Reset(std::string_view(rb)), 0);
    std::vector<std::string> raised;
    // A handler that stores the name alone, registered per type below, so the raised order can be
    // compared directly with the order of types.
    struct Rec {
        std::vector<std::string>* out;
        void On(const orn::Event& e) { out->push_back(e.Name()); }
    } rec{&raised};
    for (const std::string& t : types)
        gm().EventMgr().RegisterHandler(orn::GameGeneralEvents::RedeemerDictChanged(t), {&rec, &Rec::On});
    ctl->AddRedeemerManually(list);
    std::vector<std::string> want;
    for (const std::string& t : types)
        want.push_back(orn::GameGeneralEvents::RedeemerDictChanged(t));
    EXPECT_EQ(raised, want);
    // The handlers point at the local rec while the event manager belongs to the fixture, so they
    // are removed before rec goes out of scope.
    for (const std::string& t : types)
        gm().EventMgr().UnRegisterHandler(orn::GameGeneralEvents::RedeemerDictChanged(t), {&rec, &Rec::On});
}

TEST_F(InventoryTest, ANestedBroadcastOfTheSameTypeLeavesTheOuterEventWholeForLaterListeners) {
    // A second listener, after the one that changes the inventory: it hears the nested event, then the
    // outer one with the outer body still attached.
    InventoryEvents later(gm().EventMgr());
    bool nested = false;
    events->onEvent = [&](const orn::Event& e) {
        if (nested || e.Name() != orn::GameGeneralEvents::RedeemerDictChanged("resource")) return;
        nested = true;
        ctl->AddRedeemerManually(R("resource_diamond", 5));
    };
    ctl->AddRedeemerManually(R("resource_gold", 10));
    // The outer event still lists gold alone although the diamond is held by then: an event
    // carries the list made for it, not a live view of the model.
    EXPECT_EQ(later.seen, (std::vector<std::string>{"resource: resource_gold=10 resource_diamond=5",
                                                    "resource: resource_gold=10"}));
}

// The first listener removes the controller that is still broadcasting. The loop has to notice
// this after the resource event and stop, so tank is not raised, and the last check asks the
// manager because ctl is no longer valid.
TEST_F(InventoryTest, AListenerRemovingTheControllerEndsTheBroadcast) {
    events->onEvent = [&](const orn::Event&) {
        gm().RemoveController("InventoryController");
        gm().RemoveModel("UserInventoryModel");
    };
    ctl->AddRedeemerManually(RedeemerDataList{R("resource_gold", 10), R("tank_t1", 1)});
    EXPECT_EQ(events->seen, (std::vector<std::string>{"resource: resource_gold=10"}));
    EXPECT_EQ(gm().GetController("InventoryController"), nullptr);
}

TEST_F(InventoryTest, EmptyInputsChangeNothing) {
    ctl->UpdateInventory({});
    EXPECT_EQ(Count("redeemerList is null or empty."), 1);
    ProtoTradeList trades;
    ctl->OnRedeemerUpdate(trades);
    EXPECT_EQ(Count("user redeemer update"), 0);
    proto::RedeemerTradeResult noAfter;
    // Has a trade result but no after-change balances. It is therefore logged as an update, yet
    // yields an empty list and the second warning.
    noAfter.add_redeemresult()->set_id("resource_gold");
    *trades.Add() = noAfter;
    ctl->OnRedeemerUpdate(trades);
    EXPECT_EQ(Count("user redeemer update"), 1);
    EXPECT_EQ(Count("redeemerList is null or empty."), 2);
    ctl->AddRedeemerManually(RedeemerDataPtr());
    ctl->AddRedeemerManually(RedeemerDataList{});
    // A null record and an empty list both return before the log line is written.
    EXPECT_EQ(Count("AddRedeemerManually"), 0);
    EXPECT_TRUE(events->seen.empty());
    EXPECT_TRUE(model->GetUserInventory().empty());
}

TEST_F(InventoryTest, TradesSetTheLastAfterChangeBalance) {
    ProtoTradeList trades;
    *trades.Add() = After({{"resource_gold", 500}, {"box_1", 1}});
    *trades.Add() = After({{"resource_gold", 450}, {"box_1", 0}});
    ctl->OnRedeemerUpdate(trades);
    // Two results name the same ids, so gold goes 500 then 450 and box_1 goes 1 then 0, with one
    // event per type showing the final balance. The box record stays in the list at zero instead
    // of being dropped.
    EXPECT_EQ(events->seen, (std::vector<std::string>{"resource: resource_gold=450", "box: box_1=0"}));
    EXPECT_EQ(model->HeldQuantity("box", "box_1"), 0);
}

// The user controller over the real inventory: answers that apply gold and diamonds themselves leave them out.
TEST_F(InventoryTest, TheUserControllerLeavesGoldAndDiamondsToTheirCaller) {
    auto* user = gm().AddController(std::make_unique<UserController>());
    ASSERT_NE(user, nullptr);
    ctl->UpdateInventory({R("resource_gold", 10)});
    events->seen.clear();
    proto::BaseUserProperty base;
    *base.add_trades() = After({{"resource_gold", 900}, {"resource_diamond", 9}});
    user->UpdateUserPropertyExceptGoldAndDiamond(&base);
    // With gold and diamonds filtered out nothing is left of the trade, so the inventory sees an
    // empty list: one warning, no event, and gold stays at 10.
    EXPECT_EQ(Count("redeemerList is null or empty."), 1);
    EXPECT_TRUE(events->seen.empty());
    EXPECT_EQ(model->HeldQuantity("resource", "resource_gold"), 10);
    *base.add_trades() = After({{"box_1", 2}});
    // The message still holds the first trade. Its gold is left out again and box_1 is the one
    // change.
    user->UpdateUserPropertyExceptGoldAndDiamond(&base);
    EXPECT_EQ(events->seen, (std::vector<std::string>{"box: box_1=2"}));
    UserController::OnRefreshBaseProperty(&base);
    // The plain refresh does not filter, so the same message now sets gold to 900.
    EXPECT_EQ(model->HeldQuantity("resource", "resource_gold"), 900);
}

TEST_F(InventoryTest, HoldingsQuestions) {
    ctl->UpdateInventory({R("resource_gold", 30), R("tank_t1", 1)});
    EXPECT_TRUE(UserInventoryHelper::CheckIsRedeemerEnough(RedeemerDataList{}));
    EXPECT_TRUE(UserInventoryHelper::CheckIsRedeemerEnough(static_cast<const RedeemerDataList*>(nullptr)));
    // The form for one record returns held minus asked, 30 - 50 = -20, while the list form answers
    // yes or no.
    EXPECT_EQ(UserInventoryHelper::CheckIsRedeemerEnough(R("resource_gold", 50)), -20);
    EXPECT_FALSE(UserInventoryHelper::CheckIsRedeemerEnough(RedeemerDataList{R("resource_gold", 50)}));
    EXPECT_TRUE(UserInventoryHelper::CheckIsRedeemerEnough(
        RedeemerDataList{R("resource_gold", 30), R("tank_t1", 1)}));
    // Unknown ids and ids never held count as none.
    EXPECT_FALSE(UserInventoryHelper::CheckIsRedeemerEnough(RedeemerDataList{R("tank_t1", 1), R("nope", 1)}));
    // Asking for zero of something not held passes, since a missing record counts as 0 and 0
    // covers 0.
    EXPECT_TRUE(UserInventoryHelper::CheckIsRedeemerEnough(RedeemerDataList{R("resource_diamond", 0)}));

    RedeemerDataPtr gold = UserInventoryHelper::GetRedeemerInventory("resource_gold");
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold, model->GetRedeemerList("resource").at(0));
    EXPECT_EQ(UserInventoryHelper::GetRedeemerInventory("resource_diamond"), nullptr); // known, not held
    EXPECT_EQ(UserInventoryHelper::GetRedeemerInventory(""), nullptr);
    EXPECT_EQ(Count("Could not find redeemer : "), 1);
    EXPECT_EQ(UserInventoryHelper::GetRedeemerInventory("nope"), nullptr);
    EXPECT_EQ(Count("Could not find redeemer : nope"), 1);
}

// Adds no models up front, as these tests depend on what is registered before the inventory model.
class LoginFillTest : public EconomyTest {};

TEST_F(LoginFillTest, RegisteringFillsBothModelsFromTheLogInDataWithoutAnEvent) {
    auto* login = gm().AddModel(std::make_unique<LoginModel>());
    ASSERT_NE(login, nullptr);
    auto add = [&](const char* id, int q) {
        proto::Redeemer* r = login->LoginData.mutable_redeemer()->add_redeemers();
        r->set_id(id);
        r->set_quantity(q);
    };
    // The log-in data must be complete before the two models are added, because they read it
    // during registration.
    add("resource_gold", 5000);
    add("resource_xp", 120);
    add("tank_t1", 1);
    // Listens before either model exists, so an event raised by the fill would be caught.
    InventoryEvents events(gm().EventMgr());
    auto* economy = gm().AddModel(std::make_unique<UserEconomyModel>());
    auto* inventory = gm().AddModel(std::make_unique<UserInventoryModel>());
    ASSERT_NE(economy, nullptr);
    ASSERT_NE(inventory, nullptr);
    EXPECT_TRUE(events.seen.empty());
    EXPECT_EQ(inventory->HeldQuantity("resource", "resource_gold"), 5000);
    EXPECT_EQ(inventory->HeldQuantity("tank", "tank_t1"), 1);
    EXPECT_EQ(economy->Gold(), 5000);
    // 120 experience is split into level 2 with 20 left over, so the first level takes 100 here.
    EXPECT_EQ(economy->PlayerLevel(), 2);
    EXPECT_EQ(economy->Experience(), 20);
    EXPECT_EQ(Count("no inventory in login data"), 0);
}

TEST_F(LoginFillTest, LogInDataWithoutAnInventoryLeavesItEmpty) {
    gm().AddModel(std::make_unique<LoginModel>());
    auto* inventory = gm().AddModel(std::make_unique<UserInventoryModel>());
    ASSERT_NE(inventory, nullptr);
    EXPECT_TRUE(inventory->GetUserInventory().empty());
    EXPECT_EQ(Count("no inventory in login data"), 1);
}

} // namespace
} // namespace skarn::test
