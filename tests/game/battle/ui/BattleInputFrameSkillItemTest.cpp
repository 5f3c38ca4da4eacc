// Skill buttons on the local tank: what each trigger's press, hold and release sends to the stage server in
// each state, the confirmation and cool-down, the cancel flag, energy, over-heat, mana, the duration lock,
// visibility and the icon. The test plays the input frame: it answers the aiming events with the guide's
// direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "framework/ui/widget/OrnButtons.h"
#include "platform/engine/ui/EventSystem.h"

#include "tests/game/battle/ui/BattleInputKit.h"

namespace skarn::test {
namespace {

// Drives skill buttons through press, move and release and compares the recorded messages, turned
// into short texts, with the expected ones. A test makes a button with Button(), sets up the match
// state, plays the gesture, then reads Sent() for the messages or events, cds and cancel for what
// was said on the bus. The fixture answers the aiming events in between, so a release has sent its
// cast by the time OnPressUp returns. Several tests walk a table of cases on one fixture, so what
// a case leaves behind, such as watcher, lastOut and the buttons in items, must be reset before
// the next one.
TEST_F(SkillItemTest, EachTriggerSendsWhatItsGestureSaysInEachState) {
    enum State { Ready, CoolingDown, CancelZone, SkillFreeze, ShortOfMana };
    struct Case {
        std::int32_t skill;
        State state;
        std::vector<eng::Vector2> moves; // guide outputs while held
        std::vector<std::string> sent;
    };
    const std::string d68 = "cast dir 0.6,0.8";
    // The HOLD row shows the rule for moves: the first {1, 0} differs from the zero lastOut and is
    // cast, the second is unchanged and sends nothing, {0, 1} is cast, and {0, 0} sends a stop.
    // The release then adds its own stop, which makes four messages. BURST casts on its first
    // direction and sends nothing more, not even on release.
    const Case cases[] = {
        {ONCE, Ready, {}, {d68}},
        {ONCE, CoolingDown, {}, {"stop"}},
        {ONCE, CancelZone, {}, {"stop"}},
        {ONCE, SkillFreeze, {}, {}},
        {CHARGE, Ready, {}, {d68}},
        {SNIPE, Ready, {}, {d68 + " timer 1.25"}},
        {HOLD, Ready, {{1, 0}, {1, 0}, {0, 1}, {0, 0}}, {"cast dir 1,0", "cast dir 0,1", "stop", "stop"}},
        {HOLD, CoolingDown, {{1, 0}}, {"cast dir 1,0", "stop"}},
        {BURST, Ready, {{1, 0}, {0, 1}, {1, 0}}, {"cast dir 1,0"}},
        {NOW, Ready, {}, {"cast target " + std::to_string(0)}},
        {NOW, CoolingDown, {}, {}},
        {SPECIAL, Ready, {}, {d68}},
        {SPECIAL, ShortOfMana, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skill << " state " << c.state);
        BattleInputFrameSkillItem& b = Button(c.skill);
        guideDir = {0.6f, 0.8f};
        // The tank is shared by all the cases, so the freeze of an earlier one is taken off first.
        tank->SkillEffectFreeze = 0;
        SetMana(c.state == ShortOfMana ? 10 : 60);
        // Follows Button(), because the cool-down belongs to this button. CoolDown() also clears
        // the records, so the confirmation's own events do not count below.
        if (c.state == CoolingDown) CoolDown(b);
        // A zero guide direction at release is how the frame reports a cancelled aim, and the
        // button answers it with a stop instead of a cast.
        if (c.state == CancelZone) guideDir = {0, 0};
        if (c.state == SkillFreeze) tank->SkillEffectFreeze = 1;
        b.OnPressDown(nullptr);
        for (eng::Vector2 d : c.moves)
            MoveTo(d);
        b.OnPressUp(nullptr);
        // The NOW row carries target 0 as a filler. The expected text is rebuilt here with the
        // local player's id, because an immediate skill goes to its own caster.
        std::vector<std::string> want = c.sent;
        if (c.skill == NOW && c.state == Ready)
            want = {"cast target " + std::to_string(model->LocalPlayerId)};
        EXPECT_EQ(Sent(), want);
        if (c.skill == NOW && c.state == CoolingDown) EXPECT_TRUE(events.empty()) << "not even the focus";
        // Without this reset the next case would compare its first move with this case's last
        // direction and could miss a change. Dropping the buttons keeps them from answering the
        // next case's events.
        watcher = {};
        lastOut = {};
        items.clear();
    }
}

TEST_F(SkillItemTest, TheConfirmationStartsACoolDownOfMatchTimeThatEndsWithABlink) {
    BattleInputFrameSkillItem& b = Button(ONCE);
    // Id 301 belongs to no skill of the tank, so the confirmation must leave the button as it was.
    b.OnLocalPlayerEndCastSkill(ONCE + 100);
    EXPECT_FALSE(b.Incd()) << "another skill's confirmation";
    b.OnLocalPlayerEndCastSkill(ONCE);
    // Compares the whole list, so one confirmation says one freeze, without the lock suffix, and
    // none of the other events recorded as text.
    EXPECT_EQ(events, std::vector<std::string>{"freeze 0"});
    ASSERT_TRUE(b.Incd());
    auto* anim = b.Root()->transform()->Find("cd_anim")->sceneObject()->GetComponent<eng::Animator>();
    double elapsed = 0;
    // The five second bound ends the loop if the cool-down never does. The test would then fail on
    // the elapsed time instead of hanging.
    while (b.Incd() && elapsed < 5) {
        th().Step();
        // The step's time is added before Update() sees it, so elapsed includes the step in which
        // the cool-down ends.
        elapsed += clock->DeltaTime();
        b.Update();
        if (b.Incd()) EXPECT_FALSE(anim->IsTriggerSet("blink"));
    }
    EXPECT_NEAR(elapsed, COOL_DOWN, 0.02);
    EXPECT_TRUE(anim->IsTriggerSet("blink"));
    // At least three reports are needed: the start with the full time, one on the way with less
    // time left, and the end, which carries cd false and zeros for both times.
    ASSERT_GE(cds.size(), 3u);
    EXPECT_TRUE(cds.front().cd);
    EXPECT_FLOAT_EQ(cds.front().totalTime, COOL_DOWN);
    EXPECT_LT(cds[1].leftTime, cds[0].leftTime);
    EXPECT_FALSE(cds.back().cd);
    EXPECT_EQ(cds.back().leftTime, 0);
    EXPECT_EQ(cds.back().totalTime, 0);

    // No blink for a hidden, a locked or a ball button.
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        BattleInputFrameSkillItem& o = Button(variant == 2 ? BALL : ONCE);
        auto* a = o.Root()->transform()->Find("cd_anim")->sceneObject()->GetComponent<eng::Animator>();
        // The cool-down has to be running before the button is hidden or locked. Setting the count
        // to the full 2 s then ends it at once, which is the moment a blink would be triggered.
        o.SetIncd(true);
        if (variant == 0) o.Root()->transform()->Find("btn_skill")->sceneObject()->SetActive(false);
        if (variant == 1) o.Lock();
        o.SetCountCoolDown(COOL_DOWN);
        EXPECT_FALSE(o.Incd());
        EXPECT_FALSE(a->IsTriggerSet("blink"));
    }
}

TEST_F(SkillItemTest, TheCancelFlagFollowsTheTriggerAndTheCoolDown) {
    struct Case {
        std::int32_t skill;
        bool incd;
        float count;
        bool flag;
    };
    // The burst rows stand on both sides of the 0.5 s skill freeze: at 0.2 the flag is still down,
    // at exactly 0.5 it is up. The once trigger has no such delay and raises it at 0.1 already.
    const Case cases[] = {
        {ONCE, false, 0, false},    {ONCE, true, 0.1f, true},    {ONCE, true, 1.9f, true},
        {BURST, true, 0.2f, false}, {BURST, true, FREEZE, true}, {BURST, true, 1.9f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skill << " " << c.count);
        BattleInputFrameSkillItem& b = Button(c.skill);
        if (c.incd) b.SetIncd(true);
        // Drops the flag said by SetIncd(true), so that the assertions below read one caused by
        // the count.
        Clear();
        b.SetCountCoolDown(c.count);
        if (!c.incd) b.SetIncd(false);
        ASSERT_FALSE(cancel.empty());
        EXPECT_EQ(cancel.back(), c.flag);
    }
    // Not cooling down, the special weapon's flag is its want of mana.
    BattleInputFrameSkillItem& sp = Button(SPECIAL);
    // SetMana() comes first because SetIncd(false) works the flag out again from the mana at that
    // moment: 10 is below the needed 50, 80 is not.
    SetMana(10);
    sp.SetIncd(false);
    EXPECT_TRUE(cancel.back());
    SetMana(80);
    sp.SetIncd(false);
    EXPECT_FALSE(cancel.back());
}

TEST_F(SkillItemTest, ABurstCastsAndFreezesOncePerCycle) {
    BattleInputFrameSkillItem& b = Button(BURST);
    // The second round proves that ending the cool-down arms the burst again. With one round, a
    // button that casts once in its whole life would pass too.
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        Clear();
        b.OnPressDown(nullptr);
        for (eng::Vector2 d : {eng::Vector2{1, 0}, eng::Vector2{0, 1}, eng::Vector2{0.5f, 0.5f}})
            MoveTo(d);
        b.OnPressUp(nullptr);
        EXPECT_EQ(Sent(), std::vector<std::string>{"cast dir 1,0"});
        events.clear();
        // Three confirmations stand for the shots of one burst. The first starts the freeze and
        // the other two must not start it again.
        for (int i = 0; i < 3; ++i)
            b.OnLocalPlayerEndCastSkill(BURST);
        EXPECT_EQ(std::count(events.begin(), events.end(), "freeze 0"), 1);
        // Jumps to the end of the cool-down instead of stepping the clock for two seconds.
        b.SetCountCoolDown(COOL_DOWN);
        EXPECT_FALSE(b.Incd());
        watcher = {};
        lastOut = {};
    }
}

