// The on-screen joystick: the per-axis elliptic limit, the camera yaw, fingers and sources, the follower,
// the dispatch switch over the operation manager, the tutorial hint and the first-move hook.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/flow/BattleInputActions.h"
#include "game/battle/stage/BattleOpMgr.h"
#include "game/battle/ui/BattleRoller.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

using Param = BattleContext::InputActionParam;
constexpr int TOUCH = InputSourceDef::TOUCH;
constexpr int PAD = InputSourceDef::JOYSTICK;

// A null parent puts the object at the top of the scene. The size matters for a joystick base,
// since the roller takes its radii from it.
eng::SceneObject* RectObject(const char* name, eng::SceneObject* parent, eng::Vector2 size) {
    eng::SceneObject* o = eng::SceneObject::Create(name, parent != nullptr ? parent->transform() : nullptr);
    o->AddComponent<eng::RectTransform>()->SetSizeDelta(size);
    return o;
}

// Gives each test a running app, a joystick base with its knob and cursor, and a live operation
// manager. Parameters can be watched at two places: sent, filled straight by the add callback, and
// queue, filled through the manager.
class BattleRollerTest : public orn::testing::CoreFixture {
protected:
    BattleRollerTest() {
        orn::App::AppConfig conf;
        orn::App::Start(conf);
        orn::App::GameMgr().SceneMgr().Camera().SetEngineCamera(nullptr);
        // Width and height differ on purpose of the checks: radii of 100 and 50 make a swapped
        // axis visible. The knob and cursor are children with the names the roller looks for, so
        // they must exist before a BattleRoller is built on the base.
        base = RectObject("con_roller", nullptr, {200, 100});
        base->transform()->SetPosition({400, 300, 0});
        knob = RectObject("roller", base, {60, 60});
        knob->AddComponent<eng::Image>();
        cursor = RectObject("tutorial_cursor", base, {10, 10});
        auto m = std::make_unique<BattleOpMgr>(queue, nullptr);
        // The scene manager takes ownership on the next line, so this raw pointer is good only
        // until the app is destroyed.
        op = m.get();
        orn::App::GameMgr().SceneMgr().SetOperationMgr(std::move(m));
        add = [this](const Param& p) { sent.push_back(p); };
    }
    // Runs before the fixture's members go, so the queue handed to the manager is still there
    // while the app shuts down.
    ~BattleRollerTest() override { orn::App::Destroy(); }

    // The fixed pitch of 30 must have no effect: the expected parameters depend on the yaw alone.
    void SetYaw(float deg) {
        orn::App::GameMgr().SceneMgr().Camera().EngineCamera()->transform()->SetEulerAngles({30, deg, 0});
    }
    // The helper takes the finger before the source, while the action's constructor takes the
    // source first.
    static BattleRollStartAction Start(eng::Vector2 p, int finger = 1, int src = TOUCH) {
        return BattleRollStartAction(p, src, finger);
    }
    // The default delta is not zero, so a move passes the delta check unless a test gives an empty
    // one. The knob's place comes from p and not from d.
    static BattleRollMoveAction Move(eng::Vector2 p, int finger = 1, int src = TOUCH,
                                     eng::Vector2 d = {1, 0}) {
        return BattleRollMoveAction(d, p, src, finger);
    }
    eng::Vector3 KnobLocal() const { return knob->transform()->localPosition(); }

    eng::SceneObject* base = nullptr;
    eng::SceneObject* knob = nullptr;
    eng::SceneObject* cursor = nullptr;
    std::deque<Param> queue;
    BattleOpMgr* op = nullptr;
    std::vector<Param> sent;
    BattleRoller::ParamFn add;
};

TEST_F(BattleRollerTest, BuildsFromTheBaseRectangleAndRestsUnderItsPosition) {
    BattleRoller r(base);
    EXPECT_FLOAT_EQ(r.RadiusX(), 100);
    EXPECT_FLOAT_EQ(r.RadiusY(), 50);
    EXPECT_EQ(r.Knob(), knob->transform());
    EXPECT_FALSE(r.RollerStarted());
    // INT32_MIN marks that no finger holds the joystick, which keeps 0 free as a real finger id.
    EXPECT_EQ(r.RollerFingerId(), INT32_MIN);

    r.RollStart(Start({900, 500}), nullptr, {});
    EXPECT_EQ(base->transform()->position(), (eng::Vector3{900, 500, 0})) << "the base goes under the finger";
    r.RollMove(Move({950, 500}), add, false);
    // Called in the middle of a roll, without a RollEnd: it must end the roll, centre the knob and
    // return the base to the position it had when the roller was built.
    r.ResetRoller();
    EXPECT_EQ(base->transform()->position(), (eng::Vector3{400, 300, 0}));
    EXPECT_EQ(KnobLocal(), eng::Vector3{});
    EXPECT_EQ(r.RollerParam(), eng::Vector2{});
    EXPECT_FALSE(r.RollerStarted());
}

