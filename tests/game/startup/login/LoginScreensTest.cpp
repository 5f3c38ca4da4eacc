// The log-in screens over the real frame manager with the shipped templates.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/time/SysTimeUtil.h"
#include "framework/net/NetHooks.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/config/IConnectionService.h"
#include "game/startup/login/ILoginDelegate.h"
#include "game/startup/login/LoginAnim.h"
#include "game/startup/login/LoginDialogs.h"
#include "game/startup/login/LoginFrameLogic.h"
#include "game/startup/login/LoginMsgFrameLogic.h"
#include "game/startup/login/StateLoginMsg.h"
#include "game/startup/login/LoginState.h"
#include "game/startup/login/LoginSubState.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "game/startup/login/StateUserLogin.h"
#include "protocol/login.pb.h"
#include "game/ui/UiFind.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Texture2D.h"
#include "framework/ui/images/OrnImage.h"
#include "tests/game/startup/login/LoginTestSupport.h"

namespace skarn::test {
namespace {

using FS = orn::GUIFrame::FrameState;

// Texts are "T:<id>"; the format texts show their arguments as "F:<id>(a,b)".
class Loc : public orn::ILocaliser {
public:
    std::string GetCurLanguage() override { return "en"; }
    // An id that takes arguments has to match one of the two format rules. Any other id gets a
    // text without placeholders, so its arguments would never show and a test could not check
    // them.
    std::string GetLocString(std::string_view id) override {
        if (id == "ID_LOGIN_TIMER_FORMAT_H_M") return "F:" + std::string(id) + "({0},{1})";
        // The suffix rule serves the version and account lines: ID_LOGIN_AID_LABEL becomes
        // "F:ID_LOGIN_AID_LABEL({0})", which reads "F:ID_LOGIN_AID_LABEL(A-7)" once the screen has
        // filled in the argument.
        if (id.ends_with("_LABEL") || id == "ID_LOGIN_ERROR_CODE" || id == "ID_LOGIN_MAINTENANCE_END_AT")
            return "F:" + std::string(id) + "({0})";
        return "T:" + std::string(id);
    }
};

// Stands in for a connection service under whatever id the test gives it. It counts Forbid calls;
// the other calls have no effect.
class ConnDouble : public orn::Service, public IConnectionService {
public:
    // The parameter hides the inherited field of the same name, so this-> is needed to reach the
    // field.
    explicit ConnDouble(std::string id) { this->id = std::move(id); }
    int StatusCode() const override { return 1; }
    void Connect() override {}
    void Disconnect() override {}
    void Forbid() override { ++forbids; }
    bool ForceDisconnect() const override { return false; }
    int forbids = 0;
};

class LoginScreensTest : public LoginFixture {
protected:
    // The hook gets a plain pointer to the member. The constructor body runs after loc is built
    // and the destructor body before it is destroyed, so the hook never points at a dead object.
    // The base fixture is built and torn down without this localiser.
    LoginScreensTest() { orn::NetHooks::SetLocaliser(&loc); }
    ~LoginScreensTest() override { orn::NetHooks::SetLocaliser(nullptr); }

