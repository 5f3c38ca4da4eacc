/*
 * Drives the chat window: the partner list, the selected conversation and its input row. OpenFrame
 * validates the partner with the server, makes this object the controller's view and opens the
 * frame; the partner is selected once the opening transition has ended. The controller then pushes
 * data in through SetUsers and SetMessages, while scrolling to the top and clicking send call back
 * into it. SetMessages compares the new list with lastMsgs to add only what is new, and layout and
 * scrolling follow two frames later. Scene objects are bound in OnRootLoaded; before that both
 * setters return without effect.
 */
#include "game/chat/ui/ChatFrameLogic.h"

#include <algorithm>
#include <utility>

#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/TextUnits.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/screens/CommonToast.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "game/chat/ChatController.h"
#include "game/chat/ChatModel.h"
#include "game/chat/ChatService.h"
#include "game/chat/ui/ChatScrollViewitem.h"
#include "game/chat/ui/ChatUserScrollViewItem.h"
#include "game/rooms/RoomSeams.h"
#include "game/social/settings/UserSettingModel.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/social.pb.h"

namespace skarn {

namespace {

using seams::Gm;

ChatController& Controller() {
    return ChatController::GetInstance();
}

// Null both for a null object and for one whose transform is not a RectTransform, so callers test
// a single result.
eng::RectTransform* Rt(eng::SceneObject* o) {
    return o ? dynamic_cast<eng::RectTransform*>(o->transform()) : nullptr;
}

// Whether `lower` is far enough after `upper` to show its time label (none above: always).
bool ShowTime(const ChatMessage* upper, const ChatMessage& lower) {
    if (upper == nullptr) return true;
    const std::optional<std::int64_t> gap = orn::CheckedSub(lower.ts, upper->ts);
    // An overflowing gap is far in one direction or the other.
    if (!gap) return lower.ts > upper->ts;
    // Strictly greater: if the threshold were 300, a gap of 300 would show no label and 301 would.
    // A negative gap, from messages out of time order, shows none.
    return *gap > ChatFrameLogic::displayTimeWhenGt;
}

bool Live(const eng::SceneObject* o) {
    return o != nullptr && !o->IsDestroyPending();
}

} // namespace

ChatFrameLogic::ChatFrameLogic() : modelHandlers(&seams::ModelBus<ChatModel>) {}

// Repeats the clean-up of OnDestroy for a logic that goes without it; after OnDestroy the
// Unsubscribe here finds nothing left to do.
ChatFrameLogic::~ChatFrameLogic() {
    ClearJobs();
    Unsubscribe();
}

orn::GUIFrameInfoPtr ChatFrameLogic::MakeFrameInfo(std::shared_ptr<ChatFrameLogic> logic) {
    return seams::DeactiveFrameInfo(ID, LAYER, std::move(logic));
}

// `next` runs only when an answer was decoded. Without a router, on an error code or on a bad body
// it is never called, so OpenFrame opens nothing and SetUsers leaves the input row as it was.
void ChatFrameLogic::Validate(const std::string& target, ValidateNext next) {
    orn::HttpRouter* r = seams::HttpRouter();
    if (r == nullptr) {
        orn::Logger::LogError("no http router for:{0}", VALIDATE_PATH);
        return;
    }
    proto::ChatValidateReq req;
    req.set_target(target);
    r->PostPbMsg(VALIDATE_PATH, req, [next = std::move(next)](orn::HttpRequest&, orn::HttpResponse& rsp) {
        if (!rsp.OK()) {
            orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
            return;
        }
        const std::optional<proto::ChatValidateRes> res = rsp.PbMsg<proto::ChatValidateRes>();
        if (!res) {
            orn::Logger::LogWarning("bad answer of {0}", VALIDATE_PATH);
            return;
        }
        if (next) next(res->ok());
    });
}

void ChatFrameLogic::OpenFrame(const std::string& uid) {
    Validate(uid, [uid](bool ok) {
        if (!ok) {
            orn::CommonToastLogic::ShowToast(orn::Localization::GetLocString(TEXT_REFUSED));
            return;
        }
        ChatController& c = Controller();
        orn::GUIFrameMgr* fm = seams::FrameMgr();
        if (fm == nullptr) return;
        orn::GUIFrame* frame = fm->GetFrame(ID);
        // The frame manager already has this frame: its logic is reused with the new uid and
        // opened by ID, instead of registering a second one.
        if (auto* logic = frame ? dynamic_cast<ChatFrameLogic*>(frame->Logic()) : nullptr) {
            logic->openWithUid = uid;
            c.SetView(logic);
            // The manager is looked up again inside the callback rather than captured, as the
            // callback may run after this function has returned.
            c.InitUsers([] {
                if (orn::GUIFrameMgr* m = seams::FrameMgr()) m->Open(ID);
            });
            return;
        }
        auto logic = std::make_shared<ChatFrameLogic>();
        // The controller gets a raw pointer and holds the view weakly. The frame info, made with
        // the shared logic and captured by the callback below, is what carries the logic on to the
        // opening.
        c.SetView(logic.get());
        logic->openWithUid = uid;
        orn::GUIFrameInfoPtr info = MakeFrameInfo(logic);
        c.InitUsers([info] {
            if (orn::GUIFrameMgr* m = seams::FrameMgr()) m->Open(info);
        });
    });
}

void ChatFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    // A failed load stops here, before anything is bound or subscribed.
    if (err != 0 || root == nullptr) return;
    if (ITopBar* top = seams::TopBar())
        top->RegisterTopBarStyle(ID, ITopBar::TopBarStyle::PanelTitle,
                                 orn::Localization::GetLocString("ID_CHAT_TITLE"));
    Bind(*root);
    BuildFaqButtons();

