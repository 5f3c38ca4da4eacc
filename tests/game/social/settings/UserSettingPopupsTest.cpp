// The credits scroll, the account page and the terms page on the shipped layouts.
#include "game/social/settings/ui/UserSettingPopups.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/ui/RectTransform.h"
#include "tests/game/social/settings/SettingsFixture.h"

namespace skarn::test {
namespace {

using P = UserSettingProducersLogic;

// Opens the credits the way a player does, through the panel. The panel is kept between openings,
// while the popup's frame is destroyed at each close and built anew.
class CreditsTest : public SettingsTest {
protected:
    // Opens the credits popup from the panel with `text` as the credits.
    void Open(const std::string& text) {
        proto::ProdInfo prod;
        prod.set_producers(text);
        model->ProdInfo = prod;
        if (panel == nullptr) panel = OpenPanel();
        panel->OnProducersBtnClick();
        ASSERT_TRUE(StepTo(P::ID, FS::Ready));
    }
    // Looks the node up afresh at each call, because a pointer kept from an earlier opening would
    // dangle once that frame is destroyed. It gives null if the node is missing.
    eng::RectTransform* Names() {
        eng::SceneObject* o = ui::FindObj(Root(P::ID), "Names");
        return o ? dynamic_cast<eng::RectTransform*>(o->transform()) : nullptr;
    }
    UserSettingLogic* panel = nullptr;
};

TEST_F(CreditsTest, TheTextRisesInProportionToTheFrameTime) {
    // The speed is 110 units a second, so one frame moves the text by about 3.67 at 30 frames a
    // second and about 1.83 at 60. A fixed step per frame would fail one of the two.
    for (double fps : {30.0, 60.0}) {
        SCOPED_TRACE(fps);
        th().SetFrameDelta(1.0 / fps);
        Open("Credits");
        const float y0 = Names()->anchoredPosition().y;
        th().Step();
        const float y1 = Names()->anchoredPosition().y;
        th().Step();
        const float y2 = Names()->anchoredPosition().y;
        EXPECT_NEAR(y2 - y1, 110.0 / fps, 0.01);
        EXPECT_GT(y1, y0);
        Click(P::ID, "Button");
        ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(P::ID) == nullptr; }));
        th().Step(2);
    }
}

TEST_F(CreditsTest, ItClosesInTheFirstFrameAboveItsOwnHeightAndReopensFromTheTemplatePosition) {
    Open("Credits");
    const float start = Names()->anchoredPosition().y;
    const float height = Names()->rect().height;
    ASSERT_LT(start, height);
    // The number of whole frames at 60 a second before the text passes its own height. A distance
    // of 550, for example, takes 550 / 1.833 = 300 frames.
    const int frames = static_cast<int>(std::floor((height - start) / (110.0f / 60.0f)));
    // Stopping two frames early leaves room for rounding in the summed steps, so the popup must
    // still be open here.
    th().Step(frames - 2);
    EXPECT_EQ(StateOf(P::ID), FS::Ready);
    EXPECT_LE(Names()->anchoredPosition().y, height);
    // At most five more frames are allowed, which ties the close to the height and not to some
    // later timeout.
    EXPECT_TRUE(StepUntil([&] { return fm().GetFrame(P::ID) == nullptr; }, 5));
    th().Step(2);
    Open("Credits");
    // The tolerance of 2 covers the one step of about 1.83 that the text may already have made
    // when the frame is Ready.
    EXPECT_NEAR(Names()->anchoredPosition().y, start, 2.0f) << "a new frame starts over";
}

TEST_F(CreditsTest, AnEmptyTextStaysStillUntilClosed) {
    Open("");
    const float y = Names()->anchoredPosition().y;
    // Half a second at 60 frames a second would lift a moving text by 55 units, so an exact
    // comparison is fair here.
    th().Step(30);
    EXPECT_EQ(Names()->anchoredPosition().y, y);
    EXPECT_EQ(StateOf(P::ID), FS::Ready);
    Click(P::ID, "Button");
    EXPECT_TRUE(StepUntil([&] { return fm().GetFrame(P::ID) == nullptr; }));
}

class PagesTest : public SettingsTest {};

TEST_F(PagesTest, TheAccountPageShowsTheIdAndLogsOutByRestarting) {
    UserSettingLogic* panel = OpenPanel();
    panel->ensureAccountUI();
    auto account = panel->AccountLogic();
    ASSERT_NE(account, nullptr);
    UserSettingLogic* again = panel;
    // A second call must keep the first object; a new one would leave an open page driven by logic
    // that the panel no longer holds.
    panel->ensureAccountUI();
    EXPECT_EQ(again->AccountLogic(), account) << "built once";
    orn::GUIFrameInfoPtr acc = std::make_shared<orn::GUIFrameInfo>();
    acc->ID = UserSettingAccountLogic::ID;
    acc->Layer = fm().GetGUIFrameLayer("ui_popup");
    acc->ClosedType = orn::GUIFrameClosedType::Destroy;
    // The frame gets the panel's own logic object, so the later SetAid call acts on the page being
    // shown.
    acc->Logic = account;
    fm().Open(acc);
    ASSERT_TRUE(StepTo(UserSettingAccountLogic::ID, FS::Ready));
    account->SetAid("A1");
    EXPECT_EQ(TextAt(UserSettingAccountLogic::ID, "Body/Aid"), "AID: A1");
    Click(UserSettingAccountLogic::ID, "Body/Scroll View/Viewport/Content/Logout");
    // The click only schedules the restart. Doing it at once would tear down the page while its
    // own button handler was still running.
    EXPECT_EQ(app.restarts, 0) << "on the next frame";
    th().Step(2);
    EXPECT_EQ(app.restarts, 1);
}

TEST_F(PagesTest, TheTermsPageFillsItsTitleAndText) {
    auto terms = std::make_shared<UserSettingTermsLogic>();
    // A call before the layout is loaded has no label to write to and must do no harm.
    terms->SetTitle("before load"); // nothing to write yet
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = "ui_user_setting_terms";
    info->Layer = fm().GetGUIFrameLayer("ui_popup");
    info->Logic = terms;
    fm().Open(info);
    ASSERT_TRUE(StepTo(info->ID, FS::Ready));
    // Repeated after Ready, when the labels exist.
    terms->SetTitle("Terms");
    terms->SetText("Long text");
    EXPECT_EQ(TextAt(info->ID, "Title/Text"), "Terms");
    EXPECT_EQ(TextAt(info->ID, "ScrollView/Viewport/Content/Text"), "Long text");
}

} // namespace
} // namespace skarn::test