    // Builds the frame info by hand for logic the test creates itself, then steps until the frame
    // is ready or the limit of 120 is reached. A timeout is not reported here: the caller sees it
    // as a null frame or root, or as a failed check.
    orn::GUIFrame* Open(std::shared_ptr<orn::GUIFrameLogic> logic, const char* id, const char* layer) {
        auto info = std::make_shared<orn::GUIFrameInfo>();
        info->ID = id;
        info->Layer = fm().GetGUIFrameLayer(layer);
        info->Logic = std::move(logic);
        info->ClosedType = orn::GUIFrameClosedType::Destroy;
        info->BackwardForbidden = true;
        fm().Open(info);
        th().StepUntil([&] { return State(id) == FS::Ready; }, 120);
        return fm().GetFrame(id);
    }
    // For dialogs whose info already belongs to the log-in state, so that the test drives the same
    // logic object the log-in steps use.
    void OpenInfo(const std::shared_ptr<orn::GUIFrameInfo>& info) {
        fm().Open(info);
        th().StepUntil([&] { return State(info->ID) == FS::Ready; }, 120);
    }
    // Stricter than waiting for State() to be Closed: the frame manager must no longer know the
    // frame at all.
    bool Gone(const std::string& id) {
        return th().StepUntil([&] { return fm().GetFrame(id) == nullptr; }, 120);
    }
    // A frame the manager does not know counts as Closed, so callers need not tell a destroyed
    // frame from a closed one.
    FS State(const std::string& id) {
        orn::GUIFrame* f = fm().GetFrame(id);
        return f ? f->State() : FS::Closed;
    }
    eng::SceneObject* Root(const char* id) {
        orn::GUIFrame* f = fm().GetFrame(id);
        return f ? f->Root() : nullptr;
    }
    // Reads the object's own flag, not that of its parents. A path that finds nothing also gives
    // false, so an EXPECT_FALSE on this does not prove that the object exists.
    static bool On(eng::SceneObject* root, const char* path) {
        eng::SceneObject* o = ui::FindObj(root, path);
        return o != nullptr && o->activeSelf();
    }
    static std::string Text(eng::SceneObject* root, const char* path) {
        auto* t = ui::FindComp<eng::Text>(root, path);
        return t ? t->text() : "<none>";
    }
    // The ASSERT leaves only this helper, not the calling test, which goes on without the click.
    static void Click(eng::SceneObject* root, const char* path) {
        auto* b = ui::FindComp<eng::Button>(root, path);
        ASSERT_NE(b, nullptr) << path;
        // Fires the button's event directly instead of sending a touch through the input system.
        b->onClick.Invoke();
    }
    // A log-in state waiting in its first step (no request goes out).
    class Waiting : public ILoginDelegate {
    public:
        void Start(LoginState&) override {}
        bool IsReady() override { return false; }
        void OnPreLogin() override {}
        void OnAuthInit(const proto::AuthInitResult&) override {}
        void OnOrnMgrsFinish() override {}
        void OnAccountLogin(const proto::AuthAccountLoginResult&) override {}
        void OnUserLogin(const proto::AuthUserLoginResult&) override {}
        void OnPostLogin() override {}
        void OnFailedLogin() override {}
        void Destroy() override {}
    };
    // The game manager takes ownership of the state, so the reference is good only until the state
    // is removed. The tests then move between steps themselves with ChangeState.
    LoginState& StartLogin() {
        LoginState* st = gm().AddState(std::make_unique<LoginState>(ServerInfo{}, UserInfo{}, std::make_unique<Waiting>()));
        gm().SetActiveState(LoginState::kID);
        return *st;
    }