TEST_F(SkillItemTest, HoldEnergyFillsTheGaugeAndTheEndOfAnOverHeatReSendsTheDirection) {
    BattleInputFrameSkillItem& b = Button(HOLD);
    auto* energy = tank->Owner()->CompMgr().AddComp(std::make_unique<HoldTriggerSkillEnergyComp>());
    EffectHoldTriggerParam p;
    p.max_amount = 4;
    p.regen_rate = 1;
    energy->AddHoldTriggerSkillEnergy(HOLD, &p);
    // Takes energy off so that the gauge has something to show. The event is what makes the button
    // read the component again.
    energy->Minus(HOLD);
    bus().EmitEvent(HoldTriggerSkillEnergyChangeEvent(HOLD));
    // The count is read back from the component, so the test does not depend on how much Minus()
    // takes. With 3 left of 4, for example, the fill would be 0.75.
    const float count = static_cast<float>(energy->energyDic().try_get(HOLD)->energyCount);
    EXPECT_FLOAT_EQ(b.Root()->GetComponent<eng::Image>()->fillAmount, count / 4.0f);

    b.OnPressDown(nullptr);
    MoveTo({1, 0});
    MoveTo({1, 0});
    EXPECT_EQ(Sent(), std::vector<std::string>{"cast dir 1,0"});
    // The second argument is the over-heat left: 0.5 starts it here and 0 ends it below.
    bus().EmitEvent(HoldTriggerSkillOverHeatEvent(HOLD, 0.5f));
    MoveTo({1, 0});
    EXPECT_EQ(Sent().size(), 1u) << "still over-heated";
    // The direction has been {1, 0} since the first move, so the second cast can come only from
    // the end of the over-heat. The move after it is unchanged again and adds nothing.
    bus().EmitEvent(HoldTriggerSkillOverHeatEvent(HOLD, 0));
    MoveTo({1, 0});
    MoveTo({1, 0});
    EXPECT_EQ(Sent(), (std::vector<std::string>{"cast dir 1,0", "cast dir 1,0"}))
        << "once after the over-heat";
}

