// The message items: template by type, rewards, mail links and banners, FAQ entries, and the two claim
// flows.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/net/http/HttpResponse.h"
#include "framework/ui/images/OrnImage.h"
#include "platform/engine/app/Application.h"
#include "platform/engine/assets/Assets.h"
#include "platform/engine/ui/Texture2D.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/social.pb.h"
#include "tests/game/chat/ui/ChatFrameFixture.h"

namespace skarn::test {
namespace {

using List = IChatView::MessageList;
using MessagePtr = std::shared_ptr<ChatMessage>;

// Serves textures by name from the "ui" bundle.
class TextureSource : public eng::AssetSource {
public:
    // Load fetches with at, which throws for an unknown name, so Knows must say no for such names
    // first. For "missing.png" it returns false.
    bool Knows(std::string_view bundle, std::string_view name) const override {
        return bundle == "ui" && textures.count(std::string(name)) != 0;
    }
    // The answer gets a raw pointer, while the map keeps ownership. An entry must therefore stay
    // in the map as long as a banner may show its texture.
    eng::AssetAnswer Load(std::string_view, std::string_view name) override {
        eng::AssetAnswer a;
        a.asset = textures.at(std::string(name)).get();
        return a;
    }
    std::map<std::string, std::shared_ptr<eng::Texture2D>> textures;
};

proto::Redeemer Reward(const std::string& id, std::int32_t q = 1) {
    proto::Redeemer r;
    r.set_id(id);
    r.set_quantity(q);
    return r;
}

// Opens the frame on u2 and feeds message lists straight into the logic, so a test can fill single
// items without the chat server. Claims and FAQ clicks still go through the controller and the
// fake services.
class ChatItemsTest : public ChatFrameTest {
protected:
    // The textures and the FAQ are in place before the frame opens. Account has no questions and
    // Payment has two, so the tests can tell the groups apart by their entries.
    void SetUp() override {
        ChatFrameTest::SetUp();
        if (HasFatalFailure()) return;
        textures = std::make_shared<TextureSource>();
        textures->textures["banner_wide.png"] = std::make_shared<eng::Texture2D>(400, 100);
        // A width of 0 gives no usable proportion, which the banner test needs for its third case.
        textures->textures["banner_flat.png"] = std::make_shared<eng::Texture2D>(0, 100);
        eng::Assets::RegisterSource(textures);
        res_->AddAsset("banner_wide.png", "ui");
        res_->AddAsset("banner_flat.png", "ui");
        proto::Faq conf;
        auto* g1 = conf.add_groups();
        g1->set_name("Account");
        auto* g2 = conf.add_groups();
        g2->set_name("Payment");
        for (const char* q : {"How to pay?", "Refunds?"}) {
            auto* qa = g2->add_qas();
            qa->set_question(q);
            qa->set_answer(std::string("About ") + q);
        }
        faq->Conf = conf;
        StorePartner("u2", 100, "Second");
        logic = Open("u2");
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can use logic
        // without checking it.
        ASSERT_NE(logic, nullptr);
        Quiet();
    }
    // The receiver is the other side: u2 for messages from u1, otherwise u1. The content carries
    // the id, so Typed(3, ...) reads "content 3" and can be matched to its item.
    std::shared_ptr<ChatMessage> Typed(std::int64_t id, const std::string& type,
                                       const std::string& sender = "u2") {
        auto m = Pm(id, 1000 + id, sender, sender == "u1" ? "u2" : "u1", "content " + std::to_string(id));
        m->type = type;
        return m;
    }
    // The mail goes through the controller's parser, so the message has the shape the items get in
    // use. The reward is then set explicitly, which gives the item something to claim.
    std::shared_ptr<ChatMessage> Mail(const std::string& setId, const std::string& action,
                                      const std::string& actionText, const std::string& bannerName = "") {
        proto::SysMail mail;
        mail.set_setid(setId);
        mail.set_title("Title " + setId);
        mail.set_content("Body " + setId);
        mail.set_action(action);
        mail.set_actiontext(actionText);
        mail.set_banner(bannerName);
        *mail.add_attachment() = Reward("resource_gold", 5);
        auto m = std::make_shared<ChatMessage>(ChatController::ParseSysMail(mail));
        m->redeemers = ChatMessage::Redeemers{Reward("resource_gold", 5)};
        return m;
    }
    static std::string Name(ChatScrollViewitem* it) { return it->sceneObject()->name(); }
    static bool Shown(eng::SceneObject* o) { return o != nullptr && o->activeSelf(); }
    // The claim and link buttons are shown and hidden through the object that holds them, so the
    // tests look at the parent's active flag.
    static eng::SceneObject* Parent(eng::Component* c) {
        return c ? c->transform()->parent()->sceneObject() : nullptr;
    }
    // Active children of `o`, leaving out `except`.
    static int Children(eng::SceneObject* o, const eng::SceneObject* except = nullptr) {
        int n = 0;
        for (int i = 0; o && i < o->transform()->childCount(); ++i) {
            eng::SceneObject* c = o->transform()->GetChild(i)->sceneObject();
            // Adds 1 when the three conditions hold. Entries marked for destruction stay in the
            // child list for a while and must not be counted.
            n += c != except && c->activeSelf() && !c->IsDestroyPending();
        }
        return n;
    }
    // The list is emptied first, so that the message is filled into an item afresh instead of
    // being matched with what was shown before. Null means that the view did not end up with
    // exactly one item.
    ChatScrollViewitem* Only(std::shared_ptr<ChatMessage> m) {
        logic->SetMessages({});
        logic->SetMessages({std::move(m)});
        const auto items = Items();
        return items.size() == 1 ? items[0] : nullptr;
    }
    // Builds a response for calling a claim callback by hand. Code 0 with a payload stands for
    // success, and another code for a failure.
    static std::shared_ptr<orn::HttpResponse> Answer(std::int32_t code, const std::string& payload = {}) {
        auto r = std::make_shared<orn::HttpResponse>();
        r->ErrorCode = code;
        r->Data = orn::HttpBytes(payload.begin(), payload.end());
        return r;
    }