    // Must live as long as the hook points to it; the constructor and destructor above see to
    // that.
    Loc loc;
};

// Runs each operation from the same prepared screen and compares all six parts, so a change to a
// group the operation should leave alone fails too.
TEST_F(LoginScreensTest, MainScreenShowsAndHidesItsGroups) {
    struct Case {
        const char* op;
        std::function<void(LoginFrameLogic&)> act;
        // For bar, 0 and 1 are fill levels (empty and full); for the other columns they mean off
        // and on.
        int loop, bar, strip, buttons, status, progress; // -1: unchanged
    };
    // Progress and log-in buttons exclude each other: both progress modes hide the buttons, and
    // showing the buttons hides status and progress. HideLoginButtons touches nothing but the
    // buttons, so it does not bring the progress back.
    const std::vector<Case> cases = {
        {"ShowProgress", [](LoginFrameLogic& l) { l.ShowProgress(); }, 0, 0, 0, 0, 1, 1},
        {"ShowLoopProgerss", [](LoginFrameLogic& l) { l.ShowLoopProgerss(); }, 1, 1, 1, 0, 1, 1},
        {"HideProgress", [](LoginFrameLogic& l) { l.HideProgress(); }, 0, -1, -1, -1, 0, 0},
        {"HideProgressStatus", [](LoginFrameLogic& l) { l.HideProgressStatus(); }, -1, -1, -1, -1, 0, -1},
        {"ShowLoginButtons", [](LoginFrameLogic& l) { l.ShowLoginButtons(); }, -1, -1, -1, 1, 0, 0},
        {"HideLoginButtons", [](LoginFrameLogic& l) { l.HideLoginButtons(); }, -1, -1, -1, 0, -1, -1},
    };
    auto logic = std::make_shared<LoginFrameLogic>();
    Open(logic, "ui_login", "ui_panel");
    eng::SceneObject* root = Root("ui_login");
    ASSERT_NE(root, nullptr);
    auto* bar = ui::FindComp<orn::OrnProgressBar>(root, "bottom/Progress/orn_progress_bar");
    ASSERT_NE(bar, nullptr);
    const char* strip = "bottom/Progress/orn_progress_bar/front_mask/Image";
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.op);
        // A known starting point opposite to every expectation.
        logic->ShowLoopProgerss();
        // Has to follow the loop call, which hides the buttons. It hides the status and progress
        // groups in turn, which is why the next two lines switch them on by hand.
        logic->ShowLoginButtons();
        ui::SetActive(ui::FindObj(root, "bottom/Status"), true);
        ui::SetActive(ui::FindObj(root, "bottom/Progress"), true);
        // The loop call left the bar at 1. Half is neither of the values an operation may set, so
        // an untouched bar can be told from a changed one.
        bar->SetPercent(0.5f);
        // Taken after the whole setup and before the operation: these are the values a -1 column
        // is compared with.
        const bool loop0 = logic->Loop(), strip0 = On(root, strip), buttons0 = On(root, "bottom/Buttons");
        tc.act(*logic);
        // A negative want expects the earlier value; otherwise 1 expects true and 0 expects false.
        auto check = [](int want, bool before, bool now) { EXPECT_EQ(now, want < 0 ? before : want == 1); };
        check(tc.loop, loop0, logic->Loop());
        check(tc.strip, strip0, On(root, strip));
        check(tc.buttons, buttons0, On(root, "bottom/Buttons"));
        check(tc.status, true, On(root, "bottom/Status"));
        check(tc.progress, true, On(root, "bottom/Progress"));
        EXPECT_FLOAT_EQ(bar->Percent(), tc.bar < 0 ? 0.5f : static_cast<float>(tc.bar));
    }
}

// Checks the text lines first, then the two progress modes: a bar with a set fill level and a
// strip that runs in a loop.
TEST_F(LoginScreensTest, MainScreenProgressStripVersionAndAccountLines) {
    auto logic = std::make_shared<LoginFrameLogic>();
    Open(logic, "ui_login", "ui_panel");
    eng::SceneObject* root = Root("ui_login");
    EXPECT_EQ(Text(root, "top/Info/Version"), "F:ID_LOGIN_VERSION_LABEL(" + AppDef::Version + ")");
    EXPECT_EQ(Text(root, "top/Info/Aid"), "");
    logic->SetAid("A-7");
    EXPECT_EQ(Text(root, "top/Info/Aid"), "F:ID_LOGIN_AID_LABEL(A-7)");
    EXPECT_TRUE(On(root, "top/Info/Aid"));
    logic->SetStatus("downloading");
    EXPECT_EQ(logic->GetStatus(), "downloading");

    auto* bar = ui::FindComp<orn::OrnProgressBar>(root, "bottom/Progress/orn_progress_bar");
    logic->ShowProgress();
    logic->UpdateProgress(0.5f);
    EXPECT_FLOAT_EQ(bar->Percent(), 0.5f);
    // The step of 0.00005 is far above the tolerance of EXPECT_FLOAT_EQ at 0.5, so the next check
    // passes only if the bar ignores so small a change.
    logic->UpdateProgress(0.50005f);
    EXPECT_FLOAT_EQ(bar->Percent(), 0.5f);

    auto* strip = dynamic_cast<eng::RectTransform*>(
        ui::FindObj(root, "bottom/Progress/orn_progress_bar/front_mask/Image")->transform());
    // Read before the loop starts, so this is the strip's resting place and the position it must
    // return to.
    const float minX = strip->anchoredPosition().x;
    logic->ShowLoopProgerss();
    int frames = 0;
    float last = minX;
    // Counts the frames of one pass. The strip moves right, so the first drop in x marks the wrap;
    // the cap of 200 ends the loop if it never wraps, and the count check then fails.
    while (frames < 200) {
        th().Step();
        ++frames;
        const float x = strip->anchoredPosition().x;
        // Strictly less, so a frame in which the strip stands still is not taken for a wrap. The
        // wrapping frame itself is already counted.
        if (x < last) break; // wrapped
        last = x;
    }
    EXPECT_NEAR(frames, 56, 2);
    // The wrap puts the strip exactly back at its start; it does not carry over the distance by
    // which it passed the end.
    EXPECT_FLOAT_EQ(strip->anchoredPosition().x, minX);
}

