// The battle input frame opened on the local tank: buttons built by category and trigger, the lock until
// play, aiming through the skill joystick and the guide, the direction watchers, freezes, the ball's hide and
// show, the tutorial's switches, the duration lock, the snapshot and what OnDestroy removes.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/battle/flow/BattleInputActions.h"
#include "game/battle/actors/HeroSkillInstructorComp.h"
#include "game/battle/ui/BattleInputFrameLogic.h"
#include "platform/engine/ui/EventSystem.h"
#include "protocol/stage_snapshot.pb.h"
#include "tests/game/battle/ui/BattleInputKit.h"
#include "tests/support/battle/EffectPoolKit.h"

namespace skarn::test {
namespace {

// Opens the whole input frame through the frame manager and checks it from outside. Tests drive it
// in three ways: events on the bus, presses handed straight to a button, and roll actions that
// Roll feeds into CaptureInputAction. Results show up in the state of the buttons and joysticks,
// in the messages caught by the router, in moves for the movement joystick and in choosing for aim
// directions. Open has to come before Item, At and Roll, which work on the opened frame, and the
// buttons take no input until Unlock.
class InputFrameTest : public SkillItemTest {
protected:
    // The frame is not opened here, so that a test can first change the model or count the
    // handlers already on the bus. The guide is made ready, though, because an aim switches it on
    // at the press.
    InputFrameTest() {
        playFrame = false;
        orn::GUIFrameLayer l;
        l.SetName("ui_game_core");
        l.Order = 5;
        l.AllowMulti = true;
        Prepare(MakeConfig({l}));
        EffectPoolKit::RegisterBattleInput(store(), res());
        guide = tank->Owner()->CompMgr().AddComp(std::make_unique<HeroSkillInstructorComp>());
        th().StepUntil([&] { return guide->Get(HeroSkillInstructorComp::Part::Root) != nullptr; }, 10);
        bus().RegisterHandler(ChoosingSkillDirEvent::NAME, orn::EventMgr::EventHandler(this, &OnChoosing));
    }
    // The handler holds a raw pointer to this object. The derived destructor runs before the
    // base's, so the bus is still there to remove it from unless the app has already gone.
    ~InputFrameTest() override {
        if (orn::App::Instance() != nullptr)
            bus().UnRegisterHandler(ChoosingSkillDirEvent::NAME,
                                    orn::EventMgr::EventHandler(this, &OnChoosing));
    }
    BattleInputFrameLogic& Open() {
        logic = std::make_shared<BattleInputFrameLogic>();
        auto info = std::make_shared<orn::GUIFrameInfo>();
        info->ID = BattleInputFrameLogic::RES_ID;
        info->Layer = fm().GetGUIFrameLayer("ui_game_core");
        info->Logic = logic;
        info->ClosedType = orn::GUIFrameClosedType::Deactive;
        fm().Open(info);
        EXPECT_TRUE(th().StepUntil(
            [&] { return logic->MoveRoller() != nullptr && !logic->SkillItems().empty(); }, 30));
        th().StepFor(0.2);
        // Drops whatever the opening itself sent, so that the tests count their own messages from
        // zero.
        Clear();
        return *logic;
    }
    // Gives null for an id without a button. Most tests dereference the result directly, so they
    // must ask for ids the frame has built.
    BattleInputFrameSkillItem* Item(std::int32_t id) {
        for (auto& b : logic->SkillItems())
            if (b->SkillId() == id) return b.get();
        return nullptr;
    }
    // The path is relative to the frame's root. A missing path gives null, but the frame itself
    // must be open.
    eng::SceneObject* At(const char* path) {
        eng::Transform* t = fm().GetFrame(BattleInputFrameLogic::RES_ID)->Root()->transform()->Find(path);
        return t != nullptr ? t->sceneObject() : nullptr;
    }
    // The id picks the action: 101 starts a roll, 102 moves it and 103 ends it; another id would
    // pass on a null action. Only a move uses delta, and an end uses neither pos nor delta. The
    // default finger, 5, is not the 7 of PressOn, so a roll that should aim a pressed button has
    // to name its finger.
    void Roll(std::int32_t id, eng::Vector2 pos, eng::Vector2 delta = {1, 0}, int finger = 5) {
        std::shared_ptr<orn::InputAction> a;
        if (id == 101) a = std::make_shared<BattleRollStartAction>(pos, InputSourceDef::TOUCH, finger);
        if (id == 102) a = std::make_shared<BattleRollMoveAction>(delta, pos, InputSourceDef::TOUCH, finger);
        if (id == 103) a = std::make_shared<BattleRollEndAction>(InputSourceDef::TOUCH, finger);
        logic->CaptureInputAction(a,
                                  [this](const BattleContext::InputActionParam& p) { moves.push_back(p); });
    }
    // The position is read before the press, so it also records where the button rests. Tests pass
    // the same event to the press and the release, which keeps the finger the same for both.
    eng::PointerEvent PressOn(BattleInputFrameSkillItem& b, int finger = 7) {
        eng::PointerEvent p;
        p.pointerId = finger;
        const eng::Vector3 at = b.Root()->transform()->position();
        p.position = {at.x, at.y};
        p.pointerPress = b.Root();
        return p;
    }

