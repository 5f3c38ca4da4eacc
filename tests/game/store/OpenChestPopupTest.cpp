// The chest popup "ui_open_chest_popup" over its shipped template: the view and buttons by status, the
// instant price, placement, the four actions and their answers, the close callback and the in-flight lock.
#include <gtest/gtest.h>

#include <limits>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/ui/images/OrnImage.h"
#include "game/data/HomeStoreSeams.h"
#include "game/economy/ChestController.h"
#include "game/economy/ChestData.h"
#include "game/economy/ChestModel.h"
#include "game/services/IChestUnlockTimes.h"
#include "game/services/Timer.h"
#include "game/store/StoreController.h"
#include "game/store/ui/OpenChestPopupLogic.h"
#include "game/store/ui/StoreTemplates.h"
#include "game/ui/FrameOpenQueue.h"
#include "game/ui/PriceButton.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/input/TouchDriver.h"
#include "protocol/car_chest.pb.h"
#include "tests/game/home/HomeTestSupport.h"
#include "tests/game/rooms/PointerTap.h"

namespace skarn::test {
namespace {

// Opens the chest popup over a model filled by hand, taps its buttons and answers the requests
// that the router records. Slots() sets the chests, OpenFor() opens the popup for one of them and
// waits until it is ready, and Sent() and AnswerOpen() find and answer requests. The class below
// takes the place of the tutorial and of the chest show and keeps what it is told. Time is the
// fixture's `now`, which the server time service reads through a callback, so a test moves the
// clock by assigning it.
class PopupTargets : public orn::Controller, public ITutorialTargets, public IChestShow {
public:
    std::string ID() const override { return "PopupTargets"; }
    void RegisterTarget(const std::string& id, eng::SceneObject* o) override { targets[id] = o; }
    void Emit(const std::string& name) override { events.push_back(name); }
    void SetChest(const std::string& boxId, const std::string&, RedeemerDataList rewards,
                  std::function<void()>, bool, bool) override {
        // Keeps the box and the number of rewards, so one gold from a silver box reads
        // "box_silver:1". The close callback is dropped and never runs.
        shows.push_back(boxId + ":" + std::to_string(rewards.size()));
    }
    int Count(const std::string& e) const {
        int n = 0;
        for (const auto& x : events)
            n += x == e;
        return n;
    }
    // Not owned; registering an ID again replaces the earlier object.
    std::map<std::string, eng::SceneObject*> targets;
    std::vector<std::string> events, shows;
};

// One chest as the server would send it. A null id makes an empty slot. In the cases below status
// 1 is locked, 2 is unlocking and 3 is ready; duration is in seconds and endAt is a time stamp.
struct Slot {
    const char* id;
    const char* box;
    std::int32_t status;
    std::int64_t duration, endAt;
    bool ad;
};

// Builds on the home fixture with the popup's template, a clock under the test's control, the
// chest model and controller, and table rows for two boxes.
class ChestPopupTest : public HomeTest {
protected:
    static constexpr const char* ID = OpenChestPopupLogic::ID;
    static constexpr std::int64_t NOW = 1'767'225'600;