TEST_F(LoginScreensTest, ErrorDialogTextsAndRetryRestartsTheCurrentStep) {
    LoginState& st = StartLogin();
    LoginSubStateSharedProps* p = st.StateManager()->Props();
    // A plain pointer into the dialog's info, which the shared props keep alive along with the
    // log-in state.
    auto* logic = dynamic_cast<LoginErrorFrameLogic*>(p->ErrorDialog->Logic.get());
    ASSERT_NE(logic, nullptr);
    struct Case {
        int code;
        const char* title;
        const char* text;
    };
    OpenInfo(p->ErrorDialog);
    eng::SceneObject* root = Root("ui_login_error");
    // Code -2 has network texts of its own, while 0 and 5 share the general ones. The remark shows
    // the code in each case, for example "F:ID_LOGIN_ERROR_CODE(-2)".
    for (const Case& tc : {Case{-2, "T:ID_LOGIN_NETWORK_ERROR_TITLE", "T:ID_LOGIN_NETWORK_ERROR_TEXT"},
                           Case{0, "T:ID_LOGIN_ERROR_TITLE", "T:ID_LOGIN_ERROR_TEXT"},
                           Case{5, "T:ID_LOGIN_ERROR_TITLE", "T:ID_LOGIN_ERROR_TEXT"}}) {
        SCOPED_TRACE(tc.code);
        logic->SetErrorCode(tc.code);
        EXPECT_EQ(Text(root, "Title/Text"), tc.title);
        EXPECT_EQ(Text(root, "Body/Content"), tc.text);
        EXPECT_EQ(Text(root, "Body/Remark"), "F:ID_LOGIN_ERROR_CODE(" + std::to_string(tc.code) + ")");
    }
    // Retry: the dialog closes, then the current step starts again (without a stop).
    auto* auth = st.StateManager()->CurState();
    ASSERT_NE(auth, nullptr);
    bool restarted = false;
    // The callback writes to a local variable, so it is taken off again by its id before the test
    // ends.
    const auto id = st.StateManager()->AddSubStateStarted([&](const std::string&) { restarted = true; });
    Click(root, "BottomButtons/Confirm");
    EXPECT_TRUE(Gone("ui_login_error"));
    st.StateManager()->RemoveSubStateStarted(id);
    EXPECT_FALSE(restarted); // a restart is no change of step
    EXPECT_EQ(st.StateManager()->CurState(), auth);
}

// The three reasons share one dialog, so they are set one after another on the open frame: each
// must replace the title and text of the one before and leave the remark empty.
TEST_F(LoginScreensTest, FatalDialogTextsQuitAndDisconnect) {
    LoginState& st = StartLogin();
    LoginSubStateSharedProps* p = st.StateManager()->Props();
    auto* logic = dynamic_cast<LoginFatalFrameLogic*>(p->FatalDialog->Logic.get());
    ASSERT_NE(logic, nullptr);
    OpenInfo(p->FatalDialog);
    eng::SceneObject* root = Root("ui_login_fatal");
    struct Case {
        std::function<void()> set;
        const char* title;
        const char* text;
    };
    for (const Case& tc :
         {Case{[&] { logic->SetFatal(); }, "T:ID_LOGIN_FATAL_TITLE", "T:ID_LOGIN_FATAL_TEXT"},
          Case{[&] { logic->SetBanned(); }, "T:ID_LOGIN_ERROR_TITLE", "T:ID_LOGIN_USER_BANNED"},
          Case{[&] { logic->SetKickedOut(); }, "T:ID_COMMON_USER_KICKED_OUT_TITLE",
               "T:ID_COMMON_USER_KICKED_OUT_CONTENT"}}) {
        tc.set();
        EXPECT_EQ(Text(root, "Title/Text"), tc.title);
        EXPECT_EQ(Text(root, "Body/Content"), tc.text);
        EXPECT_EQ(Text(root, "Body/Remark"), "");
    }
    // The manager owns the doubles; the returned pointers serve to read their counters afterwards.
    auto* push = gm().AddService(std::make_unique<ConnDouble>("PushService"));
    auto* chat = gm().AddService(std::make_unique<ConnDouble>("ChatService"));
    LoginFatalFrameLogic::Disconnect(); // no stage service: skipped
    EXPECT_EQ(push->forbids, 1);
    EXPECT_EQ(chat->forbids, 1);
    Click(root, "BottomButtons/Confirm");
    th().StepUntil([&] { return Exits() == 1; }, 120);
    EXPECT_EQ(State("ui_login_fatal"), FS::Closed);
}

