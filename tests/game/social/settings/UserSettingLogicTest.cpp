// The settings panel on the shipped layout: labels, the refresh from the record, changes through the
// server, and the buttons by authenticator.
#include "game/social/settings/ui/UserSettingLogic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/sound/MusicMgr.h"
#include "framework/core/sound/SoundMgr.h"
#include "framework/ui/layout/LayoutHelpers.h"
#include "framework/ui/screens/CommonToast.h"
#include "game/rooms/RoomSeams.h"
#include "game/services/PushNotificationService.h"
#include "game/social/user/UserModel.h"
#include "game/ui/CommonPopup.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/RectTransform.h"
#include "protocol/user.pb.h"
#include "tests/game/rooms/ShowroomDoubles.h"
#include "tests/game/social/settings/SettingsFixture.h"

namespace skarn::test {
namespace {

// The switches that are toggle components. Music and Sound are missing on purpose: they are plain
// buttons whose state shows in an image and a label, so ExpectAll checks them apart.
const char* const TOGGLES[] = {"Privacy/PmOfStranger", "Privacy/FriendConfirm",      "Privacy/FriendNearby",
                               "Privacy/JoinMatch",    "Notification/OpenChest",     "Notification/PrivateMessage",
                               "Notification/FriendRequest"};

class UserSettingLogicTest : public SettingsTest {
protected:
    // The service is added in the constructor, which runs before SetUp and before a test opens the
    // panel, so the panel finds it on its first refresh. The manager owns it and pns only points
    // to it.
    UserSettingLogicTest() {
        pns = gm().AddService(std::make_unique<PushNotificationService>(PushNotificationService::PushNotificationProviderType::JPush,
                                                                        std::make_unique<PushNotificationEvents>()));
    }
    orn::UserSettingToggle* Toggle(const char* path) {
        return ui::FindComp<orn::UserSettingToggle>(Root(UserSettingLogic::ID), Panel(path));
    }
    // The image is the off sign of a Music or Sound switch: it is shown while the setting is off.
    // A missing object counts as not shown.
    bool ImageShown(const char* sw) {
        eng::SceneObject* o = ui::FindObj(Root(UserSettingLogic::ID), Panel(std::string(sw) + "/Image"));
        return o != nullptr && o->activeSelf();
    }
    std::string Label(const char* path) {
        return TextAt(UserSettingLogic::ID, Panel(std::string(path) + "/IconText/Text"));
    }
    // Calls the click handler on the component itself with a default event, so no screen position
    // or hit test is involved.
    void TapToggle(const char* path) {
        eng::PointerEvent e;
        Toggle(path)->OnPointerClick(e);
    }
    // Gives all nine settings the same raw text. The text is stored as it is, so values that
    // should not count as on, such as "Y" or "n", can be tried too.
    static proto::UserSetting AllOf(const std::string& v) {
        proto::UserSetting s;
        s.set_music(v);
        s.set_sound(v);
        s.set_pmofstranger(v);
        s.set_friendconfirm(v);
        s.set_friendnearby(v);
        s.set_joinmatch(v);
        s.set_openchest(v);
        s.set_privatemessage(v);
        s.set_friendrequest(v);
        return s;
    }
    // Checks that the whole panel agrees with one state, together with what lies behind it. For
    // off, the two images are shown, both labels read OFF, music and sound are muted, the seven
    // toggles are off and chest changes are not followed.
    void ExpectAll(bool on) {
        EXPECT_EQ(ImageShown("System/Music"), !on);
        EXPECT_EQ(ImageShown("System/Sound"), !on);
        const std::string label = on ? "MS_ID_USER_SETTING_SWITCH_ON" : "MS_ID_USER_SETTING_SWITCH_OFF";
        EXPECT_EQ(Label("System/Music"), label);
        EXPECT_EQ(Label("System/Sound"), label);
        EXPECT_EQ(gm().MusicMgr().Mute(), !on);
        EXPECT_EQ(gm().SoundMgr().Mute(), !on);
        for (const char* t : TOGGLES)
            EXPECT_EQ(Toggle(t)->isOn(), on) << t;
        // Shows that the chest setting reached the notification service and not just its toggle on
        // the panel.
        EXPECT_EQ(pns->Events()->FollowsChestChanges(), on);
    }
    PushNotificationService* pns = nullptr;
};

TEST_F(UserSettingLogicTest, RootLoadWritesTheTitleVersionAccountAndLanguageLabels) {
    auto* bar = gm().AddView(std::make_unique<RecordingTopBarView>());
    auto* user = gm().AddModel(std::make_unique<UserModel>());
    user->Aid = "A77";
    AppDef::Version = "3.2.1";
    LocalizationMgr& loc = LocalizationMgr::Instance();
    loc.GameLanguageDict.clear();
    // The label is looked up in the dictionary by the current code, so the entry must be there
    // before the panel loads.
    loc.GameLanguageDict.insert_or_assign(loc.GetCurLanguage(), "Current Tongue");
    OpenPanel();
    const std::string panelTitle = std::to_string(static_cast<int>(ITopBar::TopBarStyle::PanelTitle));
    // The recorder joins the frame's id, the style's number and the title key with colons. A
    // single entry also proves that the bar was styled once.
    EXPECT_EQ(bar->styles, (std::vector<std::string>{"ui_user_setting:" + panelTitle + ":MS_ID_USER_SETTING_TITLE"}));
    EXPECT_EQ(TextAt(UserSettingLogic::ID, Panel("System/Bottom/Version")), "MS_ID_USER_SETTING_LABEL_VERSION 3.2.1");
    EXPECT_EQ(TextAt(UserSettingLogic::ID, Panel("System/Bottom/Aid")), "MS_ID_USER_SETTING_LABEL_AID A77");
    EXPECT_EQ(Label("System/Lang"), "Current Tongue");
    EXPECT_EQ(Label("System/Graphics"), "MS_ID_USER_SETTING_GRAPHICS_AUTO");
}

TEST_F(UserSettingLogicTest, AnUnofferedLanguageLeavesTheLanguageLabelEmpty) {
    LocalizationMgr::Instance().GameLanguageDict.clear();
    OpenPanel();
    EXPECT_EQ(Label("System/Lang"), "");
}

// The panel is hidden and shown again, so each case starts from what the last one left on the
// screen. The order makes the switches go on, off, on and off again, which a refresh done only at
// the first load would fail.
TEST_F(UserSettingLogicTest, RefreshFollowsTheRecordAtEveryOpening) {
    struct Case {
        const char* value; // nullptr: no record at all
        bool on;
    };
    for (const Case& c : {Case{"y", true}, Case{"", false}, Case{"Y", false}, Case{nullptr, false},
                          Case{"y", true}, Case{"n", false}}) {
        SCOPED_TRACE(c.value ? c.value : "<no record>");
        // A missing record must look the same as one in which every setting is off.
        if (c.value) model->Setting = AllOf(c.value);
        else model->Setting.reset();
        OpenPanel();
        ExpectAll(c.on);
        fm().Close(UserSettingLogic::ID);
        // The next opening counts as a new one only after the panel has reached Hide.
        ASSERT_TRUE(StepTo(UserSettingLogic::ID, FS::Hide));
    }
}

class UserSettingChangeTest : public UserSettingLogicTest {
protected:
    void SetUp() override { UseServer(); }
    // Decodes the bodies that the server received, in order of arrival, into pairs of key and
    // wanted value.
    std::vector<std::pair<std::string, bool>> Sent() {
        std::vector<std::pair<std::string, bool>> out;
        for (const auto& r : world->Requests("/user_setting/set")) {
            proto::UserSettingReq req;
            EXPECT_TRUE(req.ParseFromString(r.body));
            out.emplace_back(req.key(), req.value());
        }
        return out;
    }
    // Waits for two things in turn. The server having n requests does not mean that the answers
    // were handled, so the second wait lasts until the screen blocker is released.
    bool Answered(std::size_t n) {
        return StepUntil([&] { return world->Requests("/user_setting/set").size() >= n; }) && StepUntil([&] {
                   return hooks.blocker.blocks == 0;
               });
    }
};

// The two records differ on purpose: music is on at the server and off locally. The click must ask
// for true, the opposite of the local value, and the server's answer must then unmute the music.
TEST_F(UserSettingChangeTest, AClickAsksForTheOppositeOfTheRecordAndTheAnswerRefreshes) {
    proto::UserSetting server = AllOf("");
    server.set_music("y");
    world->SetSetting("u1", server);
    model->Setting = AllOf("");
    OpenPanel();
    EXPECT_TRUE(gm().MusicMgr().Mute());
    Click(UserSettingLogic::ID, Panel("System/Music"));
    ASSERT_TRUE(StepUntil([&] { return !gm().MusicMgr().Mute(); }));
    EXPECT_EQ(Sent(), (std::vector<std::pair<std::string, bool>>{{"music", true}}));
    EXPECT_FALSE(ImageShown("System/Music"));
    EXPECT_EQ(Label("System/Music"), "MS_ID_USER_SETTING_SWITCH_ON");
}

// With no record a setting counts as off, so its opposite is on. The test waits for the first
// answer before the second click, which keeps the two requests apart.
TEST_F(UserSettingChangeTest, WithoutARecordEveryClickAsksForOn) {
    model->Setting.reset();
    OpenPanel();
    ExpectAll(false);
    TapToggle("Privacy/JoinMatch");
    ASSERT_TRUE(Answered(1));
    Click(UserSettingLogic::ID, Panel("System/Sound"));
    ASSERT_TRUE(Answered(2));
    EXPECT_EQ(Sent(), (std::vector<std::pair<std::string, bool>>{{"joinMatch", true}, {"sound", true}}));
}

TEST_F(UserSettingChangeTest, ARefusedToggleFlipsBackAndTheToastShowsOnce) {
    // From here on the server answers this path with error 30.
    world->FailPath("/user_setting/set", 30);
    model->Setting = AllOf("y");
    OpenPanel();
    TapToggle("Notification/PrivateMessage");
    // The toggle changes at the tap, before any answer. The record still says "y", so the refresh
    // after the refusal turns it back on.
    EXPECT_FALSE(Toggle("Notification/PrivateMessage")->isOn()) << "flipped by the tap";
    ASSERT_TRUE(StepUntil([&] { return hooks.toast.shown.size() == 1; }));
    // A few more frames give a second toast the chance to appear, so the count below means exactly
    // one.
    th().Step(3);
    EXPECT_TRUE(Toggle("Notification/PrivateMessage")->isOn());
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    EXPECT_EQ(Sent(), (std::vector<std::pair<std::string, bool>>{{"privateMessage", false}}));
}

TEST_F(UserSettingChangeTest, ASecondChangeLeavesOnlyAfterTheFirstAnswer) {
    model->Setting = AllOf("");
    OpenPanel();
    // The server takes the request but keeps its answer back, which leaves the first change open
    // for as long as the test needs.
    world->HoldPath("/user_setting/set");
    Click(UserSettingLogic::ID, Panel("System/Music"));
    ASSERT_TRUE(StepUntil([&] { return world->Requests("/user_setting/set").size() == 1; }));
    EXPECT_GT(hooks.blocker.blocks, 0) << "the screen is blocked while the answer is out";
    // A click that still gets through waits behind the open request.
    Click(UserSettingLogic::ID, Panel("System/Sound"));
    // Twenty rounds of 5 ms give a second request about 100 ms of real time to reach the server's
    // thread. Checking at once could pass just because the request was still on its way.
    for (int i = 0; i < 20; ++i) {
        th().Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(world->Requests("/user_setting/set").size(), 1u);
    // The hold is lifted first so that the second request is answered when it comes; then the
    // stalled first one is released. In the other order the second could be held as well.
    world->HoldPath("/user_setting/set", false);
    server->ReleaseStalled();
    ASSERT_TRUE(Answered(2));
    EXPECT_EQ(Sent(), (std::vector<std::pair<std::string, bool>>{{"music", true}, {"sound", true}}));
}

class UserSettingButtonsTest : public UserSettingLogicTest {
protected:
    eng::sdk::MarloSDKFake& Sdk() { return *eng::sdk::MarloSDKFake::Current(); }
    // Tells only that the toast's logic exists, not what it says.
    bool ToastQueued() {
        auto* t = Logic<orn::CommonToastLogic>(orn::CommonToastLogic::RES_ID);
        return t != nullptr;
    }
    std::string InfoTitle() {
        auto* info = Logic<CommonInfoPopupLogic>(CommonInfoPopupLogic::RES_ID);
        return info ? info->title + "|" + info->content : "<none>";
    }
};

// One authenticator with what the Account, Terms, Privacy and Support buttons must do under it.
// The log counts are totals over all four clicks.
struct AuthCase {
    const char* auth;
    bool prodInfo;
    bool toast;
    std::string terms, privacy; // the info popup each opens, or "<none>"
    int sdkCalls;               // each of the four SDK calls
    int unknownLogs;
    int unimplementedLogs;
};

class AuthenticatorButtonsTest : public UserSettingButtonsTest, public ::testing::WithParamInterface<AuthCase> {
protected:
    // Terms and Privacy share one popup id. Waiting until the frame is gone keeps the check after
    // the Privacy click from reading the popup that Terms left behind.
    void CloseInfo() {
        fm().Close(CommonInfoPopupLogic::RES_ID, nullptr, true);
        ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(CommonInfoPopupLogic::RES_ID) == nullptr; }));
        th().Step(2);
    }
    // Counts log lines that contain the text; a line that has it twice still counts once.
    int Lines(const std::string& text) {
        int n = 0;
        for (const auto& l : th().Lines())
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }
};

