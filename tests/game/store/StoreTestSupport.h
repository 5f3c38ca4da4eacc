/*
 * Runs the real store controller against the test server's economy world and writes what it shows
 * into a shared journal. SetUp() installs the world's login reply, fills the models from its blobs
 * and puts recorders in the places where the controller would open dialogs or play animations. A
 * test then calls Buy(), which sends the purchase and pumps until the answer arrives, and reads
 * the results from the journal, the models or the world's own holdings. Since the recorders share
 * one journal, the order of entries shows the order of effects.
 */
#pragma once
// Fixture of the store controller tests against the test server's economy world: the world's store, goods
// and resource blobs in their models, the metadata service holding the world's "store" hash, the inventory
// filled like the world's default user, and recorders for what the controller shows: dialogs and frames
// (IStoreUi), the chest show, the coin flight and the new-car reveal, all into one journal.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/net/http/ServerTimeService.h"
#include "framework/res/metadata/Metadata.h"
#include "game/config/LoginModel.h"
#include "game/economy/EconomyController.h"
#include "game/economy/InventoryController.h"
#include "game/economy/ResourceModel.h"
#include "game/economy/StoreGoodsModel.h"
#include "game/economy/StoreModel.h"
#include "game/economy/TierPrices.h"
#include "game/economy/UserEconomyModel.h"
#include "game/economy/UserInventoryModel.h"
#include "game/social/user/UserController.h"
#include "game/store/StoreController.h"
#include "game/store/StoreSeams.h"
#include "server/content/HomeTables.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/economy/EconomyServerSupport.h"

namespace skarn::test {

using Journal = std::vector<std::string>;

// One request to open the box dialog, with its confirm callback kept so that a test can press the
// button later.
struct BoxDialogCall {
    RedeemerDataPtr box, price;
    bool special = false;
    std::function<void()> confirm;
};

// Opens nothing: dialogs and box dialogs are stored for the test, and each call leaves a journal
// entry.
class RecordingStoreUi : public IStoreUi {
public:
    explicit RecordingStoreUi(Journal& j) : journal(j) {}
    void OpenDialog(CommonDialogDataPtr data) override {
        journal.push_back("dialog:" + data->Title);
        dialogs.push_back(std::move(data));
    }
    // With flyIn false the result is an empty function, meaning that there is no fly-in. Otherwise
    // the animation is replaced by a journal entry, and its completion runs at once, so no frames
    // need to pass.
    std::function<void(Completion)> DialogFlyIn() override {
        if (!flyIn) return nullptr;
        return [this](Completion done) {
            journal.push_back("fly-in");
            ++flyIns;
            if (done) done();
        };
    }
    void OpenBoxDialog(RedeemerDataPtr box, RedeemerDataPtr price, bool special,
                       Completion confirm) override {
        // The ID has to be read before box is moved into the record on the next line. A null box
        // is noted with an empty ID.
        journal.push_back("box-dialog:" + (box ? box->ID : std::string()));
        boxes.push_back({std::move(box), std::move(price), special, std::move(confirm)});
    }
    void ClosePopupAndDialog() override { journal.push_back("close"); }
    // The suffix keeps both variants apart: link "gem" gives "store:gem", or "store:gem+reuse"
    // when a ready page may be reused.
    void OpenStorePage(const std::string& link, bool reuseReady) override {
        journal.push_back("store:" + link + (reuseReady ? "+reuse" : ""));
    }