    std::shared_ptr<TextureSource> textures;
    ChatFrameLogic* logic = nullptr;
};

TEST_F(ChatItemsTest, TheTemplateFollowsTheTypeAndPrivateMessagesShowTheirContent) {
    struct Case {
        std::string type;
        std::string sender;
        std::string tpl;
        bool content;
    };
    // For private messages the sender picks the side: u1 on the right, others on the left. An
    // empty or unknown type is treated the same way, while the remaining types have a template of
    // their own.
    const std::vector<Case> cases = {
        {"pm", "u1", "ui_chat_message_right", true},
        {"pm", "u2", "ui_chat_message_left", true},
        {"", "u1", "ui_chat_message_right", true},
        {"anything", "u2", "ui_chat_message_left", true},
        {"gift", "u2", "ui_chat_message_gift", true},
        {"sysmail", "system", "ui_chat_message_sysmail", false},
        {"faq_groups", "system", "ui_chat_message_faq_group", false},
        {"faq_group", "system", "ui_chat_message_faq_question", false},
        {"faq_qa", "system", "ui_chat_message_faq_answer", false},
    };
    List list;
    // Ids start at 1, so the item at index 0 must show "content 1". This also checks that the
    // items come back in the order of the list.
    for (std::size_t i = 0; i < cases.size(); ++i)
        list.push_back(Typed(static_cast<std::int64_t>(i + 1), cases[i].type, cases[i].sender));
    logic->SetMessages({});
    logic->SetMessages(list);
    const auto items = Items();
    ASSERT_EQ(items.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].type + " from " + cases[i].sender);
        EXPECT_EQ(Name(items[i]).rfind(cases[i].tpl, 0), 0u) << Name(items[i]);
        if (cases[i].content) EXPECT_EQ(items[i]->content->text(), "content " + std::to_string(i + 1));
    }
}

