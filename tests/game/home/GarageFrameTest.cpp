// The garage frame over its shipped template: the list order, selection, the rating count, bars and icons,
// the unlock or upgrade area, turning, the upgrade feedback, OK and the life cycle.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/input/InputAction.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/ui/actors/GUIActorMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/images/ImgPool.h"
#include "framework/ui/screens/CommonTooltip.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/widget/OrnButtons.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/garage/ui/RoomSelectCarCarItem.h"
#include "game/garage/ui/RoomSelectCarPropertyInfoItem.h"
#include "game/garage/ui/TankSkillInfoItem.h"
#include "game/render/GlobalRenderMgr.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/time/Clock.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/login.pb.h"
#include "protocol/match_room.pb.h"
#include "protocol/metadata_tables.pb.h"
#include "tests/framework/ui/images/ImgFakes.h"
#include "tests/game/home/GarageTestSupport.h"
#include "tests/support/uikit/gui/CommonKit.h"

namespace skarn::test {
namespace {

using GGE = orn::GameGeneralEvents;

// Adds an image pool and the tooltip template to the garage fixture, and helpers that find parts
// of the open frame by their path. Most helpers read the live objects on each call, so they are
// only useful once the frame is open.
class GarageFrameTest : public GarageTest {
protected:
    GarageFrameTest() {
        // The current pool is a shared pointer to this member, so it is set before any test body
        // opens a frame.
        orn::ImgPool::SetCurrent(&imgPool);
        // The tooltip is a frame of its own. Its template must be in the store before a pressed
        // skill icon can open it.
        const uikit::Tpl tip = guikit::Tooltip();
        store_->Add(tip);
        res_->AddAsset(tip.assetName(), store_->bundle());
    }
    // Runs before imgPool is destroyed, so the base fixture's cleanup finds no pool instead of a
    // dangling pointer.
    ~GarageFrameTest() override { orn::ImgPool::SetCurrent(nullptr); }

    eng::Animator* RatingAnimator() { return ui::FindComp<eng::Animator>(Root(), "con/con_top/car_info"); }
    std::string Rating() { return TextOf("con/con_top/car_info/bg/rating"); }
    orn::BlueProgressBar* Bar() { return ui::FindComp<orn::BlueProgressBar>(Root(), Area("progress_bar")); }
    // Collects the pool's objects that are active and bound to a car, and skips unused ones. It
    // returns an empty list when the scroll view is missing, so it can be polled while the frame
    // builds. Tests that care about the order use ListIds instead.
    std::vector<RoomSelectCarCarItem*> Rows() {
        std::vector<RoomSelectCarCarItem*> out;
        auto* list =
            ui::FindComp<orn::OrnDynamicScrollView>(Root(), "con/con_left/con_my_cars/car_scroll_view");
        if (list == nullptr) return out;
        for (eng::SceneObject* o : list->itemPool().GetAllGameObjects())
            if (auto* row = o->GetComponent<RoomSelectCarCarItem>(); row && row->Data() && o->activeSelf())
                out.push_back(row);
        return out;
    }
    // Returns null when no bound row shows the car, so wait for the rows before relying on the
    // result.
    RoomSelectCarCarItem* Row(const std::string& id) {
        for (RoomSelectCarCarItem* r : Rows())
            if (r->Data()->car->ID == id) return r;
        return nullptr;
    }
    // Steps until the rating count rests.
    void SettleRating() {
        // A fatal assertion inside a helper leaves just the helper. The calling test goes on after
        // the failure is recorded.
        ASSERT_TRUE(StepUntil([&] { return !logic->IsPlayingRatingAnim(); }));
    }
    // Hands the drag straight to the operation manager, from the origin to dx along x, so no
    // pointer has to be simulated.
    void Drag(float dx) {
        gm().SceneMgr().GetOperationMgr<HomeOpMgr>()->CaptureInputAction(
            std::make_shared<orn::IA_OnePointDrag>(eng::Vector2{0, 0}, eng::Vector2{dx, 0}, 0.016f));
    }
    // Raises the button's own press events. The drag handling depends on this state, not on where
    // the drag starts.
    void PressRotate(bool down) {
        auto* b = ui::FindComp<orn::OrnPressButton>(Root(), "con/con_middle/btn_car_rotate");
        const eng::PointerEvent e{};
        (down ? b->onPressDown : b->onPressUp).Invoke(e);
    }

