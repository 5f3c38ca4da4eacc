/*
 * Fills a cloned chat row from one ChatMessage and sizes it from the inside out. SetData stores
 * the message first because the fill helpers, the claim click and the claim answers read it from
 * data_. It then dispatches on the message type and leaves Relayout to the end of the frame, when
 * texts and entries are in place. A claim runs from OnClickClaim through a request to
 * OnMailClaimed or OnGiftClaimed, which present the rewards and then ask the ChatController to
 * refresh. That refresh may destroy this row, so the answer handlers check a weak reference before
 * touching members again.
 */
#include "game/chat/ui/ChatScrollViewitem.h"

#include <algorithm>
#include <any>
#include <cctype>
#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/text/Localization.h"
#include "game/chat/ChatController.h"
#include "game/chat/ChatRecords.h"
#include "game/data/HomeStoreSeams.h"
#include "game/data/RedeemerData.h"
#include "game/economy/SysMailController.h"
#include "game/ui/RedeemerItem.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/app/Application.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Texture2D.h"
#include "protocol/item_store.pb.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/social.pb.h"

namespace skarn {

namespace {

// Same value as ChatFrameLogic::minScrollItemHeight but declared separately, so changing one does
// not change the other.
constexpr float MIN_ITEM_HEIGHT = 130.0f;
// Added twice by Relayout, above and below the body.
constexpr float MESSAGE_PADDING = 20.0f;
// Relayout adds this to every row, whether or not the time text is shown.
constexpr float TIME_ROW_HEIGHT = 40.0f;

// Null while there is no App, so each caller has to check the result.
orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

SysMailController* Mails() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetController<SysMailController>() : nullptr;
}

// Null for a null object and also for one whose transform is not a RectTransform; StackChildren
// and Relayout skip such parts.
eng::RectTransform* Rt(eng::SceneObject* o) {
    return o ? dynamic_cast<eng::RectTransform*>(o->transform()) : nullptr;
}

// A path without a Text component is passed over silently, so a template may leave the label out.
void SetLabel(eng::SceneObject* o, std::string_view path, const std::string& text) {
    if (eng::Text* t = ui::FindComp<eng::Text>(o, path)) t->SetText(text);
}

// Removes what earlier fills added under `container`, keeping the entry template when it lives there.
void ClearEntries(eng::SceneObject* container, const eng::SceneObject* proto) {
    if (container == nullptr) return;
    eng::Transform* t = container->transform();
    // Runs from the last child to the first because DestroyImmediate shrinks the child list at
    // once; counting upwards would skip the sibling that moves into the freed index.
    for (int i = t->childCount() - 1; i >= 0; --i) {
        eng::SceneObject* child = t->GetChild(i)->sceneObject();
        if (child != proto) eng::DestroyImmediate(child);
    }
}

// Copies at most `max` entries in their order: a list of 5 with a max of 3 gives the first 3,
// while SIZE_MAX gives the whole list.
ProtoRedeemerList ToProto(const ChatMessage::Redeemers& list, std::size_t max) {
    ProtoRedeemerList out;
    for (std::size_t i = 0; i < list.size() && i < max; ++i)
        *out.Add() = list[i];
    return out;
}

// Stacks the active children of `rt` top-down (each sized to its own stacked children when it has any) and
// gives their total height.
float StackChildren(eng::RectTransform* rt) {
    if (rt == nullptr) return 0.0f;
    float y = 0.0f;
    for (int i = 0; i < rt->childCount(); ++i) {
        eng::SceneObject* child = rt->GetChild(i)->sceneObject();
        eng::RectTransform* c = Rt(child);
        // Inactive children take no room, and neither do those already marked for destruction,
        // which can still be in the child list.
        if (c == nullptr || !child->activeSelf() || child->IsDestroyPending()) continue;
        // The child's own layout has to be current before its height is read below.
        eng::RebuildNow(c);
        // A child with stacked children of its own takes their total height; a leaf returns 0 here
        // and keeps the height its rebuild gave it.
        if (const float inner = StackChildren(c); inner > 0.0f)
            c->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Vertical, inner);
        // Anchors on the parent's top edge and a pivot at the child's top make the offset a plain
        // distance downwards. Children of heights 30 and 50 land at 0 and -30, and the function
        // returns 80.
        c->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
        c->SetPivot({0.5f, 1.0f});
        c->SetAnchoredPosition({0.0f, -y});
        y += c->rect().height;
    }
    return y;
}

} // namespace

