// The publisher SDK's callbacks reach the settings panel from the fake's own thread through the listener's
// main-thread dispatch; none reaches a destroyed panel.
#include <gtest/gtest.h>

#include <string>

#include "game/services/MarloSDKListener.h"
#include "game/services/MarloSDKProxy.h"
#include "game/ui/CommonDialog.h"
#include "tests/game/social/settings/SettingsFixture.h"

namespace skarn::test {
namespace {

using eng::sdk::MarloCallback;
using eng::sdk::MarloSDKFake;
const char* const DIALOG = CommonDialogLogic::RES_ID;

class SettingsSdkTest : public SettingsTest {
protected:
    // Fires `cb` from the fake's thread and steps until the listener has dispatched it.
    void Deliver(MarloCallback cb) {
        // The order matters. Emit hands the callback to the fake's thread, WaitIdle waits until
        // that thread has passed it to the listener, and only then can the steps on the main
        // thread dispatch it. Stepping earlier could find nothing to dispatch.
        MarloSDKFake::Current()->Emit(std::move(cb));
        ASSERT_TRUE(MarloSDKFake::Current()->WaitIdle());
        th().Step(2);
    }
    int Lines(const std::string& text) {
        int n = 0;
        for (const auto& l : th().Lines())
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }
    bool AnyLineHas(const std::string& text) { return Lines(text) > 0; }
};

TEST_F(SettingsSdkTest, CallbacksLogWithoutTheTokenAndAFinishedSwitchOffersARestart) {
    ASSERT_NE(OpenPanel(), nullptr);
    th().ClearLines();
    // The token is passed in but must stay out of the log: the line holds the result, the id 42
    // and the login type, with "quick" turned into TYPE_QUICK_LOGIN.
    Deliver(MarloCallback::BindFinish(true, 42, "secret-bind-token", "quick"));
    EXPECT_EQ(Lines("OnMarloBindResult:True,42,TYPE_QUICK_LOGIN"), 1);
    Deliver(MarloCallback::SwitchAccountFailed("marlo", 7));
    EXPECT_EQ(Lines("OnMarloSwitchAccountFailed:TYPE_MARLO_LOGIN,7"), 1);
    EXPECT_EQ(fm().GetFrame(DIALOG), nullptr) << "a failure shows nothing";
    Deliver(MarloCallback::Identified());
    EXPECT_EQ(Lines("identified success"), 1);

    Deliver(MarloCallback::SwitchAccountFinish(43, "secret-switch-token", "marlo"));
    EXPECT_EQ(Lines("OnMarloSwitchAccountFinish:43,TYPE_MARLO_LOGIN"), 1);
    // Checked after both callbacks, so neither token may have reached any line since the log was
    // cleared.
    EXPECT_FALSE(AnyLineHas("secret-bind-token"));
    EXPECT_FALSE(AnyLineHas("secret-switch-token"));
    ASSERT_TRUE(StepTo(DIALOG, FS::Ready));
    EXPECT_EQ(TextAt(DIALOG, "Title/Text"), "MS_ID_MARLO_SDK_RESTART_TITLE");
    EXPECT_EQ(TextAt(DIALOG, "Body/Content"), "MS_ID_MARLO_SDK_RESTART_BODY");
    auto* cancel = ui::FindObj(Root(DIALOG), "BottomButtons/Cancel");
    // The button may be absent or just inactive; both count as not offered.
    EXPECT_FALSE(cancel != nullptr && cancel->activeSelf()) << "one button only";
    Click(DIALOG, "BottomButtons/Confirm");
    ASSERT_TRUE(StepUntil([&] { return app.restarts == 1; }));
}

TEST_F(SettingsSdkTest, NoCallbackReachesADestroyedPanel) {
    ASSERT_NE(OpenPanel(), nullptr);
    fm().Close(UserSettingLogic::ID);
    ASSERT_TRUE(StepTo(UserSettingLogic::ID, FS::Hide));
    th().ClearLines();
    Deliver(MarloCallback::Identified());
    // This is also the control for the second half: it proves that the callback is logged while
    // the panel exists, so the zero counts below mean something.
    EXPECT_EQ(Lines("identified success"), 1) << "a hidden panel still hears the SDK";

    orn::GUIFrame* f = fm().GetFrame(UserSettingLogic::ID);
    ASSERT_NE(f, nullptr);
    // This close destroys the frame, unlike the first one, which only hid it.
    f->Close(true, nullptr);
    // The fixture's own reference to the frame's information must go too, or it could keep the
    // panel's logic alive and listening.
    panelInfo.reset();
    th().Step(3);
    th().ClearLines();
    Deliver(MarloCallback::Identified());
    // A finished switch is the callback that opens the restart dialog, so it would show most
    // clearly if a dead panel were still reached.
    Deliver(MarloCallback::SwitchAccountFinish(43, "t", "marlo"));
    EXPECT_EQ(Lines("identified success"), 0);
    EXPECT_EQ(Lines("OnMarloSwitchAccountFinish"), 0);
    EXPECT_EQ(fm().GetFrame(DIALOG), nullptr);
}

} // namespace
} // namespace skarn::test