    static eng::RectTransform* Rt(eng::SceneObject* o) {
        return dynamic_cast<eng::RectTransform*>(o->transform());
    }
    // Static, with the fixture passed as self. Directions are ignored until a test points choosing
    // at a vector.
    static void OnChoosing(void* self, const orn::Event& e) {
        auto* t = static_cast<InputFrameTest*>(self);
        if (auto* c = dynamic_cast<const ChoosingSkillDirEvent*>(&e); c != nullptr && t->choosing != nullptr)
            t->choosing->push_back(c->Dir);
    }
    // Belongs to the test that sets it; null means that directions are not recorded.
    std::vector<eng::Vector2>* choosing = nullptr;
    HeroSkillInstructorComp* guide = nullptr;
    std::shared_ptr<BattleInputFrameLogic> logic;
    std::vector<BattleContext::InputActionParam> moves;
};

TEST_F(InputFrameTest, ButtonsAreBuiltByCategoryAndTriggerAndStayLockedUntilUnlock) {
    BattleInputFrameLogic& f = Open();
    std::vector<std::int32_t> ids;
    for (auto& b : f.SkillItems())
        ids.push_back(b->SkillId());
    // The comparison is ordered, so it fixes the order in which the buttons are built as well as
    // which ones exist.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{ONCE, CHARGE, SNIPE, HOLD, BURST, NOW, SPECIAL, BALL}))
        << "hidden, passive and unknown categories get no button";
    EXPECT_EQ(Item(ONCE)->Root()->transform()->parent(), At("con_right/con_right_atk_skill")->transform());
    EXPECT_EQ(Item(NOW)->Root()->transform()->parent(), At("con_right/con_right_abi_skill")->transform());
    EXPECT_EQ(Rt(Item(SPECIAL)->Root())->anchoredPosition(),
              Rt(At("con_right/special_skill_pos"))->anchoredPosition());
    EXPECT_NE(f.SpecialSkillMana(), nullptr);
    for (auto& b : f.SkillItems())
        EXPECT_FALSE(b->Interactable()) << b->SkillId();
    EXPECT_FALSE(f.MoveRoller()->IfDispatchRollMoveAction());
    EXPECT_TRUE(Item(ONCE)->Root()->activeSelf()) << "shown once its icon answered";
    EXPECT_FALSE(Item(BALL)->Root()->activeSelf());

    // Mana is filled before the unlock because the loop below expects the special skill's button
    // to be usable too. The loop also covers the ball button, which was hidden a moment ago: being
    // unlocked and being visible are separate states.
    SetMana(60);
    f.Unlock();
    for (auto& b : f.SkillItems())
        EXPECT_TRUE(b->Interactable()) << b->SkillId();
    EXPECT_TRUE(f.MoveRoller()->IfDispatchRollMoveAction());
}

TEST_F(InputFrameTest, WithoutSkillsTheFrameLogsAndBuildsNothing) {
    // The skills must go before the frame opens, since the buttons are built from them. Open
    // cannot be used here because it waits for buttons and fails without them, so the test steps a
    // fixed half second instead.
    model->LocalPlayerData().skills.clear();
    logic = std::make_shared<BattleInputFrameLogic>();
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = BattleInputFrameLogic::RES_ID;
    info->Layer = fm().GetGUIFrameLayer("ui_game_core");
    info->Logic = logic;
    fm().Open(info);
    th().StepFor(0.5);
    EXPECT_TRUE(logic->SkillItems().empty());
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "invalid localplayerdata skills"));
}