// data_, redeemers_ and subscribed_ are left at their defaults. A copy therefore shows no message
// until its own SetData, and its OnCreate adds its own claim listener instead of taking the
// template's as done.
ChatScrollViewitem::ChatScrollViewitem(const ChatScrollViewitem& o)
    : eng::Behaviour(o), time(o.time), portrait(o.portrait), content(o.content), claimBtn(o.claimBtn),
      redeemerContainer(o.redeemerContainer), title(o.title), banner(o.banner), linkBtn(o.linkBtn),
      linkText(o.linkText), groupProto(o.groupProto), groupContainer(o.groupContainer),
      questionProto(o.questionProto), questionContainer(o.questionContainer), answerProto(o.answerProto),
      answerContainer(o.answerContainer) {}

ChatScrollViewitem::ChatScrollViewitem() = default;
ChatScrollViewitem::~ChatScrollViewitem() = default;

// Lists the same references as the copy constructor; a Ref added to the class belongs in both
// places.
void ChatScrollViewitem::VisitRefs(eng::RefVisitor& v) {
    v(time, portrait, content, claimBtn, redeemerContainer, title, banner, linkBtn, linkText, groupProto,
      groupContainer, questionProto, questionContainer, answerProto, answerContainer);
}

void ChatScrollViewitem::OnCreate() {
    // The flag keeps a repeated call from adding a second listener, which would send two claims
    // per click. It is set only when a button exists, so a call without one does not block a later
    // subscription.
    if (eng::Button* b = claimBtn.Get(); b && !subscribed_) {
        subscribed_ = true;
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnClickClaim(); }));
    }
}

// Detaches the two callbacks that lead back into this item. The link button's listener needs no
// such step, as it captures only a copy of the URL.
void ChatScrollViewitem::OnDestroy() {
    if (eng::Button* b = claimBtn.Get()) b->onClick.RemoveAllListeners();
    if (orn::OrnImage* img = banner.Get()) img->OnFinished = nullptr;
}

bool ChatScrollViewitem::IsOpenableUrl(const std::string& url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    // Goes through unsigned char because std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return (scheme == "http" || scheme == "https") && url.compare(colon, 3, "://") == 0;
}

void ChatScrollViewitem::SetData(std::shared_ptr<const ChatMessage> data, bool showTime) {
    if (data == nullptr) return;
    // Must come before the fills, which take no argument and read data_. Sharing ownership keeps
    // the message alive for a claim answer that arrives later.
    data_ = std::move(data);
    const ChatMessage& m = *data_;
    if (eng::Text* t = time.Get()) {
        t->SetText(m.GetFormattedTs());
        t->sceneObject()->SetActive(showTime);
    }
    if (eng::SceneObject* p = portrait.Get())
        for (IPlayerPortrait* pp : p->GetComponents<IPlayerPortrait>())
            pp->SetPortrait(m.pic, m.picFrame);
    if (m.type == ChatMessage::MSG_MAIL) {
        FillMail();
    } else if (m.type == ChatMessage::MSG_GIFT) {
        if (eng::Text* t = content.Get()) t->SetText(m.content);
        SetRedeemers();
    } else if (m.type == ChatMessage::MSG_FAQ_GROUPS || m.type == ChatMessage::MSG_FAQ_GROUP ||
               m.type == ChatMessage::MSG_FAQ_QA) {
        FillFaq();
    } else if (eng::Text* t = content.Get()) {
        t->SetText(m.content);
    }
    // The item can be destroyed before the frame ends, so the deferred call holds it weakly and
    // then does nothing.
    eng::Weak<ChatScrollViewitem> self(this);
    orn::CoroutineMgr::EndOfFrame([self] {
        if (ChatScrollViewitem* item = self.Get()) item->Relayout();
    });
}