TEST_F(ChatItemsTest, TheRewardRowShowsAtMostThreeAndTheClaimedState) {
    struct Case {
        int rewards;
        bool claimed;
        int icons;
        bool row;
    };
    // Five rewards are cut to three icons, three fit exactly, and none hides the whole row
    // including its button. The last case keeps the row for a claimed gift.
    for (const Case& k : std::vector<Case>{
             {5, false, 3, true}, {3, false, 3, true}, {0, false, 0, false}, {2, true, 2, true}}) {
        SCOPED_TRACE(std::to_string(k.rewards) + (k.claimed ? " claimed" : ""));
        auto m = Typed(1, "gift");
        // With no rewards the optional stays unset, so this case tests a missing list and not an
        // empty one.
        if (k.rewards > 0) {
            m->redeemers.emplace();
            for (int i = 0; i < k.rewards; ++i)
                m->redeemers->push_back(Reward("resource_gold", i + 1));
        }
        m->claimed = k.claimed;
        ChatScrollViewitem* it = Only(m);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(Shown(Parent(it->claimBtn.Get())), k.row);
        // Without the row there is no icon, button state or label left to compare.
        if (!k.row) continue;
        // The icons are awaited because they need not be there right after the fill.
        ASSERT_TRUE(StepUntil([&] { return Children(it->redeemerContainer.Get()) == k.icons; }));
        EXPECT_EQ(it->claimBtn->interactable(), !k.claimed);
        EXPECT_EQ(ui::FindComp<eng::Text>(it->claimBtn->sceneObject(), "IconText/Text")->text(),
                  k.claimed ? "<ID_CHAT_CLAIMED>" : "<ID_CHAT_CLAIM>");
    }
}

TEST_F(ChatItemsTest, MailLinksOpenOnlyWebUrls) {
    struct Case {
        std::string action, text;
        bool shown;
        bool refused;
    };
    // A link needs both an action and a text, and lacking one hides it silently. An action that is
    // not a web address is hidden too but leaves a warning. The scheme is compared without regard
    // to case, and "https:" without slashes is refused.
    const std::vector<Case> cases = {
        {"https://example.org/news", "Read", true, false}, {"HTTP://example.org/a", "Read", true, false},
        {"https://example.org/news", "", false, false},    {"", "Read", false, false},
        {"javascript:alert(1)", "Read", false, true},      {"file:///etc/passwd", "Read", false, true},
        {"https:no-slashes", "Read", false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.action + " / " + k.text);
        // The lines of the case before would otherwise satisfy the check for a refusal.
        th().ClearLines();
        ChatScrollViewitem* it = Only(Mail("m1", k.action, k.text));
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->title->text(), "Title m1");
        EXPECT_EQ(it->content->text(), "Body m1");
        EXPECT_EQ(Shown(Parent(it->linkBtn.Get())), k.shown);
        EXPECT_EQ(th().HasLine(eng::LogKind::Warning, "refused mail link:"), k.refused);
        if (!k.shown) continue;
        EXPECT_EQ(it->linkText->text(), k.text);
        // The opened addresses accumulate over the cases, hence the count before the click. The
        // address must arrive unchanged, so "HTTP" keeps its capitals.
        const std::size_t before = eng::Application::OpenedUrls().size();
        it->linkBtn->onClick.Invoke();
        ASSERT_EQ(eng::Application::OpenedUrls().size(), before + 1);
        EXPECT_EQ(eng::Application::OpenedUrls().back(), k.action);
    }
}

TEST_F(ChatItemsTest, TheBannerTakesTheTexturesProportionsWhenItLoads) {
    struct Case {
        std::string name;
        bool shown;
        float height;
    };
    // The wide texture is 400 by 100, so at a width of 200 the height becomes 200 * 100 / 400 =
    // 50. The other two cannot be shown and leave the height at 10.
    for (const Case& k : std::vector<Case>{{"banner_wide.png", true, 50.0f},
                                           {"missing.png", false, 10.0f},
                                           {"banner_flat.png", false, 10.0f}}) {
        SCOPED_TRACE(k.name);
        ChatScrollViewitem* it = Only(Mail("m1", "", "", k.name));
        ASSERT_NE(it, nullptr);
        auto* rt = static_cast<eng::RectTransform*>(it->banner->transform());
        // The width is set before the steps in which the texture loads, because the height is
        // worked out from the width at that time.
        rt->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Horizontal, 200.0f);
        th().Step(10);
        EXPECT_EQ(Shown(it->banner->sceneObject()), k.shown);
        EXPECT_FLOAT_EQ(rt->rect().height, k.height);
    }
}