    Journal& journal;
    bool flyIn = false;
    int flyIns = 0;
    std::vector<CommonDialogDataPtr> dialogs;
    std::vector<BoxDialogCall> boxes;
};

// Of the close callback only its presence is kept, so a test can check that one was passed but
// cannot run it.
struct ChestShowCall {
    std::string box, item;
    RedeemerDataList rewards;
    bool backForbidden = false, honor = false, closeCb = false;
};

// Registered before the store controller, so the chest lookups find it first.
class RecordingChestShow : public orn::Controller, public IChestShow {
public:
    explicit RecordingChestShow(Journal& j) : journal(j) {}
    std::string ID() const override { return "RecordingChestShow"; }
    void SetChest(const std::string& boxId, const std::string& purchaseItemId, RedeemerDataList rewards,
                  std::function<void()> closeCb, bool backwardForbidden, bool honorChest) override {
        journal.push_back("chest:" + boxId);
        // The initializer follows the field order of ChestShowCall, not the parameter order:
        // closeCb is the fourth parameter but the last field. The two flags before it are both
        // bool, so a swap would compile unnoticed.
        calls.push_back({boxId, purchaseItemId, std::move(rewards), backwardForbidden, honorChest,
                         static_cast<bool>(closeCb)});
    }
    Journal& journal;
    std::vector<ChestShowCall> calls;
};

// A single controller plays three roles, the coin flight, the car reveal and the blueprint dialog,
// so one registration covers all of these interfaces.
class RecordingFlight : public orn::Controller,
                        public IRedeemerFlight,
                        public INewCarReveal,
                        public IBlueprintDialog {
public:
    explicit RecordingFlight(Journal& j) : journal(j) {}
    std::string ID() const override { return "RecordingFlight"; }
    // The flight ends at once: done runs before this returns, so whatever the controller does
    // afterwards lands in the journal behind the "flight:" entry.
    void PlayRedeemerSeqAnim(const RedeemerData& redeemer, eng::Vector3 point,
                             std::function<void()> done) override {
        journal.push_back("flight:" + redeemer.ID);
        points.push_back(point);
        if (done) done();
    }
    void OpenReveal(const std::string& carId, const std::string& skin, const std::string& paint) override {
        journal.push_back("reveal:" + carId + "," + skin + "," + paint);
    }
    // Neither button is pressed here. The test decides by calling blueprintConfirm or
    // blueprintCancel, and a later dialog overwrites both. The missing redeemer must not be null.
    void OpenBlueprintDialog(RedeemerDataPtr missing, std::function<void()> confirm,
                             std::function<void()> cancel) override {
        journal.push_back("blueprints:" + missing->ID + "x" + std::to_string(missing->Quantity));
        blueprintConfirm = std::move(confirm);
        blueprintCancel = std::move(cancel);
    }
    Journal& journal;
    std::vector<eng::Vector3> points;
    std::function<void()> blueprintConfirm, blueprintCancel;
};

// A real inventory that also keeps a record: each override writes its entry first and then
// forwards to the base class, so holdings do change.
class RecordingInventory : public InventoryController {
public:
    explicit RecordingInventory(Journal& j) : journal(j) {}
    // One entry per redeemer, with the quantity's sign as passed: a delta of -500 gold reads
    // "spend:resource_gold,-500".
    void AddRedeemerManually(const RedeemerDataList& deltas) override {
        for (const auto& d : deltas)
            journal.push_back("spend:" + d->ID + "," + std::to_string(d->Quantity));
        InventoryController::AddRedeemerManually(deltas);
    }
    void UpdateInventoryWithServer(const std::vector<std::string>& ids, orn::HttpHandler handler) override {
        journal.push_back("resync");
        InventoryController::UpdateInventoryWithServer(ids, std::move(handler));
    }
    Journal& journal;
};

class StoreServerTest : public EconomyServerTest {
protected:
    static constexpr const char* BP = "tank_1_blueprint";

    // The order matters: tables and clocks come first, then the login reply, the models, the
    // controllers, and last the blobs and the inventory that need them.
    void SetUp() override {
        EconomyServerTest::SetUp();
        TableBlobWriter r = TableBlobWriter::fromSchema("redeemers");
        const std::pair<const char*, const char*> rows[] = {{"resource_gold", "resource"},
                                                            {"resource_diamond", "resource"},
                                                            {"resource_xp", "resource"},
                                                            {"tank_b", "tank"},
                                                            {"skin_b", "tank_skin"},
                                                            {"paint_b", "tank_paint"},
                                                            {"tank_b_blueprint", "tank_blueprint"}};
        // Titles derive from the ids, as in "T_tank_b", so a test can work out the text to expect.
        for (const auto& [id, type] : rows)
            r.row({{"id", Str(id)}, {"type", Str(type)}, {"title", Str(std::string("T_") + id)}});
        // The fixture's rows are joined with the world's own redeemer table, so ids from both can
        // be looked up.
        ASSERT_EQ(redeemers::Reset(
                      std::string_view(UnionTableBlob("redeemers", r.bytes(), HomeTables::RedeemersTable()))),
                  0);
        world->SetCarRule(EconomyWorld::STORE_CAR, CarRule{{}, "skin_b", "paint_b", {}});
        // The price cache outlives a single test, so it is emptied here and again in TearDown().
        TierPrices::ResetCache();
        // The world and the client's time service both read serverNow, so changing that one field
        // moves both sides together.
        world->SetClock([this] { return serverNow; });
        auto st = std::make_unique<orn::ServerTimeService>();
        st->DeviceClock = [this] { return serverNow; };
        st->ServerTimestamp = serverNow;
        st->ClientTimestamp = serverNow;
        gm().AddService(std::move(st));

        reply = world->Install(*metadata, proto::AuthUserLoginResult{});
        login = gm().AddModel(std::make_unique<LoginModel>());
        login->SetLoginData(reply);
        gm().AddModel(std::make_unique<UserInventoryModel>());
        eco = gm().AddModel(std::make_unique<UserEconomyModel>());
        resources = gm().AddModel(std::make_unique<ResourceModel>());
        goods = gm().AddModel(std::make_unique<StoreGoodsModel>());
        store = gm().AddModel(std::make_unique<StoreModel>());
        gm().AddController(std::make_unique<EconomyController>());
        inventory = gm().AddController(std::make_unique<RecordingInventory>(journal));
        gm().AddController(std::make_unique<UserController>());
        show = gm().AddController(std::make_unique<RecordingChestShow>(journal));
        flight = gm().AddController(std::make_unique<RecordingFlight>(journal));
        controller = gm().AddController(std::make_unique<StoreController>());
        // The controller reaches its dialogs through this global pointer to a member of the
        // fixture; TearDown() must take it back before ui is destroyed.
        IStoreUi::Install(&ui);

        svc->Ready = true;
        // Copies the three named blobs from the login reply into the metadata service. The Rebuild
        // calls below dereference what GetMetadata returns, so they have to come after this loop.
        for (const char* name : {"store", "store_goods", "resource"}) {
            for (const auto& m : reply.metadatainfo().metadatalist())
                if (m.name() == name) svc->AddMetadata(std::make_shared<orn::Metadata>(name, 300, &m));
        }
        store->Rebuild(*svc->GetMetadata("store"));
        goods->Rebuild(*svc->GetMetadata("store_goods"));
        resources->Rebuild(*svc->GetMetadata("resource"));
        store->InitLoginData();
        inventory->UpdateInventory(
            {R("resource_gold", 5000), R("resource_diamond", 300), R("resource_xp", 120), R(BP, 30)});
        // Drops whatever the set-up recorded, so a test starts with an empty journal.
        journal.clear();
    }
    void TearDown() override {
        IStoreUi::Install(nullptr);
        TierPrices::ResetCache();
        EconomyServerTest::TearDown();
    }