void ChatScrollViewitem::FillMail() {
    // The pointer form of any_cast gives null instead of throwing when refer holds another type.
    // In that case only the rewards row is updated, and title, banner, text and link stay as they
    // were.
    const proto::SysMail* mail = std::any_cast<proto::SysMail>(&data_->refer);
    if (mail != nullptr) {
        if (eng::Text* t = title.Get()) t->SetText(mail->title());
        if (orn::OrnImage* img = banner.Get()) {
            // Set before the asset is requested, so that a load finishing immediately still
            // reaches the handler.
            img->OnFinished = orn::SafeAction::Wrap<bool>(this, [this](bool ok) { OnBannerLoaded(ok); });
            img->SetAssetName(mail->banner());
        }
        if (eng::Text* t = content.Get()) t->SetText(mail->content());
    }
    SetRedeemers();
    if (mail == nullptr) return;
    eng::Button* link = linkBtn.Get();
    // The button's parent is the row that gets shown or hidden, so whatever sits beside the button
    // goes with it.
    eng::SceneObject* linkRow =
        link ? link->transform()->parent() ? link->transform()->parent()->sceneObject() : nullptr : nullptr;
    // Both the target and its caption are needed; a mail with just one of them shows no link.
    bool showLink = !mail->action().empty() && !mail->actiontext().empty();
    if (showLink && !IsOpenableUrl(mail->action())) {
        const std::size_t colon = mail->action().find(':');
        // Logs the scheme and the mail id only, not the full URL.
        orn::Logger::LogWarning("refused mail link: scheme {0}, mail {1}",
                                colon == std::string::npos ? std::string() : mail->action().substr(0, colon),
                                mail->setid());
        showLink = false;
    }
    ui::SetActive(linkRow, showLink);
    if (showLink && link != nullptr) {
        // SetData may fill the same item again; without this, one click would open the links of
        // earlier mails too.
        link->onClick.RemoveAllListeners();
        link->onClick.AddListener([url = mail->action()] { eng::Application::OpenURL(url); });
        if (eng::Text* t = linkText.Get()) t->SetText(mail->actiontext());
    }
    // Filling the row is what counts as reading the mail; no click is involved.
    if (SysMailController* c = Mails()) c->ReadMail(mail->setid());
}

void ChatScrollViewitem::FillFaq() {
    const ChatMessage& m = *data_;
    eng::Weak<ChatScrollViewitem> self(this);
    // Clones the template under `parent`, labels it and wires its click. The two keys are stored
    // in the listener by value, because the protobuf objects they come from belong to the message
    // and may be gone when the click happens.
    auto entry = [&](eng::SceneObject* proto, eng::SceneObject* parent, const std::string& label,
                     std::string group, std::string question) {
        eng::SceneObject* o = eng::Instantiate(proto, parent->transform(), false);
        SetLabel(o, "Text", label);
        if (eng::Button* b = o->GetComponent<eng::Button>())
            b->onClick.AddListener([self, group = std::move(group), question = std::move(question)] {
                // A click does nothing once the item that made the entry is gone.
                if (self.Get() == nullptr) return;
                ChatController& c = ChatController::GetInstance();
                c.InsertFaqMessage(group, question);
                c.UpdateUI(false);
            });
        o->SetActive(true);
    };
    if (m.type == ChatMessage::MSG_FAQ_GROUPS) {
        const auto* groups = std::any_cast<std::vector<proto::FaqGroup>>(&m.refer);
        if (groups == nullptr || !groupProto || !groupContainer) return;
        // Without this, a second fill would append to the entries of the first. The template is
        // spared because it may sit in the same container and is cloned right after.
        ClearEntries(groupContainer.Get(), groupProto.Get());
        for (const proto::FaqGroup& g : *groups)
            entry(groupProto.Get(), groupContainer.Get(), g.name(), g.name(), "");
    } else if (m.type == ChatMessage::MSG_FAQ_GROUP) {
        const auto* group = std::any_cast<proto::FaqGroup>(&m.refer);
        if (group == nullptr || !questionProto || !questionContainer) return;
        ClearEntries(questionContainer.Get(), questionProto.Get());
        for (const proto::FaqQa& qa : group->qas())
            entry(questionProto.Get(), questionContainer.Get(), qa.question(), group->name(), qa.question());
    } else {
        // SetData calls this method for three types only, so what remains here is MSG_FAQ_QA: one
        // question with its answer, and no click.
        const auto* qa = std::any_cast<proto::FaqQa>(&m.refer);
        if (qa == nullptr || !answerProto || !answerContainer) return;
        ClearEntries(answerContainer.Get(), answerProto.Get());
        eng::SceneObject* o = eng::Instantiate(answerProto.Get(), answerContainer->transform(), false);
        SetLabel(o, "Question/Text", qa->question());
        SetLabel(o, "Answer/Text", qa->answer());
        o->SetActive(true);
    }
}