TEST_F(ChatItemsTest, EveryFillOfAMailMarksItRead) {
    // Removes what the setup may have recorded, so the list holds just the fills made here.
    sysmail->reads.clear();
    ChatScrollViewitem* it = Only(Mail("m7", "", ""));
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(sysmail->reads, std::vector<std::string>{"m7"});
    // A copy of the same message is filled into the same item. The second entry for m7 shows that
    // reading is reported per fill and not once per mail.
    it->SetData(std::make_shared<ChatMessage>(*it->Data()), true);
    EXPECT_EQ(sysmail->reads, (std::vector<std::string>{"m7", "m7"}));
    // Without its mail only time, portrait and rewards are filled.
    auto bare = Typed(2, "sysmail", "system");
    bare->redeemers = ChatMessage::Redeemers{Reward("resource_gold")};
    Only(bare);
    EXPECT_EQ(sysmail->reads.size(), 2u);
}

TEST_F(ChatItemsTest, FaqEntriesAddTheNextFaqMessage) {
    // The clicks below add to the system conversation, and its messages are dereferenced without a
    // null check, so it is selected first.
    c().SelectUser("system", false);
    th().Step(4);
    auto groups = Typed(1, "faq_groups", "system");
    // The reference must have the exact type its message type expects: a vector of groups here, a
    // single group for "faq_group" and a single question with its answer for "faq_qa".
    groups->refer = std::vector<proto::FaqGroup>(faq->Conf->groups().begin(), faq->Conf->groups().end());
    ChatScrollViewitem* it = Only(groups);
    ASSERT_NE(it, nullptr);
    // The prototype is left out of the count, since it is the pattern for the entries and not one
    // of them.
    ASSERT_EQ(Children(it->groupContainer.Get(), it->groupProto.Get()), 2);
    const std::size_t before = c().Messages("system")->size();
    ui::FindComp<eng::Button>(it->groupContainer->transform()->GetChild(1)->sceneObject(), "")
        ->onClick.Invoke();
    // Read without a step in between: the click handler adds the message before it returns.
    ASSERT_EQ(c().Messages("system")->size(), before + 1);
    const ChatMessage& group = *c().Messages("system")->back();
    EXPECT_EQ(group.type, "faq_group");
    // The pointer form of any_cast gives null for a wrong type. The value form on the next line
    // would throw, so this check comes first.
    ASSERT_NE(std::any_cast<proto::FaqGroup>(&group.refer), nullptr);
    EXPECT_EQ(std::any_cast<proto::FaqGroup>(group.refer).name(), "Payment");

    auto questions = Typed(2, "faq_group", "system");
    questions->refer = faq->Conf->groups(1);
    it = Only(questions);
    ASSERT_NE(it, nullptr);
    ASSERT_EQ(Children(it->questionContainer.Get(), it->questionProto.Get()), 2);
    ui::FindComp<eng::Button>(it->questionContainer->transform()->GetChild(1)->sceneObject(), "")
        ->onClick.Invoke();
    // The second question was clicked, so the newest message must carry "Refunds?" and not the
    // first question of the group.
    const ChatMessage& answer = *c().Messages("system")->back();
    EXPECT_EQ(answer.type, "faq_qa");
    ASSERT_NE(std::any_cast<proto::FaqQa>(&answer.refer), nullptr);
    EXPECT_EQ(std::any_cast<proto::FaqQa>(answer.refer).question(), "Refunds?");

    auto qa = Typed(3, "faq_qa", "system");
    qa->refer = faq->Conf->groups(1).qas(0);
    it = Only(qa);
    ASSERT_NE(it, nullptr);
    ASSERT_EQ(Children(it->answerContainer.Get(), it->answerProto.Get()), 1);
    eng::SceneObject* block = it->answerContainer->transform()->GetChild(0)->sceneObject();
    EXPECT_EQ(ui::FindComp<eng::Text>(block, "Question/Text")->text(), "How to pay?");
    EXPECT_EQ(ui::FindComp<eng::Text>(block, "Answer/Text")->text(), "About How to pay?");

    // A missing or foreign reference adds nothing.
    for (const char* type : {"faq_groups", "faq_group", "faq_qa"}) {
        SCOPED_TRACE(type);
        // Variant 0 leaves the reference empty, and variant 1 stores a string where a group or
        // question is expected.
        for (int variant = 0; variant < 2; ++variant) {
            auto m = Typed(4, type, "system");
            if (variant == 1) m->refer = std::string("junk");
            it = Only(m);
            ASSERT_NE(it, nullptr);
            // The three containers are added up, so the check also catches an entry that lands in
            // a container belonging to another type.
            EXPECT_EQ(Children(it->groupContainer.Get(), it->groupProto.Get()) +
                          Children(it->questionContainer.Get(), it->questionProto.Get()) +
                          Children(it->answerContainer.Get(), it->answerProto.Get()),
                      0);
        }
    }
}

