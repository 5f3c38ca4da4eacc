// The home chest slots over the shipped home template: the display of each status, the duration text, the
// unlocking price and its refresh, the drop of a new chest, the taps; and the chest model's clip hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/economy/ChestController.h"
#include "game/economy/ChestModel.h"
#include "game/economy/ResourceModel.h"
#include "game/economy/TierPrices.h"
#include "game/home/ui/HomeScreenTemplates.h"
#include "game/store/ui/ChestAnimatorHook.h"
#include "game/store/ui/ChestItem.h"
#include "game/store/ui/OpenChestPopupLogic.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/car_chest.pb.h"
#include "protocol/item_store.pb.h"
#include "tests/framework/ui/images/ImgFakes.h"
#include "tests/game/home/HomeTestSupport.h"

namespace skarn::test {
namespace {

// Unix seconds for both the server and the device, so the tests start with no difference between
// the clocks.
constexpr std::int64_t NOW = 1'700'000'000;
const std::string OPEN = std::string("/") + ChestController::OPEN_PATH;

// Collects the targets the slots register. It must be added before the ChestItem objects are
// built, because slot 0 registers while it is being constructed.
class RecordingTargets : public orn::Controller, public ITutorialTargets {
public:
    std::string ID() const override { return "TutorialTargets"; }
    void RegisterTarget(const std::string& id, eng::SceneObject* o) override { targets.emplace_back(id, o); }
    void Emit(const std::string&) override {}
    std::vector<std::pair<std::string, eng::SceneObject*>> targets;
};

// The arguments of one SetChest call. closeCb keeps just whether a callback was passed.
struct ShowCall {
    std::string box, item;
    RedeemerDataList rewards;
    bool closeCb = false, backForbidden = false, honor = false;
};

// Replaces the display of an opened chest and leaves the rest of ChestController at work, so a tap
// still builds and sends its real request.
class RecordingChests : public ChestController {
public:
    void SetChest(const std::string& boxId, const std::string& purchaseItemId, RedeemerDataList rewards,
                  std::function<void()> closeCb, bool backwardForbidden, bool honorChest) override {
        shows.push_back({boxId, purchaseItemId, std::move(rewards), static_cast<bool>(closeCb),
                         backwardForbidden, honorChest});
    }
    std::vector<ShowCall> shows;
};

// A slot as the server describes it. An empty id means no chest; duration is a length in seconds
// and endAt a point in Unix seconds.
struct Slot {
    std::string id, box;
    std::int32_t status = ChestData::Locked;
    std::int64_t duration = 0, endAt = 0;
};

class ChestItemTest : public HomeTest {
protected:
    // The order matters towards the end: the model, the controllers and the open home screen have
    // to exist before the ChestItem objects, which look up their parts under the home frame and
    // register with the targets.
    ChestItemTest() {
        store_->Add(HomeScreenTemplates::HOME, HomeScreenTemplates::Home());
        // A root without children will do for the popup, as the tests read its logic and not its
        // contents.
        const uikit::Tpl popup = uikit::Tpl(OpenChestPopupLogic::ID).Root();
        store_->Add(popup);
        res_->AddAsset(popup.assetName(), store_->bundle());
        using W = TableBlobWriter;
        W r = W::fromSchema("redeemers");
        r.row({{"id", Str("resource_diamond")}, {"type", Str("resource")}, {"icon_small", Str("diamond_s")}});
        r.row({{"id", Str("resource_gold")}, {"type", Str("resource")}});
        // The box icons are named after the id, box_silver giving box_silver_l, and LoadedIconName
        // reports that name.
        for (const char* box : {"box_silver", "box_gold"})
            r.row({{"id", Str(box)}, {"type", Str("box")}, {"icon_large", Str(std::string(box) + "_l")}});
        ResetTable<redeemers>(r);
        for (const char* img : {"diamond_s", "box_silver_l", "box_gold_l"})
            imgs.AddImage(img);
        for (auto [id, text] :
             {std::pair{"ID_COMMON_TIME_DAY", "d"}, std::pair{"ID_COMMON_TIME_HOUR", "h"},
              std::pair{"ID_COMMON_TIME_MINUTE", "m"}, std::pair{"ID_COMMON_TIME_SECOND", "s"},
              std::pair{"ID_CHEST_LOCKED", "locked"}, std::pair{"ID_CHEST_CLAIM_REWARDS", "claim"}})
            hooks.loc.texts[id] = text;
        auto st = std::make_unique<orn::ServerTimeService>();
        // The clock reads the member now. Assigning to it moves server time, while StepFor moves
        // frame time, so a test can shift one without the other.
        st->DeviceClock = [this] { return now; };
        st->ServerTimestamp = NOW;
        st->ClientTimestamp = NOW;
        gm().AddService(std::move(st));
        // One time tier: a diamond per 600 s.
        TierPrices::ResetCache();
        proto::ResourceConf conf;
        proto::ResourcePrice* tier = conf.add_timeprices();
        tier->set_amount(0);
        // The price counts started blocks of 600 s: 1800 s cost 3 diamonds, 1201 s also 3, and
        // 1199 s cost 2.
        tier->set_quantityperdiamond(600);
        // The price table travels as serialized metadata inside the log-in data, under the name
        // the resource model defines for it.
        proto::MetadataInfoResp* info = login->LoginData.mutable_metadatainfo()->add_metadatalist();
        info->set_name(ResourceModel::METADATA_NAME);
        info->set_hash("h-chest-item-resource");
        info->set_data(conf.SerializeAsString());
        targets = gm().AddController(std::make_unique<RecordingTargets>());
        model = gm().AddModel(std::make_unique<ChestModel>());
        chests = gm().AddController(std::make_unique<RecordingChests>());
        model->SetChestConfig(3, 60);
        OpenReady("ui_home", "ui_panel");
        // Item and slot share the index, which the helpers below rely on.
        for (int i = 0; i < 4; ++i)
            items.push_back(std::make_unique<ChestItem>(SlotRoot(i), i));
    }
    // Some tests free a slot themselves, hence the null check. The tier price cache outlives the
    // fixture and would carry these prices into the next test.
    ~ChestItemTest() override {
        for (auto& item : items)
            if (item) item->Destroy();
        items.clear();
        TierPrices::ResetCache();
    }

