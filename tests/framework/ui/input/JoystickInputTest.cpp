/*
 * Plays scripted gamepad frames against a JoystickInput and checks which layout it picks, what its
 * axes and buttons answer, and how its buffer prints. A frame has a fixed order: write the script,
 * step the host so the input is latched, then tick the reader, which fills the buffer the queries
 * read. The layout is chosen from the first pad's name when the number of pads changes, so the
 * tests steer it through the length of the name list as much as through the names.
 */
#include <gtest/gtest.h>

#include "framework/ui/input/JoystickInput.h"
#include "platform/engine/ui/input/InputSnapshot.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

using Type = JoystickInput::JoystickInputType;

class JoystickInputTest : public CoreFixture {
protected:
    // Latches the scripted pads and ticks the reader, as a caller does once per frame.
    void Tick(std::vector<std::string> names) {
        // The list is replaced as a whole. The step has to come before the tick, or the reader
        // would see the pads and controls of the previous frame.
        eng::Input::Script().joystickNames = std::move(names);
        th().Step();
        pad.Tick(1.0f / 60.0f);
    }
    void Hold(int button, bool held = true) {
        eng::Input::Script().SetButton("joystick button " + std::to_string(button), held);
    }
    JoystickInput pad;
};

TEST_F(JoystickInputTest, NoPadIsDisabledWithNeutralAnswers) {
    // A button and an axis are live here, so the neutral answers below come from the missing pad
    // and not from idle input.
    Hold(14);
    eng::Input::Script().SetAxis("X axis", 1);
    Tick({});
    EXPECT_FALSE(pad.IsEnabled());
    // Relies on the enum values starting at 0 with Pause as the highest; a type numbered above
    // Pause would not be visited.
    for (int t = 0; t <= static_cast<int>(Type::Pause); ++t) {
        EXPECT_EQ(pad.GetAxis(static_cast<Type>(t)), 0.0f) << t;
        EXPECT_FALSE(pad.GetButton(static_cast<Type>(t))) << t;
    }
}

TEST_F(JoystickInputTest, LayoutByFirstPadName) {
    struct Case {
        const char* name;
        bool enabled;
        float dpadX, stickX; // with "X axis" at 0.5 and buttons 7 and 5 held
    };
    // The first name contains both "basic" and "extended". Its D-pad answers the raw axis value
    // 0.5, so the basic layout won; in the extended layout the same axis feeds the left stick and
    // buttons feed the D-pad.
    const Case cases[] = {
        {"pad basic extended", true, 0.5f, 0.0f}, // the first configuration that matches wins
        {"extended pad", true, -1.0f, 0.5f},      // button 7 before button 5
        {"Basic pad", false, 0.0f, 0.0f},         // case-sensitive
    };
    for (const Case& c : cases) {
        // Each case needs a new reader: the name list has two entries every time, so a shared
        // reader would see no change in count and keep the first case's layout.
        JoystickInput fresh;
        eng::Input::Script().SetAxis("X axis", 0.5f);
        Hold(7);
        Hold(5);
        Hold(14);
        eng::Input::Script().joystickNames = {c.name, "second pad"};
        th().Step();
        fresh.Tick(0);
        EXPECT_EQ(fresh.IsEnabled(), c.enabled) << c.name;
        EXPECT_EQ(fresh.GetAxis(Type::DPadX), c.dpadX) << c.name;
        EXPECT_EQ(fresh.GetAxis(Type::LeftStickX), c.stickX) << c.name;
        EXPECT_EQ(fresh.GetButton(Type::A), c.enabled) << c.name;
        // Holding the A button does not satisfy AB, and asking a button type for an axis value
        // gives 0.
        EXPECT_FALSE(fresh.GetButton(Type::AB)) << c.name;
        EXPECT_EQ(fresh.GetAxis(Type::A), 0.0f) << c.name;
        EXPECT_TRUE(th().HasLine(eng::LogKind::Info, std::string("joysticks[0]:") + c.name)) << c.name;
    }
}