    // Declared before imgPool, so it is built first and destroyed last.
    orn::testing::FakeImgRes imgs;
    orn::ImgPool imgPool;
};

TEST_F(GarageFrameTest, CarsReadyToUnlockComeFirstAndEachPartKeepsTheGarageOrder) {
    Owned({Car("car_a")});
    Start();
    // car_d and car_e hold enough to be unlocked, while 9 for car_b is one short of the 10 it
    // needs.
    Hold("car_d_bp", 5);
    Hold("car_e_bp", 3);
    Hold("car_b_bp", 9);
    OpenGarage(false);
    // The two ready cars come first with car_e before car_d, as in the garage. The owned car_a,
    // the short car_b and the defender follow in that same order.
    EXPECT_EQ(ListIds(), (std::vector<std::string>{"car_e", "car_d", "car_a", "car_b", "tank_defender"}));
    ASSERT_NE(logic->CurrentCar(), nullptr);
    EXPECT_EQ(logic->CurrentCar()->ID, "car_a") << "the garage's current car";
    // The list binds its rows over later frames, so Row would return null without this wait.
    ASSERT_TRUE(StepUntil([&] { return Rows().size() == 5u; }));

    // Rows: a car whose items are held is plain and ready; one that lacks them is grey and locked.
    RoomSelectCarCarItem* ready = Row("car_d");
    RoomSelectCarCarItem* shortOf = Row("car_b");
    ASSERT_TRUE(ready && shortOf);
    EXPECT_FALSE(ui::FindObj(ready->sceneObject(), "lock")->activeSelf());
    EXPECT_EQ(ready->PictureMaterial(), nullptr);
    EXPECT_TRUE(ui::FindComp<eng::Animator>(ready->sceneObject(), "car")->GetBool("ready_to_unlock"));
    EXPECT_TRUE(ui::FindObj(shortOf->sceneObject(), "lock")->activeSelf());
    // Compares the material itself, so the picture has to use the row's own grey material and not
    // a similar one.
    EXPECT_EQ(shortOf->PictureMaterial(), shortOf->greyMat.get());
    EXPECT_FALSE(ui::FindComp<eng::Animator>(shortOf->sceneObject(), "car")->GetBool("ready_to_unlock"));
    EXPECT_TRUE(shortOf->Locked());

    RoomSelectCarCarItem* owned = Row("car_a");
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->CurStatus(), RoomSelectCarCarItem::Status::Selected);
    // The selected background replaces the plain one; the two are not shown on top of each other.
    EXPECT_TRUE(ui::FindObj(owned->sceneObject(), "bg_selected")->activeSelf());
    EXPECT_FALSE(ui::FindObj(owned->sceneObject(), "bg")->activeSelf());
    EXPECT_EQ(ui::FindComp<eng::Text>(owned->sceneObject(), "car_name")->text(), "Car A");
    auto* plate = ui::FindComp<orn::OrnPoolImage>(owned->sceneObject(), "name_bg");
    EXPECT_EQ(plate->AssetName(), "bg_epic");
    EXPECT_EQ(plate->AssetBorder(), (eng::Vector4{33.0f, 0.0f, 33.0f, 0.0f}));
    EXPECT_NE(tutorial->Target("garage_tank_defender"), nullptr) << "the locked defender's row";
}

TEST_F(GarageFrameTest, TheEntranceEndIsRaisedOnceTheRowTheWalkthroughPointsAtIsThere) {
    Owned({Car("car_a")});
    Start();
    bool defenderThere = false;
    // Looks for the target at the very moment the event is raised. Checking after the wait would
    // also pass if the row had appeared too late.
    tutorial->onEmit = [&](const std::string& name) {
        if (name == "garage_transition_in_end")
            defenderThere = tutorial->Target("garage_tank_defender") != nullptr;
    };
    // Opened for a battle, as the walkthrough's game-mode step does.
    OpenGarage(true);
    ASSERT_TRUE(StepUntil([&] { return tutorial->Count("garage_transition_in_end") == 1; }));
    EXPECT_TRUE(defenderThere) << "step 10 points at the locked defender's row";
    // The callback refers to a local variable, so it is removed before the test returns and the
    // frame is torn down.
    tutorial->onEmit = nullptr;
}

TEST_F(GarageFrameTest, ATappedRowSelectsAtOnceTheOthersFollowTheEventAndTheSameRecordChangesNothing) {
    Owned({Car("car_a")});
    Start();
    OpenGarage(false);
    ASSERT_TRUE(StepUntil([&] { return Rows().size() == 5u; }));
    int clicks = 0;
    // Counts through a pointer to the local variable. The same handler object is used to register
    // and to unregister, and it is gone from the bus before the variable is.
    const orn::EventMgr::EventHandler h(&clicks, [](void* n, const orn::Event&) { ++*static_cast<int*>(n); });
    gm().EventMgr().RegisterHandler(GGE::GARAGE_CAR_ITEM_CLICKED, h);
    RoomSelectCarCarItem* b = Row("car_b");
    ui::FindComp<eng::Button>(b->sceneObject(), "")->onClick.Invoke();
    gm().EventMgr().UnRegisterHandler(GGE::GARAGE_CAR_ITEM_CLICKED, h);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->CurStatus(), RoomSelectCarCarItem::Status::Selected);
    // The other rows are not tapped. They learn the new car id from the event and fall back to
    // Normal by themselves.
    for (RoomSelectCarCarItem* r : Rows()) {
        if (r == b) continue;
        EXPECT_EQ(r->CurStatus(), RoomSelectCarCarItem::Status::Normal) << r->Data()->car->ID;
        EXPECT_EQ(r->CurSelectCarID(), "car_b");
    }
    EXPECT_EQ(logic->CurrentCar()->ID, "car_b") << "the frame selects it too";