    ChestPopupTest() {
        store_->Add(StoreTemplates::OPEN_CHEST_POPUP, StoreTemplates::OpenChestPopup());
        res_->AddAsset(StoreTemplates::OPEN_CHEST_POPUP, store_->bundle());
        auto st = std::make_unique<orn::ServerTimeService>();
        // Reads `now` on each call instead of copying it, so later assignments take effect at
        // once.
        st->DeviceClock = [this] { return now; };
        // Both stamps are equal, so server time and the device clock start with no difference
        // between them.
        st->ServerTimestamp = NOW;
        st->ClientTimestamp = NOW;
        gm().AddService(std::move(st));
        chests = gm().AddModel(std::make_unique<ChestModel>());
        // Three advertisements may be watched, which gives the "3 - used" count, and 60 is the
        // unit price sent along with an instant open.
        chests->SetChestConfig(3, 60);
        controller = gm().AddController(std::make_unique<ChestController>());
        tut = gm().AddController(std::make_unique<PopupTargets>());
        TableBlobWriter r = TableBlobWriter::fromSchema("redeemers");
        // The short description is a list in JSON: a full entry, one without an icon, and a third
        // that the popup must ignore. The long text is filled in so that showing it by mistake
        // would be noticed.
        r.row({{"id", Str("box_silver")},
               {"type", Str("box")},
               {"title", Str("ID_BOX_SILVER")},
               {"short_desc",
                Str(R"([{"icon":"gold_icon","amount":"100"},{"amount":"3"},{"icon":"never","amount":"9"}])")},
               {"long_desc", Str("unused")}});
        // A short description that is not a list, which makes the popup fall back to the long
        // text.
        r.row({{"id", Str("box_gold")},
               {"type", Str("box")},
               {"title", Str("ID_BOX_GOLD")},
               {"short_desc", Str("plain words")},
               {"long_desc", Str("ID_BOX_GOLD_LONG")}});
        r.row({{"id", Str("resource_gold")}, {"type", Str("resource")}});
        r.row({{"id", Str("resource_diamond")}, {"type", Str("resource")}});
        ResetTable<redeemers>(r);
    }

    void Slots(const std::vector<Slot>& slots, std::int32_t adUsed = 0) {
        proto::ChestUserDataRes res;
        res.set_watchadcount(adUsed);
        for (const Slot& s : slots) {
            proto::Chest* c = res.add_chests();
            // The empty chest has already been added to the message, so the slots after it keep
            // their indexes.
            if (s.id == nullptr) continue;
            c->set_chestid(s.id);
            c->mutable_box()->set_id(s.box);
            c->mutable_box()->set_quantity(1);
            c->set_status(s.status);
            c->set_duration(s.duration);
            c->set_endat(s.endAt);
            c->set_canwatchad(s.ad);
        }
        chests->SetUserData(&res);
    }
    // Also works on a popup that is already shown: the wait then ends at once and the popup has
    // taken the new slot.
    void OpenFor(std::int32_t index, bool direct = false, OpenChestPopupLogic::CloseCallback cb = nullptr,
                 eng::Vector2 point = {300.0f, 200.0f}, eng::Vector2 offset = {40.0f, 40.0f}) {
        OpenChestPopupLogic::Config c;
        c.ChestIndex = index;
        c.ShowOpenOptionDirectly = direct;
        c.screenPoint = point;
        c.offset = offset;
        OpenChestPopupLogic::Open(c, std::move(cb));
        ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Ready; }));
    }
    OpenChestPopupLogic* Logic() {
        orn::GUIFrame* f = fm().GetFrame(ID);
        return f ? dynamic_cast<OpenChestPopupLogic*>(f->Logic()) : nullptr;
    }
    eng::SceneObject* Root() { return fm().GetFrame(ID)->Root(); }
    // Looks at the object's own flag only, so a child of a hidden parent can still count as shown.
    bool Shown(const std::string& path) {
        eng::SceneObject* o = ui::FindObj(Root(), path);
        return o != nullptr && o->activeSelf();
    }
    std::string Text(const std::string& path) {
        auto* t = ui::FindComp<eng::Text>(Root(), path);
        return t ? std::string(t->text()) : "<none>";
    }
    // One digit per button in the order listed: "1010" means that watching an advertisement and
    // opening instantly are offered, and the other two are hidden.
    std::string Buttons() {
        std::string s;
        for (const char* b :
             {"Buttons/WatchAD", "Buttons/StartOpening", "Buttons/InstantOpen", "Buttons/ClaimReward"})
            s += Shown(b) ? "1" : "0";
        return s;
    }
    Timer* TimerOf() { return ui::FindComp<Timer>(Root(), "Timer"); }
    PriceButton* Price() { return ui::FindComp<PriceButton>(Root(), "Buttons/InstantOpen"); }

    // A finger's tap at the middle of the object, as the player's: a hidden or covered button loses it.
    void Tap(const std::string& path) {
        eng::SceneObject* o = ui::FindObj(Root(), path);
        ASSERT_NE(o, nullptr) << path;
        eng::TouchDriver& drv = eng::TouchDriver::Of(eng::Host::Current());
        // Press and release fall in separate frames, as with a real finger, so the input system
        // sees both.
        ASSERT_TRUE(drv.Press(0, ScreenPointOf(o)));
        th().Step();
        ASSERT_TRUE(drv.Release(0));
        th().Step();
    }
    // The n-th request answered with an open result for `box` carrying `trades` trades of one gold each.
    void AnswerOpen(std::size_t i, const std::string& chestId, const std::string& box, int trades) {
        // With trades set to 0 the answer is a success without rewards, which is not the same as a
        // failure.
        proto::OpenChestRes res;
        res.set_chestid(chestId);
        res.set_boxid(box);
        for (int k = 0; k < trades; ++k) {
            auto* t = res.mutable_base()->add_trades();
            auto* r = t->add_redeemresult();
            r->set_id("resource_gold");
            r->set_quantity(10);
        }
        router->Answer(i, 0, &res);
    }
    // Returns positions in router->sent, as other requests may lie between; these positions are
    // what Answer() and Body() take.
    std::vector<std::size_t> Sent(const std::string& path) {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < router->sent.size(); ++i)
            if (router->sent[i]->Uri.find(path) != std::string::npos) out.push_back(i);
        return out;
    }

    std::int64_t now = NOW;
    ChestModel* chests = nullptr;
    ChestController* controller = nullptr;
    PopupTargets* tut = nullptr;
};

