// The chat screen tried as a new player would, on the real host from home: the top bar's chat button, the
// system conversation's mails read and claimed through the economy world with the store presenting the
// rewards, and a conversation with a partner over the chat peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "game/chat/ChatController.h"
#include "game/chat/ChatService.h"
#include "game/chat/ui/ChatFrameLogic.h"
#include "game/chat/ui/ChatScrollViewitem.h"
#include "game/chat/ui/ChatUserScrollViewItem.h"
#include "game/economy/SysMailController.h"
#include "game/economy/SysMailModel.h"
#include "game/economy/UserInventoryModel.h"
#include "game/services/NotificationItem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/item_store.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "tests/game/startup/newuser/ClientAtHomeFixture.h"

namespace skarn::test {
namespace {

// Both paths start at the chat frame's root and lie under the Player options, which are hidden
// while the system conversation is selected.
constexpr const char* INPUT = "center/right/options/Player/InputField";
constexpr const char* SEND = "center/right/options/Player/BtnSend";
constexpr const char* GOLD = "resource_gold";

// The lookups search the live scene or the recorded requests afresh on each call. Call them again
// after running frames rather than keeping their pointers, because lists may be refilled and rows
// reused.
class NewUserChatTest : public ClientAtHomeTest {
protected:
    ChatFrameLogic* Chat() { return LogicOf<ChatFrameLogic>(ChatFrameLogic::ID); }
    eng::SceneObject* ChatRoot() { return RootOf(ChatFrameLogic::ID); }
    // A hidden parent makes the object count as not shown, and so does a path that finds nothing.
    // An expectation of false therefore also passes on a misspelt path.
    bool Shown(const std::string& path) {
        eng::SceneObject* o = ui::FindObj(ChatRoot(), path);
        return o != nullptr && o->activeInHierarchy();
    }
    // The shown message objects, in display order.
    std::vector<ChatScrollViewitem*> Items() {
        std::vector<ChatScrollViewitem*> out;
        ChatFrameLogic* l = Chat();
        eng::SceneObject* content = l ? l->ScrollViewContent() : nullptr;
        for (int i = 0; content != nullptr && i < content->transform()->childCount(); ++i) {
            eng::SceneObject* o = content->transform()->GetChild(i)->sceneObject();
            // A removed message can still be a child while its destruction is pending; counting it
            // would put stale entries in the list, perhaps as the last one.
            if (!o->IsDestroyPending())
                if (auto* it = o->GetComponent<ChatScrollViewitem>()) out.push_back(it);
        }
        return out;
    }
    // For a mail item, tmpID holds the mail's set id, which is what ties the shown item to the
    // world's mail. Null means no such item is shown at present.
    ChatScrollViewitem* ItemOfMail(const std::string& setId) {
        for (ChatScrollViewitem* it : Items())
            if (it->Data() && it->Data()->tmpID == setId) return it;
        return nullptr;
    }
    ChatUserScrollViewItem* Row(const std::string& uid) {
        auto* view = ui::FindComp<orn::OrnDynamicScrollView>(ChatRoot(), "center/left/orn_dynamic_scroll_view");
        for (std::size_t i = 0; view != nullptr && i < view->itemPool().items().size(); ++i) {
            const auto& item = view->itemPool().items()[i];
            // The pool also keeps items that are not in use, and those may still carry an earlier
            // partner's uid, so only items in use are compared.
            auto* row = item.inUse && item.obj.Get() ? item.obj.Get()->GetComponent<ChatUserScrollViewItem>() : nullptr;
            if (row != nullptr && row->RemoteUid() == uid) return row;
        }
        return nullptr;
    }
    static std::vector<std::string> Order() {
        std::vector<std::string> v;
        for (const auto& u : ChatController::GetInstance().Users())
            v.push_back(u->remoteUid);
        return v;
    }
    // Read and claim bodies are both parsed as SysmailClaimReq. Repeats stay in the result in
    // request order, and a body that does not parse is left out.
    std::vector<std::string> MailBodies(const std::string& path) const {
        std::vector<std::string> ids;
        for (const auto& r : server_->Requests()) {
            proto::SysmailClaimReq body;
            if (r.path == path && body.ParseFromString(r.body)) ids.push_back(body.setid());
        }
        return ids;
    }
    // The frame, its message templates, the reward cells and the system conversation's portrait come from the
    // package.
    int MissingChatAssets() {
        // Adds up the counts of matching log lines, so 0 means that none of these messages was
        // logged.
        return Logged("no bundle for asset: ui_chat") + Logged("no bundle for asset: RedeemerItem") +
               Logged("no bundle for asset: system_avatar") + Logged("bundle ui.bundle: asset") +
               Logged("not available:");
    }
};

TEST_F(NewUserChatTest, TheTopBarsChatButtonShowsTheSystemConversationWhoseMailIsReadAndClaimed) {
    ASSERT_TRUE(StartAtHome());
    // A mail with gold arrives after home: the list is asked again as the mail screens do.
    proto::SysMail gift = MailWorld::Mail("mail_gift", false, false, {{GOLD, 50}});
    gift.set_title("A gift");
    gift.set_ts(2000000000);
    // Copied before SetMails replaces the world's list; sending it along with the gift is what
    // brings the expected count to 2.
    proto::SysMail welcome = mail_->Mails().front();
    mail_->SetMails({welcome, gift});
    auto* mails = Gm().GetController<SysMailController>();
    ASSERT_NE(mails, nullptr);
    // SetMails changes only the server's side. The client's model learns of the gift through this
    // request, and a size of 2 shows that the answer has arrived.
    mails->RequestMails(nullptr);
    ASSERT_TRUE(RunUntil([&] {
        const auto* m = Gm().GetModel<SysMailModel>();
        return m != nullptr && m->SysMails() && m->SysMails()->size() == 2;
    }));
    // Both baselines are taken before the claim, so the later checks measure only what it changes:
    // from 0 gold, for example, the target is 50.
    const std::int64_t goldBefore = economy_->Holding("u1", GOLD).value_or(0);
    const int syncsBefore = Requested("/redeemer/sync");

    Tap("ui_top_bar", "container/button_container/chat_btn");
    ASSERT_TRUE(RunUntil([&] { return Ready(ChatFrameLogic::ID); }));
    ASSERT_TRUE(RunUntil([&] { return ChatController::GetInstance().GetSelectedUid() == "system"; }));
    ASSERT_TRUE(RunUntil([&] { return Shown("center/right/options/System") && ItemOfMail("mail_gift"); }));
    EXPECT_FALSE(Shown("center/right/options/Player")) << "the FAQ buttons replace the send box";
    EXPECT_EQ(MissingChatAssets(), 0);

    // Filling the mail items reads each mail on the economy world.
    ASSERT_TRUE(RunUntil([&] {
        // Other mails may be read too, and the gift more than once, so the check asks for at least
        // one read of the gift rather than an exact list.
        const auto read = MailBodies(MailWorld::READ_PATH);
        return std::count(read.begin(), read.end(), "mail_gift") >= 1;
    }));
    ChatScrollViewitem* item = ItemOfMail("mail_gift");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->claimBtn, nullptr);
    ASSERT_TRUE(item->claimBtn->interactable());
    eng::Weak<ChatScrollViewitem> weak(item);
    // Runs the click handlers directly, so the step does not depend on where the button lies in
    // the scrolled list.
    item->claimBtn->onClick.Invoke();
    ASSERT_TRUE(RunUntil([&] { return MailBodies(MailWorld::CLAIM_PATH).size() == 1; }));
    EXPECT_EQ(MailBodies(MailWorld::CLAIM_PATH), std::vector<std::string>{"mail_gift"});
    EXPECT_EQ(economy_->Holding("u1", GOLD).value_or(0), goldBefore + 50);
    // The store presents the gold: a flight from the button, then the balances are asked again, and the
    // client holds what the world holds.
    ASSERT_TRUE(RunUntil([&] { return Requested("/redeemer/sync") > syncsBefore; }));
    const auto* inventory = Gm().GetModel<UserInventoryModel>();
    ASSERT_NE(inventory, nullptr);
    // The inventory is keyed by type first, so each type is tried for the gold id. The result -1
    // keeps "not held under any type" apart from a balance of zero.
    auto held = [&] {
        for (const auto& [type, ids] : inventory->GetUserInventory())
            if (auto q = inventory->HeldQuantity(type, GOLD)) return *q;
        return std::int64_t{-1};
    };
    ASSERT_TRUE(RunUntil([&] { return held() == goldBefore + 50; })) << held();
    ASSERT_TRUE(RunUntil([&] {
        const auto* m = Gm().GetModel<SysMailModel>();
        if (m == nullptr || !m->SysMails()) return false;
        for (const proto::SysMail& mail : *m->SysMails())
            if (mail.setid() == "mail_gift") return mail.claimed();
        return false;
    }));
    // The list may have been refilled since the claim, so the item is looked up again, and the
    // button is checked only if the mail is still shown.
    if (ChatScrollViewitem* still = ItemOfMail("mail_gift")) EXPECT_FALSE(still->claimBtn->interactable());
    EXPECT_EQ(Logged("claim sysmail failed"), 0);
}

TEST_F(NewUserChatTest, AMessageToAPartnerComesBackOnTheRightAndAnotherPartnersRowLightsUp) {
    ASSERT_TRUE(StartAtHome());
    ChatFrameLogic::OpenFrame("u2");
    ASSERT_TRUE(RunUntil([&] { return Ready(ChatFrameLogic::ID); }));
    ChatController& c = ChatController::GetInstance();
    ASSERT_TRUE(RunUntil([&] { return c.GetSelectedUid() == "u2" && Shown("center/right/options/Player"); }));
    auto* input = ui::FindComp<eng::InputField>(ChatRoot(), INPUT);
    auto* send = ui::FindComp<eng::Button>(ChatRoot(), SEND);
    ASSERT_TRUE(input && send);
    ASSERT_TRUE(RunUntil([&] { return send->interactable(); })) << "the partner accepts messages";

    // The two escaped bytes are one UTF-8 letter, an omega: 7 characters in 8 bytes. The text must
    // come through typing, sending and display unchanged.
    const std::string text = "hello \xCE\xA9";
    input->AppendTyped(text);
    // A fatal assertion inside Tap returns only from Tap, so after a failed press the test carries
    // on to the wait below.
    Tap(ChatFrameLogic::ID, SEND);
    ASSERT_TRUE(RunUntil([&] { return world_->Peers().Chat().CountReceived(ChatService::MSG_SEND_CS) == 1; }));
    proto::CSChatToUser sent;
    for (const auto& f : world_->Peers().Chat().Received())
        if (f.op == ChatService::MSG_SEND_CS) ASSERT_TRUE(sent.ParseFromString(f.payload));
    EXPECT_EQ(sent.content(), text);
    EXPECT_EQ(sent.receiveruid(), "u2");
    // The peer's -102 gives the message an id above 2^32: it lands on the right and clears the box.
    ASSERT_TRUE(RunUntil([&] {
        // The items are fetched again on each try because running frames can change the list. The
        // size is tested before back(), which must not be called on an empty vector.
        const auto items = Items();
        return !c.Sending() && !items.empty() && items.back()->Data() &&
               items.back()->Data()->id >= ChatWorld::FIRST_ID;
    }));
    ChatScrollViewitem* mine = Items().back();
    // An id this large does not fit in 32 bits: 4294967297 would be cut down to 1, so this catches
    // a narrowing on the way.
    EXPECT_GT(mine->Data()->id, std::int64_t{1} << 32);
    // rfind with position 0 tests for a prefix only, so the object's name may carry a suffix after
    // the template's name.
    EXPECT_EQ(mine->sceneObject()->name().rfind("ui_chat_message_right", 0), 0u) << mine->sceneObject()->name();
    EXPECT_EQ(mine->content->text(), text);
    EXPECT_EQ(input->text(), "");
    ASSERT_TRUE(RunUntil([&] {
        // The system conversation keeps first place even after u2's exchange. The size test comes
        // first so that both indexes are valid.
        const auto order = Order();
        return order.size() >= 2 && order[0] == "system" && order[1] == "u2";
    }));

    // A message from u3 lights u3's row with 1; selecting u3 clears it.
    chat_->Push("u1", "u3", "pm", "psst");
    ASSERT_TRUE(RunUntil([&] { return Row("u3") != nullptr; }));
    // Finds the row anew on each call, since the list may hand u3 a different pooled object
    // between frames. Null covers both a missing row and a missing dot.
    auto dot = [&]() -> NotificationItem* {
        ChatUserScrollViewItem* r = Row("u3");
        return r ? ui::FindComp<NotificationItem>(r->sceneObject(), "bg/notification_dot") : nullptr;
    };
    ASSERT_TRUE(RunUntil([&] {
        NotificationItem* d = dot();
        return d && d->dotImg && d->dotImg->sceneObject()->activeSelf() && d->notificationCountTxt->text() == "1";
    }));
    ui::FindComp<eng::Button>(Row("u3")->sceneObject(), "")->onClick.Invoke();
    ASSERT_TRUE(RunUntil([&] {
        NotificationItem* d = dot();
        return c.GetSelectedUid() == "u3" && d && !d->dotImg->sceneObject()->activeSelf();
    }));

    // The log is shared under this mutex. The guard is the last step of the body, so it is
    // released before TearDown quits the client.
    std::lock_guard<std::mutex> lock(logMutex_);
    // Neither the text sent nor the one received from u2 may appear in any log line.
    for (const std::string& line : log_) {
        EXPECT_EQ(line.find(text), std::string::npos) << line;
        EXPECT_EQ(line.find(kWaiting), std::string::npos) << line;
    }
}

} // namespace
} // namespace skarn::test