    // The very record again: untouched. A fresh record of the same car: redrawn.
    auto* name = ui::FindComp<eng::Text>(b->sceneObject(), "car_name");
    // Marks the row so that a redraw can be seen: the text survives if SetData returns early and
    // is overwritten if it does not.
    name->SetText("scribbled");
    // Wraps the very record the row already shows. The pointer is equal, so the row has nothing to
    // do.
    const RoomSelectCarItemData same(b->Data()->car);
    b->SetData(&same);
    EXPECT_EQ(name->text(), "scribbled");
    // A copy has the same id and contents but another address. The row compares records and not
    // ids, so an updated record of the same car is drawn.
    const RoomSelectCarItemData fresh(std::make_shared<CarInfo>(*same.car));
    b->SetData(&fresh);
    EXPECT_EQ(name->text(), "Title car_b");
}

TEST_F(GarageFrameTest, OkIsOfferedOnlyForOwnedCarsWhenOpenedForABattle) {
    Owned({Car("car_a")});
    Start();
    struct Case {
        bool toBattle;
        const char* car;
        bool shown;
    };
    // The button needs both conditions, so just the third case shows it: opened for a battle with
    // the owned car_a. Opened from home, even car_a does not get it.
    const Case cases[] = {
        {false, "car_a", false}, {false, "car_b", false}, {true, "car_a", true}, {true, "car_b", false}};
    OpenGarage(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.car) + (c.toBattle ? " to battle" : " from home"));
        // Set on the frame that is already open. The selection comes after it, so the button is
        // checked once both the flag and the car are in place.
        logic->SetGarageData(c.toBattle);
        Select(c.car);
        EXPECT_EQ(Shown("con/con_bottom/btn_ok"), c.shown);
    }
}

TEST_F(GarageFrameTest, SelectingALockedCarShowsItEmptyWithItsBaseRatingAndItsUnlockBar) {
    Owned({Car("car_a")});
    Start();
    // 4 of the 10 items car_b needs, so the car stays locked and the bar has something to show.
    Hold("car_b_bp", 4);
    OpenGarage(false);
    SettleRating();
    EXPECT_EQ(Rating(), std::to_string(GarageUtil::GetMyCarRating("car_a")));
    // Drops the calls made while opening, so that the comparison sees one model update for the
    // selection and nothing else.
    calls.clear();
    Select("car_b");
    EXPECT_EQ(calls, std::vector<std::string>{"UpdateCarModel:paint_a,skin_a,,,0"}) << "no driver";
    SettleRating();
    // A car that is not owned has no rating of the user's own, so the count has to end on the base
    // rating of the car.
    EXPECT_EQ(Rating(), std::to_string(GarageUtil::GetCarBaseRating("car_b")));
    EXPECT_TRUE(Shown(Area("redeem_btn")));
    EXPECT_FALSE(Shown(Area("upgrade_btn")));
    EXPECT_TRUE(Shown(Area("lock_icon"))) << "4 of 10";
    // The bar moves over time. After 0.35 s it has reached its end and the values can be compared
    // exactly.
    th().StepFor(0.35);
    EXPECT_EQ(Bar()->curValue, 4);
    EXPECT_EQ(Bar()->maxValue, 10);
    EXPECT_EQ(ui::FindComp<orn::OrnImage>(Root(), Area("icon"))->AssetName(), "car_b_bp_icon");
    // The frame has its own current car. Looking at a locked car must not change the one the
    // garage model holds.
    EXPECT_EQ(garage->CurCarInfo()->ID, "car_a") << "the model keeps the last owned car";

    calls.clear();
    Select("car_a");
    // The third field now names the driver, which was empty for the locked car.
    EXPECT_EQ(calls, std::vector<std::string>{"UpdateCarModel:paint_a,skin_a,av_1,,0"});
}

