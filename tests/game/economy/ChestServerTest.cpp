// The chest controller against the test server's economy world: the slot list, unlocks, the three kinds of
// open and what their answers do to the inventory, the rank configuration the model gets its prices from,
// double opens, and the chest-ready reminders.
#include "game/economy/ChestController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/config/LoginModel.h"
#include "game/economy/ChestModel.h"
#include "game/economy/IapModel.h"
#include "game/economy/InventoryController.h"
#include "game/economy/StoreGoodsModel.h"
#include "game/economy/StoreModel.h"
#include "game/economy/UserInventoryModel.h"
#include "game/rooms/RankBattleController.h"
#include "game/rooms/RankBattleModel.h"
#include "game/services/PushNotificationService.h"
#include "game/social/user/UserController.h"
#include "protocol/car_chest.pb.h"
#include "server/content/HomeTables.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/economy/EconomyServerSupport.h"

namespace skarn::test {
namespace {

// Runs ChestController over HTTP against EconomyWorld and compares what the client then holds with
// what the world holds. SetUp loads the tables, ties both clocks together, installs the log-in
// data, adds models before controllers and last reads the rank configuration that gives ChestModel
// its prices. Call and Open send one request and pump until the handler has run, so a test may
// read the models right after them. A test that needs a refusal, a delay or a special answer
// prepares the world before it sends. The last two tests feed the world's metadata blobs to the
// store models instead.
constexpr const char* BP = "tank_1_blueprint";

// Notes what is handed in by hand and still passes it on, so balances move as usual while a test
// can tell this route from a server answer being applied.
class RecordingInventory : public InventoryController {
public:
    void AddRedeemerManually(const RedeemerDataList& deltas) override {
        for (const auto& d : deltas)
            manual.emplace_back(d->ID, d->Quantity);
        InventoryController::AddRedeemerManually(deltas);
    }
    std::vector<std::pair<std::string, std::int32_t>> manual;
};

class ChestServerTest : public EconomyServerTest {
protected:
    void SetUp() override {
        EconomyServerTest::SetUp();
        // The economy's resources and the home kit's cars and boxes, as the world's log-in blob has them.
        TableBlobWriter r = TableBlobWriter::fromSchema("redeemers");
        for (const char* id : {"resource_gold", "resource_diamond", "resource_xp"})
            r.row({{"id", Str(id)}, {"type", Str("resource")}});
        // The economy's rows and the home kit's are merged first because the table is loaded with
        // a single Reset.
        ASSERT_EQ(redeemers::Reset(
                      std::string_view(UnionTableBlob("redeemers", r.bytes(), HomeTables::RedeemersTable()))),
                  0);
        // The world and the client's device clock both read serverNow, so end times can be
        // compared exactly and moving the member moves both sides.
        world->SetClock([this] { return serverNow; });
        auto st = std::make_unique<orn::ServerTimeService>();
        st->DeviceClock = [this] { return serverNow; };
        // Equal server and client stamps mean no offset, so the client's server time is serverNow
        // itself.
        st->ServerTimestamp = serverNow;
        st->ClientTimestamp = serverNow;
        gm().AddService(std::move(st));

        proto::AuthUserLoginResult reply;
        reply = world->Install(*metadata, reply);
        login = gm().AddModel(std::make_unique<LoginModel>());
        // The log-in data goes in before ChestController is added, because the controller takes
        // the reminder setting from it at that point, as the reminder test relies on.
        login->SetLoginData(reply);
        inventoryModel = gm().AddModel(std::make_unique<UserInventoryModel>());
        chests = gm().AddModel(std::make_unique<ChestModel>());
        gm().AddModel(std::make_unique<RankBattleModel>());
        inventory = gm().AddController(std::make_unique<RecordingInventory>());
        gm().AddController(std::make_unique<UserController>());
        gm().AddController(std::make_unique<RankBattleController>());
        // The client's starting balances. Later checks count from them, such as 300 diamonds less
        // a price of 60.
        inventory->UpdateInventory(
            {R("resource_gold", 5000), R("resource_diamond", 300), R("resource_xp", 120), R(BP, 30)});
        // Must come after the models and RankBattleController are in place. Tests read SecPerHC
        // without pumping first, so the prices have to be in ChestModel when SetUp ends.
        gm().GetController<RankBattleController>()->GetRankBattleConfig({});
        controller = gm().AddController(std::make_unique<ChestController>());
    }