TEST_F(SkillItemTest, ThePressDuringTheSkillFreezeOnlyRollsAndAimsWhenTheFreezeEnds) {
    BattleInputFrameSkillItem& b = Button(ONCE);
    tank->SkillEffectFreeze = 0.4f;
    b.OnPressDown(nullptr);
    EXPECT_EQ(events.front(), "start roll");
    EXPECT_TRUE(router.sent.empty());
    // The frame's restart watcher.
    ASSERT_TRUE(restart.CheckFlag);
    EXPECT_FALSE(restart.Checker());
    tank->SkillEffectFreeze = 0;
    EXPECT_TRUE(restart.Checker());
    events.clear();
    // Plays the frame finding the condition true. The callback starts a second aiming phase, this
    // time a plain "start", so the release below gets a direction to cast.
    restart.CheckSuccCallbak();
    EXPECT_EQ(events.front(), "start") << "aiming now, without a new touch";
    justRoll = false;
    b.OnPressUp(nullptr);
    EXPECT_EQ(Sent(), std::vector<std::string>{"cast dir 0.6,0.8"});
    EXPECT_FALSE(restart.CheckFlag) << "the release drops a pending restart";
}

TEST_F(SkillItemTest, TargetsGoInsteadOfADirectionAndTimerOnlyForSniperCharge) {
    // The "x" is not a number and must be dropped, while the valid id goes out without any
    // direction.
    targets = {std::to_string(model->LocalPlayerId + 1), "x"};
    BattleInputFrameSkillItem& b = Button(CHARGE);
    b.OnPressDown(nullptr);
    b.OnPressUp(nullptr);
    EXPECT_EQ(Sent(), std::vector<std::string>{"cast target " + std::to_string(model->LocalPlayerId + 1)});
    targets.clear();
    Clear();
    b.OnPressDown(nullptr);
    b.OnPressUp(nullptr);
    // The fixture passes 1.25 as the timer on every release it answers. CHARGE and SNIPE share the
    // charge trigger, so it is the effect type sniper_charge that lets the timer through.
    EXPECT_EQ(Sent(), std::vector<std::string>{"cast dir 0.6,0.8"}) << "no timer";
}