TEST_F(InputFrameTest, AimingThroughTheSkillJoystickSendsTheGuidesDirection) {
    BattleInputFrameLogic& f = Open();
    f.Unlock();
    BattleInputFrameSkillItem& b = *Item(ONCE);
    const eng::PointerEvent press = PressOn(b);
    b.OnPressDown(&press);
    EXPECT_EQ(f.CurrentSkillId(), ONCE);
    EXPECT_TRUE(f.SkillRoller()->GetActive());
    EXPECT_TRUE(guide->GetActive());
    std::vector<eng::Vector2> dirs;
    // Recording begins after the press, so the list holds nothing but the directions caused by the
    // moves below.
    choosing = &dirs;
    Roll(102, press.position + eng::Vector2{60, 0}, {1, 0}, 3);
    EXPECT_TRUE(dirs.empty()) << "another finger";
    Roll(102, press.position + eng::Vector2{60, 0}, {1, 0}, 7);
    Roll(102, press.position + eng::Vector2{60, 0}, {0, 0}, 7);
    ASSERT_EQ(dirs.size(), 1u) << "the skill joystick drops zero deltas";
    // The event carries the drag as a share of the joystick's radius, before the guide turns it
    // into a cast direction. A radius of 120 would make it 0.5.
    EXPECT_NEAR(dirs[0].x, 60.0f / f.SkillRoller()->RadiusX(), 1e-4);
    EXPECT_NEAR(b.Root()->transform()->position().x, f.SkillRoller()->rollerPostion().x, 1e-3)
        << "the button rides on the knob";
    EXPECT_GT(b.Root()->transform()->position().x, press.position.x + 1);
    // Taken before the release, which switches the guide off.
    const eng::Vector2 out = guide->OutputDirParam();
    // This event still has the press position although the aim has moved 60 to the right. The cast
    // matches the guide's output all the same, so the direction comes from the aim and not from
    // the release event.
    b.OnPressUp(&press);
    ASSERT_EQ(router.sent.size(), 1u);
    proto::CSBattleActorEndCastSkill cast;
    ASSERT_TRUE(
        cast.ParseFromArray(router.sent[0].Value.data(), static_cast<int>(router.sent[0].Value.size())));
    EXPECT_NEAR(cast.dir().x(), out.x, 1e-4);
    EXPECT_NEAR(cast.dir().y(), out.y, 1e-4);
    EXPECT_EQ(f.CurrentSkillId(), INT32_MIN);
    EXPECT_FALSE(f.SkillRoller()->GetActive());
    EXPECT_FALSE(guide->GetActive());
    EXPECT_NEAR(b.Root()->transform()->position().x, press.position.x, 1e-3) << "and goes back";
}

TEST_F(InputFrameTest, AStopForAnotherSkillChangesNothing) {
    BattleInputFrameLogic& f = Open();
    f.Unlock();
    BattleInputFrameSkillItem& b = *Item(ONCE);
    const eng::PointerEvent press = PressOn(b);
    b.OnPressDown(&press);
    // The stop names a skill, and the frame compares it with the one being aimed. CHARGE is not
    // ONCE, so the aim goes on and a log line is the one trace of the event.
    StopChooseSkillDirEvent other;
    other.SkillId = CHARGE;
    bus().EmitEvent(other);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "Not current active skillid for StopChooseSkillDirEvent"));
    EXPECT_EQ(f.CurrentSkillId(), ONCE);
    EXPECT_TRUE(f.SkillRoller()->GetActive());
    EXPECT_TRUE(guide->GetActive());
}