TEST_P(AuthenticatorButtonsTest, AccountTermsPrivacyAndSupportGoByAuthenticator) {
    const AuthCase& c = GetParam();
    // Set before the panel opens, so that loading and clicking see the same authenticator.
    AppDef::Authenticator = c.auth;
    if (c.prodInfo) {
        proto::ProdInfo prod;
        prod.set_terms("T text");
        prod.set_privacy("P text");
        model->ProdInfo = prod;
    }
    ASSERT_NE(OpenPanel(), nullptr);
    // Drops what the opening logged, so the counts below belong to the clicks.
    th().ClearLines();
    Click(UserSettingLogic::ID, Panel("System/Account"));
    EXPECT_EQ(ToastQueued(), c.toast);
    Click(UserSettingLogic::ID, Panel("System/Terms"));
    th().Step(3);
    EXPECT_EQ(InfoTitle(), c.terms);
    if (c.terms != "<none>") CloseInfo();
    Click(UserSettingLogic::ID, Panel("System/Privacy"));
    th().Step(3);
    EXPECT_EQ(InfoTitle(), c.privacy);
    Click(UserSettingLogic::ID, Panel("System/Support"));
    EXPECT_EQ(Sdk().Count("switchOrLinkAccount"), c.sdkCalls);
    EXPECT_EQ(Sdk().Count("showTerms"), c.sdkCalls);
    EXPECT_EQ(Sdk().Count("showPrivacy"), c.sdkCalls);
    EXPECT_EQ(Sdk().Count("showCustomService"), c.sdkCalls);
    EXPECT_EQ(Lines("unknown authenticator:x"), c.unknownLogs);
    EXPECT_EQ(Lines("unimplemented"), c.unimplementedLogs);
}