    const proto::StoreConfItem* Item(const std::string& id) { return store->GetItemByID(id); }
    // BuyItem with a callback, pumped until the callback ran; the answer's code (-99 when nothing was sent).
    std::int32_t Buy(const std::string& id, const StoreCellUi* cells = nullptr) {
        bool done = false;
        std::int32_t code = -99;
        // Counting the purchase requests before and after shows whether this call sent one.
        const std::size_t before = world->Requests(EconomyWorld::STORE_BUY_PATH).size();
        controller->BuyItem(
            Item(id),
            [&](orn::HttpRequest&, orn::HttpResponse& rsp) {
                code = rsp.ErrorCode;
                done = true;
            },
            cells);
        // A purchase refused locally sends nothing and is not in flight, so its callback cannot be
        // waited for; returning here avoids pumping in vain. One that is in flight but not yet
        // counted as a request still goes on to the pump.
        if (world->Requests(EconomyWorld::STORE_BUY_PATH).size() == before && !controller->InFlight(id))
            return -99;
        EXPECT_TRUE(Pump([&] { return done; }));
        return code;
    }
    // Pumps until no purchase of `id` is in flight.
    void Settle(const std::string& id) {
        EXPECT_TRUE(Pump([&] { return !controller->InFlight(id); }));
    }
    void PumpSyncs() {
        // The condition is never true, so this pumps up to the given limit and ignores the result,
        // giving background syncs time to finish.
        Pump([] { return false; }, 200);
    }
    // Counts entries equal to the whole string; a prefix such as "chest:" does not match.
    int Count(const std::string& entry) const {
        int n = 0;
        for (const auto& e : journal)
            n += e == entry;
        return n;
    }
    // Position of the first equal entry, or -1. Comparing two positions shows which effect came
    // first, but check for -1, which sorts before everything.
    int IndexIn(const std::string& entry) const {
        for (std::size_t i = 0; i < journal.size(); ++i)
            if (journal[i] == entry) return static_cast<int>(i);
        return -1;
    }
    // What the server side holds for user "u1", as opposed to the client's inventory. -1 means no
    // holding at all, unlike a holding of 0.
    std::int64_t WorldHeld(const std::string& id) { return world->Holding("u1", id).value_or(-1); }
    static std::string Loc(const char* id) { return seams::LocString(id); }

    std::int64_t serverNow = 1'767'225'600;
    // Declared before ui, which keeps a reference to it: members are built in this order and
    // destroyed in reverse.
    Journal journal;
    RecordingStoreUi ui{journal};
    proto::AuthUserLoginResult reply;
    LoginModel* login = nullptr;
    UserEconomyModel* eco = nullptr;
    ResourceModel* resources = nullptr;
    StoreGoodsModel* goods = nullptr;
    StoreModel* store = nullptr;
    RecordingInventory* inventory = nullptr;
    RecordingChestShow* show = nullptr;
    RecordingFlight* flight = nullptr;
    StoreController* controller = nullptr;
};

} // namespace skarn::test