TEST_F(GarageFrameTest, TheRatingCountsLinearlyOverHalfASecondAndANewTargetKeepsItsTimeAndOrigin) {
    Owned({Car("car_a")});
    Start();
    OpenGarage(false);
    SettleRating();
    // Ten frames of 0.05 s make up the half second, so each frame is a tenth of the way.
    th().SetFrameDelta(0.05);
    struct Step {
        std::int32_t target; // -1: no new target
        const char* shown;
    };
    // With true the number is set at once, which gives the count below a known origin.
    logic->SetRating(0, true);
    EXPECT_EQ(Rating(), "0");
    // From 0 to 150, one frame gives 150 * 0.05 / 0.5 = 15, and nine more reach 150.
    logic->SetRating(150, false);
    th().Step();
    EXPECT_EQ(Rating(), "15");
    th().Step(9);
    EXPECT_EQ(Rating(), "150");
    EXPECT_FALSE(logic->IsPlayingRatingAnim());

    logic->SetRating(100, false);
    SettleRating();
    EXPECT_EQ(Rating(), "100") << "downwards ends on the target";

    logic->SetRating(0, true);
    logic->SetRating(100, false);
    th().Step();
    EXPECT_EQ(Rating(), "10");
    // The count goes on from its first origin with the time already used: 0 + 200 * 0.1 / 0.5 =
    // 40. Starting again from the 10 on screen would give another number, so this pins down both
    // the origin and the time.
    logic->SetRating(200, false);
    th().Step();
    EXPECT_EQ(Rating(), "40") << "origin 0, 0.1 s in";
    SettleRating();
    EXPECT_EQ(Rating(), "200");
}

TEST_F(GarageFrameTest, BarsFillTowardTheirShareOfTheConfiguredMaximumAndIconsShowTheSkillSlots) {
    Owned({Car("car_a", 1, {{"main_weapon", 1}, {"ability", 1}})});
    Start();
    OpenGarage(false);
    const auto& bars = logic->PropertyInfos();
    ASSERT_EQ(bars.size(), 5u);
    // Reads the mask's fill amount, where 1 is a full bar, so the checks see what is drawn and not
    // the value that was set.
    auto fill = [&](std::size_t i) {
        return ui::FindComp<eng::Image>(bars[i]->Root(), "progress_front_mask")->fillAmount;
    };
    th().StepFor(0.35);
    EXPECT_FLOAT_EQ(fill(0), 0.5f) << "max_hp 1000 of 2000";
    // 5.5 of 5 would be 1.1, so the share is capped at a full bar.
    EXPECT_FLOAT_EQ(fill(4), 1.0f) << "speed 5.5 above 5";
    EXPECT_EQ(TextOf("con/con_right/con_property_info/property_info_item_go0/txt_property"),
              seams::LocString("ID_GARAGE_PROPERTY_MAX_HP"));

    th().SetFrameDelta(0.05);
    // The new target is 2000 of 2000, a fill of 1. Three frames are 0.15 s, half of the 0.3 s a
    // bar takes, so it stands at 0.5 + 0.5 / 2 = 0.75.
    bars[0]->SetData("max_hp", 2000.0f);
    th().Step(3);
    EXPECT_NEAR(fill(0), 0.75f, 1e-4) << "half way from the fill reached";
    // Changed in mid-movement. The bar starts from the 0.75 it shows and is half way to 0 after
    // three frames, at 0.375, with no jump to the old target.
    bars[0]->SetData("max_hp", 0.0f);
    th().Step(3);
    EXPECT_NEAR(fill(0), 0.375f, 1e-4) << "restarted from 0.75";
    bars[0]->SetData("armor", 5.0f);
    // Ten frames are 0.5 s, longer than the bar's run, so this reads the resting value.
    th().Step(10);
    EXPECT_LT(fill(0), 1e-30f) << "an unknown property stays empty";

    // Two slots: two icons with their skills' pictures; the third hidden.
    const auto& icons = logic->SkillInfos();
    // The frame has three icons whatever the car has. This car has two slots, so the third icon
    // exists but is hidden.
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_TRUE(icons[0]->Root()->activeSelf());
    EXPECT_TRUE(icons[1]->Root()->activeSelf());
    EXPECT_FALSE(icons[2]->Root()->activeSelf());
    EXPECT_EQ(ui::FindComp<orn::OrnImage>(icons[0]->Root(), "skill")->AssetName(), "ic_main");
    // An empty slot has no skill to draw. The icon hides itself, even though it was showing one
    // before.
    CarSkillSlot rowless;
    icons[0]->SetData(&rowless);
    EXPECT_FALSE(icons[0]->Root()->activeSelf()) << "a slot without a skill row";
}

TEST_F(GarageFrameTest, AFailedPropertyIconIsLogged) {
    for (const char* p : {"max_hp", "base_dmg", "fire_rate", "range", "speed"})
        imgs.AddImage(RoomSelectCarPropertyInfoItem::IconOf(p));
    // Set before the frame opens, so that the icon's request meets the failure.
    imgs.Fail("property_max_hp.png", orn::ImgPool::ERR_IMG_LOAD_FAILED);
    Owned({Car("car_a")});
    Start();
    OpenGarage(false);
    // The images are answered on demand, and the requests come in over several frames, so each
    // round answers what has arrived and then looks at the log.
    ASSERT_TRUE(StepUntil([&] {
        imgs.Answer();
        return CountContaining("load icon err:") > 0;
    }));
    // The count with this code equals the count of all such lines, so no icon failed for another
    // reason.
    EXPECT_EQ(CountContaining("load icon err:" + std::to_string(orn::ImgPool::ERR_IMG_LOAD_FAILED)),
              CountContaining("load icon err:"))
        << "the other four load";
    EXPECT_NE(ui::FindComp<eng::Image>(logic->PropertyInfos()[1]->Root(), "icon")->sprite, nullptr);
}

