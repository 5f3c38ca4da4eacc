// The game-mode popup on the shipped layout: reuse, placement, the two looks and their countdowns, the
// battle and practice choices, the tutorial targets and the weak handlers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/ui/images/OrnImage.h"
#include "game/rooms/MapScheduleModel.h"
#include "game/rooms/ui/GameModePopupFrameLogic.h"
#include "game/services/Timer.h"
#include "game/ui/UiFind.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "tests/game/rooms/ScheduleTestSupport.h"

namespace skarn::test {
namespace {

// Drives the game-mode popup over a small schedule and checks what it shows and what its two
// buttons cause. The fixture puts the server clock one hour into the week; a test then opens a
// slot at a screen point, steps until the popup is Ready and reads labels, timers and buttons from
// the live object tree. Choices are checked through the shared model and the journal. The garage
// double has to be registered before the popup is opened, because the logic does not see a later
// one. H is one hour in seconds, so hour 10 of the week is W + 10 * H.
constexpr std::int64_t H = 3600;
using Popup = GameModePopupFrameLogic;

class GameModePopupTest : public ScheduleTest {
protected:
    GameModePopupTest() {
        FillTables({{"m1", "gm_a", "Map 1"}, {"m2", "gm_a", "Map 2"}, {"b1", "gm_b", "B 1"}},
                   {{"gm_a", 1, "a_icon.png", "A long"}, {"gm_b", 2, "b_icon.png", "B long"}});
        // The manager takes ownership of the model; the raw pointer kept here lets tests rebuild
        // the schedule and count its handlers.
        schedule = gm().AddModel(std::make_unique<MapScheduleModel>());
        schedule->WeekStartTime = W;
        // The clock is set before Rebuild because running or waiting depends on it: at hour 1, m1
        // (start 0, length 10) is on, and b1 (start 30, length 2) is still to come. The
        // configuration lists gm_b first, yet m1 takes slot 0, so slot numbers do not follow
        // configuration order.
        SetServerNow(W + H);
        // Slot 0: m1, on until hour 10. Slot 1: b1, waiting for hour 30.
        schedule->Rebuild(Conf({Schedule("gm_b", {{"b1", 30, 2}}), Schedule("gm_a", {{"m1", 0, 10}})}));
        Sink();
    }
    // Looked up afresh on each call and null when the frame does not exist, so a test can also use
    // it to wait for the popup to load.
    eng::SceneObject* Root() {
        orn::GUIFrame* f = fm().GetFrame(Popup::ID);
        return f ? f->Root() : nullptr;
    }
    Popup* Logic() {
        orn::GUIFrame* f = fm().GetFrame(Popup::ID);
        return f ? dynamic_cast<Popup*>(f->Logic()) : nullptr;
    }
    // A failed ASSERT in a helper leaves the helper but not the test that called it, so the lines
    // after an OpenAt still run when the popup never became Ready.
    void OpenAt(std::int32_t slot, eng::Vector2 point) {
        Popup::Open(slot, point);
        ASSERT_TRUE(StepTo(Popup::ID, FS::Ready));
    }
    // Waits for Hide because the frame manager refuses to open a popup that is still showing; a
    // test that reopens it has to come through here or wait in the same way.
    void CloseAndHide() {
        Popup::Close();
        ASSERT_TRUE(StepTo(Popup::ID, FS::Hide));
    }
    // Reads the object's own active flag, so a hidden parent does not change the answer. A path
    // that is not found counts as not shown.
    bool Shown(const char* path) {
        eng::SceneObject* o = ui::FindObj(Root(), path);
        return o != nullptr && o->activeSelf();
    }
    // A missing label yields "?", which makes the comparison fail with a readable value instead of
    // reading through a null pointer.
    std::string TextOf(const char* path) {
        auto* t = ui::FindComp<eng::Text>(Root(), path);
        return t ? t->text() : "?";
    }
    Timer* TimerAt(const char* path) { return ui::FindComp<Timer>(Root(), path); }
    std::int64_t Now() { return serverTime().CurrentTimestamp(); }
    // The camera comes from the root canvas of the popup's layer. Expected and Tap both use it, so
    // their screen conversions agree with each other.
    const eng::Camera* PopupCamera() {
        orn::GUIFrameLayer* layer = fm().GetGUIFrameLayer("ui_popup");
        eng::Canvas* c = eng::Canvas::Of(layer->LayerTransform->sceneObject())->rootCanvas();
        return c->worldCamera();
    }
    // Where the popup's root should sit for a tap at `p`.
    eng::Vector2 Expected(eng::Vector2 p) {
        auto* parent = dynamic_cast<eng::RectTransform*>(Root()->transform()->parent());
        eng::Vector2 local;
        EXPECT_TRUE(
            eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(*parent, p, PopupCamera(), local));
        // The popup sits at a fixed offset from the tapped point, measured in its parent's
        // rectangle: a local point of (600, 100) gives an anchored position of (70, 30).
        return {local.x - 530.0f, local.y - 70.0f};
    }
    void ExpectPlacedFor(eng::Vector2 p) {
        const eng::Vector2 want = Expected(p);
        const eng::Vector2 got = dynamic_cast<eng::RectTransform*>(Root()->transform())->anchoredPosition();
        EXPECT_NEAR(got.x, want.x, 1e-4);
        EXPECT_NEAR(got.y, want.y, 1e-4);
    }
    // Taps a button of the popup through the event system.
    void Tap(const char* path) {
        eng::SceneObject* b = ui::FindObj(Root(), path);
        ASSERT_NE(b, nullptr);
        // Projects the button's world position back to the screen and clicks there, so the press
        // has to find the button by itself, unlike the tests that call the logic's click method
        // directly.
        const eng::Vector3 s = PopupCamera()->WorldToScreenPoint(b->transform()->position());
        pointer.Click({s.x, s.y});
    }
    Journal Calls() const {
        Journal out;
        // Keeps just the two kinds of entry that the buttons cause, in their original order, so
        // unrelated journal lines cannot upset an exact comparison. The rfind with position 0 is a
        // prefix test, which lets the garage entry carry its argument.
        for (const auto& j : journal)
            if (j == "ClearAllianceAndEnemy" || j.rfind("OpenGarageFrame", 0) == 0) out.push_back(j);
        return out;
    }