    // Drops the listeners of an earlier load, so that a second load does not make one click send
    // twice. The flag is set afterwards, because Unsubscribe does nothing while it is false.
    Unsubscribe();
    subscribed = true;
    if (eng::Button* b = btnSend.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnClickSend(); }));
    if (eng::ScrollArea* s = scrollRect.Get()) {
        const auto id = s->onValueChanged.AddListener(
            orn::SafeAction::Wrap<eng::Vector2>(this, [this](eng::Vector2 p) { OnScrollChanged(p); }));
        // Held weakly, since the scroll area can be destroyed before the listener is removed; the
        // removal is then skipped. The chat service below is treated the same way.
        eng::Weak<eng::ScrollArea> weak(s);
        unsubscribeScroll = [weak, id] {
            if (eng::ScrollArea* a = weak.Get()) a->onValueChanged.RemoveListener(id);
        };
    }
    modelHandlers.Register({{ChatController::EVENT_ACK_MESSAGE, {this, &ChatFrameLogic::OnAckMessage}}});
    if (orn::GameMgr* gm = Gm()) {
        if (ChatService* svc = gm->GetService<ChatService>()) {
            const auto id = svc->AddLoggedOutListener(
                orn::SafeAction::Wrap<ChatService&>(this, [this](ChatService&) { OnLoggedOut(); }));
            eng::Weak<ChatService> weak(svc);
            unsubscribeLoggedOut = [weak, id] {
                if (ChatService* s = weak.Get()) s->RemoveListener(id);
            };
        }
    }
}