TEST_F(ChestPopupTest, StatusOtherChestsAndTheDirectFlagChooseButtonsNoticeTimerAndPrice) {
    struct Case {
        const char* name;
        std::vector<Slot> slots;
        bool direct;
        std::int32_t adUsed;
        std::string buttons; // WatchAD, StartOpening, InstantOpen, ClaimReward
        bool notice, timer;
        // The seconds the price is based on. A locked chest counts its whole duration, 3600, while
        // an unlocking one counts what is left, such as 1200 for an end at NOW + 1200.
        std::int64_t priceSeconds; // -1: not checked
    };
    const Case cases[] = {
        {"locked while another unlocks",
         {{"c1", "box_silver", 1, 3600, 0, true}, {"c2", "box_silver", 2, 600, NOW + 500, false}},
         false,
         0,
         "1010",
         true,
         false,
         3600},
        {"locked alone", {{"c1", "box_silver", 1, 3600, 0, true}}, false, 0, "1100", false, true, -1},
        {"locked alone, options shown directly",
         {{"c1", "box_silver", 1, 3600, 0, false}},
         true,
         0,
         "0010",
         false,
         true,
         3600},
        {"unlocking", {{"c1", "box_silver", 2, 3600, NOW + 1200, true}}, false, 0, "1010", false, true, 1200},
        {"unlocking, no chances left",
         {{"c1", "box_silver", 2, 3600, NOW + 1200, true}},
         false,
         3,
         "0010",
         false,
         true,
         1200},
        {"ready", {{"c1", "box_silver", 3, 3600, 0, true}}, false, 0, "0001", false, false, -1},
    };
    for (const Case& c : cases) {
        // The model is filled before the popup opens, because the popup takes its chest from it by
        // index.
        Slots(c.slots, c.adUsed);
        OpenFor(0, c.direct);
        EXPECT_EQ(Buttons(), c.buttons) << c.name;
        EXPECT_EQ(Shown("StatusContainer"), c.notice) << c.name;
        EXPECT_EQ(Shown("Timer"), c.timer) << c.name;
        if (c.notice)
            EXPECT_EQ(Text("StatusContainer/ShortDesc"),
                      seams::LocString("ID_CHEST_ANOTHER_CHEST_IS_UNLOCKING"));
        if (c.priceSeconds >= 0) {
            ASSERT_TRUE(Price()->price()) << c.name;
            EXPECT_EQ(Price()->price()->ID, "resource_diamond") << c.name;
            // Compares with the store's own formula, so the test fixes which seconds go into the
            // price and not the rate.
            EXPECT_EQ(Price()->price()->Quantity, StoreController::CalcTimePrice(c.priceSeconds)) << c.name;
        }
        // The advertisement count shows even when its button is hidden.
        EXPECT_EQ(Text("Buttons/WatchAD/IconText/Text"),
                  seams::LocFormatString("ID_CHEST_WATCHAD_FORMAT", 3 - c.adUsed))
            << c.name;
        // The next case has to start from a hidden popup; otherwise its wait for Ready would be
        // over before anything had opened.
        fm().Close(ID);
        ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; })) << c.name;
    }
}