TEST_F(ChatItemsTest, AGiftClaimPresentsTheRewardsThenMarksTheMessage) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "claimed" : "not claimed");
        // The journal and the presenter are shared by both rounds. A leftover entry would end the
        // wait below before this round's claim was answered.
        journal.clear();
        presenter->shown.clear();
        // The gift of the first round is still in the conversation, so the second needs its own id
        // to be found.
        const std::int64_t id = ok ? 501 : 502;
        ChatMessage gift = Msg(id, 5000, "u2", "u1");
        gift.type = "gift";
        gift.channelID = ChatController::GetChannelID("u1", "u2");
        gift.uid = "u1";
        gift.redeemers = ChatMessage::Redeemers{Reward("resource_gold", 3), Reward("resource_gem", 1)};
        // The gift goes in through the controller and not through Only, because the claimed flag
        // is checked on the controller's stored message.
        ASSERT_TRUE(c().AddMessage("u2", gift));
        c().UpdateUI(false);
        th().Step(4);
        ChatScrollViewitem* it = nullptr;
        for (ChatScrollViewitem* i : Items())
            if (i->Data() && i->Data()->id == id) it = i;
        ASSERT_NE(it, nullptr);
        ChatRoutes::Gift answer;
        answer.sender = "u2";
        answer.ok = ok;
        // One empty trade is enough for the presenter to report a base with a trade count of 1.
        answer.base.add_trades();
        routes->SetGift(id, answer);
        // Presenting and marking may refresh the list and take the item away, so it is held weakly
        // and its button is checked only if it still exists.
        eng::Weak<ChatScrollViewitem> weak(it);
        it->claimBtn->onClick.Invoke();
        ASSERT_TRUE(StepUntil([&] { return !presenter->shown.empty(); }));
        Settle();
        EXPECT_EQ(routes->GiftClaims().back(), id);
        const PresentedRewards& p = presenter->shown[0];
        // The ids come in the order of the message's rewards.
        EXPECT_EQ(p.ids, (std::vector<std::string>{"resource_gold", "resource_gem"}));
        EXPECT_TRUE(p.hasBase);
        EXPECT_EQ(p.trades, 1);
        EXPECT_EQ(p.itemId, "");
        const MessagePtr* stored = nullptr;
        for (const auto& m : *c().Messages("u2"))
            if (m->id == id) stored = &m;
        ASSERT_NE(stored, nullptr);
        // The stored flag is checked for the successful round. The rewards and the disabled button
        // are expected in both.
        if (ok) EXPECT_TRUE((*stored)->claimed) << "handed to the controller";
        if (ChatScrollViewitem* still = weak.Get()) EXPECT_FALSE(still->claimBtn->interactable());
    }
}

TEST_F(ChatItemsTest, AGiftAnswerNamingAnotherMessageMarksNothing) {
    ChatMessage other = Msg(601, 5000, "u2", "u1");
    other.type = "gift";
    ASSERT_TRUE(c().AddMessage("u2", other));
    auto gift = Typed(600, "gift");
    gift->redeemers = ChatMessage::Redeemers{Reward("resource_gold")};
    ChatScrollViewitem* it = Only(gift);
    ASSERT_NE(it, nullptr);
    ChatRoutes::Gift answer;
    answer.sender = "u2";
    // The claim is for 600 but the answer names 601, which is a real gift in the same
    // conversation. If the answer's id were simply trusted, 601 would be marked as claimed.
    answer.answerId = 601;
    routes->SetGift(600, answer);
    th().ClearLines();
    it->claimBtn->onClick.Invoke();
    // The warning shows that the answer has been processed. Looking at the flag earlier would
    // prove nothing.
    ASSERT_TRUE(StepUntil(
        [&] { return th().HasLine(eng::LogKind::Warning, "gift claim answer for another message"); }));
    Settle();
    for (const auto& m : *c().Messages("u2"))
        if (m->id == 601) EXPECT_FALSE(m->claimed);
}