void ChatScrollViewitem::SetRedeemers() {
    eng::Button* btn = claimBtn.Get();
    // The row is the claim button's parent; hiding it for a message without rewards removes the
    // button and its surroundings together.
    eng::Transform* rowT = btn ? btn->transform()->parent() : nullptr;
    eng::SceneObject* row = rowT ? rowT->sceneObject() : nullptr;
    if (!data_ || !data_->redeemers || data_->redeemers->empty()) {
        ui::SetActive(row, false);
        return;
    }
    const bool claimed = data_->claimed;
    if (btn != nullptr) {
        btn->SetInteractable(!claimed);
        SetLabel(btn->sceneObject(), "IconText/Text",
                 orn::Localization::GetLocString(claimed ? "ID_CHAT_CLAIMED" : "ID_CHAT_CLAIM"));
    }
    if (eng::SceneObject* c = redeemerContainer.Get()) {
        // No template is kept here, so the container is emptied completely before the new icons
        // are built.
        ClearEntries(c, nullptr);
        // Only the first three rewards are shown in the row; PresentRewards later passes on the
        // full list.
        const ProtoRedeemerList shown = ToProto(*data_->redeemers, 3);
        redeemers_ = std::make_unique<Redeemers>(c->transform());
        redeemers_->SetData(&shown);
    }
    ui::SetActive(row, true);
}

void ChatScrollViewitem::OnBannerLoaded(bool ok) {
    orn::OrnImage* img = banner.Get();
    if (!ok || img == nullptr || img->sprite == nullptr || img->sprite->texture() == nullptr) return;
    const eng::Texture2D& tex = *img->sprite->texture();
    auto* rt = dynamic_cast<eng::RectTransform*>(img->transform());
    if (tex.width() <= 0 || rt == nullptr) return;
    // Scales the height to keep the texture's proportions at the current width: an 800x400 texture
    // in a 600 wide rect gives 400 * (600 / 800) = 300. The width check above prevents a division
    // by zero.
    const float h = static_cast<float>(tex.height()) * (rt->rect().width / static_cast<float>(tex.width()));
    rt->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Vertical, h);
    img->sceneObject()->SetActive(true);
}

void ChatScrollViewitem::OnClickClaim() {
    if (!data_) {
        orn::Logger::LogError("data is null");
        return;
    }
    const ChatMessage& m = *data_;
    if (m.type == ChatMessage::MSG_MAIL) {
        // Mails are claimed by tmpID and gifts by the numeric id; without a tmpID no request is
        // sent.
        if (m.tmpID.empty()) return;
        if (SysMailController* c = Mails())
            c->Claim(m.tmpID,
                     orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                         this, [this](orn::HttpRequest& q, orn::HttpResponse& r) { OnMailClaimed(q, r); }));
    } else if (m.type == ChatMessage::MSG_GIFT) {
        ClaimGiftAttachment(
            m.id, orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                      this, [this](orn::HttpRequest& q, orn::HttpResponse& r) { OnGiftClaimed(q, r); }));
    }
}

void ChatScrollViewitem::ClaimGiftAttachment(std::int64_t msgId, orn::HttpHandler handler) {
    orn::HttpRouter* r = seams::HttpRouter();
    // Without a router the handler is never called, so the caller gets no answer and the error
    // line is the only trace.
    if (r == nullptr) {
        orn::Logger::LogError("no http router for:{0}", GIFT_CLAIM_PATH);
        return;
    }
    proto::ChatClaimGiftReq req;
    req.set_msgid(msgId);
    r->PostPbMsg(GIFT_CLAIM_PATH, req, std::move(handler));
}

// `basePtr` must be null or point to a proto::BaseUserProperty, since the cast below cannot check
// it. The rewards come from the stored message, not from the server's answer.
void ChatScrollViewitem::PresentRewards(const void* basePtr) {
    IRewardPresenter* p = seams::RewardPresenter();
    if (p == nullptr || !data_) return;
    eng::Vector3 point;
    orn::GameMgr* gm = Gm();
    eng::Camera* cam = gm ? gm->SceneMgr().Camera().EngineCamera() : nullptr;
    // The point is the claim button's place on screen, with the depth dropped; without a button or
    // camera it stays at its initial value.
    if (eng::Button* b = claimBtn.Get(); b && cam) {
        point = cam->WorldToScreenPoint(b->transform()->position());
        point.z = 0.0f;
    }
    const ProtoRedeemerList list = ToProto(data_->redeemers.value_or(ChatMessage::Redeemers{}), SIZE_MAX);
    // An answer without a base applies nothing.
    const proto::BaseUserProperty& base = basePtr != nullptr ? *static_cast<const proto::BaseUserProperty*>(basePtr)
                                                              : proto::BaseUserProperty::default_instance();
    p->OnPlayerGetNewRedeemers(RedeemerDataHelper::ParseRedeemerDataList(&list), base, "", point);
}