TEST_F(ChestPopupTest, TheContentsListShowsTwoEntriesOrTheLongText) {
    Slots({{"c1", "box_silver", 1, 3600, 0, true}, {"c2", "box_gold", 1, 60, 0, true}});
    OpenFor(0);
    EXPECT_EQ(Text("Title"), "ID_BOX_SILVER");
    EXPECT_TRUE(Shown("Contains"));
    EXPECT_FALSE(Shown("DescText"));
    EXPECT_TRUE(Shown("Contains/Redeemers/Redeemer/Image"));
    EXPECT_EQ(ui::FindComp<orn::OrnImage>(Root(), "Contains/Redeemers/Redeemer/Image")->AssetName(),
              "gold_icon");
    // The popup puts the "x" before the amount, as the table holds only "100".
    EXPECT_EQ(Text("Contains/Redeemers/Redeemer/Text"), "x100");
    // No "icon": the image hides, the amount shows; the third object is ignored.
    EXPECT_FALSE(Shown("Contains/Redeemers/Redeemer (1)/Image"));
    EXPECT_EQ(Text("Contains/Redeemers/Redeemer (1)/Text"), "x3");
    // Another slot while shown: refreshed in place; not an array: the long text.
    OpenFor(1);
    EXPECT_EQ(Text("Title"), "ID_BOX_GOLD");
    EXPECT_FALSE(Shown("Contains"));
    EXPECT_TRUE(Shown("DescText"));
    EXPECT_EQ(Text("DescText"), "ID_BOX_GOLD_LONG");
    // An emptied slot leaves everything as it was.
    Slots({{"c1", "box_silver", 1, 3600, 0, true}, {nullptr, nullptr, 0, 0, 0, false}});
    // No new opening takes place here: the model's change reaches the shown popup, which must keep
    // its old texts while its price falls to 0.
    EXPECT_EQ(Text("Title"), "ID_BOX_GOLD");
    EXPECT_EQ(Logic()->CalculatePrice(), 0);
}

TEST_F(ChestPopupTest, ThePopupSitsBesideTheSlotAtTheArrowsHeight) {
    Slots({{"c1", "box_silver", 1, 3600, 0, true}});
    const eng::Vector2 point{300.0f, 200.0f};
    // The vertical offset of 70 differs from the helper's default and must have no effect, as only
    // the horizontal part counts below.
    const eng::Vector2 offset{40.0f, 70.0f};
    OpenFor(0, false, nullptr, point, offset);
    auto* rect = dynamic_cast<eng::RectTransform*>(Root()->transform());
    auto* parent = dynamic_cast<eng::RectTransform*>(rect->parent());
    orn::GUIFrameLayer* layer = fm().GetGUIFrameLayer(OpenChestPopupLogic::LAYER);
    // Looks for the canvas on the layer's parent, or on the layer itself when it has none. Its
    // camera is needed to turn the screen point into the same local space the popup used.
    eng::Transform* above =
        layer->LayerTransform->parent() ? layer->LayerTransform->parent() : layer->LayerTransform;
    eng::Canvas* canvas = eng::Canvas::Of(above->sceneObject());
    eng::Vector2 local;
    ASSERT_TRUE(eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(
        *parent, point, canvas ? canvas->worldCamera() : nullptr, local));
    const eng::Vector2 p = rect->anchoredPosition();
    // The popup is placed by its middle, so its left edge lies offset.x to the right of the tapped
    // point.
    EXPECT_FLOAT_EQ(p.x, local.x + StoreTemplates::POPUP_WIDTH * 0.5f + offset.x);
    EXPECT_FLOAT_EQ(p.y, local.y + StoreTemplates::POPUP_ARROW_Y);
    // Another slot moves it.
    OpenFor(0, false, nullptr, {500.0f, 200.0f}, offset);
    EXPECT_NE(rect->anchoredPosition().x, p.x);
}