void ChatFrameLogic::Bind(eng::SceneObject& root) {
    usersView = ui::FindComp<orn::OrnDynamicScrollView>(&root, "center/left/orn_dynamic_scroll_view");
    systemOptions = ui::FindObj(&root, "center/right/options/System");
    playerOptions = ui::FindObj(&root, "center/right/options/Player");
    // The FAQ button prototype lies beside the System object, not inside it, so BuildFaqButtons
    // can clear System's children without losing it.
    btnFaqProto = ui::FindObj(&root, "center/right/options/BtnFaq");
    // Looked up below playerOptions, which therefore has to be found first; the same goes for
    // BtnSend.
    inputMessage = ui::FindComp<eng::InputField>(playerOptions.Get(), "InputField");
    btnSend = ui::FindComp<eng::Button>(playerOptions.Get(), "BtnSend");
    eng::SceneObject* scroll = ui::FindObj(&root, "center/right/messages/Scroll View");
    scrollRT = Rt(scroll);
    scrollRect = scroll ? scroll->GetComponent<eng::ScrollArea>() : nullptr;
    scrollViewContent = ui::FindObj(&root, "center/right/messages/Scroll View/Viewport/Content");
    contentRT = Rt(scrollViewContent.Get());
    // The row templates are siblings of the scroll view, outside Content, so they survive when
    // Rebuild destroys everything in Content.
    leftMessage = ui::FindObj(&root, "center/right/messages/ui_chat_message_left");
    rightMessage = ui::FindObj(&root, "center/right/messages/ui_chat_message_right");
    ui_chat_message_sysmail = ui::FindObj(&root, "center/right/messages/ui_chat_message_sysmail");
    ui_chat_message_gift = ui::FindObj(&root, "center/right/messages/ui_chat_message_gift");
    ui_chat_message_faq_group = ui::FindObj(&root, "center/right/messages/ui_chat_message_faq_group");
    ui_chat_message_faq_question = ui::FindObj(&root, "center/right/messages/ui_chat_message_faq_question");
    ui_chat_message_faq_answer = ui::FindObj(&root, "center/right/messages/ui_chat_message_faq_answer");
    // Estimates how many rows fit, using the smallest row height. Adding 0.5 before the fraction
    // is dropped rounds to the nearest: a height of 660 with rows of 100 gives 7.1, so 7 rows; 640
    // gives 6.9, so 6.
    if (eng::RectTransform* rt = scrollRT.Get())
        scrollCapacity = orn::SaturateCast<std::int32_t>(
            static_cast<double>(rt->rect().height) / minScrollItemHeight + 0.5);
}

void ChatFrameLogic::BuildFaqButtons() {
    orn::GameMgr* gm = Gm();
    FaqModel* faq = gm ? gm->GetModel<FaqModel>() : nullptr;
    eng::SceneObject* parent = systemOptions.Get();
    eng::SceneObject* proto = btnFaqProto.Get();
    // Without a configuration or any groups the existing buttons are left as they are; clearing
    // starts only once new ones can be made.
    if (faq == nullptr || !faq->Conf || faq->Conf->groups_size() == 0 || parent == nullptr ||
        proto == nullptr)
        return;
    eng::Transform* t = parent->transform();
    // Runs from the last child down, because DestroyImmediate shortens the child list at once and
    // a rising index would skip children.
    for (int i = t->childCount() - 1; i >= 0; --i)
        eng::DestroyImmediate(t->GetChild(i)->sceneObject());
    for (const proto::FaqGroup& g : faq->Conf->groups()) {
        eng::SceneObject* btn = eng::Instantiate(proto, t, false);
        if (eng::Text* label = ui::FindComp<eng::Text>(btn, "IconText/Text")) label->SetText(g.name());
        if (eng::Button* b = btn->GetComponent<eng::Button>()) {
            // The name is captured by copy: `g` refers into the configuration, which the button
            // could outlive. A click inserts the FAQ message locally and then refreshes the view;
            // this handler sends nothing.
            b->onClick.AddListener([name = g.name()] {
                ChatController& c = Controller();
                c.InsertFaqMessage(name, "");
                c.UpdateUI(false);
            });
        }
        btn->SetActive(true);
    }
}

void ChatFrameLogic::Unsubscribe() {
    // Lets the body run once per subscription, so OnRootLoaded, OnDestroy and the destructor can
    // each call it in any order.
    if (!std::exchange(subscribed, false)) return;
    if (eng::Button* b = btnSend.Get()) b->onClick.RemoveAllListeners();
    if (auto fn = std::exchange(unsubscribeScroll, nullptr)) fn();
    if (auto fn = std::exchange(unsubscribeLoggedOut, nullptr)) fn();
    modelHandlers.Unregister();
}

// Each job is cancelled through its stored handle, so a new delayed job needs its own handle and a
// line here.
void ChatFrameLogic::ClearJobs() {
    orn::CoroutineMgr::ClearTimeout(scrollJob);
    orn::CoroutineMgr::ClearTimeout(enableJob);
    orn::CoroutineMgr::ClearTimeout(selectJob);
}

// Selection waits until the transition has ended and then for the end of that frame. The uid is
// read when the job runs, so a later OpenFrame that changes openWithUid before then still counts.
void ChatFrameLogic::OnTransitionInEnd() {
    orn::CoroutineMgr::ClearTimeout(selectJob);
    selectJob = orn::CoroutineMgr::EndOfFrame(
        orn::SafeAction::Wrap<>(this, [this] { Controller().SelectUser(openWithUid, true); }));
}