TEST_F(BattleRollerTest, EachAxisIsLimitedOnItsOwnAndTheParameterIsTheKnobOverTheRadii) {
    struct Case {
        eng::Vector2 drag, knob, param;
    };
    // Each axis is cut to its radius times the drag direction's share on that axis. For (60, 20)
    // the length is 63.25, so x may reach 100 * 0.949 = 94.9 and stays 60, while y may reach 50 *
    // 0.316 = 15.811 and is cut. The parameter is then 60 / 100 and 15.811 / 50.
    const Case cases[] = {
        {{0, 0}, {0, 0}, {0, 0}},
        {{300, 0}, {100, 0}, {1, 0}},
        {{0, -80}, {0, -50}, {0, -1}},
        {{30, 10}, {30, 10}, {0.3f, 0.2f}},
        {{60, 20}, {60, 15.811f}, {0.6f, 0.3162f}},
        {{-150, 150}, {-70.711f, 35.355f}, {-0.7071f, 0.7071f}},
    };
    BattleRoller r(base);
    SetYaw(0);
    const eng::Vector2 from{700, 400};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.drag.x << "," << c.drag.y);
        sent.clear();
        // The start moves the base under the finger, so the offset of the next move is exactly the
        // case's drag.
        r.RollStart(Start(from), nullptr, {});
        // A zero delta is still taken without the delta check: the zero drag sends (0, 0).
        r.RollMove(Move(from + c.drag, 1, TOUCH, {}), add, false);
        EXPECT_NEAR(KnobLocal().x, c.knob.x, 1e-3);
        EXPECT_NEAR(KnobLocal().y, c.knob.y, 1e-3);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Id, 2);
        EXPECT_NEAR(sent[0].arg0, c.param.x, 1e-3);
        EXPECT_NEAR(sent[0].arg1, c.param.y, 1e-3);
        EXPECT_NEAR(r.RollerParam().x, c.param.x, 1e-3);
        // Closes the roll, since a start that comes during a roll would not be a fresh one for the
        // next case.
        r.RollEnd(BattleRollEndAction(TOUCH, 1), true);
    }
    // With the delta check a zero delta is dropped.
    sent.clear();
    r.RollStart(Start(from), nullptr, {});
    // The position has moved by 50, yet the move is dropped: the check looks at the action's
    // delta, not at the distance from the start.
    r.RollMove(Move(from + eng::Vector2{50, 0}, 1, TOUCH, {}), add, true);
    EXPECT_TRUE(sent.empty());
}

TEST_F(BattleRollerTest, TheParameterTurnsWithTheCameraYaw) {
    struct Case {
        float yaw;
        eng::Vector2 param;
    };
    // The drag is to the right, (1, 0) once limited, and a yaw of a turns it into (cos a, -sin a).
    // At 90 degrees that is (0, -1), and at 270 it is (0, 1).
    const Case cases[] = {{0, {1, 0}}, {90, {0, -1}}, {180, {-1, 0}}, {270, {0, 1}}};
    BattleRoller r(base);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        SetYaw(c.yaw);
        sent.clear();
        r.RollStart(Start({0, 0}), nullptr, {});
        r.RollMove(Move({500, 0}), add, false);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_NEAR(sent[0].arg0, c.param.x, 1e-4);
        EXPECT_NEAR(sent[0].arg1, c.param.y, 1e-4);
        r.RollEnd(BattleRollEndAction(TOUCH, 1), true);
    }
}

TEST_F(BattleRollerTest, ASecondFingerIsIgnoredAndTheFirstStillEndsTheRoll) {
    BattleRoller r(base);
    r.RollStart(Start({100, 100}, 1), nullptr, {});
    // The base must stay at (100, 100): taking this start would pull the joystick from under the
    // first finger.
    r.RollStart(Start({800, 800}, 2), nullptr, {});
    EXPECT_EQ(base->transform()->position(), (eng::Vector3{100, 100, 0}));
    r.RollMove(Move({150, 100}, 2), add, false);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(KnobLocal(), eng::Vector3{});
    // The finger id matches here and only the source differs, so both have to agree for a move to
    // count.
    r.RollMove(Move({100, 100}, 1, InputSourceDef::MOUSE), add, false);
    EXPECT_TRUE(sent.empty()) << "another source is not the roll in progress";
    r.RollEnd(BattleRollEndAction(TOUCH, 2), true);
    EXPECT_TRUE(r.RollerStarted()) << "the second finger's release is not ours";
    r.RollMove(Move({130, 100}, 1), add, false);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NEAR(sent[0].arg0, 0.3f, 1e-4);
    r.RollEnd(BattleRollEndAction(TOUCH, 1), true);
    EXPECT_FALSE(r.RollerStarted());
    // Without the finger check any touch release ends it.
    r.RollStart(Start({100, 100}, 1), nullptr, {});
    r.RollEnd(BattleRollEndAction(TOUCH, 9), false);
    EXPECT_FALSE(r.RollerStarted());
}