TEST_F(InputFrameTest, AHoldSendsThroughTheWatcherAndAJustRollRestartsWhenTheFreezeEnds) {
    BattleInputFrameLogic& f = Open();
    f.Unlock();
    BattleInputFrameSkillItem& hold = *Item(HOLD);
    const eng::PointerEvent press = PressOn(hold);
    hold.OnPressDown(&press);
    EXPECT_FALSE(Item(ONCE)->Interactable()) << "a held hold skill locks the others";
    Roll(102, press.position + eng::Vector2{60, 0}, {1, 0}, 7);
    Roll(102, press.position + eng::Vector2{61, 0}, {1, 0}, 7);
    hold.OnPressUp(&press);
    EXPECT_TRUE(Item(ONCE)->Interactable());
    const auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    // rfind with position 0 can match only at the start, so this tests for a prefix: the
    // directions come first and the stop comes last.
    EXPECT_EQ(sent.front().rfind("cast dir", 0), 0u);
    EXPECT_EQ(sent.back(), "stop");

    // A press during the skill freeze only rolls; the frame's update restarts it when the freeze ends.
    Clear();
    // The freeze is set by hand and no frames are stepped, so the test decides when it ends. The
    // first Update still finds 0.3 and leaves the press as a mere roll; the second finds 0 and
    // starts the aim, with the finger down all the while.
    tank->SkillEffectFreeze = 0.3f;
    BattleInputFrameSkillItem& once = *Item(ONCE);
    const eng::PointerEvent p2 = PressOn(once);
    once.OnPressDown(&p2);
    EXPECT_TRUE(f.JustRoll());
    EXPECT_FALSE(guide->GetActive());
    f.Update();
    EXPECT_TRUE(f.JustRoll());
    tank->SkillEffectFreeze = 0;
    f.Update();
    EXPECT_FALSE(f.JustRoll());
    EXPECT_TRUE(guide->GetActive());
    once.OnPressUp(&p2);
    // The release counts as a normal cast because the aim was restarted; the messages of the hold
    // were cleared before.
    ASSERT_EQ(router.sent.size(), 1u);
    EXPECT_EQ(router.sent[0].Op, orn::Opcode::CS_ACTOR_END_CAST_SKILL);
}

// A held "hold" weapon whose controls go away while the finger is down: the frame locks (a freeze), the
// ball's catch hides the weapons, the input is hidden. The stop goes out exactly once, at the lift or when
// the button can hear none.
TEST_F(InputFrameTest, AHeldHoldSendsOneStopWhateverTakesItsButtonAway) {
    enum Road { Freeze, CatchBall, HideInput };
    // Each round opens its own frame on the same model, so what a round changes in the model must
    // be undone before the next.
    for (Road road : {Freeze, CatchBall, HideInput}) {
        SCOPED_TRACE(road);
        BattleInputFrameLogic& f = Open();
        f.Unlock();
        BattleInputFrameSkillItem& hold = *Item(HOLD);
        // A weak reference, because the button may be gone by the time of the lift; it is asked
        // again before each later use.
        eng::Weak<orn::OrnPressButton> btn(
            hold.Root()->transform()->Find("btn_skill")->sceneObject()->GetComponent<orn::OrnPressButton>());
        ASSERT_NE(btn.Get(), nullptr);
        eng::PointerEvent press = PressOn(hold);
        // The press goes through the button component and not straight to OnPressDown, so what the
        // component does when it is hidden or locked is part of the test.
        btn.Get()->OnPointerDown(press);
        Roll(102, press.position + eng::Vector2{60, 0}, {1, 0}, 7);
        Roll(102, press.position + eng::Vector2{61, 0}, {1, 0}, 7);
        ASSERT_FALSE(Sent().empty());
        ASSERT_EQ(Sent().front().rfind("cast dir", 0), 0u);
        switch (road) {
        case Freeze:
            f.Lock();
            break;
        case CatchBall: {
            BattleBallData ball;
            ball.CatcherId = model->LocalPlayerId;
            // The event is empty, so who carries the ball can be learned from the model alone; it
            // has to be set before the event goes out.
            model->MapData->ballData = ball;
            bus().EmitEvent(ActorCatchBallEvent());
            break;
        }
        case HideInput:
            f.SetRollerAndSkillItemsVisible(false);
            break;
        }
        th().StepFor(0.5);
        // The lift reaches the button only while it is in the scene's active part.
        if (orn::OrnPressButton* b = btn.Get(); b != nullptr && b->sceneObject()->activeInHierarchy())
            b->OnPointerUp(press);
        const std::vector<std::string> sent = Sent();
        // Counted over the whole list, so a stop sent when the button is taken away and another at
        // the lift would give 2 and fail.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string("stop")), 1) << sent.size();
        EXPECT_EQ(sent.back(), "stop");
        EXPECT_FALSE(Item(ONCE)->Interactable()) << "the release leaves the frame's lock in place";
        // A new press while it is locked or hidden starts nothing.
        Clear();
        if (orn::OrnPressButton* b = btn.Get()) {
            b->OnPointerDown(press);
            b->OnPointerUp(press);
        }
        EXPECT_TRUE(Sent().empty());
        // The model outlives the frame, and a carrier left in it would reach the frame of the next
        // round.
        if (model->MapData->ballData) model->MapData->ballData->CatcherId = 0;
        fm().Close(BattleInputFrameLogic::RES_ID);
        th().Step(3);
        // Destroyed as well as closed, so that the next round's Open builds a new frame with new
        // buttons.
        fm().Destroy(BattleInputFrameLogic::RES_ID);
        th().Step(3);
    }
}

