/*
 * Checks how raw touches, pad axes, mouse and keys become battle input actions, and how the
 * operation manager passes those on. The strategy tests script the platform input, step the host
 * once and compare the actions raised in that step as short text lines. The manager tests install
 * a BattleOpMgr in the scene manager, feed it actions directly and look at its subscribers and at
 * the queue of movement parameters it fills. Installing the manager also swaps the application's
 * input strategy, so a test that needs another strategy sets it after installing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/input/KeyBoardStrategy.h"
#include "framework/ui/input/TouchStrategy.h"
#include "game/battle/flow/BattleInputActions.h"
#include "game/battle/flow/BattleInputStrategies.h"
#include "game/battle/stage/BattleOpMgr.h"
#include "tests/framework/ui/input/InputRec.h"

namespace skarn {
namespace {

using orn::testing::Lines;
using orn::testing::Pt;
using P = eng::TouchPhase;

// Turns an action into a compact line: position, then d for the delta, s for the input source and
// f for the finger. Anything that isn't a battle action falls through to the general description,
// so an unexpected action shows up in a comparison instead of vanishing.
std::string Battle(const orn::InputAction& a) {
    const std::string src = [&] {
        if (auto* r = dynamic_cast<const BattleRollStartAction*>(&a))
            return "start(" + Pt(r->pos) + " s" + std::to_string(r->inputSource) + " f" +
                   std::to_string(r->touchFingerId) + ")";
        if (auto* r = dynamic_cast<const BattleRollMoveAction*>(&a))
            return "move(" + Pt(r->pos) + " d" + Pt(r->delatPos) + " s" + std::to_string(r->inputSource) +
                   " f" + std::to_string(r->touchFingerId) + ")";
        if (auto* r = dynamic_cast<const BattleRollEndAction*>(&a))
            return "end(" + Pt(r->pos) + " s" + std::to_string(r->inputSource) + " f" +
                   std::to_string(r->touchFingerId) + ")";
        if (auto* r = dynamic_cast<const BattleJoysitcButtonDownAction*>(&a))
            return "down(" + std::to_string(r->buttonIndex) + ")";
        if (auto* r = dynamic_cast<const BattleJoysitcButtonUpAction*>(&a))
            return "up(" + std::to_string(r->buttonIndex) + ")";
        return orn::testing::Describe(a);
    }();
    return src;
}

eng::Touch T(int finger, P phase, eng::Vector2 pos, eng::Vector2 delta = {}) {
    eng::Touch t;
    t.fingerId = finger;
    t.phase = phase;
    t.position = pos;
    t.deltaPosition = delta;
    return t;
}

class BattleStrategyTest : public orn::testing::InputFixture {
protected:
    BattleStrategyTest() {
        // Replaces the recorder's callback so that actions are described in battle form and
        // collected in `got`.
        rec.listener.callBack = [this](const std::shared_ptr<orn::InputAction>& a) {
            got.push_back(Battle(*a));
        };
    }
    // Swapping empties `got`, so each call returns only the actions of its own step and a silent
    // step gives an empty list.
    Lines Step() {
        th().Step();
        Lines out;
        out.swap(got);
        return out;
    }
    Lines got;
};

TEST_F(BattleStrategyTest, TouchesGiveOneRecordEachInPlatformOrder) {
    input.SetStrategy(std::make_shared<BattleInputTouchStrategy>());
    Script().touches = {T(3, P::Began, {10, 20}), T(5, P::Moved, {30, 40}, {1, 2})};
    EXPECT_EQ(Step(), (Lines{"start(10,20 s1 f3)", "move(30,40 d1,2 s1 f5)"}));
    // A stationary finger still produces a move, with zero delta, so a held stick keeps reporting.
    // An ended touch carries no position: the record reads 0,0 although the finger was at (31,
    // 42).
    Script().touches = {T(3, P::Stationary, {10, 20}), T(5, P::Ended, {31, 42})};
    EXPECT_EQ(Step(), (Lines{"move(10,20 d0,0 s1 f3)", "end(0,0 s1 f5)"}));
    // A cancelled touch ends the roll just as a lifted finger does.
    Script().touches = {T(3, P::Canceled, {10, 20})};
    EXPECT_EQ(Step(), (Lines{"end(0,0 s1 f3)"}));
    Script().touches = {};
    EXPECT_EQ(Step(), Lines{});
}

TEST_F(BattleStrategyTest, PadAxesMoveThenEndAndButtonsGoInIndexOrder) {
    input.SetStrategy(std::make_shared<BattleInputJoyStickStrategy>());
    Script().SetAxis("X axis", 0.5f);
    // Button 2 is pressed before button 0 in the script, yet 0 is expected first: the order comes
    // from the index scan.
    Script().SetButton("joystick button 2", true);
    Script().SetButton("joystick button 0", true);
    EXPECT_EQ(Step(), (Lines{"move(0.5,0 d0,0 s3 f0)", "down(0)", "down(2)"}));
    Script().SetAxis("X axis", 0);
    Script().SetButton("joystick button 0", false);
    Script().SetButton("joystick button 2", false);
    Script().SetButton("joystick button 3", true);
    // A stick returning to rest gives one end, then all presses come before all releases. That is
    // why down(3) precedes up(0) despite its higher index.
    EXPECT_EQ(Step(), (Lines{"end(0,0 s3 f0)", "down(3)", "up(0)", "up(2)"}));
    // No stick, nothing held that changed: silence, and no second end.
    EXPECT_EQ(Step(), Lines{});
}

TEST_F(BattleStrategyTest, MobileRunsThePadThenTouches) {
    input.SetStrategy(std::make_shared<BattleInputMobileStrategy>());
    Script().SetAxis("Y axis", -1);
    Script().touches = {T(1, P::Began, {5, 5})};
    EXPECT_EQ(Step(), (Lines{"move(0,-1 d0,0 s3 f0)", "start(5,5 s1 f1)"}));
}

// The drag delta is the old position minus the new one: from (100, 100) to (110, 90) it is (-10,
// 10). This is the opposite sign to the usual "how far it moved", so code that reads it must allow
// for that.
TEST_F(BattleStrategyTest, PcMouseDragMovesOldMinusNew) {
    auto pc = std::make_shared<BattleInputPCStrategy>();
    input.SetStrategy(pc);
    Script().mousePosition = {100, 100, 0};
    Script().mouseButtons[0] = true;
    EXPECT_EQ(Step(), (Lines{"start(100,100 s2 f0)"}));
    Script().mousePosition = {110, 90, 0};
    EXPECT_EQ(Step(), (Lines{"move(110,90 d-10,10 s2 f0)"}));
    Script().mouseButtons[0] = false;
    EXPECT_EQ(Step(), (Lines{"end(0,0 s2 f0)"}));
    EXPECT_FALSE(pc->isDraging);
}

TEST(BattleKeyboardMove, HeldKeysAveragedAtTheCameraYaw) {
    struct Case {
        bool f, b, l, r;
        float yaw;
        int id;
        float x, y;
    };
    // Forward and right average (0, 1) and (1, 0) to (0.5, 0.5). Opposite keys cancel to zero but
    // keep id 2, while no keys at all give id 0, so a held but cancelled input stays distinct from
    // none. At a yaw of 90, forward turns into (1, 0).
    const Case cases[] = {
        {true, false, false, true, 0, 2, 0.5f, 0.5f}, {true, true, false, false, 0, 2, 0, 0},
        {false, false, true, false, 0, 2, -1, 0},     {true, false, false, false, 90, 2, 1, 0},
        {false, false, false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto p = KeyboardMoveParam(c.f, c.b, c.l, c.r, c.yaw);
        EXPECT_EQ(p.Id, c.id);
        EXPECT_NEAR(p.arg0, c.x, 1e-5f);
        EXPECT_NEAR(p.arg1, c.y, 1e-5f);
    }
}

class BattleOpMgrTest : public orn::testing::CoreFixture {
protected:
    BattleOpMgrTest() {
        orn::App::AppConfig conf;
        orn::App::Start(conf);
    }
    // The manager fills `queue` and is owned by the application, so the application goes first,
    // while the queue member is still alive.
    ~BattleOpMgrTest() override { orn::App::Destroy(); }
    // The raw pointer is taken before ownership moves to the scene manager. The returned reference
    // is good only until another operation manager, or null, is set.
    BattleOpMgr& Install() {
        auto m = std::make_unique<BattleOpMgr>(queue, nullptr);
        BattleOpMgr* raw = m.get();
        orn::App::GameMgr().SceneMgr().SetOperationMgr(std::move(m));
        return *raw;
    }
    std::deque<BattleContext::InputActionParam> queue;
};

TEST_F(BattleOpMgrTest, InstallingSetsTheMobileStrategyAndRemovingTheTouchStrategy) {
    Install();
    EXPECT_NE(dynamic_cast<BattleInputMobileStrategy*>(&orn::App::InputMgr().Strategy()), nullptr);
    orn::App::GameMgr().SceneMgr().SetOperationMgr(nullptr);
    EXPECT_NE(dynamic_cast<orn::TouchStrategy*>(&orn::App::InputMgr().Strategy()), nullptr);
}

TEST_F(BattleOpMgrTest, EveryActionReachesSubscribersAndKeysAreTold) {
    BattleOpMgr& op = Install();
    std::vector<std::string> log;
    op.SubscribeKeyUp([&](int k) { log.push_back("up" + std::to_string(k)); });
    op.SubscribeKeyDown([&](int k) { log.push_back("down" + std::to_string(k)); });
    op.SubscribeCaptureInputAction(
        [&](const std::shared_ptr<orn::InputAction>& a, const BattleOpMgr::MoveParamFn& add) {
            log.push_back("capture" + std::to_string(a->id));
            add({2, 0.25f, -0.5f});
        });
    op.CaptureInputAction(orn::MakeInputAction<orn::IA_KeyDown>(1));
    op.CaptureInputAction(orn::MakeInputAction<orn::IA_KeyUp>(4));
    op.CaptureInputAction(orn::MakeInputAction<BattleRollEndAction>(1, 0));
    // Key subscribers hear of a key before the general capture subscribers do. The capture number
    // is the action's type id, not the key: key 1 going down is logged as down1 and then
    // capture21.
    EXPECT_EQ(log, (std::vector<std::string>{"down1", "capture21", "up4", "capture20", "capture103"}));
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue.back().Id, 2);
    EXPECT_FLOAT_EQ(queue.back().arg1, -0.5f);

    // Disabled: the action still reaches everyone, the parameter is dropped.
    op.Enabled = false;
    op.CaptureInputAction(orn::MakeInputAction<BattleRollEndAction>(1, 0));
    EXPECT_EQ(log.back(), "capture103");
    EXPECT_EQ(queue.size(), 3u);
}

// In the first dispatch "a" removes itself and "b" and adds "c", yet "b" still runs and "c"
// doesn't. The second dispatch meets only the thrower and "c". The thrower was subscribed before
// "c" and "c" is still logged, so an exception is reported without stopping the remaining
// subscribers.
TEST_F(BattleOpMgrTest, SubscribersChangedDuringADispatchCountFromTheNext) {
    BattleOpMgr& op = Install();
    std::vector<std::string> log;
    // Captured by reference because a token is known only once its subscribe call has returned.
    // The first callback keeps using its captures after unsubscribing itself, so the dispatch has
    // to keep the callable alive until it returns.
    BattleOpMgr::Token self = 0, other = 0;
    self = op.SubscribeKeyUp([&](int) {
        log.push_back("a");
        op.UnsubscribeKeyUp(self);
        op.UnsubscribeKeyUp(other);
        op.SubscribeKeyUp([&](int) { log.push_back("c"); });
    });
    other = op.SubscribeKeyUp([&](int) { log.push_back("b"); });
    op.SubscribeKeyUp([&](int) { throw std::runtime_error("subscriber fault"); });
    op.OnKeyUp(0);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    op.OnKeyUp(0);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Exception, "subscriber fault"));
}

TEST_F(BattleOpMgrTest, KeyboardMovementOnlyWithThePcStrategy) {
    BattleOpMgr& op = Install();
    eng::Input::Script().SetKey(eng::KeyCode::W, true);
    eng::Input::Script().SetKey(eng::KeyCode::D, true);
    th().Step();
    op.UpdateMouseKeyboard();
    EXPECT_TRUE(queue.empty()); // the mobile strategy is installed
    auto pc = std::make_shared<BattleInputPCStrategy>();
    orn::App::InputMgr().SetStrategy(pc);
    // Called after the strategy is set, since the key map goes to the keyboard of the strategy
    // currently installed.
    op.SetKeyboardKeyMap();
    EXPECT_EQ(pc->Keyboard->GetKeyMap(), op.Keymap());
    op.UpdateMouseKeyboard();
    ASSERT_EQ(queue.size(), 1u);
    // W and D together average to (0.5, 0.5), the same result as the forward and right row of the
    // keyboard table above.
    EXPECT_NEAR(queue[0].arg0, 0.5f, 1e-5f);
    EXPECT_NEAR(queue[0].arg1, 0.5f, 1e-5f);
}

} // namespace
} // namespace skarn