TEST_F(BattleRollerTest, ThePadMovesOnlyAJoystickThatTakesItAndItsEndRecentresIt) {
    eng::SceneObject* skillBase = RectObject("con_skill_roller", nullptr, {200, 200});
    RectObject("roller", skillBase, {50, 50});
    BattleRoller move(base);
    BattleRoller skill(skillBase);
    // The other joystick leaves this flag unset and so must ignore the same pad move.
    move.receiveJoystic = true;
    std::vector<Param> skillSent;
    // A pad position is a share of the radii, not a screen point: (0.5, -1) becomes (50, -50). The
    // usual limit then allows 70.7 on x and 35.355 on y.
    move.RollMove(Move({0.5f, -1}, 0, PAD, {}), add, false);
    skill.RollMove(
        Move({0.5f, -1}, 0, PAD, {}), [&](const Param& p) { skillSent.push_back(p); }, false);
    EXPECT_NEAR(KnobLocal().x, 50, 1e-3) << "(50, -50) is cut on y only";
    EXPECT_NEAR(KnobLocal().y, -35.355f, 1e-3);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(skillSent.empty());
    EXPECT_EQ(skill.Knob()->localPosition(), eng::Vector3{});
    EXPECT_FALSE(move.RollerStarted()) << "no start is needed";

    // The pad's end recentres the knob when no touch roll runs, and leaves a touch roll alone.
    move.RollEnd(BattleRollEndAction(PAD, 0), true);
    EXPECT_EQ(KnobLocal(), eng::Vector3{});
    move.RollStart(Start({100, 100}), nullptr, {});
    move.RollMove(Move({150, 100}), add, false);
    // The knob stays at 50 because the roll in progress belongs to a touch.
    move.RollEnd(BattleRollEndAction(PAD, 0), true);
    EXPECT_TRUE(move.RollerStarted());
    EXPECT_NEAR(KnobLocal().x, 50, 1e-4);
}

TEST_F(BattleRollerTest, DispatchOffStopsTheQueueButTheKnobAndFirstMoveGoOn) {
    BattleRoller r(base);
    int first = 0;
    r.FirstMoveFn.Add([&] { ++first; });
    r.CheckFirstMove = true;
    // Goes through the manager, unlike add, so the switch is tested where parameters enter the
    // queue.
    const BattleRoller::ParamFn toOp = [this](const Param& p) { op->AddRollerActionParam(p); };

    r.SetIfDispatchRollMoveAction(false);
    // The roller reaches the manager through the scene manager, and it is the same object that op
    // points to.
    EXPECT_FALSE(op->Enabled);
    r.RollStart(Start({0, 0}), nullptr, {});
    r.RollMove(Move({50, 0}), toOp, false);
    EXPECT_NEAR(KnobLocal().x, 50, 1e-4);
    EXPECT_NEAR(r.RollerParam().x, 0.5f, 1e-4);
    EXPECT_TRUE(queue.empty());
    // The hook does not depend on dispatch: it fires although the parameter was dropped.
    EXPECT_EQ(first, 1);
    // The manager drops parameters from any other caller too.
    op->AddRollerActionParam(Param{});
    EXPECT_TRUE(queue.empty());

    r.SetIfDispatchRollMoveAction(true);
    EXPECT_TRUE(op->Enabled);
    // The roll begun while dispatch was off simply goes on. No new start is needed for 60 / 100 =
    // 0.6 to reach the queue.
    r.RollMove(Move({60, 0}), toOp, false);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_NEAR(queue[0].arg0, 0.6f, 1e-4);
    EXPECT_EQ(first, 1) << "the first move fires once";

    // An inactive base moves its knob but hands nothing on.
    base->SetActive(false);
    r.RollMove(Move({70, 0}), toOp, false);
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_NEAR(KnobLocal().x, 70, 1e-4);
}

TEST_F(BattleRollerTest, FirstMoveRunsOnceOnlyAfterItIsAskedAndSurvivesAThrowingCallback) {
    BattleRoller r(base);
    int first = 0;
    // Added ahead of the counting callback, so the count can reach 1 only if the exception stops
    // neither the later callback nor the move.
    r.FirstMoveFn.Add([] { throw std::runtime_error("listener"); });
    const auto t = r.FirstMoveFn.Add([&] { ++first; });
    r.RollStart(Start({0, 0}), nullptr, {});
    r.RollMove(Move({10, 0}), add, false);
    EXPECT_EQ(first, 0) << "not asked yet";
    r.CheckFirstMove = true;
    for (int i = 0; i < 3; ++i)
        r.RollMove(Move({20.0f + static_cast<float>(i), 0}), add, false);
    EXPECT_EQ(first, 1);
    // Remove still finds the callback after it has run, so firing once does not come from dropping
    // the subscription.
    EXPECT_TRUE(r.FirstMoveFn.Remove(t));
}

