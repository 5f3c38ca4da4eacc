/*
 * Plays scripted touches and wheel values through a TouchStrategy and compares the actions
 * reported in each frame. One finger gives press, drag, exit and click; two fingers give either a
 * two-point drag or a zoom, depending on how far their movements differ; three give nothing.
 * Positions, deltas, times and tap counts are all supplied by hand, so a row must be consistent in
 * itself. The cases of one test share a strategy, and its tap count and moving state carry over
 * between them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "framework/ui/input/TouchStrategy.h"
#include "tests/framework/ui/input/InputRec.h"

namespace orn::testing {
namespace {

using P = eng::TouchPhase;

// The position is the one after the move, so the finger came from position minus delta. The
// default dt of 0.5 is the t0.5 seen in the expected drags.
eng::Touch T(P phase, eng::Vector2 pos, eng::Vector2 delta = {}, int tap = 1, float dt = 0.5f) {
    eng::Touch t;
    t.phase = phase;
    t.position = pos;
    t.deltaPosition = delta;
    t.tapCount = tap;
    t.deltaTime = dt;
    return t;
}

struct FrameIn {
    std::vector<eng::Touch> touches;
    float wheel = 0;
    Lines want;
};

struct Case {
    const char* name;
    std::vector<FrameIn> frames;
};

class TouchStrategyTest : public InputFixture {
protected:
    TouchStrategyTest() {
        touch = std::make_shared<TouchStrategy>();
        input.SetStrategy(touch);
    }
    void Run(const Case& c) {
        int i = 0;
        for (const FrameIn& f : c.frames) {
            // Replaces the whole touch list, so a finger missing from a row is gone in that frame.
            Script().touches = f.touches;
            Script().SetAxis("Mouse ScrollWheel", f.wheel);
            EXPECT_EQ(Frame(), f.want) << c.name << ", frame " << i;
            ++i;
        }
    }
    std::shared_ptr<TouchStrategy> touch;
};

TEST_F(TouchStrategyTest, OneFingerGestures) {
    // Unlike the mouse, a touch clicks in the frame it ends, right after the exit of a drag. In
    // the last case the ending touch has tap count 1 and still gives no click, so the count that
    // matters is the one stored when the touch began.
    const Case cases[] = {
        {"tap",
         {{{T(P::Began, {10, 20})}, 0, {"press(10,20)"}},
          {{T(P::Stationary, {10, 20})}, 0, {}},
          {{T(P::Ended, {10, 20})}, 0, {"click(10,20)"}},
          {{}, 0, {}}}},
        {"drag: one drag per moved frame, then exit and click",
         {{{T(P::Began, {0, 0})}, 0, {"press(0,0)"}},
          {{T(P::Moved, {5, 0}, {5, 0})}, 0, {"drag(5,0 d5,0 t0.5)"}},
          {{T(P::Stationary, {5, 0})}, 0, {}},
          {{T(P::Moved, {8, 4}, {3, 4}, 1, 0.25f)}, 0, {"drag(8,4 d3,4 t0.25)"}},
          {{T(P::Ended, {8, 4})}, 0, {"exit(8,4)", "click(8,4)"}}}},
        {"a cancelled touch ends the drag without a click",
         {{{T(P::Began, {0, 0})}, 0, {"press(0,0)"}},
          {{T(P::Moved, {2, 0}, {2, 0})}, 0, {"drag(2,0 d2,0 t0.5)"}},
          {{T(P::Canceled, {2, 0})}, 0, {"exit(2,0)"}},
          {{}, 0.5f, {"zoom(0.5)"}}}},
        {"a touch that began with tap count 0 never clicks",
         {{{T(P::Began, {1, 1}, {}, 0)}, 0, {"press(1,1)"}}, {{T(P::Ended, {1, 1})}, 0, {}}}},
    };
    for (const Case& c : cases)
        Run(c);
    // The cancelled drag has cleared the moving state, and the last case began with tap count 0.
    EXPECT_FALSE(touch->isTouchMoving());
    EXPECT_EQ(touch->tapNum(), 0);
}

TEST_F(TouchStrategyTest, TwoFingerDragsAndZooms) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The zoom amount is the length of the difference between the two deltas, positive when the
    // fingers come closer. Pinch: (10,0) against (-10,0) differ by 20, and the distance falls from
    // 100 to 80, so zoom(20). Turning: the distance stays 100, but the delta (-40,80) has length
    // 89.4427, reported as negative. A difference of (3,-3), length 4.24, is still a drag, while 5
    // is already a zoom. The earlier cases lift no finger, so the last one follows an unfinished
    // gesture.
    const Case cases[] = {
        {"identical deltas",
         {{{T(P::Moved, {20, 0}, {10, 0}), T(P::Moved, {110, 0}, {10, 0}, 1, 0.25f)},
           0,
           {"drag2(20,0 110,0 d10,0 d10,0 t0.5 t0.25)"}}}},
        {"vector change (3,-3)",
         {{{T(P::Moved, {3, -3}, {3, -3}), T(P::Stationary, {100, 0})},
           0,
           {"drag2(3,-3 100,0 d3,-3 d0,0 t0.5 t0.5)"}}}},
        {"pinch in by 20",
         {{{T(P::Moved, {10, 0}, {10, 0}), T(P::Moved, {90, 0}, {-10, 0})}, 0, {"zoom(20)"}}}},
        {"spread by 20",
         {{{T(P::Moved, {-10, 0}, {-10, 0}), T(P::Moved, {110, 0}, {10, 0})}, 0, {"zoom(-20)"}}}},
        {"one finger turning at constant distance",
         {{{T(P::Moved, {60, 80}, {-40, 80}), T(P::Stationary, {0, 0})}, 0, {"zoom(-89.4427)"}}}},
        {"one finger moving along the line zooms",
         {{{T(P::Stationary, {0, 0}), T(P::Moved, {95, 0}, {-5, 0})}, 0, {"zoom(5)"}}}},
        {"NaN delta",
         {{{T(P::Moved, {1, 1}, {nan, 0}), T(P::Stationary, {50, 0})},
           0,
           {"drag2(1,1 50,0 dnan,0 d0,0 t0.5 t0.5)"}}}},
        {"stationary pair, then one ends",
         {{{T(P::Stationary, {0, 0}), T(P::Stationary, {9, 9})}, 0, {}},
          {{T(P::Stationary, {0, 0}), T(P::Ended, {9, 9})}, 0, {"exit2(0,0 9,9)"}}}},
    };
    for (const Case& c : cases)
        Run(c);
}

TEST_F(TouchStrategyTest, ThreeTouchesReportNothingAndKeepState) {
    Run({"three",
         {{{T(P::Began, {0, 0}, {}, 2)}, 0, {"press(0,0)"}},
          {{T(P::Moved, {1, 0}, {1, 0}), T(P::Moved, {5, 5}, {5, 0}), T(P::Ended, {9, 9})}, 0, {}},
          {{T(P::Ended, {3, 3}), T(P::Ended, {5, 5}), T(P::Ended, {9, 9})}, 0, {}}}});
    // The moving and ending touches left no mark: no drag was started, and the tap count is still
    // the 2 from the single press.
    EXPECT_FALSE(touch->isTouchMoving());
    EXPECT_EQ(touch->tapNum(), 2);
    // A change in the number of touches synthesizes nothing: the tap count still stands for the next end.
    Run({"back to one", {{{T(P::Ended, {4, 4})}, 0, {"click(4,4)"}}}});
}

TEST_F(TouchStrategyTest, WheelZoomsOnlyWhileNoGestureMoves) {
    // A press alone does not hold back the wheel, but a moving gesture does, even in frames where
    // both fingers rest. In the last row the exit is handled first, so the wheel zooms again in
    // that same frame.
    const Case cases[] = {
        {"wheel 0", {{{}, 0, {}}}},
        {"wheel 0.1", {{{}, 0.1f, {"zoom(0.1)"}}}},
        {"negative wheel with a press", {{{T(P::Began, {1, 2})}, -0.25f, {"press(1,2)", "zoom(-0.25)"}}}},
        {"silent while a pinch moves, back after its exit",
         {{{T(P::Moved, {10, 0}, {10, 0}), T(P::Moved, {90, 0}, {-10, 0})}, 0.1f, {"zoom(20)"}},
          {{T(P::Stationary, {10, 0}), T(P::Stationary, {90, 0})}, 0.1f, {}},
          {{T(P::Ended, {10, 0}), T(P::Ended, {90, 0})}, 0.1f, {"exit2(10,0 90,0)", "zoom(0.1)"}}}},
    };
    for (const Case& c : cases)
        Run(c);
}

} // namespace
} // namespace orn::testing