TEST_F(GarageFrameTest, ASkillIconShowsItsTooltipWhilePressed) {
    // The text is built from a format: the skill's name goes into {0} and its description into
    // {1}, giving "Shield: Blocks".
    hooks.loc.texts["ID_GARAGE_SKILL_DESC_FORMAT"] = "{0}: {1}";
    Owned({Car("car_a", 1, {{"main_weapon", 1}, {"ability", 1}})});
    Start();
    OpenGarage(false);
    // Looks the frame up anew on each call and returns null until it exists with its logic, so it
    // can be used inside the waits.
    auto tooltip = [&]() -> orn::CommonTooltipLogic* {
        orn::GUIFrame* f = fm().GetFrame(orn::CommonTooltipLogic::RES_ID);
        return f ? dynamic_cast<orn::CommonTooltipLogic*>(f->Logic()) : nullptr;
    };
    auto* press = ui::FindComp<orn::OrnPressButton>(logic->SkillInfos()[1]->Root(), "skill");
    const eng::PointerEvent e{};
    press->onPressDown.Invoke(e);
    // The frame opens over several steps. Waiting for the config as well keeps the next lines from
    // reading a null pointer.
    ASSERT_TRUE(StepUntil([&] { return tooltip() != nullptr && tooltip()->curConfig() != nullptr; }));
    EXPECT_EQ(tooltip()->curConfig()->message, "Shield: Blocks");
    EXPECT_EQ(tooltip()->curConfig()->alignment, orn::CommonTooltipLogic::Alignment::Horizontal);
    // Released once the tooltip is fully open, so the last wait sees a shown tooltip leave and not
    // one that never came.
    ASSERT_TRUE(StepUntil([&] { return StateOf(orn::CommonTooltipLogic::RES_ID) == FS::Ready; }));
    press->onPressUp.Invoke(e);
    EXPECT_TRUE(StepUntil([&] { return StateOf(orn::CommonTooltipLogic::RES_ID) != FS::Ready; }));
}

TEST_F(GarageFrameTest, TheUpgradeAreaFollowsTheCarsLevelRowsAndHoldings) {
    struct Case {
        const char* name;
        std::int32_t level;
        std::int32_t held;
        const char* caption;
        bool upgradeHint;
        std::int32_t max;
    };
    // At level 1 the car needs 20 items. The upgrade icon shows with 10 held and is gone with 25.
    // Level 2 is the highest, so the caption changes to the details and the bar has a maximum of
    // 0.
    const Case cases[] = {
        {"level 1, 10 of the 20 for level 2", 1, 10, "ID_GARAGE_UPGRADE_TANK_BUTTON", true, 20},
        {"level 1, all 20 held", 1, 25, "ID_GARAGE_UPGRADE_TANK_BUTTON", false, 20},
        {"maximum level 2: a full bar with the count held", 2, 7, "ID_GARAGE_VIEW_DETAILS", false, 0},
    };
    Owned({Car("car_a")});
    Start();
    OpenGarage(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The car and the holdings change while the frame is open, and nothing is selected again.
        // The area has to follow the change events.
        garage->AddCarToGarage(Car("car_a", c.level));
        Hold("car_a_bp", c.held);
        EXPECT_TRUE(Shown(Area("upgrade_btn")));
        EXPECT_FALSE(Shown(Area("redeem_btn")));
        EXPECT_FALSE(Shown(Area("lock_icon")));
        EXPECT_FALSE(Shown("con/con_right/hand_container"));
        EXPECT_EQ(TextOf(Area("upgrade_btn/IconText/Text")), seams::LocString(c.caption));
        EXPECT_EQ(Shown(Area("upgrade_icon")), c.upgradeHint);
        EXPECT_TRUE(Bar()->animStarted()) << "animated";
        th().Step();
        // The text gets the final count after one step, while the bar itself is still moving.
        EXPECT_EQ(Bar()->progressBar->m_Txt->text(), Bar()->TextFor(c.held, c.max)) << "the number at once";
        EXPECT_EQ(ui::FindComp<orn::OrnImage>(Root(), Area("icon"))->AssetName(), "car_a_bp_icon");
        th().StepFor(0.4);
        // The count is not cut to the maximum: with 25 held of 20 the bar still reports 25.
        EXPECT_EQ(Bar()->curValue, c.held);
        EXPECT_EQ(Bar()->maxValue, c.max);
    }
}