TEST_F(JoystickInputTest, ExtendedLayoutReadsEveryControl) {
    Tick({"extended"});
    struct Axis {
        const char* name;
        float raw;
        Type type;
        float want;
    };
    // The two Y axes change sign on the way through, so raw 0.5 reads as -0.5; the X axes pass
    // unchanged.
    const Axis axes[] = {{"X axis", 0.25f, Type::LeftStickX, 0.25f},
                         {"Y axis", 0.5f, Type::LeftStickY, -0.5f},
                         {"3rd axis", -0.75f, Type::RightStickX, -0.75f},
                         {"4th axis", 1.0f, Type::RightStickY, -1.0f}};
    for (const Axis& a : axes)
        eng::Input::Script().SetAxis(a.name, a.raw);
    struct Button {
        int number;
        Type type;
    };
    const Button buttons[] = {{15, Type::X},           {12, Type::Y},
                              {14, Type::A},           {13, Type::B},
                              {10, Type::LeftTrigger}, {11, Type::RightTrigger},
                              {8, Type::LeftShoulder}, {9, Type::RightShoulder},
                              {0, Type::Pause}};
    for (const Button& b : buttons)
        Hold(b.number);
    Hold(6);
    Tick({"extended"});
    for (const Axis& a : axes)
        EXPECT_EQ(pad.GetAxis(a.type), a.want) << a.name;
    for (const Button& b : buttons)
        EXPECT_TRUE(pad.GetButton(b.type)) << b.number;
    // Comes from button 6, held above but left out of the table because it acts as an axis and not
    // as a button.
    EXPECT_EQ(pad.GetAxis(Type::DPadY), -1.0f);
    // Triggers, shoulders and Pause are held too, but the text has no field for them.
    EXPECT_EQ(pad.buffer()->Format(), "A:True B:True X:True Y:True DPADX:0 DPADY:-1 LeftStickX:0.25 "
                                      "LeftStickY:-0.5 RightStickX:-0.75 RightStickY:-1");
}

TEST_F(JoystickInputTest, ConfigurationIsChosenOnlyWhenTheCountChanges) {
    eng::Input::Script().SetAxis("Y axis", 0.5f);
    Tick({"basic"});
    EXPECT_EQ(pad.GetAxis(Type::DPadY), -0.5f);
    Tick({"unknown"}); // same count: the basic layout stays
    EXPECT_TRUE(pad.IsEnabled());
    Tick({"unknown", "other"}); // the count changed, nothing matches: disabled, the old buffer answers
    EXPECT_FALSE(pad.IsEnabled());
    // The axis returns to 0, yet the next tick still answers -0.5, because a disabled reader
    // leaves its buffer alone. Only the empty list below resets it.
    eng::Input::Script().SetAxis("Y axis", 0.0f);
    Tick({"unknown", "other"});
    EXPECT_EQ(pad.GetAxis(Type::DPadY), -0.5f);
    Tick({});
    EXPECT_EQ(pad.GetAxis(Type::DPadY), 0.0f);
    int logged = 0;
    for (const std::string& l : th().Lines(eng::LogKind::Info))
        logged += l.find("joysticks[0]:") != std::string::npos;
    // One line for the change from no pad to one and one for the change to two; neither the
    // renamed pad nor the empty list logs.
    EXPECT_EQ(logged, 2);
}

TEST_F(JoystickInputTest, FormatOfAFreshBufferAndOfNumbers) {
    EXPECT_EQ(JoystickInput::InputBuffer{}.Format(),
              "A:False B:False X:False Y:False DPADX:0 DPADY:0 LeftStickX:0 LeftStickY:0 RightStickX:0 "
              "RightStickY:0");
    JoystickInput::InputBuffer b;
    // Negative zero must print without its sign, and 123456.5 needs more than six significant
    // digits to keep its .5.
    b.DPadX = -0.0f;
    b.DPadY = 0.1f;
    b.LeftStickX = 1e-7f;
    b.RightStickY = 123456.5f;
    b.B = true;
    EXPECT_EQ(b.Format(), "A:False B:True X:False Y:False DPADX:0 DPADY:0.1 LeftStickX:1e-07 LeftStickY:0 "
                          "RightStickX:0 RightStickY:123456.5");
}

} // namespace
} // namespace orn::testing