    // Returns -1 both without an inventory and for an item not held, which keeps "missing" apart
    // from a balance of 0. The probe with quantity 0 serves only to find the type that the lookup
    // needs besides the id.
    std::int64_t Held(const std::string& id) {
        const auto* h = UserInventoryHelper::Holdings();
        const RedeemerData probe(id, 0);
        return h ? h->HeldQuantity(probe.Type(), id).value_or(-1) : -1;
    }
    // Runs `send` with a handler and pumps until the handler ran; the response code.
    std::int32_t Call(const std::function<void(orn::HttpHandler)>& send,
                      std::function<void(orn::HttpResponse&)> then = {}) {
        bool done = false;
        std::int32_t code = -99;
        send([&](orn::HttpRequest&, orn::HttpResponse& rsp) {
            code = rsp.ErrorCode;
            if (then) then(rsp);
            done = true;
        });
        EXPECT_TRUE(Pump([&] { return done; }));
        return code;
    }
    // Sends the model's current SecPerHC as the unit price, so the configuration must be loaded
    // before the call. A cost of 0 is the default for the opens that are not paid.
    std::int32_t Open(const std::string& id, ChestModel::ChestOpenType type, std::int32_t cost = 0,
                      std::function<void(orn::HttpResponse&)> then = {}) {
        return Call(
            [&](orn::HttpHandler h) {
                controller->OpenChest(id, static_cast<std::int32_t>(type), chests->SecPerHC(), cost,
                                      std::move(h));
            },
            std::move(then));
    }
    // Reads the newest recorded open. With none recorded it fails the expectation and returns an
    // empty body instead of reaching into an empty list.
    proto::OpenChestReq LastOpenBody() {
        const auto reqs = world->Requests(EconomyWorld::CHEST_OPEN_PATH);
        proto::OpenChestReq body;
        EXPECT_FALSE(reqs.empty());
        if (!reqs.empty()) EXPECT_TRUE(body.ParseFromString(reqs.back().body));
        return body;
    }
    // A failed assertion here ends only this helper; the calling test goes on with the slots it
    // had.
    void LoadSlots() {
        ASSERT_EQ(Call([&](orn::HttpHandler h) { controller->GetChestList(std::move(h)); }), 0);
    }

