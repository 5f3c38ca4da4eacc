/*
 * Feeds scripted input frames to the host and checks what Input reports. A test edits the frame
 * returned by Input::Script(), and Step() latches it; reads are answered from the latched frame
 * until the next step. The script keeps its contents between steps, so a control stays held until
 * the test changes it. Pressed and released edges come from comparing one latched frame with the
 * one before.
 */
#include <gtest/gtest.h>

#include "platform/engine/testing/TestHost.h"
#include "platform/engine/ui/input/InputSnapshot.h"

namespace {

using eng::Input;
using eng::KeyCode;

TEST(InputTest, ScriptedFrameReadsBackUnchangedAllFrame) {
    eng::TestHost th;
    // A reference to the live script, so later edits through s need no further call to hand them
    // over.
    eng::InputFrame& s = Input::Script();
    s.touches.push_back({3, {10, 20}, {1, -2}, 0.016f, 2, eng::TouchPhase::Moved});
    s.mousePosition = {5, 6, 0};
    s.mouseButtons[1] = true;
    s.SetAxis("Mouse ScrollWheel", 0.1f);
    s.SetAxis("X axis", -1.0f);
    s.SetButton("joystick button 0", true);
    s.SetKey(KeyCode::Space, true);
    s.joystickNames = {"Pad One"};
    EXPECT_EQ(Input::touchCount(), 0) << "nothing before the latch";

    th.Step();
    // The driver may change its script mid-frame; reads keep the latched frame.
    s.SetAxis("X axis", 1.0f);
    s.touches.clear();
    ASSERT_EQ(Input::touchCount(), 1);
    eng::Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 3);
    EXPECT_EQ(t.position, eng::Vector2(10, 20));
    EXPECT_EQ(t.deltaPosition, eng::Vector2(1, -2));
    EXPECT_FLOAT_EQ(t.deltaTime, 0.016f);
    EXPECT_EQ(t.tapCount, 2);
    EXPECT_EQ(t.phase, eng::TouchPhase::Moved);
    // An index past the last touch gives a default touch with finger 0 instead of failing.
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0);
    EXPECT_EQ(Input::mousePosition(), eng::Vector3(5, 6, 0));
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // A button number that was never set reads as not held, as does an unset axis below.
    EXPECT_FALSE(Input::GetMouseButton(7));
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.1f);
    EXPECT_FLOAT_EQ(Input::GetAxis("X axis"), -1.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("3rd axis"), 0.0f);
    EXPECT_TRUE(Input::GetButton("joystick button 0"));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_EQ(Input::GetJoystickNames(), (std::vector<std::string>{"Pad One"}));
    th.Step();
    // The edits made after the previous latch, axis at 1 and no touches, take effect now.
    EXPECT_FLOAT_EQ(Input::GetAxis("X axis"), 1.0f);
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST(InputTest, DownAndUpDeriveFromHeldState) {
    eng::TestHost th;
    eng::InputFrame& s = Input::Script();
    struct Frame {
        bool held;
        bool down, get, up;
    };
    // Rows depend on their order, because each is compared with the one before: press, hold,
    // release, idle. In the second row the button is still held, so down is false while get stays
    // true.
    const Frame frames[] = {{true, true, true, false},
                            {true, false, true, false},
                            {false, false, false, true},
                            {false, false, false, false}};
    for (const Frame& f : frames) {
        s.mouseButtons[0] = f.held;
        s.SetKey(KeyCode::A, f.held);
        s.SetButton("joystick button 4", f.held);
        th.Step();
        EXPECT_EQ(Input::GetMouseButtonDown(0), f.down);
        EXPECT_EQ(Input::GetMouseButton(0), f.get);
        EXPECT_EQ(Input::GetMouseButtonUp(0), f.up);
        // Mouse button 0 can also be read as a key code and shows the same edge.
        EXPECT_EQ(Input::GetKeyDown(KeyCode::Mouse0), f.down);
        EXPECT_EQ(Input::GetKeyDown(KeyCode::A), f.down);
        EXPECT_EQ(Input::GetKey(KeyCode::A), f.get);
        EXPECT_EQ(Input::GetKeyUp(KeyCode::A), f.up);
        EXPECT_EQ(Input::GetButtonDown("joystick button 4"), f.down);
        EXPECT_EQ(Input::GetButtonUp("joystick button 4"), f.up);
    }
}

} // namespace