TEST_F(GarageFrameTest, AMaximumLevelWithoutMaterialsLogsTheTableErrorAndLeavesTheBar) {
    Owned({Car("car_a"), Car("car_b")});
    Start();
    Hold("car_a_bp", 6);
    OpenGarage(false);
    Select("car_a");
    th().StepFor(0.35);
    // Fixes the bar at car_a's 6 of 20 first, so the values below can be recognised as left over
    // from that car.
    ASSERT_EQ(Bar()->curValue, 6);
    // Counted before the selection, so a line logged earlier does not matter and just the one new
    // line is checked.
    const int before = CountContaining("GDS Error! Please check 'TankLevelUp - car_b_1'");
    Select("car_b");
    EXPECT_EQ(CountContaining("GDS Error! Please check 'TankLevelUp - car_b_1'"), before + 1);
    // car_b has no amount to show, so the bar is left as car_a set it while the caption already
    // belongs to car_b.
    EXPECT_EQ(Bar()->curValue, 6);
    EXPECT_EQ(Bar()->maxValue, 20);
    EXPECT_EQ(TextOf(Area("upgrade_btn/IconText/Text")), seams::LocString("ID_GARAGE_VIEW_DETAILS"));
}

TEST_F(GarageFrameTest, TheHandPointsAtTheUnlockButtonOnlyAfterTheUnlockTutorialAndWithTheItemsHeld) {
    struct Case {
        bool tutorialDone;
        std::int32_t held;
        bool hand;
    };
    // The hand needs both the finished tutorial and the 10 items, so one case of the four shows
    // it. The lock depends on the items alone and is gone at exactly 10.
    const Case cases[] = {{false, 0, false}, {false, 10, false}, {true, 0, false}, {true, 10, true}};
    Owned({Car("car_a")});
    Start();
    OpenGarage(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tutorialDone) + "/" + std::to_string(c.held));
        // Replaces the whole list, so a tutorial finished in one case does not carry over to the
        // next.
        tutorial->finished =
            c.tutorialDone ? std::vector<std::string>{"fte_unlock_tank"} : std::vector<std::string>{};
        Hold("car_b_bp", c.held);
        Select("car_b");
        EXPECT_EQ(Shown("con/con_right/hand_container"), c.hand);
        EXPECT_EQ(Shown(Area("lock_icon")), c.held < 10);
    }
    // Selecting car_b never raised this event, not even when the hand was shown. Selecting the
    // defender does, once.
    EXPECT_EQ(tutorial->Count("garage_unlock_btn_ready"), 0);
    Select("tank_defender");
    EXPECT_EQ(tutorial->Count("garage_unlock_btn_ready"), 1);
}

TEST_F(GarageFrameTest, DragsTurnTheCarOnlyWhileTheRotationAreaIsPressed) {
    Owned({Car("car_a")});
    Start();
    OpenGarage(false);
    eng::Transform* turn = showroom->CarRotateTransform();
    // Without a press the drag still reaches the operation manager, but the car must not turn.
    Drag(50.0f);
    EXPECT_NEAR(turn->eulerAngles().y, 0.0f, 1e-3) << "not pressed";
    PressRotate(true);
    Drag(50.0f);
    // A drag of 50 turns the car by -30 degrees, which is -0.6 degrees per unit. The remainder
    // maps an angle read back as 330 to -30, so either form passes.
    EXPECT_NEAR(std::remainder(turn->eulerAngles().y, 360.0f), -30.0f, 1e-3);
    PressRotate(false);
    // After the release the angle stays where the last drag left it; the car neither turns on nor
    // springs back.
    Drag(50.0f);
    EXPECT_NEAR(std::remainder(turn->eulerAngles().y, 360.0f), -30.0f, 1e-3);
}

