/*
 * Runs a progress bar from the widget kit through its plain fill and percent label, then through
 * the counting animation of the blue bar that drives the same label and front image. A test sets a
 * value and reads back the text, the fill or the front colour. Results of a skipped animation are
 * there when the call returns, while animated ones change frame by frame as the test steps the
 * host.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/net/NetHooks.h"
#include "tests/framework/ui/widget/WidgetFixture.h"

namespace orn::testing {
namespace {

// Gives the unfinished text a spaced pattern, so "2 of 10" cannot be mistaken for the slash form
// "12/10"; other ids come back unchanged.
class FakeLocaliser : public ILocaliser {
public:
    std::string GetCurLanguage() override { return "en"; }
    std::string GetLocString(std::string_view id) override {
        return id == BlueProgressBar::NOT_ENOUGH_FORMAT_ID ? "{0} of {1}" : std::string(id);
    }
};

class ProgressBarTest : public WidgetFixture {
protected:
    // The hook gets the address of a member, which is already built when this body runs. The
    // destructor body clears it before loc is destroyed.
    ProgressBarTest() { NetHooks::SetLocaliser(&loc); }
    ~ProgressBarTest() override { NetHooks::SetLocaliser(nullptr); }

    std::string Label() const { return parts.label->text(); }
    bool IsComplete() const { return parts.front->color() == BlueProgressBar::COMPLETE_COLOR; }

    FakeLocaliser loc;
    uikit::ProgressBarParts parts = uikit::MakeProgressBar(canvasObj);
};

TEST_F(ProgressBarTest, PercentClampsAndRefreshesOnlyOnChange) {
    OrnProgressBar* bar = parts.bar;
    th().Step();
    bar->SetPercent(0.2f);
    EXPECT_FLOAT_EQ(parts.front->fillAmount, 0.2f);
    // Baseline for the counts below: 1.7 clamps to 1.0 and adds one refresh, then 1.0 and 3.0 both
    // end at the stored 1.0 and add none.
    const int n = bar->refreshCount();
    bar->SetPercent(1.7f);
    EXPECT_EQ(bar->Percent(), 1.0f);
    EXPECT_EQ(parts.front->fillAmount, 1.0f);
    EXPECT_EQ(bar->refreshCount(), n + 1);
    bar->SetPercent(1.0f);
    bar->SetPercent(3.0f);
    th().Step();
    EXPECT_EQ(bar->refreshCount(), n + 1) << "the same value again does not refresh";
    bar->SetPercent(-2.0f);
    EXPECT_EQ(bar->Percent(), 0.0f);
}

TEST_F(ProgressBarTest, AutomaticLabelHasPrefixAndTwoDecimals) {
    OrnProgressBar* bar = parts.bar;
    bar->autoDisplayPercentInLabel = true;
    bar->prefixForAutoPercentLabel = "P";
    bar->SetPercent(0.5f);
    EXPECT_EQ(Label(), "P<b>50.00%</b>");
    bar->SetShowLabel(false);
    EXPECT_FALSE(parts.label->sceneObject()->activeSelf());
    bar->SetPercent(0.25f);
    EXPECT_EQ(Label(), "P<b>50.00%</b>") << "a hidden label is not rewritten";
}

TEST_F(ProgressBarTest, BlueAnimationTurnsCompleteOnlyInItsLastUpdate) {
    BlueProgressBar* blue = parts.blue;
    blue->SetProgress(0, 10, true, false, false);
    EXPECT_EQ(Label(), "0 of 10");
    int finished = 0;
    blue->AnimFinishCallback = [&finished] { ++finished; };
    blue->SetProgress(10, 10, false, false, false);
    std::vector<std::string> texts;
    std::vector<bool> complete;
    // Sampling after each step makes the last entry the frame that ended the animation. The cap of
    // 100 keeps a run that never ends from hanging the test.
    while (blue->animStarted() && texts.size() < 100) {
        th().Step();
        texts.push_back(Label());
        complete.push_back(IsComplete());
    }
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(texts.back(), "10/10");
    EXPECT_TRUE(complete.back());
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
        EXPECT_FALSE(complete[i]) << i;
        EXPECT_NE(texts[i].find(" of 10"), std::string::npos) << texts[i];
    }
    EXPECT_EQ(blue->curValue, 10);
    EXPECT_EQ(blue->maxValue, 10);
}

TEST_F(ProgressBarTest, BlueTexts) {
    // A maximum of 0 shows the bare number and counts as complete. 30000000 * 100 does not fit in
    // 32 bits, so the 75% row catches a percentage worked out in that width. With 5 of -10 the
    // slash form appears although the bar is not complete.
    struct Case {
        std::int32_t cur, max;
        bool pct;
        const char* text;
        bool complete;
    } cases[] = {
        {5, 0, false, "5", true},         {5, 0, true, "5", true},
        {1, 3, true, "33%", false},       {30000000, 40000000, true, "75%", false},
        {3, 3, true, "100%", true},       {12, 10, false, "12/10", true},
        {2, 10, false, "2 of 10", false}, {-5, 10, false, "-5 of 10", false},
        {5, -10, false, "5/-10", false},
    };
    for (const Case& c : cases) {
        parts.blue->SetProgress(c.cur, c.max, true, false, c.pct);
        EXPECT_EQ(Label(), c.text) << c.cur << "/" << c.max;
        EXPECT_EQ(IsComplete(), c.complete) << c.cur << "/" << c.max;
    }
    parts.blue->SetProgress(5, 0, true, false, false);
    EXPECT_EQ(parts.bar->Percent(), 1.0f) << "a maximum of 0 is a full bar";
}

TEST_F(ProgressBarTest, SkipAnimShowsAtOnceAndTheRunningAnimationReplacesIt) {
    BlueProgressBar* blue = parts.blue;
    blue->SetProgress(0, 10, true, false, false);
    blue->SetProgress(10, 10, false, false, false);
    th().Step(3);
    // The skipping call writes its own text but does not stop the earlier run, so one frame later
    // the label counts towards 10 again and ends at "10/10".
    blue->SetProgress(7, 20, true, false, false);
    EXPECT_EQ(Label(), "7 of 20");
    EXPECT_EQ(blue->curValue, 7);
    th().Step();
    EXPECT_NE(Label().find(" of 10"), std::string::npos) << Label();
    th().StepUntil([&] { return !blue->animStarted(); });
    EXPECT_EQ(Label(), "10/10");
}

TEST_F(ProgressBarTest, SkipTextAnimJumpsTheNumberWhileTheFillAnimates) {
    BlueProgressBar* blue = parts.blue;
    blue->SetProgress(0, 10, true, false, false);
    blue->SetProgress(8, 10, false, true, false);
    th().Step();
    EXPECT_EQ(Label(), "8 of 10");
    EXPECT_LT(parts.bar->Percent(), 0.8f);
}

} // namespace
} // namespace orn::testing