TEST_F(SkillItemTest, TheSpecialButtonFollowsItsManaAndTheGaugeShowsFull) {
    eng::SceneObject* root = eng::InstantiateObject(
        *canvas->transform()->Find("con_right/skill_special_item_prefab")->sceneObject(),
        canvas->transform());
    root->SetActive(true);
    // The gauge and the button have separate clones and are not told of each other. Both follow
    // the same mana events.
    BattleInputFrameSpecialSkillManaItem gauge(root);
    BattleInputFrameSkillItem& b = Button(SPECIAL);
    struct Case {
        std::int32_t mana;
        bool interactable;
        float fill;
        bool full;
    };
    // The button needs 50 mana and the gauge is full at 100, both bounds included. The fill is the
    // mana over 100 held within 0 and 1, so 10 gives 0.1, 150 gives 1 and -20 gives 0.
    const Case cases[] = {{10, false, 0.1f, false},
                          {50, true, 0.5f, false},
                          {100, true, 1, true},
                          {150, true, 1, true},
                          {-20, false, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mana);
        SetMana(c.mana);
        EXPECT_EQ(b.Interactable(), c.interactable);
        EXPECT_EQ(b.DisableOverlay()->activeSelf(), !c.interactable);
        EXPECT_FLOAT_EQ(gauge.Fill(), c.fill);
        EXPECT_EQ(gauge.FullShown(), c.full);
    }
    SetMana(10);
    Clear();
    b.OnPressDown(nullptr);
    b.OnPressUp(nullptr);
    EXPECT_TRUE(events.empty()) << "a button short of mana ignores its press and release";
    EXPECT_TRUE(router.sent.empty());
}

TEST_F(SkillItemTest, ASnapshotRestoresOnlyARunningCoolDown) {
    clock->CurrentTime = 10;
    struct Case {
        float castTime;
        bool incd;
    };
    // With the clock at 10 and a 2 s cool-down, a cast at 9.5 has run for 0.5 s and is restored,
    // while one at 7 ended a second ago. A cast at 10 counts as just started. NAN must not start a
    // cool-down, as no count could be worked out from it.
    const Case cases[] = {{9.5f, true}, {7, false}, {-1, false}, {NAN, false}, {10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.castTime);
        BattleInputFrameSkillItem& b = Button(ONCE);
        BattleSkillStatus st;
        st.SkillId = ONCE;
        st.CastTime = c.castTime;
        b.SetInfo(st);
        EXPECT_EQ(b.Incd(), c.incd);
        if (c.incd) EXPECT_NEAR(b.CountCoolDown(), 10 - c.castTime, 1e-4);
    }
}