TEST_F(InputFrameTest, FreezesLockByCategory) {
    BattleInputFrameLogic& f = Open();
    f.Unlock();
    // A flag freeze has no time limit: it holds until a second event arrives with LockFlag false.
    // The excluded skill stays usable throughout.
    FreezeSkillEvent flag;
    flag.FrzCat = FreezeSkillEvent::Cat::Flag;
    flag.LockFlag = true;
    flag.ExcludedFrzSkillId = HOLD;
    bus().EmitEvent(flag);
    EXPECT_TRUE(Item(HOLD)->Interactable());
    EXPECT_FALSE(Item(ONCE)->Interactable());
    flag.LockFlag = false;
    bus().EmitEvent(flag);
    EXPECT_TRUE(Item(ONCE)->Interactable());

    FreezeSkillEvent dur;
    dur.FrzCat = FreezeSkillEvent::Cat::Duration;
    dur.DurationTime = 0.5f;
    dur.ExcludedFrzSkillId = ONCE;
    // The duration reaches the tank's SkillEffectFreeze whether or not LockInput is set; LockInput
    // decides only whether the buttons lock as well.
    dur.LockInput = false;
    bus().EmitEvent(dur);
    EXPECT_FLOAT_EQ(tank->SkillEffectFreeze, 0.5f);
    EXPECT_TRUE(Item(CHARGE)->Interactable()) << "no lock without LockInput";
    dur.LockInput = true;
    bus().EmitEvent(dur);
    EXPECT_TRUE(Item(ONCE)->Interactable());
    EXPECT_FALSE(Item(CHARGE)->Interactable());
    // 0.7 seconds is past the 0.5 of the freeze, so the lock has to end by itself, without a
    // second event.
    th().StepFor(0.7);
    EXPECT_TRUE(Item(CHARGE)->Interactable());
}

TEST_F(InputFrameTest, CatchingTheBallHidesTheAttackGroupAndShowsOnlyTheBallButton) {
    BattleInputFrameLogic& f = Open();
    f.Unlock();
    BattleBallData ball;
    ball.CatcherId = model->LocalPlayerId;
    model->MapData->ballData = ball;
    bus().EmitEvent(ActorCatchBallEvent());
    // HideFlag names the reason while the group is being hidden and is empty again once that is
    // over.
    EXPECT_EQ(f.HideFlag(), BattleInputFrameLogic::CATCH_BALL);
    EXPECT_FALSE(Item(ONCE)->Interactable());
    // Times run from the catch. At 0.2 seconds the ball button is still hidden, at 0.2 + 0.15 =
    // 0.35 it is shown but locked, and at 0.7 it can be used. A change to the clips' lengths can
    // therefore break these checks.
    th().StepFor(0.2);
    EXPECT_FALSE(Item(BALL)->Root()->activeSelf());
    th().StepFor(0.15);
    EXPECT_TRUE(f.HideFlag().empty());
    EXPECT_TRUE(Item(BALL)->Root()->activeSelf());
    EXPECT_FALSE(Item(ONCE)->Root()->activeSelf());
    EXPECT_TRUE(Item(NOW)->Root()->activeSelf()) << "abilities stay";
    EXPECT_FALSE(Item(BALL)->Interactable()) << "until the show clip ends";
    th().StepFor(0.35);
    EXPECT_TRUE(Item(BALL)->Interactable());

    // Throwing it hides the group and brings the weapons back once the model no longer names the carrier.
    model->MapData->ballData->CatcherId = 0;
    proto::SCBattleActorThrowBall t;
    t.set_casterid(model->LocalPlayerId);
    bus().EmitEvent(ActorThrowBallEvent(t));
    EXPECT_EQ(f.HideFlag(), BattleInputFrameLogic::THROW_BALL);
    th().StepFor(0.35);
    EXPECT_TRUE(Item(ONCE)->Root()->activeSelf());
    EXPECT_FALSE(Item(BALL)->Root()->activeSelf());
}