    MapScheduleModel* schedule = nullptr;
    eng::PointerSim pointer;
};

TEST_F(GameModePopupTest, OpenedOnceThenReusedWithTheNewSlotAndPoint) {
    const eng::Vector2 p1{900.0f, 420.0f}, p2{1100.0f, 300.0f};
    OpenAt(0, p1);
    orn::GUIFrame* frame = fm().GetFrame(Popup::ID);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->FrameInfo()->ClosedType, orn::GUIFrameClosedType::Deactive);
    EXPECT_EQ(frame->FrameInfo()->Layer, fm().GetGUIFrameLayer("ui_popup"));
    ExpectPlacedFor(p1);
    Popup* logic = Logic();
    CloseAndHide();

    OpenAt(1, p2);
    // The same frame and logic pointers after a close and reopen prove that the popup was
    // deactivated and reused, not built again; the new slot and point therefore have to replace
    // the old ones on the living object.
    EXPECT_EQ(fm().GetFrame(Popup::ID), frame);
    EXPECT_EQ(Logic(), logic);
    EXPECT_EQ(logic->SlotNum(), 1);
    ExpectPlacedFor(p2);

    // A tap while it is showing: the slot and point are kept, the frame manager refuses the open.
    Popup::Open(0, p1);
    th().Step(2);
    EXPECT_EQ(StateOf(Popup::ID), FS::Ready);
    // The slot is stored before the frame manager has its say, so it changes from 1 to 0 although
    // the open itself is refused and logged once.
    EXPECT_EQ(logic->SlotNum(), 0);
    EXPECT_EQ(logic->ScreenPoint().x, p1.x);
    EXPECT_EQ(Count("frame is existed and not in proper state,u should not open:ui_game_mode_popup"), 1);
}

TEST_F(GameModePopupTest, ActiveAndWaitingSlotsShowTheirCountdownAndButtons) {
    struct Case {
        std::int32_t slot;
        bool active;
        const char* title;
        const char* icon;
        const char* desc;
        std::int64_t countsTo;
    };
    // A running slot counts down to its end and a waiting one to its start. With the clock near
    // hour 1, slot 0 has about 10 - 1 = 9 hours left and slot 1 about 30 - 1 = 29.
    const Case cases[] = {{0, true, "Map 1", "a_icon.png", "A long", W + 10 * H},
                          {1, false, "B 1", "b_icon.png", "B long", W + 30 * H}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        OpenAt(c.slot, {900.0f, 420.0f});
        EXPECT_EQ(TextOf("Title/Text"), c.title);
        EXPECT_EQ(TextOf("DescText"), c.desc);
        EXPECT_EQ(ui::FindComp<orn::OrnImage>(Root(), "Title/Icon")->AssetName(), c.icon);
        EXPECT_EQ(Shown("Timer"), c.active);
        EXPECT_EQ(Shown("TimerContainer"), !c.active);
        EXPECT_EQ(Shown("Buttons/Battle"), c.active);
        EXPECT_TRUE(Shown("Buttons/Practice"));
        // The two looks have separate timers, one standing alone and one inside the waiting
        // container, so the check must pick the one that belongs to the current look.
        Timer* running = TimerAt(c.active ? "Timer" : "TimerContainer/Timer");
        EXPECT_EQ(running->Mode(), Timer::TimerMode::CountDown);
        // The remaining time is computed from the clock at this moment, not from hour 1, because
        // opening the popup has already let time pass.
        EXPECT_EQ(running->timeText->text(), Timer::FormatSpan(c.countsTo - Now()));
        CloseAndHide();
    }

    // A slot out of range leaves the content as it was.
    OpenAt(7, {900.0f, 420.0f});
    // "B 1" is left over from the last case of the loop, so this check depends on the waiting slot
    // coming second in the table.
    EXPECT_EQ(TextOf("Title/Text"), "B 1");
    EXPECT_FALSE(Shown("Buttons/Battle"));
}

TEST_F(GameModePopupTest, AWaitingSlotTakesTheActiveLookWhenItsCountdownEnds) {
    // Two seconds before b1 starts leaves time for the popup to open in its waiting look; the
    // three seconds stepped below then carry it past the start without a new schedule.
    SetServerNow(W + 30 * H - 2);
    schedule->Rebuild(Conf({Schedule("gm_b", {{"b1", 30, 2}})}));
    OpenAt(0, {900.0f, 420.0f});
    ASSERT_TRUE(Shown("TimerContainer"));
    ASSERT_FALSE(Shown("Buttons/Battle"));
    th().StepFor(3.0);
    EXPECT_TRUE(Shown("Buttons/Battle"));
    EXPECT_TRUE(Shown("Timer"));
    EXPECT_FALSE(Shown("TimerContainer"));
    // After the switch the timer runs to the end of the slot: start hour 30 plus a length of 2
    // gives hour 32.
    EXPECT_EQ(TimerAt("Timer")->timeText->text(), Timer::FormatSpan(W + 32 * H - Now()));
}

TEST_F(GameModePopupTest, AScheduleChangeRefreshesTheHiddenPopup) {
    OpenAt(0, {900.0f, 420.0f});
    CloseAndHide();
    schedule->Rebuild(Conf({Schedule("gm_a", {{"m2", 0, 5}})}));
    // Nothing is stepped between the rebuild and this check, so the hidden popup has to refresh
    // inside the Rebuild call. At hour 1, m2 with a length of 5 has about four hours left.
    EXPECT_EQ(TextOf("Title/Text"), "Map 2");
    EXPECT_EQ(TimerAt("Timer")->timeText->text(), Timer::FormatSpan(W + 5 * H - Now()));
}

// A schedule item with a negative start hour at hour 100: opening the popup, and a schedule refresh while it
// is loaded but hidden, show no entry whose countdown has already ended (they used to recurse).
TEST_F(GameModePopupTest, ANegativeStartHourNeitherOpensNorRefreshesIntoARecursion) {
    schedule->WeekStartTime = W;
    SetServerNow(W + 100 * H);
    schedule->Rebuild(Conf({Schedule("gm_a", {{"m1", -100, 2}})}));
    Popup::Open(0, {900.0f, 420.0f});
    ASSERT_TRUE(StepTo(Popup::ID, FS::Ready));
    // The refused item leaves the list empty, so the popup opens on a slot that has no entry.
    EXPECT_EQ(schedule->GetCurMapData().size(), 0u);

    // A valid item, on from hour 0 to 200 and so running at hour 100, fills the popup first. The
    // bad item then arrives while the popup is hidden, which takes the refresh path instead of the
    // opening one.
    schedule->Rebuild(Conf({Schedule("gm_a", {{"m1", 0, 200}})}));
    OpenAt(0, {900.0f, 420.0f});
    CloseAndHide();
    schedule->Rebuild(Conf({Schedule("gm_a", {{"m1", -100, 2}})}));
    th().Step(3);
    // Two of the rebuilds above carried the bad item, so its refusal has to be logged at least
    // twice.
    EXPECT_GE(CountContaining("schedule item outside the week refused:gm_a,m1"), 2);
}

TEST_F(GameModePopupTest, BattleChoosesARankedMatchInTheSlotsModeAndOpensTheGarage) {
    garage();
    // Leftovers of an earlier practice choice; a battle choice has to clear both the slot and the
    // flag.
    model->PracticeMapSlotNum = 4;
    model->IsPractice = true;
    OpenAt(0, {900.0f, 420.0f});
    Tap("Buttons/Battle");
    EXPECT_NE(StateOf(Popup::ID), FS::Ready) << "the popup closes";
    ASSERT_TRUE(StepTo(Popup::ID, FS::Hide));
    EXPECT_EQ(model->MatchMode, "gm_a");
    EXPECT_EQ(model->MatchType(), "rank");
    EXPECT_FALSE(model->IsPractice);
    EXPECT_EQ(model->PracticeMapSlotNum, 0);
    EXPECT_EQ(Calls(), (Journal{"ClearAllianceAndEnemy", "OpenGarageFrame true"}));

    // Out of range: it only closes.
    journal.clear();
    OpenAt(9, {900.0f, 420.0f});
    // Called directly, not tapped, to reach the branch for a slot without an entry. The match type
    // stays "rank" from the first half of the test, and the cleared journal shows that no garage
    // was opened.
    Logic()->OnBattleBtnClicked();
    EXPECT_TRUE(StepTo(Popup::ID, FS::Hide));
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(model->MatchType(), "rank");
}

TEST_F(GameModePopupTest, PracticeStoresTheSlotUncheckedAndKeepsTheMode) {
    garage();
    // A marker value that no table contains: finding it afterwards shows that practice leaves the
    // mode alone, whereas battle overwrites it with the slot's mode.
    model->MatchMode = "gm_kept";
    OpenAt(1, {900.0f, 420.0f});
    Tap("Buttons/Practice");
    ASSERT_TRUE(StepTo(Popup::ID, FS::Hide));
    EXPECT_EQ(model->MatchType(), "practice");
    EXPECT_TRUE(model->IsPractice);
    EXPECT_EQ(model->PracticeMapSlotNum, 1);
    EXPECT_EQ(model->MatchMode, "gm_kept");
    EXPECT_EQ(Calls(), (Journal{"ClearAllianceAndEnemy", "OpenGarageFrame true"}));

    journal.clear();
    OpenAt(9, {900.0f, 420.0f});
    Logic()->OnPracticeBtnClicked();
    // The popup stores even slot 9 and still opens the garage; the range is checked later, when
    // MapIdAt returns no map and logs the slot.
    EXPECT_EQ(model->PracticeMapSlotNum, 9);
    EXPECT_EQ(Calls(), (Journal{"ClearAllianceAndEnemy", "OpenGarageFrame true"}));
    // The practice start reads the slot through the guarded look-up.
    EXPECT_EQ(schedule->MapIdAt(model->PracticeMapSlotNum), std::nullopt);
    EXPECT_EQ(Count("practice slot out of range:9"), 1);
}

TEST_F(GameModePopupTest, TheGarageMayDestroyThePopupWhileItsClickRuns) {
    // The garage opens in the middle of the popup's click handler, and this hook destroys the
    // popup and changes the schedule right there. Whatever the handler does after that call must
    // not rely on the popup still being alive.
    garage().onOpen = [this] {
        fm().Destroy(Popup::ID);
        schedule->Rebuild(Conf({Schedule("gm_a", {{"m2", 0, 5}})}));
    };
    OpenAt(0, {900.0f, 420.0f});
    Tap("Buttons/Battle");
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame(Popup::ID) == nullptr; }, 60));
    th().Step(2);
    EXPECT_EQ(Calls(), (Journal{"ClearAllianceAndEnemy", "OpenGarageFrame true"}));
    EXPECT_EQ(model->MatchType(), "rank");
    // One more change once the popup is gone: a handler left behind by it would be called here.
    schedule->Rebuild(Conf({}));
}