TEST_F(LoginScreensTest, MaintenanceTimeAndRetry) {
    StartLogin();
    auto logic = std::make_shared<LoginMaintenanceFrameLogic>();
    // One reading of the clock, in seconds, is the base for all end times below.
    const std::int64_t now = orn::SysTimeUtil::GetCurrentTimestamp();
    struct Case {
        std::int64_t endIn;
        bool shown;
        std::string remark;
    };
    Open(logic, LoginMaintenanceFrameLogic::RES_ID, "ui_dialog");
    eng::SceneObject* root = Root(LoginMaintenanceFrameLogic::RES_ID);
    // The template's own text, kept because an empty message must leave it in place.
    const std::string templateText = Text(root, "Body/Content");
    logic->SetMessage("", now + 60);
    EXPECT_EQ(Text(root, "Body/Content"), templateText);
    // 90 * 60 = 5400 seconds gives 1 hour and 30 minutes, and that time text becomes the argument
    // of the end text. With 20 seconds left, less than a minute, or an end 600 seconds ago, the
    // remark is hidden.
    for (const Case& tc : {Case{90 * 60, true, "F:ID_LOGIN_MAINTENANCE_END_AT(F:ID_LOGIN_TIMER_FORMAT_H_M(1,30))"},
                           Case{20, false, ""}, Case{-600, false, ""}}) {
        SCOPED_TRACE(tc.endIn);
        logic->SetMessage("down for repairs", now + tc.endIn);
        EXPECT_EQ(Text(root, "Body/Content"), "down for repairs");
        EXPECT_EQ(On(root, "Body/Remark"), tc.shown);
        if (tc.shown) EXPECT_EQ(Text(root, "Body/Remark"), tc.remark);
    }
    Click(root, "BottomButtons/Confirm");
    EXPECT_TRUE(Gone(LoginMaintenanceFrameLogic::RES_ID));
    EXPECT_TRUE(Logged("retry"));
}