TEST_F(ChestPopupTest, StartingTheUnlockTurnsThePopupIntoTheCountDownUntilTheClaim) {
    // A duration of three seconds keeps the count-down short enough to play to its end.
    Slots({{"c1", "box_silver", 1, 3, 0, true}});
    OpenFor(0);
    // Both buttons have to be registered with the tutorial by the time the popup is ready.
    ASSERT_NE(tut->targets["home_chest_unlock"], nullptr);
    ASSERT_NE(tut->targets["home_chest_open"], nullptr);
    EXPECT_EQ(tut->Count("chest_popup_transition_in_end"), 1);
    Tap("Buttons/StartOpening");
    const auto unlocks = Sent(ChestController::UNLOCK_PATH);
    ASSERT_EQ(unlocks.size(), 1u);
    // The button stays locked while the unlock request waits for its answer.
    EXPECT_FALSE(ui::FindComp<eng::Button>(Root(), "Buttons/StartOpening")->interactable());
    proto::UnlockChestRes res;
    proto::Chest* c = res.mutable_chestdata();
    c->set_chestid("c1");
    c->mutable_box()->set_id("box_silver");
    c->set_status(2);
    c->set_duration(3);
    c->set_endat(NOW + 3);
    c->set_canwatchad(true);
    router->Answer(unlocks[0], 0, &res);
    EXPECT_EQ(StateOf(ID), FS::Ready);
    // The answer turns the open popup from locked to unlocking without closing it: the start
    // button goes and the instant one comes.
    EXPECT_EQ(Buttons(), "1010");
    EXPECT_TRUE(Shown("Timer"));
    EXPECT_EQ(Price()->price()->Quantity, StoreController::CalcTimePrice(3));
    // The model's timer marks it ready: the claim button alone, and a frame later the tutorial event.
    now = NOW + 4;
    // Taken before any step, since opening the popup may already have raised this event.
    const int before = tut->Count("chest_unlocked");
    th().StepFor(2.5);
    ASSERT_TRUE(StepUntil([&] { return Buttons() == "0001"; }));
    // StepUntil stops in the very frame in which the buttons change, so the event must still be
    // missing here and come with the next step.
    EXPECT_EQ(tut->Count("chest_unlocked"), before) << "not in the frame of the change";
    th().Step();
    EXPECT_GE(tut->Count("chest_unlocked"), before + 1);
}