TEST_F(GameModePopupTest, WithoutAGarageTheChoiceIsWarned) {
    OpenAt(0, {900.0f, 420.0f});
    garage(); // registered after the logic was made: not seen
    Tap("Buttons/Battle");
    EXPECT_EQ(Count("no garage controller"), 1);
    // The alliance and enemy data are cleared before the garage is looked for, so that entry
    // appears even though nothing opens.
    EXPECT_EQ(Calls(), (Journal{"ClearAllianceAndEnemy"}));
}

TEST_F(GameModePopupTest, TheTutorialGetsTheBattleButtonAndTheEndOfTheInTransition) {
    tutorial();
    Popup::Open(0, {900.0f, 420.0f});
    ASSERT_TRUE(th().StepUntil([&] { return Root() != nullptr; }, 60));
    ASSERT_TRUE(StepTo(Popup::ID, FS::Ready));
    Journal seen;
    for (const auto& j : journal)
        if (j.rfind("RegisterTarget", 0) == 0 || j.rfind("Emit", 0) == 0) seen.push_back(j);
    // The order matters as well: the button is registered as a target before the end of the
    // transition is announced, so a tutorial step waiting for that event can already find it.
    EXPECT_EQ(seen,
              (Journal{"RegisterTarget game_mode_battle_btn", "Emit game_mode_popup_transition_in_end"}));
    ASSERT_EQ(tutorial().targets.size(), 1u);
    EXPECT_EQ(tutorial().targets[0], ui::FindObj(Root(), "Buttons/Battle"));
}