void ChatFrameLogic::OnTransitionOutEnd() {
    // Stops a selection still pending from the opening, which would otherwise select a partner
    // after UnSelectUser below.
    orn::CoroutineMgr::ClearTimeout(selectJob);
    // Forgetting the validated partner makes the next opening ask the server again, even for the
    // same uid.
    validatedUid.reset();
    validatedOk.reset();
    Controller().UnSelectUser();
}

void ChatFrameLogic::OnDestroy() {
    ClearJobs();
    validatedUid.reset();
    Controller().UnSelectUser();
    Unsubscribe();
}

// The input is emptied here and not in OnClickSend, so the text stays in the field until the
// server has acknowledged it.
void ChatFrameLogic::OnAckMessage(const orn::Event&) {
    if (eng::InputField* in = inputMessage.Get()) in->SetText("");
}

// A message in flight at the log-out may never get its receipt, so the sending state is ended here
// instead of waiting for one.
void ChatFrameLogic::OnLoggedOut() {
    ChatController& c = Controller();
    if (c.Sending()) c.SetSending(false);
}

void ChatFrameLogic::SetUsers(const UserList& users, bool scroll) {
    orn::OrnDynamicScrollView* view = usersView.Get();
    if (view == nullptr) return;
    auto list = std::make_shared<orn::ScrollElementList>();
    list->reserve(users.size());
    for (const auto& u : users)
        if (u) list->push_back(std::make_shared<ChatUserElement>(u));
    view->SetItemData(list);
    if (scroll) view->CenterOn(0, true);

    ChatController& c = Controller();
    const std::string sel = c.GetSelectedUid();
    // No selection and the system conversation both show the FAQ options in place of the input
    // row. Resetting validatedUid means that going back to a player validates that player again.
    if (sel.empty() || sel == ChatController::SystemUid) {
        ui::SetActive(playerOptions.Get(), false);
        ui::SetActive(systemOptions.Get(), true);
        validatedUid.reset();
        return;
    }
    ui::SetActive(playerOptions.Get(), true);
    ui::SetActive(systemOptions.Get(), false);
    // Once per selection: each refresh would otherwise clear what is being typed and ask again.
    if (validatedUid == sel) return;
    // Set before the request goes out, so refreshes that arrive while the answer is pending do not
    // send a second one.
    validatedUid = sel;
    validatedOk.reset();
    if (eng::InputField* in = inputMessage.Get()) in->SetText("");
    const std::uint64_t seq = ++validateSeq;
    Validate(sel, orn::SafeAction::Wrap<bool>(this, [this, seq](bool ok) {
                 // Drops answers to older requests. If partner A is asked as 1 and B as 2, A's
                 // late answer finds validateSeq at 2 and cannot lock or unlock B's input row.
                 if (seq != validateSeq) return;
                 validatedOk = ok;
                 eng::InputField* in = inputMessage.Get();
                 // The refusal text is put into the input field itself, which is then locked
                 // together with the send button; a later positive answer unlocks both.
                 if (in && !ok) in->SetText(orn::Localization::GetLocString(TEXT_REFUSED));
                 if (in) in->SetInteractable(ok);
                 if (eng::Button* b = btnSend.Get()) b->SetInteractable(ok);
             }));
}

// Going from an empty list to a filled one, or back, counts as a change; two empty lists do not.
bool ChatFrameLogic::UserChanged(const MessageList& msgs) const {
    if (!lastMsgs || lastMsgs->empty()) return !msgs.empty();
    if (msgs.empty()) return true;
    const ChatMessage& a = *lastMsgs->front();
    const ChatMessage& b = *msgs.front();
    return !(a.sender == b.sender && a.receiver == b.receiver);
}