TEST_F(GarageFrameTest, AnUpgradeSuccessPlaysStartThenEndHalfASecondLaterWithTheShowroomAndIconEffects) {
    Owned({Car("car_a", 1, {{"main_weapon", 1}, {"ability", 1}})});
    Start();
    OpenGarage(false);
    eng::Animator* rating = RatingAnimator();
    // Opening the frame has already used this animator, so its calls are dropped to leave just
    // those of the upgrade.
    rating->ClearCalls();
    calls.clear();
    th().SetFrameDelta(0.05);
    const std::size_t actors = orn::GUIMgr::Instance()->GUIActorMgr().ActorCount();
    // Raised on the frame manager's bus and not on the game manager's, which carries the garage
    // list events.
    fm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::GARAGE_TANK_UPGRAGE_SUCCEEDED)));
    // The car has two slots but all three icons get an effect, so the hidden one counts too.
    EXPECT_EQ(orn::GUIMgr::Instance()->GUIActorMgr().ActorCount(), actors + 3) << "an effect per icon";
    EXPECT_EQ(rating->calls(), std::vector<std::string>{"SetTrigger:start"});
    // Compared as a whole list, so the order of the showroom's calls is fixed as well: the
    // driver's animation, the effect, then the material.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"PlayAvatarInCarAnim:5",
                                        "PlatformEffect:fx_p_TankSkillUpgrade.prefab", "PlayCarUpgradeMat"}));
    for (const auto& icon : logic->SkillInfos()) {
        auto* a = icon->Root()->GetComponent<eng::Animator>();
        EXPECT_NE(std::find(a->calls().begin(), a->calls().end(), "SetTrigger:on"), a->calls().end())
            << "hidden ones too";
    }
    // 0.45 s is still short of the half second, so the end trigger must not have fired. The next
    // 0.1 s passes the limit and it fires once.
    th().StepFor(0.45);
    EXPECT_EQ(std::count(rating->calls().begin(), rating->calls().end(), "SetTrigger:end"), 0);
    th().StepFor(0.1);
    EXPECT_EQ(std::count(rating->calls().begin(), rating->calls().end(), "SetTrigger:end"), 1);

    // Destroyed within the 500 ms: the timer finds no frame and fires nothing.
    fm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::GARAGE_TANK_UPGRAGE_SUCCEEDED)));
    // The event above started a new timer. The frame goes away before that timer runs out.
    fm().Destroy(kGarage);
    EXPECT_TRUE(StepUntil([&] { return fm().GetFrame(kGarage) == nullptr; }));
    // Runs past the 0.5 s. The fixture still holds the logic through its shared pointer, so its
    // list of icons can be read although the frame is gone.
    th().StepFor(0.6);
    EXPECT_EQ(logic->SkillInfos().size(), 0u);
}