TEST_F(SkillItemTest, TheDurationLockHoldsForItsMatchTimeAndEndsWithItsButton) {
    BattleInputFrameSkillItem& b = Button(ONCE);
    b.DurationLock(0.5f);
    EXPECT_FALSE(b.Interactable());
    double t = 0;
    // The two second bound keeps a lock that never ends from hanging the test.
    while (!b.Interactable() && t < 2) {
        th().Step();
        t += clock->DeltaTime();
    }
    EXPECT_NEAR(t, 0.5, 0.05);
    BattleInputFrameSkillItem& gone = Button(ONCE);
    gone.DurationLock(0.5f);
    // Destroys the button behind gone, since Button() appends to items, and the reference must not
    // be used afterwards. b stays valid because items holds pointers.
    items.pop_back(); // released while its routine runs
    // One second outlasts the 0.5 s lock, so a routine that still reached for the destroyed button
    // would do it here.
    th().StepFor(1);
    b.DurationLock(0);
    EXPECT_TRUE(b.Interactable()) << "a zero lock does nothing";
}

TEST_F(SkillItemTest, IconsFallBackOnceAndTheButtonShowsByItsModeAndCategory) {
    store().Add("b_once.png", [](eng::SceneObject&) {});
    res().AddAsset("b_once.png", store().bundle());
    BattleInputFrameSkillItem& b = Button(ONCE);
    // Button() leaves its clone active, so it is hidden first. Being shown later is then the work
    // of UpdateDisplay().
    b.SetActive(false);
    b.UpdateDisplay();
    EXPECT_TRUE(th().StepUntil([&] { return b.Root()->activeSelf(); }, 20));
    EXPECT_EQ(res().RefCount("b_once.png"), 1);

    // Both the icon and the default fail: the button still shows, the failure is logged once.
    res().Fail("b_charge.png", 5);
    res().Fail(BattleInputFrameSkillItem::DEFAULT_ICON, 5);
    BattleInputFrameSkillItem& c = Button(CHARGE);
    c.SetActive(false);
    c.UpdateDisplay();
    th().StepFor(0.5);
    EXPECT_TRUE(c.Root()->activeSelf());
    // One request shows that the failed default icon is not asked for again.
    EXPECT_EQ(res().RequestCount(BattleInputFrameSkillItem::DEFAULT_ICON), 1);
    const auto warnings = th().Lines(eng::LogKind::Warning);
    EXPECT_EQ(
        std::count_if(warnings.begin(), warnings.end(),
                      [](const std::string& l) { return l.find("skill icon failed:") != std::string::npos; }),
        1);

    // In the tutorial a loaded icon leaves the button hidden until the tutorial shows it.
    model->MapData->mapId = BattleTables::TUTORIAL_MAP_ID;
    BattleInputFrameSkillItem& tut = Button(ONCE);
    tut.SetActive(false);
    tut.UpdateDisplay();
    th().StepFor(0.5);
    // Two references: the first button still holds the icon and the tutorial button has now loaded
    // it too. The load is checked so that staying hidden cannot be explained by a missing icon.
    EXPECT_EQ(res().RefCount("b_once.png"), 2) << "loaded";
    EXPECT_FALSE(tut.Root()->activeSelf());
    model->MapData->mapId = BattleTables::MAP_ID;

    // A ball button stays hidden unless the local player holds the ball; unbound clears and hides.
    BattleInputFrameSkillItem& ball = Button(BALL);
    ball.UpdateActive(true);
    EXPECT_FALSE(ball.Root()->activeSelf());
    b.ResetIndex();
    b.UpdateDisplay();
    EXPECT_FALSE(b.Root()->activeSelf());
    // The count falls from 2 to 1 because the tutorial button keeps its own reference.
    EXPECT_EQ(res().RefCount("b_once.png"), 1) << "the unbound button let its icon go";
}