    // Needs the home frame to be open; i runs from 0 to 3.
    eng::SceneObject* SlotRoot(int i) {
        return ui::FindObj(fm().GetFrame("ui_home")->Root(),
                           "left_container/chest_container/ui_chest_item_" + std::to_string(i));
    }
    eng::SceneObject* Obj(int i, const std::string& path) { return ui::FindObj(SlotRoot(i), path); }
    // Looks at the object's own active flag and not at its parents, so a part can count as shown
    // inside a hidden one.
    bool Shown(int i, const std::string& path) {
        eng::SceneObject* o = Obj(i, path);
        return o != nullptr && o->activeSelf();
    }
    std::string TextOf(int i, const std::string& path) {
        auto* t = ui::FindComp<eng::Text>(SlotRoot(i), path);
        return t ? std::string(t->text()) : std::string("<none>");
    }
    eng::Animator* Anim(int i) { return ui::FindComp<eng::Animator>(SlotRoot(i), "Icon"); }
    // The animator keeps its calls as text, such as SetTrigger:Drop, and this counts exact
    // matches.
    int Calls(int i, const std::string& call) {
        const auto& c = Anim(i)->calls();
        return static_cast<int>(std::count(c.begin(), c.end(), call));
    }
    // The server's slot list; index = slot.
    void SetSlots(const std::vector<Slot>& slots) {
        proto::ChestUserDataRes res;
        for (const Slot& s : slots) {
            proto::Chest* c = res.add_chests();
            // The blank chest has already been added, so the slots after it keep their index.
            if (s.id.empty()) continue;
            c->set_chestid(s.id);
            c->mutable_box()->set_id(s.box);
            c->mutable_box()->set_quantity(1);
            c->set_duration(s.duration);
            c->set_endat(s.endAt);
            c->set_status(s.status);
        }
        model->SetUserData(&res);
    }
    // Answers the icon loads and steps a frame.
    void LoadIcons() {
        imgs.Answer();
        th().Step();
    }
    // Invokes the click handler directly, without a pointer or a check whether the button is
    // interactable.
    void Tap(int i) {
        auto* b = ui::FindComp<eng::Button>(SlotRoot(i), "Icon");
        ASSERT_NE(b, nullptr);
        b->onClick.Invoke();
    }