// Follows the popup from the step that opens it to the step after it: first the items built from
// the props, then the banner sizing on a second set of data, and last the close button.
TEST_F(LoginScreensTest, MessagesPanelBuildsItemsAndClosingMovesOn) {
    LoginState& st = StartLogin();
    // The messages step opens the popup and hands it the account reply's messages.
    LoginSubStateSharedProps* p = st.StateManager()->Props();
    // The first message has no title and the second has both parts, so the items show that empty
    // parts are hidden. These must be set before the change of step, which hands them to the
    // popup.
    p->Messages.resize(2);
    p->Messages[0].set_content("only text");
    p->Messages[1].set_title("Title 2");
    p->Messages[1].set_content("text 2");
    p->Realms.resize(2); // the realm step then waits for a pick
    st.StateManager()->ChangeState("login_msg");
    th().StepUntil([&] { return State(LoginMsgFrameLogic::RES_ID) == FS::Ready; }, 120);
    eng::SceneObject* content = ui::FindObj(Root(LoginMsgFrameLogic::RES_ID), "Body/Scroll View/Viewport/Content");
    ASSERT_NE(content, nullptr);
    std::vector<eng::SceneObject*> items;
    for (int i = 0; i < content->transform()->childCount(); ++i) {
        eng::SceneObject* c = content->transform()->GetChild(i)->sceneObject();
        // Inactive children are not shown to the player and do not count as items.
        if (c->activeSelf()) items.push_back(c);
    }
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(On(items[0], "TitleWrapper/Title"));
    EXPECT_FALSE(On(items[0], "Banner"));
    EXPECT_EQ(Text(items[0], "TextWrapper/Text"), "only text");
    // The line separates an item from the next one, so the first of two has it and the last has
    // none.
    EXPECT_TRUE(On(items[0], "Line"));
    EXPECT_EQ(Text(items[1], "TitleWrapper/Title"), "Title 2");
    EXPECT_FALSE(On(items[1], "Line"));
    // A loaded banner keeps the picture's aspect at the item's width; a zero-width texture or a failed load
    // changes nothing.
    auto* banner = ui::FindComp<orn::OrnImage>(items[1], "Banner");
    ASSERT_NE(banner, nullptr);
    auto* brt = dynamic_cast<eng::RectTransform*>(banner->sceneObject()->transform());
    brt->SetSizeDelta({400.0f, 50.0f});
    // Stands in for the end of a picture load. It captures banner by reference, so after the
    // reassignment below it acts on the new item's banner. It must not be called before that, as
    // the handler is still empty.
    auto show = [&](int w, int h, bool ok) {
        // The sprite's rect is 1 by 1, so a height of 200 can only come from the texture's size;
        // the rect would give 400.
        banner->SetSprite(eng::Sprite::Create(std::make_shared<eng::Texture2D>(w, h), eng::Rect{0, 0, 1, 1}, {0.5f, 0.5f}));
        banner->OnFinished(ok);
    };
    ASSERT_FALSE(banner->OnFinished); // only items with a banner get the handler
    std::vector<proto::LoginMessage> withBanner(1);
    withBanner[0].set_banner("banner_a");
    auto* logic = dynamic_cast<LoginMsgFrameLogic*>(fm().GetFrame(LoginMsgFrameLogic::RES_ID)->FrameInfo()->Logic.get());
    ASSERT_NE(logic, nullptr);
    logic->SetData(withBanner);
    banner = nullptr;
    // Searches from the last child backwards to reach the newly built item first, whatever older
    // children the container still holds.
    for (int i = content->transform()->childCount() - 1; i >= 0 && banner == nullptr; --i)
        banner = ui::FindComp<orn::OrnImage>(content->transform()->GetChild(i)->sceneObject(), "Banner");
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(banner->OnFinished);
    // The banner now belongs to another item, so its transform has to be fetched and sized anew.
    brt = dynamic_cast<eng::RectTransform*>(banner->sceneObject()->transform());
    brt->SetSizeDelta({400.0f, 50.0f});
    // 400 * 100 / 200 = 200: the width stays and the height follows the picture.
    show(200, 100, true);
    EXPECT_FLOAT_EQ(brt->sizeDelta().y, 200.0f);
    show(0, 100, true);
    EXPECT_FLOAT_EQ(brt->sizeDelta().y, 200.0f);
    EXPECT_TRUE(Logged("login message banner has no width"));
    // A square picture would make the height 400 if it were applied; it stays at 200 because the
    // load failed.
    show(100, 100, false);
    EXPECT_FLOAT_EQ(brt->sizeDelta().y, 200.0f);

    EXPECT_EQ(st.CurrentSubStateName(), "login_msg");
    Click(Root(LoginMsgFrameLogic::RES_ID), "Title/CloseButton");
    th().StepUntil([&] { return State(LoginMsgFrameLogic::RES_ID) == FS::Closed; }, 120);
    EXPECT_EQ(st.CurrentSubStateName(), "select_realm");
}