    std::int64_t serverNow = 1'767'225'600;
    // These pointers are borrowed from the manager. A test that removes an object must assign the
    // new one or stop using the pointer.
    LoginModel* login = nullptr;
    UserInventoryModel* inventoryModel = nullptr;
    ChestModel* chests = nullptr;
    RecordingInventory* inventory = nullptr;
    ChestController* controller = nullptr;
};

TEST_F(ChestServerTest, TheSlotListComesFromTheServerAndAFailureChangesNothing) {
    EXPECT_EQ(chests->SecPerHC(), EconomyWorld::CHEST_SPD);
    EXPECT_EQ(chests->WatchAdLimit(), EconomyWorld::CHEST_FREE_LIMIT);
    world->SetWatchAdCount("u1", 1);
    LoadSlots();
    const auto reqs = world->Requests(EconomyWorld::CHEST_USERDATA_PATH);
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    ASSERT_EQ(chests->ChestList().size(), 4u);
    EXPECT_EQ(chests->ChestList()[0]->ChestId, "chest_1");
    EXPECT_EQ(chests->ChestList()[0]->Box.ID, "box_silver");
    EXPECT_EQ(chests->ChestList()[0]->Duration, 3);
    EXPECT_EQ(chests->ChestList()[1]->Duration, 3600);
    // The third slot is empty and stays in the list as a null entry, so the fourth keeps its
    // index.
    EXPECT_EQ(chests->ChestList()[2], nullptr);
    EXPECT_EQ(chests->WatchAdCount(), 1);
    // A limit of 3 less the one advertisement watched leaves 2.
    EXPECT_EQ(chests->WatchAdChanceLeft(), 2);

    // The answer's Base is applied before the slots change.
    world->SetHolding("u1", "resource_gold", 4321);
    // Filled from inside the change event, so it shows the balance a listener sees at that moment
    // and not the one after the call.
    std::vector<std::int64_t> goldAtChange;
    struct Listener {
        std::function<void()> fn;
        void On(const orn::Event&) { fn(); }
    } listener{[&] { goldAtChange.push_back(Held("resource_gold")); }};
    const orn::EventMgr::EventHandler h(&listener, &Listener::On);
    gm().EventMgr().RegisterHandler(orn::GameGeneralEvents::CHEST_DATA_CHANGED, h);
    LoadSlots();
    // The listener must be off the bus before the next load, and before it goes out of scope,
    // since the handler holds its address.
    gm().EventMgr().UnRegisterHandler(orn::GameGeneralEvents::CHEST_DATA_CHANGED, h);
    // One entry says two things: the new gold was in the inventory before the event went out, and
    // the load emitted just once.
    EXPECT_EQ(goldAtChange, (std::vector<std::int64_t>{4321}));

    // The world's list is emptied before the failure, so the four slots at the end can only be the
    // ones the client kept.
    world->SetChests("u1", {});
    world->FailPath(EconomyWorld::CHEST_USERDATA_PATH, 5);
    EXPECT_EQ(Call([&](orn::HttpHandler h) { controller->GetChestList(std::move(h)); }), 5);
    EXPECT_EQ(chests->ChestList().size(), 4u);
}

TEST_F(ChestServerTest, UnlockStartsTheTimerAndARefusalShowsTheErrorToast) {
    LoadSlots();
    auto unlock = [&](const std::string& id) {
        return Call([&](orn::HttpHandler h) { controller->StartToUnlockChest(id, std::move(h)); });
    };
    ASSERT_EQ(unlock("chest_1"), 0);
    EXPECT_EQ(chests->ChestList()[0]->Status, ChestData::Unlocking);
    // Clock and answer share serverNow, so the chest's 3 seconds give an exact end time and a
    // delay of exactly 3000 ms.
    EXPECT_EQ(chests->ChestList()[0]->EndAt, serverNow + 3);
    EXPECT_TRUE(chests->Timer().IsRunning());
    EXPECT_EQ(chests->TimerDelayMs(), 3000);

    // The answer's base applies: balances the server reports with an unlock reach the client.
    world->SetChests("u1", {{"chest_5", "box_silver", 10, 0, ChestData::Locked, false}});
    LoadSlots();
    world->ReportBalancesOnUnlock(true);
    world->SetHolding("u1", "resource_gold", 4321);
    ASSERT_EQ(unlock("chest_5"), 0);
    EXPECT_EQ(Held("resource_gold"), 4321);
    world->ReportBalancesOnUnlock(false);
    // Back to the default slots with chest_1 unlocking once more, which is the state in which the
    // world refuses chest_2.
    world->SetChests("u1", EconomyWorld::DefaultChests());
    LoadSlots();
    ASSERT_EQ(unlock("chest_1"), 0);

    // Taken just before the refused call, so toasts from earlier steps do not count.
    const std::size_t toasts = hooks.toast.shown.size();
    EXPECT_EQ(unlock("chest_2"), EconomyWorld::ERR_CHEST_STATE);
    EXPECT_EQ(chests->ChestList()[1]->Status, ChestData::Locked);
    EXPECT_EQ(hooks.toast.shown.size(), toasts + 1);
}

TEST_F(ChestServerTest, TheThreeOpensAgreeWithTheWorldsPrices) {
    LoadSlots();
    // An advertisement open: no cost on the wire.
    ASSERT_EQ(Open("chest_1", ChestModel::ChestOpenType::WatchAd), 0);
    proto::OpenChestReq body = LastOpenBody();
    EXPECT_EQ(body.type(), 1);
    // The cost field must be absent, not sent as 0; the time-up open below follows the same rule.
    EXPECT_FALSE(body.has_cost());
    EXPECT_EQ(body.unitprice(), EconomyWorld::CHEST_SPD);
    EXPECT_EQ(chests->ChestList()[0], nullptr);

    // A paid open of the locked gold box: the time price of its whole duration.
    const std::int32_t price = EconomyWorld::TimePrice(3600);
    ASSERT_EQ(price, 60);
    // Records what the caller's handler finds in the slot, so the order of the two handlers is
    // tested and not just the final state.
    std::vector<std::string> order;
    ASSERT_EQ(Open("chest_2", ChestModel::ChestOpenType::Pay, price,
                   [&](orn::HttpResponse&) {
                       // The controller's handler ran first.
                       order.push_back(chests->ChestList()[1] == nullptr ? "emptied" : "still there");
                   }),
              0);
    EXPECT_EQ(order, (std::vector<std::string>{"emptied"}));
    body = LastOpenBody();
    EXPECT_EQ(body.type(), 3);
    ASSERT_TRUE(body.has_cost());
    EXPECT_EQ(body.cost(), 60);
    EXPECT_EQ(body.unitprice(), 60);
    EXPECT_EQ(world->CostMismatches(), 0);
    // The whole answer applies, the gold won included: the opening screen only shows it.
    EXPECT_EQ(Held("resource_diamond"), 240);
    // The amount won is not written down here, so the client is compared with the world's own
    // balance, and the next check makes sure there was a gain at all.
    EXPECT_EQ(Held("resource_gold"), *world->Holding("u1", "resource_gold"));
    EXPECT_GT(Held("resource_gold"), 5000);
    EXPECT_EQ(Held(BP), *world->Holding("u1", BP));
    EXPECT_GT(Held(BP), 30);

    // A claim once the unlock time is up.
    world->SetChests("u1", {{"chest_3", "box_silver", 10, serverNow - 1, ChestData::Unlocking, false}});
    LoadSlots();
    ASSERT_EQ(Open("chest_3", ChestModel::ChestOpenType::TimeUp), 0);
    body = LastOpenBody();
    EXPECT_EQ(body.type(), 2);
    EXPECT_FALSE(body.has_cost());
    EXPECT_EQ(world->CostMismatches(), 0);

    // The world refuses what it does not allow: an advertisement without the chance, a claim too early.
    world->SetChests("u1", {{"chest_4", "box_silver", 10, serverNow + 5, ChestData::Unlocking, false}});
    LoadSlots();
    EXPECT_EQ(Open("chest_4", ChestModel::ChestOpenType::WatchAd), EconomyWorld::ERR_NOT_ENOUGH);
    EXPECT_EQ(Open("chest_4", ChestModel::ChestOpenType::TimeUp), EconomyWorld::ERR_CHEST_STATE);
    // Both refusals must leave the chest in its slot; only a successful open empties it.
    EXPECT_NE(chests->ChestList()[0], nullptr);
}

TEST_F(ChestServerTest, AnOpenWithoutObtainedItemsAppliesTheWholeBase) {
    LoadSlots();
    proto::OpenChestRes res;
    res.set_chestid("chest_1");
    res.set_boxid("box_silver");
    // Replaces the world's answer with one that has a trade result but no obtained items. The
    // route keeps a reference to res, which must live as long as requests can arrive.
    server->RouteFn("*", EconomyWorld::CHEST_OPEN_PATH, [&res](const RecordedRequest&) {
        proto::OpenChestRes copy = res;
        proto::RedeemerTradeResult* t = copy.mutable_base()->add_trades();
        for (const auto& [id, q] : {std::pair{"resource_gold", 4000}, std::pair{"resource_diamond", 250}}) {
            proto::Redeemer* a = t->add_afterchange();
            // The quantities after the change are final balances, not differences, while the spend
            // result names the 50 diamonds that were paid.
            a->set_id(id);
            a->set_quantity(q);
        }
        proto::Redeemer* s = t->add_spendresult();
        s->set_id("resource_diamond");
        s->set_quantity(50);
        return Reply::Code(0, copy.SerializeAsString());
    });
    inventory->manual.clear();
    ASSERT_EQ(Open("chest_1", ChestModel::ChestOpenType::Pay, 50), 0);
    // The answer has to go in as a whole and not through the manual route, which would show up
    // here.
    EXPECT_TRUE(inventory->manual.empty());
    EXPECT_EQ(Held("resource_gold"), 4000);
    // The balance of 250 is taken as sent. Subtracting the 50 spent once more would give 200.
    EXPECT_EQ(Held("resource_diamond"), 250);
    EXPECT_EQ(chests->ChestList()[0], nullptr);
}

TEST_F(ChestServerTest, AnExpiredChestConfigurationIsReadAgain) {
    LoadSlots();
    // Zeroed first, so the right values can come back only through a new read of the
    // configuration.
    chests->SetChestConfig(0, 0);
    world->FailPath(EconomyWorld::CHEST_OPEN_PATH, 1600);
    // The failing code still reaches the caller, and the new configuration must be in the model by
    // the time Open returns, since the checks follow without more pumping.
    EXPECT_EQ(Open("chest_1", ChestModel::ChestOpenType::Pay, 1), 1600);
    EXPECT_EQ(chests->SecPerHC(), EconomyWorld::CHEST_SPD);
    EXPECT_EQ(chests->WatchAdLimit(), EconomyWorld::CHEST_FREE_LIMIT);
    EXPECT_NE(chests->ChestList()[0], nullptr);
}

TEST_F(ChestServerTest, ASecondOpenOfTheSameChestWhileOneIsInFlightIsDropped) {
    LoadSlots();
    // The world holds its answer back, which keeps the first open in flight for as long as the
    // test needs.
    world->HoldPath(EconomyWorld::CHEST_OPEN_PATH);
    int first = 0, second = 0, other = 0;
    controller->OpenChest("chest_1", 3, 60, 1, [&](orn::HttpRequest&, orn::HttpResponse&) { ++first; });
    // Waits until the first request has reached the world, so the second call surely falls within
    // its flight.
    ASSERT_TRUE(Pump([&] { return world->Requests(EconomyWorld::CHEST_OPEN_PATH).size() == 1; }));
    th().ClearLines();
    controller->OpenChest("chest_1", 3, 60, 1, [&](orn::HttpRequest&, orn::HttpResponse&) { ++second; });
    EXPECT_EQ(CountLines("chest open in flight:chest_1"), 1);
    EXPECT_TRUE(controller->OpenInFlight("chest_1"));
    // Another chest is not held back.
    controller->OpenChest("chest_2", 3, 60, 60, [&](orn::HttpRequest&, orn::HttpResponse&) { ++other; });
    world->ReleaseHeld();
    ASSERT_TRUE(Pump([&] { return first == 1 && other == 1; }));
    // Extra frames give a second request or a late callback time to show itself before the checks
    // for none.
    for (int i = 0; i < 20; ++i)
        orn::App::Instance()->Update();
    // A dropped open never calls its handler, so a caller must not wait for one; the log line is
    // the only trace.
    EXPECT_EQ(second, 0);
    // One request for chest_1 and one for chest_2: the guard works by chest id, not for the
    // controller as a whole.
    EXPECT_EQ(world->Requests(EconomyWorld::CHEST_OPEN_PATH).size(), 2u);
    EXPECT_FALSE(controller->OpenInFlight("chest_1"));
}

TEST_F(ChestServerTest, AListenerThatRemovesTheControllerDuringAnOpenLeavesTheCallersHandlerRunning) {
    // The slots are loaded before the listener is registered, or the load's own event would remove
    // the controller too early.
    LoadSlots();
    struct Remover {
        orn::GameMgr* gm;
        int seen = 0;
        // Runs inside the event sent when the opened chest leaves its slot, while the controller
        // is still handling the answer. After emitting, that code may no longer touch the
        // controller but still has to call the caller's handler.
        void On(const orn::Event&) {
            ++seen;
            gm->RemoveController("ChestController");
        }
    } remover{&gm()};
    const orn::EventMgr::EventHandler h(&remover, &Remover::On);
    gm().EventMgr().RegisterHandler(orn::GameGeneralEvents::CHEST_DATA_CHANGED, h);
    bool ran = false;
    EXPECT_EQ(Open("chest_1", ChestModel::ChestOpenType::WatchAd, 0, [&](orn::HttpResponse&) { ran = true; }),
              0);
    gm().EventMgr().UnRegisterHandler(orn::GameGeneralEvents::CHEST_DATA_CHANGED, h);
    EXPECT_TRUE(ran);
    EXPECT_EQ(remover.seen, 1);
    // The controller member is dead from here on, so the remaining checks go through the manager
    // and the model.
    EXPECT_EQ(gm().GetController("ChestController"), nullptr);
    EXPECT_EQ(chests->ChestList()[0], nullptr);
}

TEST_F(ChestServerTest, TheRemindersFollowTheLogInSetting) {
    auto* pns = gm().AddService(std::make_unique<PushNotificationService>(
        PushNotificationService::PushNotificationProviderType::JPush,
        std::make_unique<PushNotificationEvents>()));
    ASSERT_NE(pns, nullptr);
    struct Case {
        const char* setting;
        // The "y" row comes first, so the "n" row also shows that following does not carry over
        // from the controller before it. The null row stands for log-in data without user
        // settings, which counts as off.
        bool follows;
    } cases[] = {{"y", true}, {"n", false}, {nullptr, false}};
    for (const Case& c : cases) {
        // The controller is removed and added anew for each row, after the log-in data is set, so
        // that it picks the setting up afresh.
        gm().RemoveController("ChestController");
        proto::AuthUserLoginResult data = login->LoginData;
        if (c.setting) {
            data.mutable_usersetting()->set_openchest(c.setting);
        } else {
            data.clear_usersetting();
        }
        login->SetLoginData(data);
        controller = gm().AddController(std::make_unique<ChestController>());
        EXPECT_EQ(pns->Events()->FollowsChestChanges(), c.follows) << (c.setting ? c.setting : "none");
    }
}

TEST_F(ChestServerTest, TheWorldsBlobsReachTheModelsThroughTheMetadataService) {
    // Cleared so that the 3 and 60 below must come from the refreshed blob and not from SetUp.
    chests->SetChestConfig(0, 0);
    auto* store = gm().AddModel(std::make_unique<StoreModel>());
    auto* goods = gm().AddModel(std::make_unique<StoreGoodsModel>());
    // The models are initialised before the refreshes, so they are ready to rebuild when the blobs
    // arrive.
    gm().GetModel<RankBattleModel>()->InitMetadata();
    store->InitMetadata();
    goods->InitMetadata();
    for (const char* name : {"rank_battle", "store", "store_goods"}) {
        bool done = false;
        svc->RefreshMetadata(name, false, [&](const std::string&, int) { done = true; });
        // Each refresh is waited for within its round, because the callback refers to a local of
        // that round.
        ASSERT_TRUE(Pump([&] { return done; })) << name;
    }
    EXPECT_EQ(chests->WatchAdLimit(), 3);
    EXPECT_EQ(chests->SecPerHC(), 60);
    ASSERT_TRUE(store->GetConf());
    EXPECT_EQ(store->GetConf()->pages_size(), 3);
    EXPECT_NE(goods->GetItem("goods_box_silver"), nullptr);
    // Counting the lines shows that one refresh leads to one rebuild, not to a repeat for each
    // blob.
    EXPECT_EQ(CountLines("rebuild store config"), 1);
    EXPECT_EQ(CountLines("rebuild store_goods config"), 1);
    EXPECT_TRUE(store->RefreshTimeout().IsRunning());
}

TEST_F(ChestServerTest, TheWorldsStoreBlobsAndLogInDataReadInTheStoreModels) {
    auto* goods = gm().AddModel(std::make_unique<StoreGoodsModel>());
    auto* store = gm().AddModel(std::make_unique<StoreModel>());
    auto* iap = gm().AddModel(std::make_unique<IapModel>());
    proto::StoreGoodsList list;
    ASSERT_TRUE(list.ParseFromString(EconomyWorld::StoreGoodsBlob()));
    // Goods and products are filled before the store, whose items name their goods by goodsid, as
    // the lookups below do.
    goods->Rebuild(list);
    proto::Products products;
    ASSERT_TRUE(products.ParseFromString(EconomyWorld::IapBlob()));
    iap->Rebuild(products);
    proto::StoreConf conf;
    ASSERT_TRUE(conf.ParseFromString(EconomyWorld::StoreBlob()));
    store->Rebuild(conf);
    store->InitLoginData();
    EXPECT_EQ(login->LoginData.usersetting().openchest(), "y");

    EXPECT_TRUE(store->IsPageEnabled("chest"));
    EXPECT_TRUE(store->IsPageEnabled("gem"));
    EXPECT_FALSE(store->IsPageEnabled("hidden"));
    const proto::StoreConfItem* bp = store->GetItemByID("item_bp_pack");
    ASSERT_NE(bp, nullptr);
    EXPECT_EQ(store->GetPriceButtonPrice(bp)->text, "500");
    // The item allows 5 purchases and the log-in data already counts one, so 5 - 1 = 4 are left.
    // Without InitLoginData the store would not have that count.
    EXPECT_EQ(store->GetPriceButtonAmount(bp), "4/5"); // one bought at log-in
    EXPECT_EQ(goods->GetItem(bp->goodsid())->redeemers(0).id(), BP);
    EXPECT_EQ(goods->GetItem(bp->goodsid())->redeemers(0).quantity(), 10);
    EXPECT_EQ(store->GetPriceButtonPrice(store->GetItemByID("item_gem_1"))->text, "4.99");
    EXPECT_TRUE(store->IsItemAvailable(store->GetItemByID("item_daily")));
    ASSERT_EQ(store->GetItemsContainsBox().size(), 2u);
    EXPECT_EQ(store->GetItemsContainsBox()[0]->id(), "item_box");
    EXPECT_EQ(store->GetItemsContainsBox()[1]->id(), "item_box_gold");

    // The kit's box rows: a gold group and the car's blueprints.
    const RedeemerData silver("box_silver", 1);
    ASSERT_TRUE(StoreModel::GetGoldInBox(&silver));
    EXPECT_EQ(StoreModel::GetGoldInBox(&silver)->redeemerId, "resource_gold");
    // Gold is reported by GetGoldInBox alone and is left out of the item list, so the blueprint is
    // the single entry.
    ASSERT_EQ(StoreModel::GetBoxItemsInBox(&silver).size(), 1u);
    EXPECT_EQ(StoreModel::GetBoxItemsInBox(&silver)[0].redeemerId, BP);
    EXPECT_EQ(StoreModel::GetMinRedeemerCountInBox(&silver), 1);
    // The box's row, with its prefab, comes from the merged table that SetUp loaded.
    ASSERT_NE(silver.Config(), nullptr);
    EXPECT_EQ(silver.Config()->prefab, "chest_box_silver.prefab");
}

} // namespace
} // namespace skarn::test