TEST_F(ChestPopupTest, OpenAnswersStartTheShowCloseAndCountTheAdvertisement) {
    struct Case {
        const char* name;
        const char* button;
        std::int32_t status;
        std::int32_t type;
        int trades; // -1: a failure
        std::vector<std::string> shows;
        bool closes;
        std::int32_t adUsed;
    };
    const Case cases[] = {
        {"advertisement", "Buttons/WatchAD", 1, 1, 1, {"box_silver:1"}, true, 1},
        {"claim", "Buttons/ClaimReward", 3, 2, 1, {"box_silver:1"}, true, 0},
        {"claim with an empty merge", "Buttons/ClaimReward", 3, 2, 0, {}, true, 0},
        {"instant open refused", "Buttons/InstantOpen", 2, 3, -1, {}, false, 0},
    };
    for (const Case& c : cases) {
        // The records are shared by all cases; emptying them lets each case count from zero.
        tut->shows.clear();
        hooks.toast.shown.clear();
        router->sent.clear();
        Slots({{"c1", "box_silver", c.status, 3600, NOW + 1000, true}});
        int closed = 0;
        std::string closedWith = "-";
        // The popup is opened with the direct flag, so the instant button is there for the case
        // that needs it. The callback notes how often it ran and which chest it was given.
        OpenFor(0, true, [&](const ChestData& d) {
            ++closed;
            closedWith = d.ChestId;
        });
        Tap(c.button);
        const auto opens = Sent(ChestController::OPEN_PATH);
        ASSERT_EQ(opens.size(), 1u) << c.name;
        const auto req = router->Body<proto::OpenChestReq>(opens[0]);
        EXPECT_EQ(req.type(), c.type) << c.name;
        EXPECT_EQ(req.chestid(), "c1") << c.name;
        // A second tap while the answer is on its way sends nothing.
        Tap(c.button);
        EXPECT_EQ(Sent(ChestController::OPEN_PATH).size(), 1u) << c.name;
        if (c.trades < 0) {
            router->Answer(opens[0], 7);
        } else {
            // With no trades the answer still succeeds: the popup closes and the slot is emptied,
            // but no show starts.
            AnswerOpen(opens[0], "c1", "box_silver", c.trades);
        }
        EXPECT_EQ(tut->shows, c.shows) << c.name;
        // Only the advertisement raises the count; claiming leaves it at 0.
        EXPECT_EQ(chests->WatchAdCount(), c.adUsed) << c.name;
        if (c.closes) {
            ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; })) << c.name;
            EXPECT_EQ(closed, 1) << c.name;
            EXPECT_EQ(closedWith, "") << c.name << ": the slot was emptied";
            EXPECT_FALSE(Logic()->HasCloseCallback()) << c.name;
        } else {
            EXPECT_EQ(hooks.toast.shown.size(), 1u) << c.name;
            EXPECT_EQ(StateOf(ID), FS::Ready) << c.name;
            EXPECT_EQ(closed, 0) << c.name;
            // A refusal has to release the lock, or the popup would stay open with buttons that no
            // longer send anything.
            EXPECT_FALSE(Logic()->RequestInFlight()) << c.name;
            // The callback refers to locals of this pass, so the popup is closed before they go
            // out of scope.
            fm().Close(ID);
            ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; })) << c.name;
        }
    }
}

TEST_F(ChestPopupTest, ATapWhileAnotherPopupOpensWaitsForItThenShows) {
    Slots({{"c1", "box_silver", 1, 3, 0, true}});
    th().ClearLines();
    // Opened without a wait, so this popup is still on its way when the chest popup is asked for.
    fm().Open(Info("ui_some_popup", "ui_popup"));
    OpenFor(0);
    ASSERT_NE(Logic()->CurChest(), nullptr);
    EXPECT_EQ(Logic()->CurChest()->ChestId, "c1");
    // The frame manager must not be asked while it is busy: the request has to wait its turn,
    // which leaves no such warning in the log.
    EXPECT_FALSE(th().HasLine(eng::LogKind::Warning, "Opening,u should not open another frame."));
}

