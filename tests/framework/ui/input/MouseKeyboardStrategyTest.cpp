/*
 * Plays scripted mouse and keyboard frames through strategies set on the input manager and
 * compares the text of the actions reported in each frame. Mouse cases are tables: a row sets the
 * whole mouse state, runs one frame and names the expected records, while the strategy carries
 * presses, drags and pending clicks from row to row. Keyboard tests go from physical codes through
 * the key map to logical keys, and also cover focus and edits of a shared map. The last test runs
 * both devices through one composite strategy.
 */
#include <gtest/gtest.h>

#include "framework/ui/input/KeyBoardStrategy.h"
#include "framework/ui/input/MouseKeyboardStrategy.h"
#include "framework/ui/input/MouseStrategy.h"
#include "tests/framework/ui/input/InputRec.h"

namespace orn::testing {
namespace {

using K = eng::KeyCode;

// One frame of mouse input: position, left and right held, wheel, and what it should report.
struct MouseFrame {
    // The defaults let a row with idle buttons and nothing to report shrink to its position, as in
    // {10, 10}.
    MouseFrame(float x_, float y_, bool l = false, bool r = false, float w = 0, Lines want_ = {})
        : x(x_), y(y_), left(l), right(r), wheel(w), want(std::move(want_)) {}
    float x, y;
    bool left, right;
    float wheel;
    Lines want;
};

struct MouseCase {
    const char* name;
    std::vector<MouseFrame> frames;
};

// The cases of one test share a single strategy, so a case has to end with the buttons up and no
// click pending; otherwise its leftovers would be reported in the next case.
class MouseStrategyTest : public InputFixture {
protected:
    MouseStrategyTest() {
        mouse = std::make_shared<MouseStrategy>();
        input.SetStrategy(mouse);
    }
    void Run(const MouseCase& c) {
        int i = 0;
        for (const MouseFrame& f : c.frames) {
            // Position, both buttons and the wheel are written every frame, so nothing is held
            // over from the row before unless the row says so.
            Script().mousePosition = {f.x, f.y, 0};
            Script().mouseButtons[0] = f.left;
            Script().mouseButtons[1] = f.right;
            Script().SetAxis("Mouse ScrollWheel", f.wheel);
            // Frame() also empties the recorder, so an unexpected record fails in its own frame
            // and does not spill into the next.
            EXPECT_EQ(Frame(), f.want) << c.name << ", frame " << i;
            ++i;
        }
    }
    std::shared_ptr<MouseStrategy> mouse;
};

TEST_F(MouseStrategyTest, ClicksAndDoubleClicks) {
    // A click waits about 0.03 s after the release in case a second one follows. At 1/60 s a
    // frame, the first frame after the release is at 0.017 s and stays silent, and the second is
    // at 0.033 s and reports. In the double-click cases the second press falls inside that wait,
    // and the silent rows at the end show that the pending click was dropped.
    const MouseCase cases[] = {
        {"left click resolves in the second frame after the release",
         {{10, 10},
          {10, 10, true, false, 0, {"press(10,10)"}},
          {10, 10},
          {10, 10},
          {10, 10, false, false, 0, {"click(10,10)"}},
          {10, 10}}},
        {"second release in time: double click, no click",
         {{10, 10},
          {10, 10, true, false, 0, {"press(10,10)"}},
          {10, 10},
          {10, 10, true, false, 0, {"press(10,10)"}},
          {10, 10, false, false, 0, {"dclick(10,10)"}},
          {10, 10},
          {10, 10},
          {10, 10}}},
        {"the click is reported where the mouse is when it resolves",
         {{1, 1},
          {1, 1, true, false, 0, {"press(1,1)"}},
          {1, 1},
          {3, 3},
          {4, 4, false, false, 0, {"click(4,4)"}}}},
        {"right click: no press, two points at the mouse",
         {{5, 6}, {5, 6, false, true}, {5, 6}, {5, 6}, {5, 6, false, false, 0, {"click2(5,6 5,6)"}}}},
        {"right double click",
         {{5, 6},
          {5, 6, false, true},
          {5, 6},
          {5, 6, false, true},
          {5, 6, false, false, 0, {"dclick2(5,6 5,6)"}},
          {5, 6},
          {5, 6}}},
        {"holding still never drags",
         {{2, 2},
          {2, 2, true, false, 0, {"press(2,2)"}},
          {2, 2, true},
          {2, 2, true},
          {2, 2, true},
          {2, 2},
          {2, 2},
          {2, 2, false, false, 0, {"click(2,2)"}}}},
    };
    for (const MouseCase& c : cases)
        Run(c);
}

TEST_F(MouseStrategyTest, DragsAndTheWheel) {
    // Delta time runs from the previous drag report and not from the previous frame: the move to
    // (7,0) follows one still frame, so it reports two frames, 2/60 = 0.0333333. In the wheel case
    // the last row gives both click and zoom, because the pending click resolves before the wheel
    // is looked at.
    const MouseCase cases[] = {
        {"left drag: delta time 0 first, exit at release, click about 0.03 s later",
         {{0, 0},
          {0, 0, true, false, 0, {"press(0,0)"}},
          {5, 0, true, false, 0, {"drag(5,0 d5,0 t0)"}},
          {5, 0, true},
          {7, 0, true, false, 0, {"drag(7,0 d2,0 t0.0333333)"}},
          {7, 0, false, false, 0, {"exit(7,0)"}},
          {7, 0},
          {7, 0, false, false, 0, {"click(7,0)"}}}},
        {"right drag is two points; the left release does not end it",
         {{0, 0},
          {0, 0, false, true},
          {0, 3, false, true, 0, {"drag2(0,3 0,3 d0,3 d0,3 t0 t0)"}},
          {0, 3, true, true}, // buttons going down during a drag press nothing
          {0, 3, false, true},
          {0, 3, false, false, 0, {"exit2(0,3 0,3)"}},
          {0, 3},
          {0, 3, false, false, 0, {"click2(0,3 0,3)"}}}},
        {"wheel: zoom when idle, silent during a drag or a pending click",
         {{0, 0, false, false, 0.5f, {"zoom(0.5)"}},
          {0, 0, true, false, 0.5f, {"press(0,0)", "zoom(0.5)"}},
          {1, 0, true, false, 0.5f, {"drag(1,0 d1,0 t0)"}},
          {1, 0, false, false, 0.5f, {"exit(1,0)"}},
          {1, 0, false, false, 0.5f},
          {1, 0, false, false, 0.5f, {"click(1,0)", "zoom(0.5)"}}}},
    };
    for (const MouseCase& c : cases)
        Run(c);
}

TEST_F(MouseStrategyTest, WithoutFocusNothingIsReportedAndQueriesAnswerFalse) {
    mouse->SetMouseFocus(false);
    // With focus these rows would give a zoom, a press, a drag, an exit and a click, so every
    // empty row tests the focus check.
    Run({"no focus", {{0, 0, false, false, 1}, {0, 0, true}, {4, 4, true}, {4, 4}, {4, 4}, {4, 4}}});
    // The button goes down in a new frame, so with focus both MouseButton and MouseButtonDown
    // would have something to answer.
    Script().mouseButtons[0] = true;
    Script().SetAxis("Mouse ScrollWheel", 1);
    th().Step();
    EXPECT_FALSE(mouse->MouseButton(MouseStrategy::BUTTON_LEFT));
    EXPECT_FALSE(mouse->MouseButtonDown(MouseStrategy::BUTTON_LEFT));
    EXPECT_EQ(mouse->GetMouseAxis(), 0.0f);
    EXPECT_FALSE(mouse->isDragging());
    // Start gives the focus back.
    input.SetStrategy(mouse);
    EXPECT_TRUE(mouse->MouseFocus());
    // No frame has run since the focus came back: the queries read the input latched earlier and
    // apply the focus at the time of the call.
    EXPECT_TRUE(mouse->MouseButton(MouseStrategy::BUTTON_LEFT));
    EXPECT_EQ(mouse->GetMouseAxis(), 1.0f);
}

class KeyBoardStrategyTest : public InputFixture {
protected:
    KeyBoardStrategyTest() {
        keys = std::make_shared<KeyBoardStrategy>();
        input.SetStrategy(keys);
    }
    // Codes that are not listed keep their state, so a key stays held over later calls until it
    // appears in `up`.
    Lines Press(const std::vector<K>& down, const std::vector<K>& up = {}) {
        for (K k : down)
            Script().SetKey(k, true);
        for (K k : up)
            Script().SetKey(k, false);
        return Frame();
    }
    std::shared_ptr<KeyBoardStrategy> keys;
};

TEST_F(KeyBoardStrategyTest, LogicalKeysReportOncePerFrameInMapOrder) {
    auto map = std::make_shared<KeyMap>();
    keys->SetKeyMap(map);
    // Had the null replaced the map, the AddKeyCode calls below would not show up in the caller's
    // map.
    keys->SetKeyMap(nullptr); // ignored
    (*map)[5] = {K::Space};
    keys->AddKeyCode(1, K::A);
    keys->AddKeyCode(1, K::B); // the caller's map is the strategy's map
    EXPECT_TRUE(map->contains(1));

    struct Step {
        std::vector<K> down, up;
        Lines want;
    };
    // In the second step A goes up while B is still held, and key 1 reports keyup all the same;
    // B's own release in the third step reports it again.
    const Step steps[] = {
        {{K::A, K::B}, {}, {"keydown(1)"}},               // two codes together: one report
        {{}, {K::A}, {"keyup(1)"}},                       // any of its codes going up counts
        {{K::Space}, {K::B}, {"keydown(5)", "keyup(1)"}}, // map order: 5 was added first
        {{K::C}, {K::Space}, {"keyup(5)"}},               // unmapped codes are silent
    };
    for (const Step& s : steps)
        EXPECT_EQ(Press(s.down, s.up), s.want);

    (*map)[9] = {K::C};
    // C has been held since the last step, when it was unmapped. Mapping it now makes its release
    // report keyup(9) although no keydown(9) came before.
    EXPECT_EQ(Press({}, {K::C}), (Lines{"keyup(9)"})); // a later edit by the caller applies
    EXPECT_EQ(Press({K::C}), (Lines{"keydown(9)"}));
    EXPECT_TRUE(keys->GetKey(9));
}

TEST_F(KeyBoardStrategyTest, MapEditsAndQueries) {
    keys->AddKeyCode(1, K::A);
    keys->AddKeyCode(1, K::A); // duplicates allowed
    keys->AddKeyCode(2, K::B);
    // Takes away one of the two equal entries, so key 1 is still mapped afterwards.
    keys->RemoveKeyCode(1, K::A);
    EXPECT_TRUE(keys->ContainsKey(1));
    keys->RemoveKeyCode(1, K::A); // the last code: the key goes
    EXPECT_FALSE(keys->ContainsKey(1));
    keys->RemoveKeyCode(7, K::A); // not mapped: nothing
    keys->RemoveKey(2);
    EXPECT_FALSE(keys->ContainsKey(2));

    keys->AddKeyCode(3, K::Space);
    // A is held as well, but key 1 was removed above, so the table expects false for it even with
    // focus.
    Press({K::Space, K::A});
    struct Q {
        bool focus;
        int key;
        bool want;
    };
    const Q qs[] = {{true, 3, true}, {true, 1, false}, {false, 3, false}, {false, 1, false}};
    // Focus changes between rows without a new frame; GetKey and GetKeyDown agree because Space
    // went down in the frame just latched.
    for (const Q& q : qs) {
        keys->SetKeyBoardFocus(q.focus);
        EXPECT_EQ(keys->GetKey(q.key), q.want) << q.key << " focus " << q.focus;
        EXPECT_EQ(keys->GetKeyDown(q.key), q.want) << q.key << " focus " << q.focus;
    }
    EXPECT_TRUE(keys->AnyKey()); // the platform's flags, whatever the focus
    EXPECT_TRUE(keys->AnyKeyDown());
    EXPECT_EQ(Press({}), Lines{}); // no focus: no reports
    keys->SetKeyBoardFocus(true);
    // The release comes after the focus is back, so it is reported. A is still held, which keeps
    // AnyKey true, while no key went down in this frame.
    EXPECT_EQ(Press({}, {K::Space}), (Lines{"keyup(3)"}));
    EXPECT_TRUE(keys->AnyKey());
    EXPECT_FALSE(keys->AnyKeyDown());
}

TEST_F(KeyBoardStrategyTest, CompositeReportsMouseBeforeKeys) {
    auto both = std::make_shared<MouseKeyboardStrategy>();
    both->Keyboard().AddKeyCode(4, K::Return);
    input.SetStrategy(both);
    // Handing the composite to the manager has to set the owner on both inner strategies as well.
    EXPECT_EQ(both->Mouse().Owner, &input);
    EXPECT_EQ(both->Keyboard().Owner, &input);
    Script().mousePosition = {3, 4, 0};
    // Puts the mouse in place with the button still up, so the checked frame contains only the
    // button and the key going down.
    Frame();
    Script().mouseButtons[0] = true;
    Script().SetKey(K::Return, true);
    EXPECT_EQ(Frame(), (Lines{"press(3,4)", "keydown(4)"}));
}

} // namespace
} // namespace orn::testing