TEST_F(GarageFrameTest, OkProceedsToTheRoomOrStartsPracticeOnlyWithAMapInTheSlot) {
    Owned({Car("car_a")});
    Start();
    OpenGarage(true);
    auto* ok = ui::FindComp<eng::Button>(Root(), "con/con_bottom/btn_ok");
    table->SetMatchType("room");
    // Requests sent while opening are dropped, so the path below comes from the click. The table
    // is a room with no id set, which leads to creating one.
    router->sent.clear();
    ok->onClick.Invoke();
    EXPECT_EQ(router->Paths(), std::vector<std::string>{"/room/create"});

    // Practice: the map of the schedule's slot; none past the slots.
    auto clock = std::make_unique<orn::ServerTimeService>();
    // Turns the clock's ticks into whole seconds since the Unix epoch, the form the time service
    // works with here.
    const std::int64_t device = (th().clock().UtcTicks() - eng::UNIX_EPOCH_TICKS) / eng::TICKS_PER_SECOND;
    // Returns a fixed value, so the server time stays the same however many frames the test runs.
    clock->DeviceClock = [device] { return device; };
    proto::SyncTimeRes now;
    // One hour after the week start set further down, which puts the time inside the first
    // schedule item. The client time equals the device clock, so the service sees no delay between
    // the two.
    now.set_servertime(1'767'225'600 + 3600);
    now.set_clienttime(device);
    clock->Reset(now);
    gm().AddService(std::move(clock));
    // The schedule names a map and a mode, and both need a row in their tables: m1 belongs to
    // gm_a, the mode the week is for.
    TableBlobWriter maps = TableBlobWriter::fromSchema("map_list");
    maps.row({{"id", Str("m1")}, {"game_mode", Str("gm_a")}});
    ResetTable<map_list>(maps);
    TableBlobWriter modes = TableBlobWriter::fromSchema("game_mode");
    modes.row({{"id", Str("gm_a")}});
    ResetTable<game_mode>(modes);
    auto* schedule = gm().GetModel<MapScheduleModel>();
    schedule->WeekStartTime = 1'767'225'600;
    proto::MapConfResp conf;
    proto::MapSchedule* week = conf.add_schedulelist();
    week->set_matchmode("gm_a");
    proto::MapScheduleItem* item = week->add_items();
    item->set_mapid("m1");
    item->set_start(0);
    item->set_duration(168);
    schedule->Rebuild(conf);
    table->IsPractice = true;
    // The week has a single item, so slot 0 finds m1 and slot 1 finds no map and must send
    // nothing.
    for (std::int32_t slot : {0, 1}) {
        SCOPED_TRACE(slot);
        router->sent.clear();
        table->PracticeMapSlotNum = slot;
        ok->onClick.Invoke();
        if (slot == 0) {
            ASSERT_EQ(router->Paths(), std::vector<std::string>{"/match/start_training"});
            const auto req = router->Body<proto::StartTrainingMatchReq>(0);
            EXPECT_EQ(req.tankid(), "car_a");
            EXPECT_EQ(req.mapid(), "m1");
        } else {
            EXPECT_TRUE(router->sent.empty()) << "no map in the slot";
        }
    }
    // The tables are shared beyond this test, so the rows are taken out again before the next one
    // runs.
    map_list::ResetForTest();
    game_mode::ResetForTest();

    router->sent.clear();
    Select("car_b");
    // Called on the logic directly, because the button is hidden for a car that is not owned.
    logic->OnClickBtnOK();
    EXPECT_TRUE(router->sent.empty()) << "a locked car";
}

TEST_F(GarageFrameTest, TheLifeCycleWaitsForTheCameraHoldsTheStageAndTheHandlersWhileVisible) {
    // The stage is kept by this render manager, so it has to be in place before the frame opens
    // and is asked for its stage.
    gm().SceneMgr().SetRenderMgr(std::make_unique<GlobalRenderMgr>());
    Owned({Car("car_a")});
    Start();
    // Keeps back the end of the camera move. The showroom stores the callback in pending until the
    // test calls it.
    showroom->hold = true;
    // Others listen to these events too, so the numbers before opening are the base for the checks
    // while the frame is open and after it closes.
    const std::size_t baseList = gm().EventMgr().HandlerCount(GGE::GARAGE_MY_GARAGE_LIST_CHANGED);
    const std::string bp = GGE::RedeemerDictChanged("tank_blueprint");
    const std::size_t baseBp = gm().EventMgr().HandlerCount(bp);
    // Opened step by step here, because the test has to look at the frame before it is ready.
    logic = std::make_shared<GarageFrameLogic>();
    int closes = 0;
    logic->CloseCallback = [&] { ++closes; };
    logic->SetGarageData(false);
    fm().Open(Info(kGarage, "ui_panel", logic));
    // Twenty frames are given to show that the frame waits for the camera and not just for a few
    // steps.
    th().Step(20);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Focus:1:0"), 1);
    EXPECT_NE(StateOf(kGarage), FS::Ready) << "waits for the camera";
    EXPECT_TRUE(tutorial->events.empty());
    ASSERT_TRUE(showroom->pending);
    // Reports the camera move as done, which lets the entrance go on.
    showroom->pending();
    ASSERT_TRUE(StepUntil([&] { return StateOf(kGarage) == FS::Ready; }));
    // Raised once the list has bound its rows, the frame after the entrance ends.
    ASSERT_TRUE(StepUntil([&] { return tutorial->Count("garage_transition_in_end") > 0; }));
    // Five more frames would bring out a second raise of the event.
    th().Step(5);
    EXPECT_EQ(tutorial->Count("garage_transition_in_end"), 1);
    EXPECT_EQ(gm().SceneMgr().GetRenderMgr<GlobalRenderMgr>()->CurStage(), "garage");
    EXPECT_EQ(gm().SceneMgr().GetOperationMgr<HomeOpMgr>()->SubscriberCount(), 1u);
    EXPECT_EQ(gm().EventMgr().HandlerCount(GGE::GARAGE_MY_GARAGE_LIST_CHANGED), baseList + 1);
    EXPECT_EQ(gm().EventMgr().HandlerCount(bp), baseBp + 1);
    // The tutorial targets are the live button objects, so the walkthrough can point at them while
    // the frame is open.
    EXPECT_EQ(tutorial->Target("garage_unlock_btn"), Obj(Area("redeem_btn")));
    EXPECT_EQ(tutorial->Target("garage_matching_btn"), Obj("con/con_bottom/btn_ok"));
    EXPECT_EQ(topBar->styles, std::vector<std::string>{"ui_garage:5:"});

    // The back of the top bar for another frame does nothing; for this one it runs the hook.
    for (const char* body : {"ui_other", "ui_garage"})
        fm().EventMgr().EmitEvent(
            orn::GeneralEvent(std::string(GGE::TOP_BAR_BACK_CLICK_EVENT), std::any(std::string(body))));
    EXPECT_EQ(closes, 1);

    fm().Close(kGarage);
    // Waits through the closing animation as well. In TransitionOut the frame is not closed yet,
    // so the releases checked below could still be to come.
    ASSERT_TRUE(
        StepUntil([&] { return StateOf(kGarage) != FS::Ready && StateOf(kGarage) != FS::TransitionOut; }));
    // Closing has to undo what opening took: the stage, the drag subscription and both handlers.
    // Anything left would add up each time the garage is opened.
    EXPECT_EQ(gm().SceneMgr().GetRenderMgr<GlobalRenderMgr>()->CurStage(), "");
    EXPECT_EQ(gm().SceneMgr().GetOperationMgr<HomeOpMgr>()->SubscriberCount(), 0u);
    EXPECT_EQ(gm().EventMgr().HandlerCount(GGE::GARAGE_MY_GARAGE_LIST_CHANGED), baseList);
    EXPECT_EQ(gm().EventMgr().HandlerCount(bp), baseBp);
    // The selection handler is not among those released on closing, so the hidden frame still
    // takes the new car.
    Select("car_b");
    EXPECT_EQ(logic->CurrentCar()->ID, "car_b") << "a selection is handled while hidden";
}

} // namespace
} // namespace skarn::test