void ChatScrollViewitem::OnMailClaimed(orn::HttpRequest& req, orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        orn::Logger::LogError("claim sysmail failed: [uri]{0}, [method]{1}, [errcode]{2}, [httpcode]{3}",
                              req.Uri, req.Method, rsp.ErrorCode, rsp.HttpCode);
        return;
    }
    const std::optional<proto::SysMails> res = rsp.PbMsg<proto::SysMails>();
    // An answer that does not parse is handled like one without a base: the rewards are still
    // presented. The pointer leads into the local `res`, which outlives the call.
    PresentRewards(res && res->has_base() ? &res->base() : nullptr);
    eng::Weak<ChatScrollViewitem> self(this);
    ChatController& c = ChatController::GetInstance();
    c.UpdateSystemUser();
    c.UpdateUI(false);
    // UpdateUI may have rebuilt the message list and destroyed this item, so claimBtn may be read
    // only after this check.
    if (self.Get() == nullptr) return;
    if (eng::Button* b = claimBtn.Get()) b->SetInteractable(false);
}

void ChatScrollViewitem::OnGiftClaimed(orn::HttpRequest& req, orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        orn::Logger::LogError("claim gift failed: [uri]{0}, [method]{1}, [errcode]{2}, [httpcode]{3}",
                              req.Uri, req.Method, rsp.ErrorCode, rsp.HttpCode);
        return;
    }
    const std::optional<proto::ChatClaimGiftRes> res = rsp.PbMsg<proto::ChatClaimGiftRes>();
    // Stricter than the mail flow: the message id and sender are needed below, so an unreadable
    // answer ends here without rewards or refresh.
    if (!res) {
        orn::Logger::LogError("claim gift failed: [uri]{0}, [method]{1}, [errcode]{2}, [httpcode]{3}",
                              req.Uri, req.Method, "bad answer", rsp.HttpCode);
        return;
    }
    PresentRewards(res->has_base() ? &res->base() : nullptr);
    eng::Weak<ChatScrollViewitem> self(this);
    ChatController& c = ChatController::GetInstance();
    // An answer naming another message or sender marks nothing.
    if (data_ && res->msgid() == data_->id && res->sender() == data_->sender)
        c.SetGiftMessageClaimed(res->sender(), res->msgid(), res->ok());
    else
        orn::Logger::LogWarning("gift claim answer for another message: {0}", res->msgid());
    c.UpdateUI(false);
    if (self.Get() == nullptr) return;
    if (eng::Button* b = claimBtn.Get()) b->SetInteractable(false);
}

// Works outwards, as each size depends on the one inside: body, then message box, then the row
// itself. A body height of 90 gives 90 + 2 * 20 = 130 for the box and 130 + 40 = 170 for the row.
void ChatScrollViewitem::Relayout() {
    eng::SceneObject* root = sceneObject();
    eng::RectTransform* msg = Rt(ui::FindObj(root, "Message"));
    eng::RectTransform* body = Rt(ui::FindObj(root, "Message/Content"));
    float h = 0.0f;
    if (body != nullptr) {
        eng::RebuildNow(body);
        // A body without active children stacks to 0 and keeps the height from its own rebuild
        // instead of collapsing.
        if (const float stacked = StackChildren(body); stacked > 0.0f)
            body->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Vertical, stacked);
        h = body->rect().height;
    }
    if (msg != nullptr) {
        msg->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Vertical, h + 2 * MESSAGE_PADDING);
        eng::RebuildNow(msg);
    }
    if (auto* self = dynamic_cast<eng::RectTransform*>(root->transform())) {
        const float total = (msg ? msg->rect().height : 0.0f) + TIME_ROW_HEIGHT;
        // The minimum takes effect for bodies lower than 50: a body of 40 gives 80 + 40 = 120,
        // which is raised to 130.
        self->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Vertical, std::max(MIN_ITEM_HEIGHT, total));
        eng::RebuildNow(self);
    }
}

} // namespace skarn