// "device" is served by the game itself: a toast for the account, and popups only if there is
// product information. "marlo" passes each click to the SDK, one call per button, and opens no
// popup even with product information. "x" is unknown, so four clicks give four log lines and
// nothing else.
INSTANTIATE_TEST_SUITE_P(
    Authenticators, AuthenticatorButtonsTest,
    ::testing::Values(
        AuthCase{"device", true, true, "MS_ID_USER_SETTING_TERMS|T text", "MS_ID_USER_SETTING_PRIVACY|P text", 0, 0,
                 1},
        AuthCase{"device", false, true, "<none>", "<none>", 0, 0, 1},
        AuthCase{"marlo", true, false, "<none>", "<none>", 1, 0, 0},
        AuthCase{"x", true, false, "<none>", "<none>", 0, 4, 0}));

// The first click has no product information and must build nothing. The second follows on the
// same open panel, which shows that the information is read at the click and not kept from the
// opening.
TEST_F(UserSettingButtonsTest, CreditsOpenOnlyWithProductInformationAndGetTheTextOnceShown) {
    UserSettingLogic* panel = OpenPanel();
    Click(UserSettingLogic::ID, Panel("System/Producers"));
    th().Step(5);
    EXPECT_EQ(fm().GetFrame(UserSettingProducersLogic::ID), nullptr);
    EXPECT_EQ(panel->ProducersLogic(), nullptr);

    proto::ProdInfo prod;
    prod.set_producers("Made by many");
    model->ProdInfo = prod;
    Click(UserSettingLogic::ID, Panel("System/Producers"));
    ASSERT_TRUE(StepTo(UserSettingProducersLogic::ID, FS::Ready));
    // Checked only at Ready, since the text is written to the popup's own label after its layout
    // is there.
    EXPECT_EQ(TextAt(UserSettingProducersLogic::ID, "Names"), "Made by many");
    // The panel must hold the very object that drives the frame, not a second one of the same
    // type.
    EXPECT_EQ(panel->ProducersLogic().get(), Logic<UserSettingProducersLogic>(UserSettingProducersLogic::ID));
}

} // namespace
} // namespace skarn::test