// Works out what to add by comparing only the ends of the two lists, taking the part in between as
// unchanged. With [3,4] shown, [3,4,5] shares the front and gives [5] to append; [1,2,3,4] shares
// the back and gives [1,2] with head set. If neither end matches, defined is false and SetMessages
// rebuilds.
ChatFrameLogic::Increment ChatFrameLogic::GetIncreament(const MessageList& msgs) const {
    Increment inc;
    if (!lastMsgs || lastMsgs->empty() || msgs.empty()) {
        inc.list = msgs;
        return inc;
    }
    const MessageList& shown = *lastMsgs;
    // Past this point msgs is at least as long as what is shown, which keeps the iterator offsets
    // and the unsigned subtraction below in range.
    if (msgs.size() < shown.size()) return inc;
    if (ChatMessage::IsEqual(shown.front().get(), msgs.front().get())) {
        inc.list.assign(msgs.begin() + static_cast<std::ptrdiff_t>(shown.size()), msgs.end());
        return inc;
    }
    if (ChatMessage::IsEqual(shown.back().get(), msgs.back().get())) {
        inc.list.assign(msgs.begin(), msgs.begin() + static_cast<std::ptrdiff_t>(msgs.size() - shown.size()));
        inc.head = true;
        return inc;
    }
    inc.defined = false;
    return inc;
}

// Special types are decided before the sender, so a gift or mail keeps its own template whoever
// sent it; only the remaining types split into right for the player's own messages and left for
// others. The result is null if the template was not found.
eng::SceneObject* ChatFrameLogic::TemplateFor(const ChatMessage& m) const {
    if (m.type == ChatMessage::MSG_MAIL) return ui_chat_message_sysmail.Get();
    if (m.type == ChatMessage::MSG_GIFT) return ui_chat_message_gift.Get();
    if (m.type == ChatMessage::MSG_FAQ_GROUPS) return ui_chat_message_faq_group.Get();
    if (m.type == ChatMessage::MSG_FAQ_GROUP) return ui_chat_message_faq_question.Get();
    if (m.type == ChatMessage::MSG_FAQ_QA) return ui_chat_message_faq_answer.Get();
    return m.sender == Controller().GetUid() ? rightMessage.Get() : leftMessage.Get();
}

void ChatFrameLogic::AddMessagesUI(const MessageList& list, bool head) {
    eng::SceneObject* content = scrollViewContent.Get();
    if (content == nullptr) return;
    // The message just above the next row, used for its time label. When appending it starts as
    // the last one shown; when prepending it starts as null, so the oldest row always gets a
    // label.
    const ChatMessage* above = nullptr;
    if (!head && lastMsgs && !lastMsgs->empty()) above = lastMsgs->back().get();
    int i = 0;
    for (const auto& m : list) {
        eng::SceneObject* tpl = m ? TemplateFor(*m) : nullptr;
        // A skipped entry advances neither `i` nor `above`, so sibling positions stay without gaps
        // and the next label is measured from a row that exists.
        if (tpl == nullptr) continue;
        eng::SceneObject* obj = eng::Instantiate(tpl, content->transform(), false);
        // New objects are added as the last child; older messages have to be moved in front of the
        // existing rows, in order from 0.
        if (head) obj->transform()->SetSiblingIndex(i);
        obj->transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
        if (auto* item = obj->GetComponent<ChatScrollViewitem>()) item->SetData(m, ShowTime(above, *m));
        obj->SetActive(true);
        above = m.get();
        ++i;
    }
    // The row that used to be first was labelled with nothing above it. It now follows the newest
    // of the prepended rows, so its label is worked out again; after three prepended rows it sits
    // at index 3.
    if (head && lastMsgs && !lastMsgs->empty()) {
        eng::Transform* t = content->transform();
        const int at = i;
        if (at < t->childCount()) {
            if (auto* item = t->GetChild(at)->sceneObject()->GetComponent<ChatScrollViewitem>())
                item->SetData(lastMsgs->front(), ShowTime(above, *lastMsgs->front()));
        }
    }
}

// Starts the list over. The view is moved out first, so the caller has to go on to
// ScrollAfterTwoFrames, which brings it back in.
void ChatFrameLogic::Rebuild(const MessageList& msgs) {
    MoveOut();
    if (eng::SceneObject* content = scrollViewContent.Get()) {
        eng::Transform* t = content->transform();
        for (int i = t->childCount() - 1; i >= 0; --i)
            eng::DestroyImmediate(t->GetChild(i)->sceneObject());
    }
    // Reset before adding, or the first new row would have its time label measured against a
    // message of the old list.
    lastMsgs.reset();
    AddMessagesUI(msgs, false);
    // Paging is allowed again, since NoOlderMessages may have ended it for the previous list.
    hasMoreMessage = true;
}