// A press that started ends with its stop whatever happened to the button meanwhile, and only once; a
// press that comes while the button is locked starts nothing.
TEST_F(SkillItemTest, AStartedPressSendsItsStopOnceWhateverHappensMeanwhile) {
    enum Meanwhile { Nothing, Locked, MatchOver, ShortOfMana, Hidden, FrameClosed };
    struct Case {
        std::int32_t skill;
        Meanwhile meanwhile;
        std::vector<std::string> sent; // after the lift (or the close)
    };
    // A HOLD press has already cast {1, 0} before the interruption, so its stop follows a cast.
    // The other triggers cast on release, and an interrupted press must send a stop in place of
    // that cast.
    const Case cases[] = {
        {HOLD, Nothing, {"cast dir 1,0", "stop"}},
        {HOLD, Locked, {"cast dir 1,0", "stop"}},
        {HOLD, MatchOver, {"cast dir 1,0", "stop"}},
        {HOLD, Hidden, {"cast dir 1,0", "stop"}},
        {HOLD, FrameClosed, {"cast dir 1,0", "stop"}},
        {ONCE, Locked, {"stop"}},
        {CHARGE, FrameClosed, {"stop"}},
        {SPECIAL, ShortOfMana, {"stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skill << " meanwhile " << c.meanwhile);
        fake->playing = true;
        SetMana(60);
        BattleInputFrameSkillItem& b = Button(c.skill);
        // Goes through the real widget, so its own handling of a lost interactable flag is part of
        // the test. The weak reference is needed because closing the frame can destroy the widget
        // before the finger lifts.
        eng::Weak<orn::OrnPressButton> widget(
            b.Root()->transform()->Find("btn_skill")->sceneObject()->GetComponent<orn::OrnPressButton>());
        orn::OrnPressButton* btn = widget.Get();
        ASSERT_NE(btn, nullptr);
        eng::PointerEvent e;
        btn->OnPointerDown(e);
        MoveTo({1, 0});
        switch (c.meanwhile) {
        case Nothing:
            break;
        case Locked:
            b.Lock();
            break;
        case MatchOver:
            fake->playing = false;
            b.Unlock(); // the frame's next refresh: the stage no longer plays
            break;
        case ShortOfMana:
            SetMana(10);
            break;
        case Hidden:
            b.SetActive(false);
            break;
        case FrameClosed:
            b.Release();
            break;
        }
        th().Step(); // the widget notices a lost interactable flag in its frame
        // Fetched again after the step, since the raw pointer may be stale by now.
        btn = widget.Get();
        if (btn != nullptr) btn->OnPointerUp(e);
        EXPECT_EQ(Sent(), c.sent);
        if (btn != nullptr) btn->OnPointerUp(e); // a second lift
        EXPECT_EQ(Sent(), c.sent) << "exactly once";
        if (c.meanwhile == Locked) {
            Clear();
            btn->OnPointerDown(e);
            MoveTo({0, 1});
            btn->OnPointerUp(e);
            EXPECT_TRUE(Sent().empty()) << "a press while locked is refused";
            EXPECT_TRUE(events.empty());
        }
        watcher = {};
        lastOut = {};
        items.clear();
        // Lets the released button's objects go before the next case makes its own.
        th().Step();
    }
    fake->playing = true;
}

TEST_F(SkillItemTest, AReleasedButtonIsNeverCalledBack) {
    BattleInputFrameSkillItem& b = Button(HOLD);
    b.OnPressDown(nullptr);
    // A copy, because OnEvent() overwrites watcher with each watch event, including one sent while
    // the button is torn down.
    const CheckRollerMoveToCastOrStopSkillEvent kept = watcher;
    eng::SceneObject* root = b.Root();
    eng::Weak<eng::SceneObject> wr(root);
    items.clear();
    // Tearing down a pressed button may send its stop. That is dropped here, so anything found
    // below came from a late callback or event.
    Clear();
    kept.CheckValidDirCallback({1, 0}, true);
    kept.CheckInvalidDirCallback();
    bus().EmitEvent(HoldTriggerSkillOverHeatEvent(HOLD, 0));
    EXPECT_TRUE(router.sent.empty());
    th().Step();
    EXPECT_EQ(wr.Get(), nullptr) << "the button's root goes with it";
}
} // namespace
} // namespace skarn::test