TEST_F(InputFrameTest, TheTutorialShowsHidesAndMarksTheControls) {
    BattleInputFrameLogic& f = Open();
    f.Unlock();
    BattleInputFrameSkillItem& b = *Item(ONCE);
    const eng::PointerEvent press = PressOn(b);
    // An aim is started first, so that the tutorial's event has something to interrupt.
    b.OnPressDown(&press);
    // The checks in this test show the order of the flags: movement, then the attack buttons, then
    // the special skill. The last two are both false here, and the special and ability buttons
    // both disappear.
    bus().EmitEvent(TutorialUIInputEvent(false, true, false, false));
    EXPECT_FALSE(f.MoveRoller()->GetActive());
    EXPECT_FALSE(f.MoveRoller()->IfDispatchRollMoveAction());
    EXPECT_TRUE(Item(ONCE)->Root()->activeSelf());
    EXPECT_FALSE(Item(SPECIAL)->Root()->activeSelf());
    EXPECT_FALSE(Item(NOW)->Root()->activeSelf());
    EXPECT_FALSE(f.SkillRoller()->GetActive()) << "a running aim stops";
    EXPECT_FALSE(guide->GetActive());
    EXPECT_EQ(f.CurrentSkillId(), ONCE) << "until its own stop";
    Roll(101, {100, 300});
    Roll(102, {150, 300});
    EXPECT_TRUE(moves.empty()) << "a hidden movement control does not dispatch";

    // The cursor events use the same order of flags: here the joystick and the special button are
    // marked and the attack button is not.
    bus().EmitEvent(TutorialUIInputCursorEvent(true, false, true, false));
    EXPECT_TRUE(At("con_left/con_roller/tutorial_cursor")->activeSelf());
    EXPECT_TRUE(Item(SPECIAL)->Root()->transform()->Find("tutorial_cursor")->sceneObject()->activeSelf());
    EXPECT_FALSE(Item(ONCE)->Root()->transform()->Find("tutorial_cursor")->sceneObject()->activeSelf());
    bus().EmitEvent(TutorialUIInputCursorCheckEvent(true, true, false, false));
    EXPECT_TRUE(f.MoveRoller()->CheckTutorialCursor);
    EXPECT_TRUE(Item(ONCE)->CheckTutorialCursor);
    EXPECT_FALSE(Item(SPECIAL)->CheckTutorialCursor);
}

TEST_F(InputFrameTest, TheMovementJoystickRoutesOnlyFromItsAreaAndKeepsSilentThroughADurationLock) {
    BattleInputFrameLogic& f = Open();
    f.Unlock();
    const eng::Vector3 c = At("con_left/con_roller")->transform()->position();
    const eng::Vector3 right = At("con_right/main_skill_pos")->transform()->position();
    // Finger 1 starts over the attack buttons, so its later move is ignored even though its delta
    // is not zero. Where the touch began is what counts.
    Roll(101, {right.x, right.y}, {}, 1);
    Roll(102, {right.x + 30, right.y}, {30, 0}, 1);
    EXPECT_TRUE(moves.empty()) << "a touch that begins outside the area never moves the tank";
    // Ends the first touch before finger 2 starts its own.
    Roll(103, {}, {}, 1);
    Roll(101, {c.x, c.y}, {}, 2);
    Roll(102, {c.x + 60, c.y}, {60, 0}, 3);
    EXPECT_TRUE(moves.empty()) << "another finger";
    Roll(102, {c.x + 60, c.y}, {60, 0}, 2);
    ASSERT_EQ(moves.size(), 1u);
    // The value is a share of the joystick's range: 60 to the right of the centre gives 0.5.
    EXPECT_NEAR(moves[0].arg0, 0.5f, 1e-4);

    moves.clear();
    f.DurationLock(0.5f);
    double t = 0;
    int silentFrames = 0;
    // The loop stops at 0.45, short of the 0.5 lock, and sends a non-zero move in each frame so
    // that silence can come from nothing but the lock. At 60 frames a second that is about 27
    // rounds; the check for more than 20 shows that the loop really ran.
    while (t < 0.45) {
        th().Step();
        t += clock->DeltaTime();
        Roll(102, {c.x + 30, c.y}, {1, 0}, 2);
        if (moves.empty()) ++silentFrames;
    }
    EXPECT_TRUE(moves.empty());
    EXPECT_GT(silentFrames, 20);
    th().StepFor(0.3);
    // The same finger moves on without a new start, so the touch has survived the lock.
    Roll(102, {c.x + 40, c.y}, {1, 0}, 2);
    EXPECT_EQ(moves.size(), 1u) << "dispatching again after the lock";
}