TEST_F(GameModePopupTest, ADestroyedPopupHearsNoMoreScheduleChangesOrCountdowns) {
    // One second before m1 ends, so its countdown would run out during the steps below, after the
    // popup has been destroyed.
    SetServerNow(W + 10 * H - 1);
    OpenAt(0, {900.0f, 420.0f});
    const std::size_t handlers =
        schedule->EventMgr().HandlerCount(orn::GameGeneralEvents::MAP_SCHEDULE_DATA_CHANGED);
    EXPECT_EQ(handlers, 1u);
    fm().Destroy(Popup::ID);
    th().Step(3);
    EXPECT_EQ(fm().GetFrame(Popup::ID), nullptr);
    // The count drops from one to zero, so the popup has removed its own handler; the rebuild and
    // the two seconds stepped next would reach anything that remained.
    EXPECT_EQ(schedule->EventMgr().HandlerCount(orn::GameGeneralEvents::MAP_SCHEDULE_DATA_CHANGED), 0u);
    schedule->Rebuild(Conf({Schedule("gm_a", {{"m2", 0, 5}})}));
    th().StepFor(2.0);

    // A new popup after the old one works as the first did.
    OpenAt(0, {900.0f, 420.0f});
    EXPECT_EQ(TextOf("Title/Text"), "Map 2");
}

} // namespace
} // namespace skarn::test