TEST_F(BattleRollerTest, TheFollowerRidesOnTheKnobAndGoesBackOnTheEnd) {
    eng::SceneObject* button = RectObject("skill_btn", nullptr, {80, 80});
    button->transform()->SetPosition({1500, 200, 0});
    auto* brt = button->GetComponent<eng::RectTransform>();
    BattleRoller r(base);
    // The third argument is the place the follower returns to when the roll ends.
    r.RollStart(Start({1500, 200}), brt, {1500, 200, 0});
    EXPECT_EQ(button->transform()->position(), (eng::Vector3{1500, 200, 0}));
    // The drag of (40, -20) is inside the limit, so the button lands right under the finger at
    // (1540, 180).
    r.RollMove(Move({1540, 180}), add, false);
    EXPECT_EQ(button->transform()->position(), knob->transform()->position());
    EXPECT_NEAR(button->transform()->position().x, 1540, 1e-3);
    r.RollEnd(BattleRollEndAction(TOUCH, 1), false);
    EXPECT_EQ(button->transform()->position(), (eng::Vector3{1500, 200, 0}));
    // A later roll without a follower keeps the last one.
    r.RollStart(Start({0, 0}), nullptr, {10, 10, 0});
    // The button kept from the earlier roll goes to this start's return place, (10, 10), and not
    // to its old one. The return place is thus replaced even when the follower is null.
    r.RollEnd(BattleRollEndAction(TOUCH, 1), false);
    EXPECT_EQ(button->transform()->position(), (eng::Vector3{10, 10, 0}));
}

TEST_F(BattleRollerTest, TheTutorialCursorHidesOnTheNextMoveAndTheKnobCanBeUndrawn) {
    BattleRoller r(base);
    r.SetTutorialCursorActive(true);
    r.CheckTutorialCursor = true;
    r.RollStart(Start({0, 0}), nullptr, {});
    // A null callback is allowed: the move still does its other work, here hiding the cursor.
    r.RollMove(Move({5, 0}), nullptr, false);
    EXPECT_FALSE(cursor->activeSelf());
    // Hiding the cursor also clears the flag, so a cursor shown again stays until the flag is set
    // once more.
    EXPECT_FALSE(r.CheckTutorialCursor);
    r.SetTutorialCursorActive(true);
    r.RollMove(Move({6, 0}), nullptr, false);
    EXPECT_TRUE(cursor->activeSelf()) << "only the move after the flag hides it";

    r.SetRollerVisible(false);
    EXPECT_FALSE(knob->GetComponent<eng::Image>()->enabled());
    r.SetActive(false);
    EXPECT_FALSE(r.GetActive());
    r.Release();
    // The roll was never ended before the release, so a late move of the same finger must be
    // tolerated and must not show the joystick again.
    r.RollMove(Move({7, 0}), add, false);
    EXPECT_FALSE(r.GetActive());
}

// Tests the limit function by itself, with no app or scene.
TEST(BattleRollLimit, DegenerateOrHostileInputGivesFiniteParameters) {
    struct Case {
        eng::Vector2 d;
        float rx, ry;
    };
    const float inf = INFINITY;
    // Covers a zero radius on one axis, negative radii, a drag that is not a number, an infinite
    // drag, and a radius that is NaN or infinite.
    const Case cases[] = {{{50, 50}, 0, 100},      {{50, 50}, -5, -5},   {{NAN, 10}, 100, 100},
                          {{inf, -inf}, 100, 100}, {{10, 10}, NAN, 100}, {{10, 10}, 100, inf}};
    for (const Case& c : cases) {
        const RollLimit l = LimitRoll(c.d, c.rx, c.ry, 0);
        for (float v : {l.knob.x, l.knob.y, l.param.x, l.param.y})
            EXPECT_TRUE(std::isfinite(v)) << c.d.x << "," << c.d.y << " r " << c.rx << "," << c.ry;
        // Being finite is not enough: a parameter must also stay within -1 to 1.
        EXPECT_LE(std::fabs(l.param.x), 1.0f);
        EXPECT_LE(std::fabs(l.param.y), 1.0f);
    }
    // A zero radius gives exactly 0 on its axis in place of a division by zero.
    EXPECT_EQ(LimitRoll({50, 50}, 0, 100, 0).param.x, 0.0f);
}

} // namespace
} // namespace skarn