TEST_F(ChestPopupTest, TwoTapsWhileAnotherPopupHoldsTheLayerShowOnePopupWithTheLaterChest) {
    Slots({{"c1", "box_silver", 1, 3, 0, true}, {"c2", "box_gold", 1, 3, 0, true}});
    th().ClearLines();
    fm().Open(Info("ui_some_popup", "ui_popup"));
    // Only asks for the popup and does not wait for it, unlike OpenFor, so two requests can pile
    // up behind the other popup.
    auto tap = [](std::int32_t index, OpenChestPopupLogic::CloseCallback cb) {
        OpenChestPopupLogic::Config c;
        c.ChestIndex = index;
        OpenChestPopupLogic::Open(c, std::move(cb));
    };
    tap(0, nullptr);
    bool secondHeard = false;
    tap(1, [&](const ChestData&) { secondHeard = true; });
    // The other popup must be fully open before it is closed; only then does the layer become free
    // for the waiting request.
    ASSERT_TRUE(StepUntil([&] { return StateOf("ui_some_popup") == FS::Ready; }));
    fm().Close("ui_some_popup", nullptr, true);
    ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Ready; }));
    ASSERT_NE(Logic()->CurChest(), nullptr);
    EXPECT_EQ(Logic()->CurChest()->ChestId, "c2") << "the later tap's chest, as on a popup on show";
    EXPECT_TRUE(Logic()->HasCloseCallback()) << "with the later tap's close callback";
    // Closed, it does not come back with the first tap's chest.
    fm().Close(ID, nullptr, true);
    ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; }));
    // Gives a request wrongly left in the queue time to show itself before the popup is found
    // still hidden.
    th().Step(10);
    EXPECT_EQ(StateOf(ID), FS::Hide);
    EXPECT_EQ(frames::WaitingOpens(), 0u);
    EXPECT_FALSE(secondHeard);
}

TEST_F(ChestPopupTest, TheInstantCostIsComputedAgainAtTheClick) {
    Slots({{"c1", "box_silver", 2, 3600, NOW + 3000, false}});
    OpenFor(0);
    // Copied before the clock moves, so the price on the button can be compared with the one sent.
    const std::int32_t shown = Price()->price()->Quantity;
    // 2000 of the 3000 seconds have passed, so the click has to charge for 1000 while the button
    // was drawn for 3000.
    now = NOW + 2000;
    Price()->clickCallback();
    const auto opens = Sent(ChestController::OPEN_PATH);
    ASSERT_EQ(opens.size(), 1u);
    const auto req = router->Body<proto::OpenChestReq>(opens[0]);
    EXPECT_EQ(req.type(), 3);
    EXPECT_EQ(req.cost(), StoreController::CalcTimePrice(1000));
    EXPECT_EQ(shown, StoreController::CalcTimePrice(3000));
    EXPECT_EQ(req.unitprice(), 60);
    // Past its end before the model has turned it ready: free.
    Slots({{"c2", "box_silver", 2, 3600, NOW + 2100, false}});
    now = NOW + 2200;
    EXPECT_EQ(Logic()->CalculatePrice(), 0);
}

TEST_F(ChestPopupTest, AHostileEndTimeCostsWhatTheSlotShowsAndNeverOverflows) {
    // The end time comes from the server: the popup counts the seconds left as the slot does, without
    // overflowing on the extremes (UBSan stops the test on one).
    constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
    // The popup opens with an ordinary end time; the loop then swaps the slot underneath it and
    // asks for the price again.
    Slots({{"c1", "box_silver", 2, 3600, NOW + 60, false}});
    OpenFor(0);
    // Covers both ends of the range and the seconds around the present moment, where the rest
    // changes from negative to positive.
    for (const std::int64_t endAt : {lo, lo + 1, NOW - 1, NOW, NOW + 1, hi - 1, hi}) {
        SCOPED_TRACE(endAt);
        Slots({{"c1", "box_silver", 2, 3600, endAt, false}});
        const std::int32_t price = Logic()->CalculatePrice();
        EXPECT_EQ(price, StoreController::CalcTimePrice(ChestSecondsLeft(endAt, now)));
        EXPECT_GE(price, 0);
    }
    struct Left {
        std::int64_t endAt, now, left;
    };
    // A difference beyond the range stops at its limit: the lowest value minus 1 stays the lowest,
    // and the highest minus -1 stays the highest. The lowest minus -1 still fits and is exact. An
    // end already past gives a negative number, such as -5, and is not raised to 0 here.
    for (const Left& c : {Left{lo, 1, lo}, Left{hi, -1, hi}, Left{lo, -1, lo + 1}, Left{NOW + 5, NOW, 5},
                          Left{NOW - 5, NOW, -5}})
        EXPECT_EQ(ChestSecondsLeft(c.endAt, c.now), c.left) << c.endAt << " " << c.now;
}

} // namespace
} // namespace skarn::test