    orn::testing::FakeImgRes imgs;
    std::int64_t now = NOW;
    RecordingTargets* targets = nullptr;
    ChestModel* model = nullptr;
    RecordingChests* chests = nullptr;
    std::vector<std::unique_ptr<ChestItem>> items;
};

TEST_F(ChestItemTest, EachStatusShowsItsPartsAndRunsThePriceRefreshOnlyWhileUnlocking) {
    struct Case {
        std::int32_t status;
        bool opening, ready, price, badge, countDown, duration, icon;
        const char* badgeText;
        float blend;
        bool refresh;
    };
    // Status 7 matches none of the other three and must look like an empty slot. The blend is 1
    // for a ready chest and 0 otherwise.
    const Case cases[] = {
        {ChestData::ReadyToOpen, false, true, false, true, false, false, true, "claim", 1.0f, false},
        {ChestData::Unlocking, true, false, true, false, true, false, true, "", 0.0f, true},
        {ChestData::Locked, false, false, false, true, false, true, true, "locked", 0.0f, false},
        {7, false, false, false, false, false, false, false, "", 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The same chest id goes through each status, so no case counts as a new chest and waits
        // for the drop. The end is 1800 s away whatever the status.
        SetSlots({{"c1", "box_silver", c.status, 3 * 3600, NOW + 1800}});
        LoadIcons();
        EXPECT_EQ(Shown(0, "OpeningBG"), c.opening);
        EXPECT_EQ(Shown(0, "ReadyBG"), c.ready);
        EXPECT_EQ(Shown(0, "Price"), c.price);
        EXPECT_EQ(Shown(0, "StatusBG"), c.badge);
        EXPECT_EQ(Shown(0, "CountDown"), c.countDown);
        EXPECT_EQ(Shown(0, "Duration"), c.duration);
        EXPECT_EQ(Shown(0, "Icon"), c.icon);
        EXPECT_EQ(Shown(0, "EmptyText"), !c.icon);
        if (c.badge) EXPECT_EQ(TextOf(0, "StatusBG/Status"), c.badgeText);
        if (c.price) EXPECT_EQ(TextOf(0, "Price/PriceNum"), "3") << "1800 s at 600 s a diamond";
        if (c.duration) EXPECT_EQ(TextOf(0, "Duration"), "3h");
        EXPECT_FLOAT_EQ(Anim(0)->GetFloat("Blend"), c.blend);
        EXPECT_EQ(items[0]->PriceRefreshRunning(), c.refresh);
        // Every slot reads the same model: the slots without a chest stay empty.
        EXPECT_TRUE(Shown(1, "EmptyText"));
        EXPECT_FALSE(Shown(1, "Icon"));
    }
    // Read after the status 7 case, which hides the price but leaves its icon loaded.
    EXPECT_EQ(ui::FindComp<orn::OrnImage>(SlotRoot(0), "Price/PriceIcon")->AssetName(), "diamond_s");
}

TEST_F(ChestItemTest, TheDurationTextShowsAtMostTwoUnitsAndLeavesAZeroPartOut) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // The second unit is the one right below the first. 86460 s is one day, no hours and one
    // minute, and gives 1d, since the minute does not move up into the place of the hour. 7509 s
    // gives 2h5m with the 9 s dropped.
    for (const Case& c : {Case{86400 + 3600 + 60 + 1, "1d1h"}, Case{86400 + 60, "1d"}, Case{3600, "1h"},
                          Case{2 * 3600 + 5 * 60 + 9, "2h5m"}, Case{61, "1m1s"}, Case{59, "59s"},
                          Case{0, "0s"}, Case{-5, "0s"}})
        EXPECT_EQ(ChestItem::FormatTime(c.seconds), c.text) << c.seconds;
}

TEST_F(ChestItemTest, TheUnlockingPriceFollowsTheServerClockOnceASecondAndGoesAtTheEnd) {
    // 1201 s is two full blocks of 600 s and one second more, so it is rounded up to 3. Two
    // seconds later 1199 s are left and the price is 2.
    SetSlots({{"c1", "box_silver", ChestData::Unlocking, 3600, NOW + 1201}});
    LoadIcons();
    EXPECT_EQ(TextOf(0, "Price/PriceNum"), "3");
    now += 2;
    // The clock has moved already; the refresh needs a little over a second of frame time to
    // notice.
    th().StepFor(1.05);
    EXPECT_EQ(TextOf(0, "Price/PriceNum"), "2") << "1199 s left";
    // Past its end the slot's count-down has ended and shows the chest ready: no price any more.
    now = NOW + 5000;
    th().StepFor(1.05);
    EXPECT_FALSE(Shown(0, "Price"));
    EXPECT_FALSE(items[0]->PriceRefreshRunning());
    EXPECT_EQ(TextOf(0, "StatusBG/Status"), "claim");
}

// The slot's count-down and the model's time-out watch the same end on a clock of whole seconds; the
// time-out, armed in milliseconds from a truncated now, fires up to a second later. The slot's end shows the
// chest ready at once instead of counting down again to the end it has reached.
TEST_F(ChestItemTest, TheSlotsCountDownEndShowsTheChestReadyBeforeTheModelsTimeOut) {
    SetSlots({{"c1", "box_silver", ChestData::Unlocking, 3600, NOW + 3}});
    LoadIcons();
    ASSERT_TRUE(Shown(0, "CountDown"));
    // Server time jumps to the end while a single frame passes, so the model's own time-out, armed
    // for about three seconds, has not come yet. What follows is the work of the slot's
    // count-down.
    now = NOW + 3;
    th().Step();
    EXPECT_EQ(model->ChestList().at(0)->Status, ChestData::ReadyToOpen);
    EXPECT_TRUE(Shown(0, "ReadyBG"));
    EXPECT_EQ(TextOf(0, "StatusBG/Status"), "claim");
    EXPECT_FALSE(th().HasLine(eng::LogKind::Warning, "timer restarted"));
    // Long enough for the model's time-out to run as well. It finds the chest ready and must leave
    // it so.
    th().StepFor(3.5);
    EXPECT_EQ(model->ChestList().at(0)->Status, ChestData::ReadyToOpen);
}

TEST_F(ChestItemTest, ThePriceRefreshStartsAgainForTheNextUnlockingChestAndStopsAtDestroy) {
    SetSlots({{"c1", "box_silver", ChestData::Unlocking, 3600, NOW + 600}});
    LoadIcons();
    ASSERT_TRUE(items[0]->PriceRefreshRunning());
    // Another status stops the refresh within the SetSlots call itself; no frame has to pass.
    SetSlots({{"c1", "box_silver", ChestData::ReadyToOpen, 3600, NOW + 600}});
    EXPECT_FALSE(items[0]->PriceRefreshRunning());
    // The slot is emptied in between, so c2 arrives as a new chest and goes through the drop.
    SetSlots({});
    EXPECT_TRUE(Shown(0, "EmptyText"));
    SetSlots({{"c2", "box_gold", ChestData::Unlocking, 3600, NOW + 1800}});
    LoadIcons();
    // A new chest drops in after the entrance; it is unlocking once the drop ends.
    items[0]->OnHomeTransitionInEnd();
    th().StepFor(HomeScreenTemplates::CHEST_DROP_SECONDS + 0.1);
    EXPECT_TRUE(items[0]->PriceRefreshRunning());
    EXPECT_EQ(TextOf(0, "Price/PriceNum"), "3");
    items[0]->Destroy();
    EXPECT_FALSE(items[0]->PriceRefreshRunning());
    // 600 s are left now, which a running refresh would show as 1. The 3 that stays proves that it
    // stopped.
    now += 1200;
    th().StepFor(1.05);
    EXPECT_EQ(TextOf(0, "Price/PriceNum"), "3") << "no refresh after Destroy";
}

TEST_F(ChestItemTest, ANewChestStaysHiddenUntilTheEntranceHasEndedAndItsIconHasLoadedThenDrops) {
    // Chests of the first list are not new, so slot 0 shows its status without a drop.
    SetSlots({{"c1", "box_silver", ChestData::Locked, 60}});
    LoadIcons();
    ASSERT_TRUE(Shown(0, "StatusBG"));
    // The second list brings a new chest into slot 1.
    SetSlots({{"c1", "box_silver", ChestData::Locked, 60}, {"c2", "box_gold", ChestData::Locked, 120}});
    ASSERT_TRUE(model->ChestList()[1]->IsNew);
    // The icon is there now, but the drop needs both the icon and the end of the entrance.
    LoadIcons();
    EXPECT_TRUE(Shown(1, "EmptyText")) << "the entrance is still running";
    EXPECT_FALSE(Shown(1, "Icon"));
    for (auto& item : items)
        item->OnHomeTransitionInEnd();
    // The icon came first, so the end of the entrance starts the drop straight away. IsNew is
    // cleared at that moment, which keeps a later update from dropping the chest again.
    EXPECT_EQ(Calls(1, "SetTrigger:Drop"), 1);
    EXPECT_FALSE(model->ChestList()[1]->IsNew);
    EXPECT_FALSE(Shown(1, "StatusBG")) << "the status follows the end of the drop";
    // Taken before the drop ends, to show that the shared event does not set slot 0's animation
    // again.
    const int normalsOfSlot0 = Calls(0, "SetTrigger:Normal");
    th().StepFor(HomeScreenTemplates::CHEST_DROP_SECONDS + 0.1);
    EXPECT_TRUE(Shown(1, "StatusBG"));
    EXPECT_EQ(TextOf(1, "Duration"), "2m");
    EXPECT_EQ(Calls(1, "SetTrigger:Drop"), 1);
    // The shared end event refreshes the occupied slots' status only; the empty ones stay as they were.
    EXPECT_TRUE(Shown(0, "StatusBG"));
    EXPECT_EQ(Calls(0, "SetTrigger:Normal"), normalsOfSlot0);
    EXPECT_TRUE(Shown(2, "EmptyText"));
    EXPECT_FALSE(Shown(2, "StatusBG"));
}

TEST_F(ChestItemTest, AKnownChestShowsNothingNewUntilItsIconLoadsAndSlotZeroIsATutorialTarget) {
    ASSERT_FALSE(targets->targets.empty());
    EXPECT_EQ(targets->targets[0].first, ChestItem::TUTORIAL_TARGET);
    EXPECT_EQ(targets->targets[0].second, Obj(0, "Icon"));
    EXPECT_EQ(targets->targets.size(), 1u) << "only slot 0 registers";
    SetSlots({{"c1", "box_silver", ChestData::Locked, 60}});
    // The icon request is still open here, and both the animation and the status wait for its
    // answer.
    EXPECT_EQ(Calls(0, "SetTrigger:Normal"), 0);
    EXPECT_FALSE(Shown(0, "StatusBG"));
    LoadIcons();
    EXPECT_EQ(Calls(0, "SetTrigger:Normal"), 1);
    EXPECT_TRUE(Shown(0, "StatusBG"));
    EXPECT_EQ(items[0]->LoadedIconName(), "box_silver_l");
    // A failed icon load keeps what the slot showed.
    imgs.Fail("box_gold_l", -2);
    // The id stays c1 and the box changes, so this is an update that needs another icon and not a
    // new chest.
    SetSlots({{"c1", "box_gold", ChestData::Locked, 60}});
    LoadIcons();
    EXPECT_EQ(CountContaining("Error load chest icon"), 1);
    EXPECT_TRUE(Shown(0, "StatusBG"));
}

TEST_F(ChestItemTest, TappingAReadyChestClaimsItAndAnyOtherOpensThePopupBesideTheIcon) {
    SetSlots({{"c1", "box_silver", ChestData::ReadyToOpen, 60}, {"c2", "box_gold", ChestData::Locked, 60}});
    LoadIcons();
    Tap(0);
    ASSERT_EQ(router->Paths(), std::vector<std::string>{OPEN});
    const auto req = router->Body<proto::OpenChestReq>(0);
    EXPECT_EQ(req.chestid(), "c1");
    EXPECT_EQ(req.type(), static_cast<std::int32_t>(ChestModel::ChestOpenType::TimeUp));
    // Opening a chest whose time is up is free: the type says so and the cost is 0.
    EXPECT_EQ(req.cost(), 0);
    EXPECT_EQ(req.unitprice(), 60);
    // A failed claim shows the error toast and keeps the chest.
    router->Answer(0, 12345);
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    EXPECT_TRUE(chests->shows.empty());
    EXPECT_EQ(model->ChestList().size(), 2u);
    // The failed request is over, so a second tap sends a new one; it is answered as request 1
    // below.
    Tap(0);
    proto::OpenChestRes res;
    res.set_chestid("c1");
    res.set_boxid("box_silver");
    proto::Redeemer* got = res.mutable_base()->add_trades()->add_redeemresult();
    got->set_id("resource_gold");
    got->set_quantity(250);
    router->Answer(1, orn::HttpResponse::ERR_NO, &res);
    ASSERT_EQ(chests->shows.size(), 1u);
    const ShowCall& show = chests->shows[0];
    EXPECT_EQ(show.box, "box_silver");
    // No store item was bought, so the purchase item is empty.
    EXPECT_EQ(show.item, "");
    ASSERT_EQ(show.rewards.size(), 1u);
    EXPECT_EQ(show.rewards[0]->ID, "resource_gold");
    EXPECT_EQ(show.rewards[0]->Quantity, 250);
    EXPECT_FALSE(show.closeCb || show.backForbidden || show.honor);

    Tap(1);
    ASSERT_TRUE(StepUntil([&] { return StateOf(OpenChestPopupLogic::ID) == FS::Ready; }));
    auto* popup = dynamic_cast<OpenChestPopupLogic*>(fm().GetFrame(OpenChestPopupLogic::ID)->Logic());
    ASSERT_NE(popup, nullptr);
    // The popup is told which slot it belongs to and where to stand: the icon's screen point and
    // an offset of half the icon's size.
    EXPECT_EQ(popup->CurConfig().ChestIndex, 1);
    EXPECT_FLOAT_EQ(popup->CurConfig().offset.x, 50.0f) << "half the 100 by 80 icon";
    EXPECT_FLOAT_EQ(popup->CurConfig().offset.y, 40.0f);
    const eng::Vector3 p =
        gm().SceneMgr().Camera().WorldToScreenPoint(Obj(1, "Icon")->transform()->position());
    EXPECT_FLOAT_EQ(popup->CurConfig().screenPoint.x, p.x);
    EXPECT_FLOAT_EQ(popup->CurConfig().screenPoint.y, p.y);
    EXPECT_FALSE(popup->HasCloseCallback());
    // Both requests came from the two taps on slot 0.
    EXPECT_EQ(router->sent.size(), 2u) << "the locked chest sends nothing";
}

TEST_F(ChestItemTest, AReportAfterTheSlotIsGoneDoesNothing) {
    SetSlots({{"c1", "box_silver", ChestData::ReadyToOpen, 60}});
    LoadIcons();
    Tap(0);
    // The slot is freed between its request and the answer. The answer's callback must notice that
    // the slot is gone and not touch the freed object.
    items[0].reset();
    proto::OpenChestRes res;
    res.set_chestid("c1");
    res.set_boxid("box_silver");
    res.mutable_base()->add_trades()->add_redeemresult()->set_id("resource_gold");
    router->Answer(0, orn::HttpResponse::ERR_NO, &res);
    EXPECT_TRUE(chests->shows.empty());
    // Its listeners left with it: the next change and drop end reach the other slots only.
    SetSlots({});
    orn::AnimationEventDispatcher::Instance().Emit(ChestItem::DROP_END_EVENT);
    // Four slots registered and slot 0 has left.
    EXPECT_EQ(orn::AnimationEventDispatcher::Instance().ListenerCount(ChestItem::DROP_END_EVENT), 3u);
}

TEST_F(ChestItemTest, EachChestListenerHearsOnceAndGoesWithItsOwner) {
    SetSlots({{"c1", "box_silver", ChestData::ReadyToOpen, 60}, {"c2", "box_gold", ChestData::Locked, 60}});
    LoadIcons();
    const auto listeners = [&] {
        return gm().EventMgr().HandlerCount(orn::GameGeneralEvents::CHEST_DATA_CHANGED);
    };
    const std::size_t base = listeners(); // the four slots and the model
    const auto openPopup = [&] {
        Tap(1);
        ASSERT_TRUE(StepUntil([&] { return StateOf(OpenChestPopupLogic::ID) == FS::Ready; }));
    };
    // The steps run in order and build on each other: the popup has to be open before it can be
    // shown again, and slot 0 destroyed before it is freed.
    struct Step {
        const char* what;
        std::function<void()> run;
        std::size_t listeners;
    };
    // The popup holds one listener however often it is shown, and gives it up when destroyed.
    // Destroying a slot twice must not remove a second listener, and neither must freeing it
    // afterwards.
    const Step steps[] = {
        {"the popup shown", openPopup, base + 1},
        {"the popup shown again", openPopup, base + 1},
        {"the popup closed and shown again",
         [&] {
             fm().Close(OpenChestPopupLogic::ID);
             ASSERT_TRUE(StepUntil([&] { return StateOf(OpenChestPopupLogic::ID) != FS::Ready; }));
             th().Step(3);
             openPopup();
         },
         base + 1},
        {"the popup destroyed",
         [&] {
             fm().Destroy(OpenChestPopupLogic::ID);
             th().Step(2);
         },
         base},
        {"a slot destroyed", [&] { items[0]->Destroy(); }, base - 1},
        {"the slot destroyed again", [&] { items[0]->Destroy(); }, base - 1},
        {"the slot freed", [&] { items[0].reset(); }, base - 1},
    };
    for (const Step& s : steps) {
        s.run();
        EXPECT_EQ(listeners(), s.listeners) << s.what;
    }
}

// ---- the chest model's clip hook

struct HeardEvents : eng::Tracked {
    std::vector<std::string> heard;
    // The argument is the payload given at registration, here the event's name, so one method can
    // serve the five listeners and still tell them apart.
    void Heard(std::string name) { heard.push_back(std::move(name)); }
    ORN_ANIM_EVENT_METHODS(HeardEvents, eng::Tracked, (Heard))
};

class ChestAnimatorHookTest : public orn::testing::CoreFixture {};

TEST_F(ChestAnimatorHookTest, EachOperationSwitchesItsEffectsAndEmitsItsEvent) {
    using AE = orn::AnimationEvents;
    // The order is that of the columns in after, and Count gives their number.
    enum Obj { Box, Blast, Bone011, Cone, ConePurple, Wenhao, WenhaoPurple, Count };
    struct Case {
        const char* op;
        void (ChestAnimatorHook::*fn)();
        // 1 shown, 0 hidden, -1 unchanged, for each object from all shown and from all hidden.
        int after[Count];
        std::string_view event;
    };
    // OnChestBlast shows the blast and leaves the rest alone; DisableAllFX hides the rest and
    // leaves the blast alone. The event column is empty for operations that emit nothing.
    const Case cases[] = {
        {"OnChestInStart", &ChestAnimatorHook::OnChestInStart, {0, 0, 0, 0, 0, 0, 0}, {}},
        {"OnChestIn", &ChestAnimatorHook::OnChestIn, {-1, -1, -1, -1, -1, -1, -1}, AE::CHEST_IN_EVENT},
        {"OnChestDropDownFinished",
         &ChestAnimatorHook::OnChestDropDownFinished,
         {-1, -1, -1, -1, -1, -1, -1},
         AE::CHEST_DROP_DOWN_FINISHED},
        {"OnPressIn", &ChestAnimatorHook::OnPressIn, {0, 0, 0, 0, 0, 0, 0}, {}},
        {"OnChestBlast",
         &ChestAnimatorHook::OnChestBlast,
         {-1, 1, -1, -1, -1, -1, -1},
         AE::CHEST_BLAST_EVENT},
        {"OnBlastIn", &ChestAnimatorHook::OnBlastIn, {1, 0, 1, 1, 1, 1, 1}, AE::CHEST_BLAST_IN_EVENT},
        {"OnChestOpened",
         &ChestAnimatorHook::OnChestOpened,
         {-1, -1, -1, -1, -1, -1, -1},
         AE::CHEST_OPENED_EVENT},
        {"DisableAllFX", &ChestAnimatorHook::DisableAllFX, {0, -1, 0, 0, 0, 0, 0}, {}},
    };
    HeardEvents rec;
    auto& d = orn::AnimationEventDispatcher::Instance();
    const std::string_view names[] = {AE::CHEST_IN_EVENT, AE::CHEST_DROP_DOWN_FINISHED, AE::CHEST_BLAST_EVENT,
                                      AE::CHEST_BLAST_IN_EVENT, AE::CHEST_OPENED_EVENT};
    std::vector<std::shared_ptr<orn::AnimationEventListener>> listeners;
    for (std::string_view e : names) {
        listeners.push_back(
            std::make_shared<orn::AnimationEventListener>(&rec, "Heard", std::any(std::string(e))));
        d.Register(e, listeners.back());
    }
    // The second round leaves the two purple fields unassigned, and the operations have to run
    // without them.
    for (bool purple : {true, false}) {
        for (const Case& c : cases) {
            for (bool from : {true, false}) {
                SCOPED_TRACE(std::string(c.op) + (purple ? " with purple" : "") +
                             (from ? " from shown" : ""));
                eng::SceneObject* model = eng::SceneObject::Create("chest");
                auto* hook = model->AddComponent<ChestAnimatorHook>();
                eng::SceneObject* objs[Count];
                for (int i = 0; i < Count; ++i) {
                    objs[i] = eng::SceneObject::Create("fx" + std::to_string(i), model->transform());
                    // Starting once from shown and once from hidden tells an untouched object from
                    // one that was switched to the state it already had.
                    objs[i]->SetActive(from);
                }
                hook->ChestBoxObj = objs[Box];
                hook->Fx_ChestBlast = objs[Blast];
                hook->Fx_ChestBone011 = objs[Bone011];
                hook->Fx_ChestBone018_cone02 = objs[Cone];
                hook->Fx_ChestBone018_wenhao = objs[Wenhao];
                if (purple) {
                    hook->Fx_ChestBone018_cone02_purple = objs[ConePurple];
                    hook->Fx_ChestBone018_wenhao_purple = objs[WenhaoPurple];
                }
                rec.heard.clear();
                (hook->*c.fn)();
                for (int i = 0; i < Count; ++i) {
                    const bool unassigned = !purple && (i == ConePurple || i == WenhaoPurple);
                    // The condition covers both parts of the ||. An object that the table marks
                    // unchanged, or that is not assigned to the hook, must still be as it started.
                    const bool want = c.after[i] < 0 || unassigned ? from : c.after[i] == 1;
                    EXPECT_EQ(objs[i]->activeSelf(), want) << "object " << i;
                }
                EXPECT_EQ(rec.heard, c.event.empty() ? std::vector<std::string>{}
                                                     : std::vector<std::string>{std::string(c.event)});
                eng::Destroy(model);
            }
        }
    }
    // The dispatcher outlives this test and rec does not, so the listeners are taken out before
    // rec goes.
    for (std::size_t i = 0; i < listeners.size(); ++i)
        d.UnRegister(names[i], listeners[i]);
}

} // namespace
} // namespace skarn::test