TEST_F(InputFrameTest, ASnapshotRestoresCoolDownsAndTheBallButton) {
    BattleInputFrameLogic& f = Open();
    clock->CurrentTime = 20;
    auto m = std::make_shared<proto::SCBattleFetchMatchInfo>();
    auto* s = m->add_skills();
    s->set_skillid(ONCE);
    // The cast lies at 19.5 and the clock stands at 20, so 20 - 19.5 = 0.5 seconds of the
    // cool-down have already passed. CountCoolDown gives this elapsed time, not what is left.
    s->set_casttime(19.5f);
    m->mutable_ballinfo()->set_holding(true);
    m->mutable_ballinfo()->set_holderactorid(model->LocalPlayerId);
    BattleBallData ball;
    ball.CatcherId = model->LocalPlayerId;
    // The ball is put in the model as well as in the message, so both name the same carrier when
    // the frame handles the snapshot.
    model->MapData->ballData = ball;
    f.OnMatchInfoFetchedEvent(MatchInfoFetchedEvent(m));
    EXPECT_TRUE(Item(ONCE)->Incd());
    EXPECT_NEAR(Item(ONCE)->CountCoolDown(), 0.5f, 1e-4);
    // A skill that the snapshot does not list is left out of cool-down.
    EXPECT_FALSE(Item(CHARGE)->Incd());
    EXPECT_TRUE(Item(BALL)->Root()->activeSelf());
}

TEST_F(InputFrameTest, OnDestroyRemovesExactlyWhatItRegistered) {
    const std::string_view names[] = {FreezeSkillEvent::NAME, StartChooseSkillDirEvent::NAME,
                                      TutorialUIInputEvent::NAME, ActorThrowBallEvent::NAME,
                                      orn::GameGeneralEvents::LOCAL_PLAYER_CATCH_BALL_TWEEN_OVER};
    // The fixture and others may already listen to these names, so the test compares differences
    // and not absolute counts. The dispatcher below is a shared instance and gets the same
    // treatment.
    std::vector<std::size_t> before;
    for (auto n : names)
        before.push_back(bus().HandlerCount(n));
    auto& d = orn::AnimationEventDispatcher::Instance();
    const std::size_t showBefore =
        d.ListenerCount(orn::AnimationEvents::BATTLE_INPUT_CON_RIGHT_ATK_SKILL_SHOW_END);
    BattleInputFrameLogic& f = Open();
    // The five names are a sample of the frame's handlers; this total catches one added or dropped
    // outside the sample.
    EXPECT_EQ(f.HandlerCount(), 12u);
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(bus().HandlerCount(names[i]), before[i] + 1) << names[i];
    EXPECT_EQ(d.ListenerCount(orn::AnimationEvents::BATTLE_INPUT_CON_RIGHT_ATK_SKILL_SHOW_END),
              showBefore + 1);
    // Taken while the frame is open, unlike the counts above, so the check at the end looks for a
    // drop. Eight buttons and one gauge make 9, and a new button would change that number.
    const std::size_t mana = bus().HandlerCount(SpecialSkillManaChangeEvent::NAME);
    fm().Destroy(BattleInputFrameLogic::RES_ID);
    // The counts are read after a few more frames, which leaves room for removal that does not
    // happen inside Destroy itself.
    th().StepFor(0.1);
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(bus().HandlerCount(names[i]), before[i]) << names[i];
    EXPECT_EQ(d.ListenerCount(orn::AnimationEvents::BATTLE_INPUT_CON_RIGHT_ATK_SKILL_SHOW_END), showBefore);
    EXPECT_EQ(bus().HandlerCount(SpecialSkillManaChangeEvent::NAME), mana - 9)
        << "eight buttons and the gauge";
}

} // namespace
} // namespace skarn::test