// Fills the list by hand, checks which name each realm shows, then picks one while the realm step
// is current.
TEST_F(LoginScreensTest, RealmListFollowsTheReplyAndAClickPicksTheRealm) {
    LoginState& st = StartLogin();
    auto logic = std::make_shared<LoginSelectRealmLogic>();
    Open(logic, LoginSelectRealmLogic::RES_ID, "ui_dialog");
    std::vector<proto::AuthRealm> realms(3);
    // Deliberately unsorted: the buttons must keep the order of the reply.
    const char* ids[] = {"r2", "r1", "r3"};
    for (int i = 0; i < 3; ++i) {
        realms[i].set_realmid(ids[i]);
        realms[i].set_name(std::string("Realm ") + ids[i]);
        realms[i].set_status("ok");
    }
    // r1 appears twice and the later nickname wins. r2 has a user without a nickname and shows "No
    // name". r3 has no user, and its line reads "UserName".
    std::vector<proto::AuthUser> users(3);
    users[0].set_realmid("r1");
    users[0].set_nickname("first");
    users[1].set_realmid("r1");
    users[1].set_nickname("later");
    users[2].set_realmid("r2");
    logic->SetData(realms, users);
    eng::SceneObject* tpl = ui::FindObj(Root(LoginSelectRealmLogic::RES_ID), "Button");
    std::vector<eng::SceneObject*> buttons;
    eng::Transform* parent = tpl->transform()->parent();
    for (int i = 0; i < parent->childCount(); ++i) {
        eng::SceneObject* c = parent->GetChild(i)->sceneObject();
        // The template button sits under the same parent as its copies and is left out by
        // comparing pointers.
        if (c != tpl && c->activeSelf()) buttons.push_back(c);
    }
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(Text(buttons[0], "RealmName"), "Realm r2");
    EXPECT_EQ(Text(buttons[0], "UserName"), "No name");
    EXPECT_EQ(Text(buttons[1], "UserName"), "later");
    EXPECT_EQ(Text(buttons[2], "UserName"), "UserName");
    // A pick counts only while the realm step is current, so the step has to change before the
    // click.
    st.StateManager()->ChangeState("select_realm");
    buttons[1]->GetComponent<eng::Button>()->onClick.Invoke();
    EXPECT_EQ(st.StateManager()->Props()->RealmID, "r1");
    EXPECT_EQ(st.CurrentSubStateName(), "user_login");
    th().StepUntil([&] { return State(LoginSelectRealmLogic::RES_ID) == FS::Closed; }, 120);
}

// Two fingers on the realm list in one frame, then the user log-in's answer and a late copy of it: only
// the first tap and the answer of the current step move the log-in on.
// Two taps on a dialog's button in one frame: the first closes (and may destroy) the frame, the second does
// nothing; the step behind the button runs once.
TEST_F(LoginScreensTest, ASecondTapOnADialogButtonDoesNothing) {
    enum class Dialog { Error, Maintenance, Fatal };
    // Each dialog gets a log-in state of its own, which is removed at the end of the pass.
    for (Dialog d : {Dialog::Error, Dialog::Maintenance, Dialog::Fatal}) {
        SCOPED_TRACE(static_cast<int>(d));
        LoginState& st = StartLogin();
        LoginSubStateManager& m = *st.StateManager();
        // A step that only counts its starts, so a retry can be seen without sending a request.
        struct Step : LoginSubState {
            Step() : LoginSubState("step") {}
            void Start() override { ++starts; }
            int starts = 0;
        };
        // The manager owns the step and hands back a base pointer; the cast is valid because the
        // object was created as a Step on this line.
        auto* step = static_cast<Step*>(m.Add(std::make_unique<Step>()));
        m.ChangeState("step");
        LoginSubStateSharedProps* p = m.Props();
        std::shared_ptr<orn::GUIFrameInfo> info;
        if (d == Dialog::Error) info = p->ErrorDialog;
        if (d == Dialog::Fatal) info = p->FatalDialog;
        if (d == Dialog::Maintenance)
            info = dynamic_cast<StateUserLogin*>(m.GetState("user_login"))->MaintenanceDialog();
        ASSERT_NE(info, nullptr);
        OpenInfo(info);
        // Both counters are read after the step was entered, and exits add up over the passes, so
        // only the differences below tell what the taps did.
        const int starts = step->starts;
        const int exits = Exits();
        auto* button = ui::FindComp<eng::Button>(Root(info->ID.c_str()), "BottomButtons/Confirm");
        ASSERT_NE(button, nullptr);
        // No step runs between the two calls, so both taps fall into one frame and the second
        // meets a dialog that is already closing.
        button->onClick.Invoke();
        button->onClick.Invoke();
        EXPECT_TRUE(Gone(info->ID));
        EXPECT_EQ(m.CurState(), step);
        // Error and maintenance start the step again exactly once. The fatal dialog starts nothing
        // and asks for one exit instead.
        EXPECT_EQ(step->starts - starts, d == Dialog::Fatal ? 0 : 1) << "one retry";
        EXPECT_EQ(Exits() - exits, d == Dialog::Fatal ? 1 : 0);
        // From here on st, m, p and step must not be used. The two steps that follow let the
        // removal settle before the next pass adds a state with the same id.
        gm().RemoveState(LoginState::kID);
        th().Step(2);
    }
}

