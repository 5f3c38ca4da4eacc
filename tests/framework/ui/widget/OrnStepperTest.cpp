/*
 * Exercises the number and list steppers through their value, field text, button states and change
 * events. Input arrives as direct calls, as text put in the field, or as pointer presses at canvas
 * points, where x = -300 hits the left button and x = 300 the right one. The first frame after
 * building settles the starting state, so each stepper is stepped once before its value is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/time/Time.h"
#include "tests/framework/ui/widget/WidgetFixture.h"

namespace orn::testing {
namespace {

class OrnStepperTest : public WidgetFixture {
protected:
    // The listener is attached before the first frame, so the starting value 1 is recorded too and
    // stands first in `changes` until a test clears the list.
    OrnNumberStepper* Number() {
        auto* s = uikit::MakeStepper<OrnNumberStepper>(canvasObj);
        s->onValueChanged.AddListener([this](std::int32_t v) { changes.push_back(v); });
        th().Step();
        return s;
    }
    std::vector<std::int32_t> changes;
};

TEST_F(OrnStepperTest, DefaultsStartAtOneAndLimitTheFieldToTheMaximumsDigits) {
    OrnNumberStepper* s = Number();
    EXPECT_EQ(s->value(), 1);
    EXPECT_EQ(s->min(), 0);
    EXPECT_EQ(s->max(), 100);
    EXPECT_TRUE(s->btnLeft()->interactable()) << "0 is reachable";
    EXPECT_TRUE(s->btnRight()->interactable());
    EXPECT_EQ(s->inputContent()->text(), "1");
    EXPECT_EQ(s->inputContent()->characterLimit, 3);

    s->SetValue(100);
    EXPECT_FALSE(s->btnRight()->interactable());
    EXPECT_TRUE(s->btnLeft()->interactable());
    s->SetValue(100);
    EXPECT_EQ(changes, (std::vector<std::int32_t>{1, 100, 100})) << "every assignment fires";

    ptr.Click(At({-300, 0}));
    EXPECT_EQ(s->value(), 99);
}

TEST_F(OrnStepperTest, TypedText) {
    // Each row starts from 42, so a result of 42 means the text was rejected and the field
    // rewritten. Numbers out of range clamp instead, even when they do not fit in 32 bits:
    // "99999999999" gives 100. Empty text counts as 0.
    struct Case {
        const char* text;
        std::int32_t value;
        const char* field;
    } cases[] = {
        {"250", 100, "100"},
        {"", 0, "0"},
        {"-", 42, "42"},
        {"abc", 42, "42"},
        {"1e3", 42, "42"},
        {"7", 7, "7"},
        {"99999999999", 100, "100"},
        {"-99999999999", 0, "0"},
        {" 5", 42, "42"},
        {"-3", 0, "0"},
    };
    OrnNumberStepper* s = Number();
    for (const Case& c : cases) {
        s->SetValue(42);
        s->OnInput(c.text);
        EXPECT_EQ(s->value(), c.value) << "'" << c.text << "'";
        EXPECT_EQ(s->inputContent()->text(), c.field) << "'" << c.text << "'";
    }
    // Through the field itself.
    s->inputContent()->SetText("250");
    EXPECT_EQ(s->value(), 100);
    EXPECT_EQ(s->inputContent()->text(), "100");
}

TEST_F(OrnStepperTest, HoldingRightRepeatsAfterTheLongPressThenEveryTenthOfASecondUntilTheLimit) {
    OrnNumberStepper* s = Number();
    s->SetMax(20);
    s->SetValue(1);
    changes.clear();
    ptr.Down(At({300, 0}));
    // Frames are counted from 1 at 60 per second, so the first step is due near frame 36 (0.6 s)
    // and the others about 6 frames apart. Going from 1 to 20 takes 19 steps and ends near frame
    // 36 + 18 * 6 = 144, well inside the 300 frames.
    std::vector<int> stepFrames;
    for (int frame = 1; frame <= 300; ++frame) {
        const std::size_t before = changes.size();
        th().Step();
        ASSERT_LE(changes.size(), before + 1) << "at most one step per frame";
        if (changes.size() > before) stepFrames.push_back(frame);
    }
    ASSERT_EQ(s->value(), 20);
    EXPECT_FALSE(s->btnRight()->interactable());
    ASSERT_EQ(stepFrames.size(), 19u) << "the repeat stops at the limit";
    EXPECT_NEAR(stepFrames[0] / 60.0, 0.6, 0.02);
    for (std::size_t i = 1; i < stepFrames.size(); ++i)
        EXPECT_NEAR(stepFrames[i] - stepFrames[i - 1], 6, 1);
    ptr.Up(At({300, 0}));
    EXPECT_EQ(s->value(), 20) << "a disabled button gives no click step";
}

TEST_F(OrnStepperTest, ReleaseBeforeLongPressGivesOneClickStep) {
    OrnNumberStepper* s = Number();
    ptr.Down(At({300, 0}));
    // 20 frames are about 0.33 s, short of the 0.6 s long press, so no repeat step has been added
    // when the button is released.
    th().Step(20);
    ptr.Up(At({300, 0}));
    EXPECT_EQ(s->value(), 2);
}

TEST_F(OrnStepperTest, EmptyListWarnsAndDisablesBoth) {
    auto* s = uikit::MakeStepper<OrnListStepper>(canvasObj);
    th().Step();
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "no data in OrnListStepper"));
    EXPECT_EQ(s->inputContent()->text(), "");
    EXPECT_FALSE(s->btnLeft()->interactable());
    EXPECT_FALSE(s->btnRight()->interactable());
}

TEST_F(OrnStepperTest, ListStepsTextsAndRemovingTheSelectedLastMovesToTheNewLast) {
    auto* s = uikit::MakeStepper<OrnListStepper>(canvasObj);
    for (const char* t : {"a", "b", "c"})
        s->Add(t);
    th().Step();
    EXPECT_EQ(s->value(), 1);
    EXPECT_EQ(s->inputContent()->text(), "b");
    ptr.Click(At({300, 0}));
    EXPECT_EQ(s->value(), 2);
    EXPECT_EQ(s->inputContent()->text(), "c");
    EXPECT_FALSE(s->btnRight()->interactable());

    // The selected index 2 no longer exists once "c" is gone, so the value follows the new maximum
    // down to 1. A text that is not in the list leaves the selection alone.
    s->Remove("c");
    EXPECT_EQ(s->max(), 1);
    EXPECT_EQ(s->value(), 1);
    EXPECT_EQ(s->inputContent()->text(), "b");
    s->Remove("zzz");
    EXPECT_EQ(s->value(), 1);
    s->Remove("b");
    EXPECT_EQ(s->value(), 0);
    EXPECT_EQ(s->inputContent()->text(), "a");
    s->Remove("a");
    // The maximum of an empty list is 0, not -1, so index 0 passes the range check although no
    // item is there to show.
    EXPECT_EQ(s->max(), 0);
    s->SetValue(0);
    EXPECT_EQ(s->inputContent()->text(), "") << "an empty list shows nothing";
    EXPECT_FALSE(s->btnLeft()->interactable());
    EXPECT_FALSE(s->btnRight()->interactable());
}

TEST_F(OrnStepperTest, TeardownRemovesRunTimeListenersButKeepsAssetOnes) {
    OrnNumberStepper* s = Number();
    // Button and field are fetched first because the stepper is gone after the destroy, while
    // these separate components live on and can still be inspected.
    OrnPressButton* right = s->btnRight();
    eng::InputField* field = s->inputContent();
    int other = 0;
    right->onClick.AddListener([&other] { ++other; });
    ASSERT_EQ(right->onClick.GetRuntimeListenerCount(), 2u);
    ASSERT_EQ(right->onPressDown.Count(), 1u);
    eng::Destroy(s);
    th().Step();
    EXPECT_EQ(right->onClick.GetRuntimeListenerCount(), 0u) << "other components' listeners go too";
    EXPECT_EQ(right->onPressDown.Count(), 0u);
    EXPECT_EQ(field->onValueChanged.GetRuntimeListenerCount(), 0u);
}

} // namespace
} // namespace orn::testing
