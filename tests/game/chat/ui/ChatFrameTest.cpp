// The chat frame over the real controller: opening and validation, the conversation rows, the send box and
// sending, the frame's hooks and its teardown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "game/chat/ui/ChatUserScrollViewItem.h"
#include "game/services/NotificationItem.h"
#include "game/ui/CommonDialog.h"
#include "protocol/metadata_features.pb.h"
#include "tests/game/chat/ui/ChatFrameFixture.h"

namespace skarn::test {
namespace {

// Both controls sit under the Player options, which are active while a partner is selected and
// inactive for the system conversation. The tests that use these paths therefore open the frame
// with u2 first.
constexpr const char* INPUT = "center/right/options/Player/InputField";
constexpr const char* SEND = "center/right/options/Player/BtnSend";

// Adds two FAQ groups to the base fixture, and helpers that read the conversation rows out of the
// scroll view's item pool.
class ChatFrameOpenTest : public ChatFrameTest {
protected:
    // An ASSERT that fails in the base SetUp ends only that function, so the check is needed
    // before faq is touched. Account is button 0 of the system options and Payment is button 1.
    void SetUp() override {
        ChatFrameTest::SetUp();
        if (HasFatalFailure()) return;
        proto::Faq conf;
        conf.add_groups()->set_name("Account");
        conf.add_groups()->set_name("Payment");
        faq->Conf = conf;
    }
    // Returns an empty list while the scroll view cannot be found, so Row yields null and can be
    // polled from StepUntil before the view has been filled.
    std::vector<ChatUserScrollViewItem*> Rows() {
        std::vector<ChatUserScrollViewItem*> out;
        auto* view = At<orn::OrnDynamicScrollView>("center/left/orn_dynamic_scroll_view");
        if (view == nullptr) return out;
        // An entry counts only while it is in use and its object still resolves. Without this, a
        // row handed back to the pool could answer for a partner it no longer shows.
        for (const auto& item : view->itemPool().items())
            if (item.inUse && item.obj.Get())
                if (auto* row = item.obj.Get()->GetComponent<ChatUserScrollViewItem>()) out.push_back(row);
        return out;
    }
    // Null means that no row in use shows this partner at the moment. Rows come from a pool, so
    // look one up again after a refresh rather than keeping the pointer.
    ChatUserScrollViewItem* Row(const std::string& uid) {
        for (ChatUserScrollViewItem* r : Rows())
            if (r->RemoteUid() == uid) return r;
        return nullptr;
    }
    // Reads the marker's own active flag. A row without a marker object counts as not selected.
    static bool RowSelected(ChatUserScrollViewItem* r) {
        eng::SceneObject* o = ui::FindObj(r->sceneObject(), "bg/IsSelected");
        return o != nullptr && o->activeSelf();
    }
};

// Covers two different outcomes of the validation request: an answer that refuses (u2), and a
// request that fails with an error code (u3). Both end in a toast and no frame.
TEST_F(ChatFrameOpenTest, RefusedOrFailedValidationOpensNothing) {
    routes->SetAccepts("u2", false);
    ChatFrameLogic::OpenFrame("u2");
    ASSERT_TRUE(StepUntil([&] { return !routes->ValidateTargets().empty(); }));
    // The result of this wait is not checked, because the comparison of the toast texts below
    // fails with the actual texts if none arrived.
    StepUntil([&] { return !ToastTexts().empty(); });
    EXPECT_EQ(routes->ValidateTargets(), std::vector<std::string>{"u2"});
    EXPECT_EQ(ToastTexts(), std::vector<std::string>{"<ID_USER_SETTING_NOT_RECEIVE_MESSAGES_OF_STRANGER>"});
    EXPECT_EQ(fm().GetFrame(ChatFrameLogic::ID), nullptr);

    routes->SetValidateCode(1234);
    ChatFrameLogic::OpenFrame("u3");
    // The toast shows that the failure has been handled. Checking for a missing frame before that
    // would also pass while the request was still under way.
    ASSERT_TRUE(StepUntil([&] { return !hooks.toast.shown.empty(); }));
    Quiet();
    EXPECT_EQ(fm().GetFrame(ChatFrameLogic::ID), nullptr);

    // A frame already open stays as it was.
    routes->SetValidateCode(0);
    ChatFrameLogic* logic = Open("");
    ASSERT_NE(logic, nullptr);
    routes->SetValidateCode(1234);
    ChatFrameLogic::OpenFrame("u2");
    // The list still holds the toast of the failed u3 request, so this second failure brings it to
    // 2.
    ASSERT_TRUE(StepUntil([&] { return hooks.toast.shown.size() == 2; }));
    Quiet();
    // The failed request for u2 must replace neither the uid the frame was opened with nor the
    // selection, which an opening with an empty uid sets to system.
    EXPECT_EQ(logic->OpenWithUid(), "");
    EXPECT_EQ(c().GetSelectedUid(), "system");
    EXPECT_EQ(StateOf(ChatFrameLogic::ID), FS::Ready);
}

TEST_F(ChatFrameOpenTest, TheTopBarOpeningSelectsTheSystemConversationWithItsFaqButtons) {
    ChatFrameLogic* logic = Open("");
    ASSERT_NE(logic, nullptr);
    // An empty uid is not a shortcut around validation: one request goes out, with an empty
    // target.
    EXPECT_EQ(routes->ValidateTargets(), std::vector<std::string>{""});
    EXPECT_EQ(logic->ScrollCapacity(), 8);
    const std::string panelTitle = std::to_string(static_cast<int>(ITopBar::TopBarStyle::PanelTitle));
    // One entry means the style was applied once. The enum value is converted at run time, so the
    // expected string follows the enum if its numbering changes.
    EXPECT_EQ(topBar->styles, (std::vector<std::string>{"ui_chat:" + panelTitle + ":<ID_CHAT_TITLE>"}));
    EXPECT_EQ(c().View(), logic);

    EXPECT_TRUE(Active("center/right/options/System"));
    EXPECT_FALSE(Active("center/right/options/Player"));
    eng::SceneObject* sys = Obj("center/right/options/System");
    // One button per FAQ group from SetUp. This has to be an ASSERT because the loop below fetches
    // children 0 and 1 by index.
    ASSERT_EQ(sys->transform()->childCount(), 2);
    std::vector<std::string> labels;
    for (int i = 0; i < 2; ++i)
        labels.push_back(
            ui::FindComp<eng::Text>(sys->transform()->GetChild(i)->sceneObject(), "IconText/Text")->text());
    EXPECT_EQ(labels, (std::vector<std::string>{"Account", "Payment"}));

    // A group button asks for that group's questions.
    const std::size_t before = c().Messages("system") ? c().Messages("system")->size() : 0;
    // Child 1 is Payment. The click should append exactly one message of the FAQ group type to the
    // system conversation.
    ui::FindComp<eng::Button>(sys->transform()->GetChild(1)->sceneObject(), "")->onClick.Invoke();
    th().Step(3);
    // Messages can return null for a conversation, which the count above treats as 0, so the
    // pointer is checked before it is dereferenced.
    ASSERT_NE(c().Messages("system"), nullptr);
    ASSERT_EQ(c().Messages("system")->size(), before + 1);
    EXPECT_EQ(c().Messages("system")->back()->type, ChatMessage::MSG_FAQ_GROUP);
}

TEST_F(ChatFrameOpenTest, ReopeningTheDeactivatedFrameReusesItsLogic) {
    ChatFrameLogic* first = Open("");
    ASSERT_NE(first, nullptr);
    fm().Close(ChatFrameLogic::ID);
    // It is enough that the state leaves Ready. Which state follows is left open, since the point
    // is that the same logic object comes back afterwards.
    ASSERT_TRUE(StepUntil([&] { return StateOf(ChatFrameLogic::ID) != FS::Ready; }));
    th().Step(3);
    EXPECT_EQ(c().GetSelectedUid(), "") << "closing clears the selection";
    ChatFrameLogic* again = Open("u2");
    // Closing deactivates the frame and keeps its logic, so the pointers can be compared. The uid
    // must still change from empty to u2 on the reused object.
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->OpenWithUid(), "u2");
    EXPECT_EQ(topBar->styles.size(), 1u) << "the root is not loaded again";
}

TEST_F(ChatFrameOpenTest, RowsShowTheirPartnerTheSelectionAndTheRedDot) {
    StorePartner("u2", 100, "Second");
    ChatFrameLogic* logic = Open("u2");
    ASSERT_NE(logic, nullptr);
    // Rows appear while the scroll view is stepped, so both are awaited before any pointer is
    // taken.
    ASSERT_TRUE(StepUntil([&] { return Row("u2") != nullptr && Row("system") != nullptr; }));
    ChatUserScrollViewItem* u2 = Row("u2");
    EXPECT_TRUE(RowSelected(u2));
    EXPECT_FALSE(RowSelected(Row("system")));
    // The id is a fixed prefix plus the partner's uid, which gives u2 a red dot separate from
    // those of the other partners.
    EXPECT_EQ(ui::FindComp<NotificationItem>(u2->sceneObject(), "bg/notification_dot")->NotificationID(),
              "GameNotificationIDs.CHAT_USER:u2");
    // The test adds no message for u2, so the row must show empty texts here rather than whatever
    // the template contains.
    EXPECT_EQ(ui::FindComp<eng::Text>(u2->sceneObject(), "bg/LatestMsg")->text(), "");
    EXPECT_EQ(ui::FindComp<eng::Text>(u2->sceneObject(), "bg/Time")->text(), "");
    // No country table row: the flag keeps its default sprite.
    EXPECT_EQ(ui::FindComp<orn::OrnImage>(u2->sceneObject(), "bg/Country")->AssetName(), "");

    // This is the number of conversations. It is compared after the click to show that selecting a
    // row neither adds nor drops one.
    const int sortsBefore = static_cast<int>(c().Users().size());
    ui::FindComp<eng::Button>(Row("system")->sceneObject(), "")->onClick.Invoke();
    th().Step(3);
    EXPECT_EQ(c().GetSelectedUid(), "system");
    EXPECT_EQ(static_cast<int>(c().Users().size()), sortsBefore);
    // Both rows are looked up again instead of using the earlier u2 pointer, because the refresh
    // may have given that pooled item to another partner.
    EXPECT_TRUE(RowSelected(Row("system")));
    EXPECT_FALSE(RowSelected(Row("u2")));
}

TEST_F(ChatFrameOpenTest, AMessageFromAnotherPartnerLightsItsRowUntilSelected) {
    // The tests that push a message, send one or wait for an ack start the chat before they open
    // the frame.
    StartChat();
    StorePartner("u2", 100, "Second");
    StorePartner("u3", 90, "Third");
    ChatFrameLogic* logic = Open("u2");
    ASSERT_NE(logic, nullptr);
    // The message belongs to the conversation with u3 while u2 is selected, so it must count as
    // unread there: 0 becomes 1, and the dot shows "1".
    chatWorld->Push("u1", "u3", "pm", "psst");
    ASSERT_TRUE(StepUntil([&] { return Unread("u3") == 1 && Row("u3") != nullptr; }));
    th().Step(2);
    auto* dot = ui::FindComp<NotificationItem>(Row("u3")->sceneObject(), "bg/notification_dot");
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(dot->dotImg && dot->dotImg->sceneObject()->activeSelf());
    EXPECT_EQ(dot->notificationCountTxt->text(), "1");
    ui::FindComp<eng::Button>(Row("u3")->sceneObject(), "")->onClick.Invoke();
    // Selecting the row is what clears the count. The dot follows some steps later, hence the
    // extra steps before it is fetched again.
    ASSERT_TRUE(StepUntil([&] { return Unread("u3") == 0; }));
    th().Step(2);
    dot = ui::FindComp<NotificationItem>(Row("u3")->sceneObject(), "bg/notification_dot");
    EXPECT_FALSE(dot->dotImg->sceneObject()->activeSelf());
}

TEST_F(ChatFrameOpenTest, TheSendBoxIsValidatedOncePerSelection) {
    routes->SetAccepts("u3", false);
    ChatFrameLogic* logic = Open("u2");
    ASSERT_NE(logic, nullptr);
    ASSERT_TRUE(Active("center/right/options/Player"));
    EXPECT_FALSE(Active("center/right/options/System"));
    Quiet();
    auto* input = At<eng::InputField>(INPUT);
    auto* send = At<eng::Button>(SEND);
    EXPECT_TRUE(input->interactable());
    EXPECT_TRUE(send->interactable());
    const auto afterOpen = routes->ValidateTargets();
    // The first request decides whether the frame opens, the second whether the send box is
    // usable. The later counts build on these two.
    EXPECT_EQ(afterOpen, (std::vector<std::string>{"u2", "u2"})) << "the opening's and the selection's";
    input->SetText("draft");
    // UpdateUI is called with both values of its flag, since neither kind of refresh may send a
    // request or overwrite the draft.
    c().UpdateUI(true);
    c().UpdateUI(false);
    Quiet();
    EXPECT_EQ(routes->ValidateTargets().size(), afterOpen.size()) << "refreshes ask nothing more";
    EXPECT_EQ(input->text(), "draft") << "a refresh keeps what is being typed";

    // Back to the same partner through the system conversation asks again.
    c().SelectUser("system", false);
    th().Step(3);
    c().SelectUser("u2", false);
    // The count goes from 2 to 3: coming back to u2 is a new selection, even though u2 was
    // validated before. The draft does not survive the change.
    ASSERT_TRUE(StepUntil([&] { return routes->ValidateTargets().size() == afterOpen.size() + 1; }));
    EXPECT_EQ(input->text(), "");

    c().SelectUser("u3", false);
    // A refusal disables both controls and puts the reason into the input field itself, where the
    // typed text would be.
    ASSERT_TRUE(StepUntil([&] { return !input->interactable(); }));
    EXPECT_EQ(input->text(), "<ID_USER_SETTING_NOT_RECEIVE_MESSAGES_OF_STRANGER>");
    EXPECT_FALSE(send->interactable());

    // A failed request leaves both as they were.
    routes->SetValidateCode(77);
    c().SelectUser("u2", false);
    ASSERT_TRUE(StepUntil([&] { return !hooks.toast.shown.empty(); }));
    Quiet();
    // The disabled state is left over from the refusal of u3, because a failed request gives no
    // verdict on u2. The empty text shows that changing the selection had already cleared the
    // refusal.
    EXPECT_FALSE(input->interactable());
    EXPECT_FALSE(send->interactable());
    EXPECT_EQ(input->text(), "");
}

TEST_F(ChatFrameOpenTest, SendingTrimsChecksTheLimitAndKeepsTheBoxUntilTheAck) {
    StartChat();
    ChatFrameLogic* logic = Open("u2");
    ASSERT_NE(logic, nullptr);
    Quiet();
    auto* input = At<eng::InputField>(INPUT);
    auto* send = At<eng::Button>(SEND);
    // An empty limit stands for no chat configuration at all, while 0 is a configuration without a
    // limit. An empty sent means that nothing may go out, and dialog tells whether the error
    // dialog must appear.
    struct Case {
        const char* name;
        std::optional<std::int32_t> limit;
        std::string text;
        std::optional<std::string> sent;
        bool dialog;
    };
    // One character of four UTF-8 bytes that takes two UTF-16 units. After nine letters it makes 9
    // + 2 = 11 units, over the limit of 10, while counting characters would give 10 and let it
    // pass.
    const std::string emoji = "\xF0\x9F\x98\x80";
    // The first case has 14 characters before trimming and 10 after, so it passes only if trimming
    // comes before the check. The last one trims to nothing, which is dropped without a dialog.
    const std::vector<Case> cases = {
        {"trimmed to the limit", 10, "  abcdefghij  ", "abcdefghij", false},
        {"11 units over 10", 10, "abcdefghi" + emoji, std::nullopt, true},
        {"no limit", 0, "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz", false},
        {"no configuration", std::nullopt, "abcdefghijklmnopqrstuvwxyz!", "abcdefghijklmnopqrstuvwxyz!",
         false},
        {"white space only", 10, " \t\xE3\x80\x80 ", std::nullopt, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.limit) {
            proto::ChatConf conf;
            conf.set_messagemaxchars(*k.limit);
            // The configuration is replaced while the frame is open, so the case works only if the
            // limit is read at the time of sending and not kept from the opening.
            const_cast<std::optional<proto::ChatConf>&>(chatModel->Conf()) = conf;
        } else {
            const_cast<std::optional<proto::ChatConf>&>(chatModel->Conf()).reset();
        }
        // The list of sent packets grows over the cases, so each case compares against its own
        // starting count.
        const std::size_t before = Sent<proto::CSChatToUser>(-101).size();
        input->SetText(k.text);
        send->onClick.Invoke();
        if (k.sent) {
            ASSERT_TRUE(StepUntil([&] { return Sent<proto::CSChatToUser>(-101).size() == before + 1; }));
            EXPECT_EQ(Sent<proto::CSChatToUser>(-101).back().content(), *k.sent);
            // The ack has to arrive before the box is checked, and before the next case clicks
            // send again.
            ASSERT_TRUE(StepUntil([&] { return !c().Sending(); }));
            EXPECT_EQ(input->text(), "") << "the ack cleared the box";
        } else {
            // There is no event to wait for when nothing is sent. The box must keep the text
            // exactly as typed, outer white space included.
            Quiet();
            EXPECT_EQ(Sent<proto::CSChatToUser>(-101).size(), before);
            EXPECT_EQ(input->text(), k.text);
        }
        eng::SceneObject* dialog = nullptr;
        if (orn::GUIFrame* f = fm().GetFrame(CommonDialogLogic::RES_ID)) dialog = f->Root();
        // The dialog's frame may not exist yet, or may remain from an earlier case in a hidden or
        // closed state. Neither counts as shown.
        const bool dialogShown = dialog != nullptr && StateOf(CommonDialogLogic::RES_ID) != FS::Hide &&
                                 StateOf(CommonDialogLogic::RES_ID) != FS::Closed;
        EXPECT_EQ(dialogShown, k.dialog);
        if (k.dialog) {
            ASSERT_TRUE(StepUntil([&] { return StateOf(CommonDialogLogic::RES_ID) == FS::Ready; }));
            EXPECT_EQ(ui::FindComp<eng::Text>(fm().GetFrame(CommonDialogLogic::RES_ID)->Root(), "Title/Text")
                          ->text(),
                      "<ID_CHAT_ERROR_DIALOG_TITLE>");
            // Closed here so that the following cases, which expect no dialog, do not find this
            // one still open.
            fm().Close(CommonDialogLogic::RES_ID);
            StepUntil([&] { return StateOf(CommonDialogLogic::RES_ID) != FS::Ready; });
        }
    }
    // Runs over the collected log lines after the cases are done: the text of a private message
    // must not end up in the log.
    for (const auto& line : th().Lines())
        for (const Case& k : cases)
            if (k.sent)
                EXPECT_EQ(line.text.find(*k.sent), std::string::npos) << "message text logged: " << line.text;
}

TEST_F(ChatFrameOpenTest, ASentMessageComesBackOnTheRightAndPutsItsPartnerFirst) {
    StartChat();
    // u3 is stored with the higher value, 200 against 100, so u2 standing ahead of the other
    // partners at the end is the effect of sending.
    StorePartner("u3", 200, "Third");
    StorePartner("u2", 100, "Second");
    ChatFrameLogic* logic = Open("u2");
    ASSERT_NE(logic, nullptr);
    Quiet();
    auto* input = At<eng::InputField>(INPUT);
    input->AppendTyped("hello \xCE\xA9");
    At<eng::Button>(SEND)->onClick.Invoke();
    ASSERT_TRUE(StepUntil([&] { return Sent<proto::CSChatToUser>(-101).size() == 1; }));
    EXPECT_EQ(Sent<proto::CSChatToUser>(-101)[0].content(), "hello \xCE\xA9");
    EXPECT_EQ(Sent<proto::CSChatToUser>(-101)[0].receiveruid(), "u2");
    ASSERT_TRUE(StepUntil([&] { return !c().Sending() && input->text().empty(); }));
    // The condition means an id of at least FIRST_ID, the start of the chat world's own numbering.
    // It ends the wait once the message has come back with its final id.
    ASSERT_TRUE(
        StepUntil([&] { return !Items().empty() && Items().back()->Data()->id > ChatWorld::FIRST_ID - 1; }));
    ChatScrollViewitem* mine = Items().back();
    // The id must exceed 4294967296, so a cut to 32 bits anywhere on the way would be noticed.
    EXPECT_GT(mine->Data()->id, std::int64_t{1} << 32);
    // rfind with position 0 tests for a prefix, so a suffix on the instance name does not matter.
    EXPECT_EQ(mine->sceneObject()->name().rfind("ui_chat_message_right", 0), 0u)
        << mine->sceneObject()->name();
    EXPECT_EQ(mine->content->text(), "hello \xCE\xA9");
    const std::vector<std::string> order = Uids();
    // Guards the indexed reads below. The system conversation keeps the first place, so the most
    // recent partner comes second.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "system");
    EXPECT_EQ(order[1], "u2");
    for (const auto& line : th().Lines())
        EXPECT_EQ(line.text.find("hello \xCE\xA9"), std::string::npos) << line.text;
}

TEST_F(ChatFrameOpenTest, ALogOutWhileSendingLowersSending) {
    StartChat();
    ChatFrameLogic* logic = Open("u2");
    ASSERT_NE(logic, nullptr);
    Quiet();
    // With the answer dropped no ack arrives, which leaves the disconnect as the cause for
    // lowering Sending.
    chatWorld->SetAnswer({ChatAnswer::Mode::Drop});
    At<eng::InputField>(INPUT)->SetText("hi");
    At<eng::Button>(SEND)->onClick.Invoke();
    // Checked without a step in between, so Sending must already be raised when the click handler
    // returns.
    ASSERT_TRUE(c().Sending());
    chat->Disconnect();
    ASSERT_TRUE(StepUntil([&] { return !c().Sending(); }, 5));
    // Clearing the box is tied to the ack, so an unacknowledged text stays available to the user.
    EXPECT_EQ(At<eng::InputField>(INPUT)->text(), "hi");
}

TEST_F(ChatFrameOpenTest, DestroyingTheFrameLeavesNothingThatReachesIt) {
    ChatFrameLogic* logic = Open("u2");
    ASSERT_NE(logic, nullptr);
    logic->SetMessages({Pm(1, 100, "u2", "u1"), Pm(2, 200, "u1", "u2")});
    logic->ScrollToIndex(0); // a pending enable
    ChatFrameLogic::Validate("u2", nullptr);
    // The weak reference lets the test see whether the logic was destroyed without keeping it
    // alive or touching freed memory.
    eng::Weak<ChatFrameLogic> weak(logic);
    fm().Destroy(ChatFrameLogic::ID);
    fm().ClearOpenFrameInfoStack(ChatFrameLogic::LAYER);
    th().Step(2);
    EXPECT_EQ(weak.Get(), nullptr) << "the logic is gone";
    // The controller outlives the frame and is called again below, so it must have let go of its
    // view by now.
    EXPECT_EQ(c().View(), nullptr);
    EXPECT_EQ(fm().GetFrame(ChatFrameLogic::ID), nullptr);
    EXPECT_EQ(c().GetSelectedUid(), "");
    // Answers, timers and bus events after the frame went.
    chatModel->EventMgr().EmitEvent(orn::GeneralEvent(ChatController::EVENT_ACK_MESSAGE));
    // From here on nothing is compared. The test passes if the ack event, the validation answer
    // still under way, the pending enable and the refresh run without reaching the destroyed
    // frame.
    Quiet(40);
    c().UpdateUI(true);
    th().Step(3);
}

} // namespace
} // namespace skarn::test