// Leaves scrollIndex empty to end at the bottom, and sets it only for an older page, so the reader
// stays near the messages read before. With 20 shown and 30 given that share the last one, 10 rows
// are prepended and the index is 9.
void ChatFrameLogic::SetMessages(const MessageList& msgs) {
    if (!scrollViewContent.Get()) return;
    std::optional<int> scrollIndex;
    if (UserChanged(msgs)) {
        Rebuild(msgs);
    } else {
        Increment inc = GetIncreament(msgs);
        if (!inc.defined) {
            // Neither end matches what is shown: start over as for another conversation.
            Rebuild(msgs);
        } else if (inc.list.empty()) {
            // Only an older page that came back empty ends paging: this may be any refresh.
            SetScrollEnabled(true);
            return;
        } else if (inc.head) {
            MoveOut();
            AddMessagesUI(inc.list, true);
            scrollIndex = static_cast<int>(inc.list.size()) - 1;
        } else {
            AddMessagesUI(inc.list, false);
        }
    }
    // Stored only after the rows were added, because AddMessagesUI needs the previous list for its
    // time labels.
    lastMsgs = msgs;
    ScrollAfterTwoFrames(scrollIndex);
}

// Undoes the lock set by OnScrollChanged when it asked for the page, and stops further requests
// until the next Rebuild.
void ChatFrameLogic::NoOlderMessages() {
    SetScrollEnabled(true);
    hasMoreMessage = false;
}

// Layout reads the heights of the new rows, so it is put off to the second end of frame. Both
// stages store their handle in scrollJob, so a newer call or ClearJobs cancels whichever one is
// pending.
void ChatFrameLogic::ScrollAfterTwoFrames(std::optional<int> index) {
    orn::CoroutineMgr::ClearTimeout(scrollJob);
    scrollJob = orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [this, index] {
        scrollJob = orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [this, index] {
            LayoutMessages();
            if (index)
                ScrollToIndex(*index);
            else
                ScrollToBottom();
        }));
    }));
}

// Stacks the visible rows from the top down and sizes the content to fit. With heights 50 and 80
// and a spacing of 10, the rows go to 0 and -60 and the content becomes 140 high; there is no
// spacing after the last row.
void ChatFrameLogic::LayoutMessages() {
    eng::RectTransform* content = contentRT.Get();
    if (content == nullptr) return;
    eng::Transform* t = content;
    float y = 0.0f;
    int shown = 0;
    for (int i = 0; i < t->childCount(); ++i) {
        eng::SceneObject* child = t->GetChild(i)->sceneObject();
        eng::RectTransform* rt = Rt(child);
        if (!Live(child) || !child->activeSelf() || rt == nullptr) continue;
        if (shown++ > 0) y += scrollItemLayoutSpacing;
        // Anchored to the top edge across the full width, with the pivot at the row's top, so the
        // position below is the distance of the row's upper edge from the top of the content.
        rt->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
        rt->SetPivot({0.5f, 1.0f});
        rt->SetAnchoredPosition({0.0f, -y});
        y += rt->rect().height;
    }
    const eng::Vector2 size = content->sizeDelta();
    content->SetSizeDelta({size.x, y});
}

void ChatFrameLogic::SetScrollEnabled(bool on) {
    if (eng::ScrollArea* s = scrollRect.Get()) s->SetEnabled(on);
}

// Puts the lower edge of row `index` at the top of the view. LayoutMessages must have run before,
// as the row and content heights are read here.
void ChatFrameLogic::ScrollToIndex(int index) {
    SetScrollEnabled(false);
    eng::RectTransform* content = contentRT.Get();
    eng::RectTransform* view = scrollRT.Get();
    eng::ScrollArea* s = scrollRect.Get();
    if (content == nullptr || view == nullptr || s == nullptr) return;
    float sum = 0.0f;
    eng::Transform* t = content;
    for (int i = 0; i <= index && i < t->childCount(); ++i) {
        if (eng::RectTransform* rt = Rt(t->GetChild(i)->sceneObject())) sum += rt->rect().height;
        sum += scrollItemLayoutSpacing;
    }
    const float range = content->rect().height - view->rect().height;
    // Normalized position 1 is the top and 0 the bottom. With content 1000, view 400 and rows up
    // to the index taking 300, the range is 600 and the result 0.5. The loop added one spacing too
    // many, which is taken off here. Content that fits the view has no range and stays at the top,
    // which also avoids a division by zero.
    const float y = range > 0.0f ? 1.0f - (sum - scrollItemLayoutSpacing) / range : 1.0f;
    s->SetNormalizedPosition({s->normalizedPosition().x, std::clamp(y, 0.0f, 1.0f)});
    MoveIn();
    orn::CoroutineMgr::ClearTimeout(enableJob);
    enableJob = orn::CoroutineMgr::SetTimeout(
        orn::SafeAction::Wrap<>(this, [this] { SetScrollEnabled(true); }), ENABLE_DELAY_MS);
}