TEST_F(LoginScreensTest, ASecondRealmTapAndALateAnswerAreIgnored) {
    LoginState& st = StartLogin();
    LoginSubStateManager& m = *st.StateManager();
    std::vector<proto::AuthRealm> realms(2);
    realms[0].set_realmid("rA");
    realms[1].set_realmid("rB");
    m.Props()->Realms = realms;
    // Here the step itself opens the realm list from the props, so the realms have to be in place
    // first.
    m.ChangeState("select_realm");
    ASSERT_TRUE(th().StepUntil([&] { return State(LoginSelectRealmLogic::RES_ID) == FS::Ready; }, 120));
    eng::SceneObject* tpl = ui::FindObj(Root(LoginSelectRealmLogic::RES_ID), "Button");
    std::vector<eng::Button*> buttons;
    eng::Transform* parent = tpl->transform()->parent();
    for (int i = 0; i < parent->childCount(); ++i) {
        eng::SceneObject* c = parent->GetChild(i)->sceneObject();
        if (c != tpl && c->activeSelf()) buttons.push_back(c->GetComponent<eng::Button>());
    }
    ASSERT_EQ(buttons.size(), 2u);
    // The first pick stores rA and moves to "user_login" at once. The second then finds its step
    // no longer current, so it is logged and dropped, and RealmID stays rA.
    buttons[0]->onClick.Invoke();
    buttons[1]->onClick.Invoke();
    EXPECT_EQ(m.Props()->RealmID, "rA");
    EXPECT_EQ(st.CurrentSubStateName(), "user_login");
    EXPECT_TRUE(Logged("realm pick ignored, step not current:rB"));

    // The answer of "user_login" while it is current hands on; the same answer once more does nothing.
    auto* user = dynamic_cast<StateUserLogin*>(m.GetState("user_login"));
    ASSERT_NE(user, nullptr);
    orn::DefaultHttpRequest req;
    req.Uri = StateUserLogin::PATH;
    orn::DefaultHttpResponse rsp;
    proto::AuthUserLoginResult reply;
    // A reply with no field set is enough; what matters is that it parses as an answer.
    const std::string bytes = reply.SerializeAsString();
    rsp.Data = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    // Calls the handler directly with a prepared request and response, so no network is involved.
    user->responseHandler(req, rsp);
    // Whichever step comes next, the repeated answer must not move the log-in away from it.
    LoginSubState* next = m.CurState();
    ASSERT_NE(next, user);
    user->responseHandler(req, rsp);
    EXPECT_EQ(m.CurState(), next);
    EXPECT_TRUE(Logged("answer ignored, step not current:user_login,/auth/login/user"));
}

TEST_F(LoginScreensTest, LoginAnimTurnsAtMinusEightyDegreesPerSecond) {
    eng::SceneObject* o = eng::SceneObject::Create("icon");
    o->AddComponent<LoginAnim>();
    // One frame first, so the component is already running when the starting angle is read.
    th().Step();
    const float z0 = o->transform()->localEulerAngles().z;
    th().StepFor(0.5);
    float dz = o->transform()->localEulerAngles().z - z0;
    // Euler angles wrap at 360: a turn from 10 to 330 degrees reads as +320, and subtracting 360
    // gives the real -40. A turn from 350 to 310 is already -40 and stays as it is.
    if (dz > 0) dz -= 360.0f;
    // Half a second at -80 degrees per second is -40; the 2 degrees of play allow for 0.025
    // seconds of frame timing.
    EXPECT_NEAR(dz, -40.0f, 2.0f);
}

} // namespace
} // namespace skarn::test