TEST_F(ChatItemsTest, AFailedGiftClaimOnlyLogs) {
    routes->SetGiftCode(42);
    auto gift = Typed(9, "gift");
    gift->redeemers = ChatMessage::Redeemers{Reward("resource_gold")};
    ChatScrollViewitem* it = Only(gift);
    ASSERT_NE(it, nullptr);
    th().ClearLines();
    it->claimBtn->onClick.Invoke();
    ASSERT_TRUE(StepUntil([&] { return th().HasLine(eng::LogKind::Error, "claim gift failed:"); }));
    // The full line is compared so that address, method and error code all stay in the message.
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error,
                             "claim gift failed: [uri]/friend/gift/claim, [method]POST, [errcode]42"));
    EXPECT_TRUE(presenter->shown.empty());
    // The button stays usable after a failure, so the user can try the claim again.
    EXPECT_TRUE(it->claimBtn->interactable());
}

TEST_F(ChatItemsTest, AMailClaimPresentsRebuildsTheSystemConversationAndDisablesTheButton) {
    c().SelectUser("system", false);
    th().Step(4);
    ChatScrollViewitem* it = Only(Mail("m9", "", ""));
    ASSERT_NE(it, nullptr);
    it->claimBtn->onClick.Invoke();
    // The fake mail service notes the claim and keeps the callback in pending. The test decides
    // when and how it is answered by calling it, so no steps are needed.
    ASSERT_EQ(sysmail->claims, std::vector<std::string>{"m9"});
    ASSERT_TRUE(sysmail->pending);
    proto::SysMails res;
    res.mutable_base()->add_trades();
    auto req = std::make_shared<orn::HttpRequest>();
    req->Uri = "/sysmail/claim";
    req->Method = "POST";
    auto rsp = Answer(0, res.SerializeAsString());
    eng::Weak<ChatScrollViewitem> weak(it);
    sysmail->pending(*req, *rsp);
    ASSERT_EQ(presenter->shown.size(), 1u);
    // The answer carries a trade but no reward ids, so the gold presented here comes from the
    // message itself.
    EXPECT_EQ(presenter->shown[0].ids, std::vector<std::string>{"resource_gold"});
    EXPECT_TRUE(presenter->shown[0].hasBase);
    if (ChatScrollViewitem* still = weak.Get()) EXPECT_FALSE(still->claimBtn->interactable());

    // A failure logs and presents nothing; an empty mail id and a missing message claim nothing.
    it = Only(Mail("m10", "", ""));
    it->claimBtn->onClick.Invoke();
    th().ClearLines();
    sysmail->pending(*req, *Answer(-3));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error,
                             "claim sysmail failed: [uri]/sysmail/claim, [method]POST, [errcode]-3"));
    // Still the one entry of the successful claim for m9.
    EXPECT_EQ(presenter->shown.size(), 1u);
    auto noId = Mail("", "", "");
    it = Only(noId);
    // The service already holds the claims of m9 and m10, so the empty id is checked against the
    // current count.
    const std::size_t claims = sysmail->claims.size();
    it->claimBtn->onClick.Invoke();
    EXPECT_EQ(sysmail->claims.size(), claims);
    // A copy of the template that was not given a message, to reach the branch in which a claim
    // finds no data.
    ChatScrollViewitem* blank =
        eng::Instantiate(Obj("center/right/messages/ui_chat_message_gift"), nullptr, false)
            ->GetComponent<ChatScrollViewitem>();
    th().ClearLines();
    blank->OnClickClaim();
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "data is null"));
    // The copy was made outside the item pool, so the test has to remove it itself.
    eng::DestroyImmediate(blank->sceneObject());
}

} // namespace
} // namespace skarn::test