// Unlike ScrollToIndex, scrolling is enabled again at the end of the frame rather than after a
// fixed delay.
void ChatFrameLogic::ScrollToBottom() {
    SetScrollEnabled(false);
    if (eng::ScrollArea* s = scrollRect.Get()) s->SetNormalizedPosition({s->normalizedPosition().x, 0.0f});
    MoveIn();
    orn::CoroutineMgr::ClearTimeout(enableJob);
    enableJob =
        orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [this] { SetScrollEnabled(true); }));
}

// Shifts the scroll view away while its rows change, without deactivating it. ScrollToIndex and
// ScrollToBottom end this through MoveIn.
void ChatFrameLogic::MoveOut() {
    if (eng::RectTransform* rt = scrollRT.Get()) rt->SetAnchoredPosition({0.0f, MOVE_OUT_Y});
}

void ChatFrameLogic::MoveIn() {
    if (eng::RectTransform* rt = scrollRT.Get()) rt->SetAnchoredPosition({0.0f, 0.0f});
}

void ChatFrameLogic::OnScrollChanged(eng::Vector2 pos) {
    // Position 1 is the top of the list, so an older page is asked for only when the reader has
    // reached it.
    if (pos.y < 1.0f || !hasMoreMessage) return;
    ChatController& c = Controller();
    if (c.GetSelectedUid() == ChatController::SystemUid) return;
    if (eng::ScrollArea* s = scrollRect.Get()) s->StopMovement();
    // Keeps further scroll events from asking for the same page while it loads. Scrolling comes
    // back through SetMessages or NoOlderMessages.
    SetScrollEnabled(false);
    // The oldest shown message marks where the older page begins; null if nothing is shown.
    c.LoadNextList(lastMsgs && !lastMsgs->empty() ? lastMsgs->front().get() : nullptr);
}

void ChatFrameLogic::OnClickSend() {
    eng::InputField* in = inputMessage.Get();
    if (in == nullptr || in->text().empty()) return;
    // Trimmed before the length check, so surrounding white space neither counts towards the limit
    // nor is sent.
    const std::string text(orn::TextUnits::TrimWhiteSpace(in->text()));
    if (text.empty()) return;
    orn::GameMgr* gm = Gm();
    ChatModel* model = gm ? gm->GetModel<ChatModel>() : nullptr;
    // No configuration yet, or a limit that is not positive: no limit.
    const std::int32_t limit = model && model->Conf() ? model->Conf()->messagemaxchars() : 0;
    // The limit counts UTF-16 units and is inclusive: with a limit of 100, 100 units are sent and
    // 101 open the dialog. A character outside the basic plane, such as most emoji, counts as two.
    // Text that is too long stays in the field to be shortened.
    if (limit <= 0 || orn::TextUnits::Utf16Length(text) <= static_cast<std::size_t>(limit)) {
        Controller().SendMessage(text);
        return;
    }
    const std::vector<std::string> args = {std::to_string(limit)};
    CommonDialogLogic::Open(orn::Localization::GetLocString("ID_CHAT_ERROR_DIALOG_TITLE"),
                            orn::Localization::GetLocFormatString("ID_CHAT_MAX_LEN", args));
}

// Null until Bind has found the object, so callers must check; the same goes for ScrollRect.
eng::SceneObject* ChatFrameLogic::ScrollViewContent() const {
    return scrollViewContent.Get();
}

eng::ScrollArea* ChatFrameLogic::ScrollRect() const {
    return scrollRect.Get();
}

} // namespace skarn
