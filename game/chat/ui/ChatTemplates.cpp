/*
 * Builds the chat frame as a tree of scene objects in code and offers it to the template catalog.
 * Register stores the builder that Chat returns, and nothing is created until that builder runs on
 * a root object. The builder lays out the conversation list, the options and the message area from
 * small helpers that create an object at a path, add its components and size it. Message templates
 * get their widget pointers assigned here, while a conversation row finds its widgets later by
 * path, so the path strings in UserRow must match those in ChatUserScrollViewItem::Lookup.
 */
#include "game/chat/ui/ChatTemplates.h"

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "game/chat/ui/ChatScrollViewitem.h"
#include "game/chat/ui/ChatUserScrollViewItem.h"
#include "game/services/NotificationItem.h"
#include "game/ui/PlayerPortrait.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using orn::tmpl::At;
using orn::tmpl::Root;

constexpr int FONT_SIZE = 24;
constexpr float ENTRY_HEIGHT = 60.0f;

// Null when the object's transform is not a RectTransform; Size and TopStretch then leave the
// object as it is.
eng::RectTransform* Rt(eng::SceneObject& o) {
    return dynamic_cast<eng::RectTransform*>(o.transform());
}

void Size(eng::SceneObject& o, eng::Vector2 size) {
    if (eng::RectTransform* rt = Rt(o)) rt->SetSizeDelta(size);
}

// Stretched across the parent's width from its top; `height` tall.
void TopStretch(eng::SceneObject& o, float height) {
    if (eng::RectTransform* rt = Rt(o)) {
        // Both anchors lie on the parent's top edge, from left to right, so the size delta's x of
        // 0 means exactly the parent's width and its y is the height itself. With the pivot on the
        // top edge, a growing height extends downwards.
        rt->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
        rt->SetPivot({0.5f, 1.0f});
        rt->SetSizeDelta({0.0f, height});
    }
}

// Sets no size and adds no fitter, unlike FittedText, so the label keeps the rectangle its object
// already has.
eng::Text* TextAt(eng::SceneObject& parent, std::string_view path, bool active = true) {
    auto* t = At(parent, path, active).AddComponent<eng::Text>();
    t->fontSize = FONT_SIZE;
    // Server texts are shown as they come, never read as markup.
    t->supportRichText = false;
    return t;
}

// A wrapping text whose height follows its lines.
eng::Text* FittedText(eng::SceneObject& parent, std::string_view path) {
    eng::SceneObject& o = At(parent, path);
    // The height of 0 is a starting value; the fitter added below replaces it with the text's
    // preferred height, while the width stays tied to the parent.
    TopStretch(o, 0.0f);
    auto* t = o.AddComponent<eng::Text>();
    t->fontSize = FONT_SIZE;
    t->supportRichText = false;
    o.AddComponent<eng::SizeFitter>()->verticalFit = eng::SizeFitter::FitMode::PreferredSize;
    return t;
}

// The image is both the button's background and its target graphic, so it has to exist before
// SetTargetGraphic. `active` applies to the whole button object, including children added later.
eng::Button* ButtonAt(eng::SceneObject& parent, std::string_view path, bool active = true) {
    eng::SceneObject& o = At(parent, path, active);
    auto* img = o.AddComponent<eng::Image>();
    auto* b = o.AddComponent<eng::Button>();
    b->SetTargetGraphic(img);
    Size(o, {160.0f, 50.0f});
    return b;
}

// A vertical scroll area with "Viewport/Content".
eng::ScrollArea* ScrollAt(eng::SceneObject& view, eng::Vector2 size) {
    Size(view, size);
    view.AddComponent<eng::Image>();
    eng::SceneObject& viewport = At(view, "Viewport");
    auto* vrt = static_cast<eng::RectTransform*>(viewport.transform());
    // Anchored to all four corners with a size delta of 0, the viewport takes the view's own size
    // and follows it when that changes.
    vrt->SetAnchors({0, 0}, {1, 1});
    vrt->SetSizeDelta({0, 0});
    vrt->SetPivot({0, 1});
    eng::SceneObject& content = At(viewport, "Content");
    // The content is as wide as the viewport and starts with no height; whoever fills it has to
    // give it one before there is anything to scroll.
    TopStretch(content, 0.0f);
    auto* scroll = view.AddComponent<eng::ScrollArea>();
    scroll->vertical = true;
    scroll->horizontal = false;
    scroll->SetViewport(vrt);
    // The static cast relies on UI objects made by At having a RectTransform; TopStretch tests for
    // one, this line does not.
    scroll->SetContent(static_cast<eng::RectTransform*>(content.transform()));
    return scroll;
}

// The parts every message has: the item rectangle, its time label, portrait and "Message/Content".
ChatScrollViewitem& MessageBase(eng::SceneObject& item, bool withContentText) {
    Size(item, {ChatTemplates::MESSAGE_WIDTH, 130.0f});
    auto* c = item.AddComponent<ChatScrollViewitem>();
    c->time = TextAt(item, "Time");
    eng::SceneObject& portrait = At(item, "Portrait");
    PlayerPortrait::Attach(portrait, true);
    c->portrait = &portrait;
    eng::SceneObject& msg = At(item, "Message");
    // The message block starts 90 high inside an item of 130. Both are starting heights, as the
    // content fitted inside it can grow beyond them.
    TopStretch(msg, 90.0f);
    if (withContentText) {
        c->content = FittedText(msg, "Content");
    } else {
        TopStretch(At(msg, "Content"), 0.0f);
    }
    return *c;
}

// The reward row: the claim button (its parent is the row) and the icon container.
void RewardRow(eng::SceneObject& item, ChatScrollViewitem& c) {
    eng::SceneObject& row = At(item, "Rewards");
    c.redeemerContainer = &At(row, "Container");
    eng::Button* b = ButtonAt(row, "BtnClaim");
    TextAt(*b->sceneObject(), "IconText/Text");
    c.claimBtn = b;
}

// A clickable FAQ entry with its label at "Text".
void Entry(eng::SceneObject& o) {
    TopStretch(o, ENTRY_HEIGHT);
    auto* img = o.AddComponent<eng::Image>();
    o.AddComponent<eng::Button>()->SetTargetGraphic(img);
    FittedText(o, "Text");
}

// Each template is created inactive and serves as a source for copies. The object names are the
// keys by which a template is found, so renaming one here means renaming it where it is looked up.
void Messages(eng::SceneObject& messages) {
    {
        eng::SceneObject& o = At(messages, "ui_chat_message_left", false);
        MessageBase(o, true);
    }
    {
        eng::SceneObject& o = At(messages, "ui_chat_message_right", false);
        MessageBase(o, true);
    }
    {
        eng::SceneObject& o = At(messages, "ui_chat_message_sysmail", false);
        ChatScrollViewitem& c = MessageBase(o, true);
        c.title = TextAt(o, "Title");
        // Banner and link row start hidden because a mail may have neither. The link button itself
        // is active, so showing its row is enough to show the button.
        eng::SceneObject& banner = At(o, "Banner", false);
        Size(banner, {600.0f, 10.0f});
        c.banner = banner.AddComponent<orn::OrnImage>();
        eng::SceneObject& linkRow = At(o, "Link", false);
        eng::Button* link = ButtonAt(linkRow, "BtnLink");
        c.linkBtn = link;
        c.linkText = TextAt(*link->sceneObject(), "Text");
        RewardRow(o, c);
    }
    {
        eng::SceneObject& o = At(messages, "ui_chat_message_gift", false);
        ChatScrollViewitem& c = MessageBase(o, true);
        RewardRow(o, c);
    }
    {
        eng::SceneObject& o = At(messages, "ui_chat_message_faq_group", false);
        ChatScrollViewitem& c = MessageBase(o, false);
        // The prototype hangs beside "Message" rather than inside the container, so the container
        // starts empty and can be emptied without losing the prototype.
        eng::SceneObject& proto = At(o, "GroupProto", false);
        Entry(proto);
        c.groupProto = &proto;
        // MessageBase has already made this object; the path leads to the same container, which is
        // why MessageBase has to come first.
        c.groupContainer = &At(o, "Message/Content");
    }
    {
        eng::SceneObject& o = At(messages, "ui_chat_message_faq_question", false);
        ChatScrollViewitem& c = MessageBase(o, false);
        eng::SceneObject& proto = At(o, "QuestionProto", false);
        Entry(proto);
        c.questionProto = &proto;
        c.questionContainer = &At(o, "Message/Content");
    }
    {
        eng::SceneObject& o = At(messages, "ui_chat_message_faq_answer", false);
        ChatScrollViewitem& c = MessageBase(o, false);
        eng::SceneObject& proto = At(o, "AnswerProto", false);
        // Unlike the group and question prototypes this one has no button: it is two stacked
        // blocks, each holding a fitted text. All the blocks start at height 0, and just the texts
        // have a fitter, so the blocks around them need their heights set once the texts are
        // filled.
        TopStretch(proto, 0.0f);
        TopStretch(At(proto, "Question"), 0.0f);
        FittedText(proto, "Question/Text");
        TopStretch(At(proto, "Answer"), 0.0f);
        FittedText(proto, "Answer/Text");
        c.answerProto = &proto;
        c.answerContainer = &At(o, "Message/Content");
    }
}

} // namespace

void ChatTemplates::UserRow(eng::SceneObject& row) {
    Size(row, {400.0f, 120.0f});
    auto* img = row.AddComponent<eng::Image>();
    row.AddComponent<eng::Button>()->SetTargetGraphic(img);
    PlayerPortrait::Attach(At(row, "bg/Photo"), true);
    At(row, "bg/Country").AddComponent<orn::OrnImage>();
    TextAt(row, "bg/Name");
    TextAt(row, "bg/LatestMsg");
    TextAt(row, "bg/Time");
    At(row, "bg/IsSelected", false).AddComponent<eng::Image>();
    // The notification component sits on an active object and its image on an inactive child, so
    // hiding the dot does not switch off the component that controls it. The count is a child of
    // the image and disappears with it.
    eng::SceneObject& dot = At(row, "bg/notification_dot");
    auto* n = dot.AddComponent<NotificationItem>();
    eng::SceneObject& dotImg = At(dot, "dot", false);
    n->dotImg = dotImg.AddComponent<eng::Image>();
    n->notificationCountTxt = TextAt(dotImg, "count");
    // Added last because its OnCreated looks up the paths above, and it does so just once; a child
    // created after that lookup would stay unknown to the row.
    row.AddComponent<ChatUserScrollViewItem>();
}

void ChatTemplates::FaqButton(eng::SceneObject& btn) {
    Size(btn, {200.0f, 60.0f});
    auto* img = btn.AddComponent<eng::Image>();
    btn.AddComponent<eng::Button>()->SetTargetGraphic(img);
    TextAt(btn, "IconText/Text");
}

// The returned lambda captures nothing, so it can outlive this call and build any number of frames
// independently.
eng::TemplateBuilder ChatTemplates::Chat() {
    return [](eng::SceneObject& root) {
        Root(root);
        eng::SceneObject& row = At(root, "chat_user_item_template");
        UserRow(row);
        // The row is a prototype for the list, so it is hidden once built; the list reaches it
        // through `ItemPrefab` below.
        row.SetActive(false);
        eng::SceneObject& users = At(root, "center/left/orn_dynamic_scroll_view");
        if (eng::RectTransform* rt = Rt(users)) rt->SetAnchoredPosition({-700.0f, 0.0f});
        ScrollAt(users, {400.0f, SCROLL_HEIGHT});
        auto* list = users.AddComponent<orn::OrnDynamicScrollView>();
        list->ItemPrefab = row.GetComponent<ChatUserScrollViewItem>();
        // Must equal the height UserRow gives a row, 120, or the list's spacing and its rows no
        // longer agree.
        list->scrollViewAlignmentInfo.itemHeight = 120.0f;
        list->scrollViewAlignmentInfo.fitScrollViewWidth = true;

        eng::SceneObject& options = At(root, "center/right/options");
        if (eng::RectTransform* rt = Rt(options)) rt->SetAnchoredPosition({100.0f, -560.0f});
        At(options, "System");
        // "System", "Player" and "BtnFaq" are alternatives for the same place; the last two start
        // hidden and are shown to suit the selected conversation.
        eng::SceneObject& player = At(options, "Player", false);
        eng::SceneObject& input = At(player, "InputField");
        Size(input, {500.0f, 60.0f});
        auto* field = input.AddComponent<eng::InputField>();
        field->SetTextComponent(TextAt(input, "Text"));
        eng::Button* send = ButtonAt(player, "BtnSend");
        // With centred pivots the 500 wide input ends at 250 and the 160 wide button starts at 340
        // - 80 = 260, which leaves a gap of 10.
        if (eng::RectTransform* rt = Rt(*send->sceneObject())) rt->SetAnchoredPosition({340.0f, 0.0f});
        FaqButton(At(options, "BtnFaq", false));

        eng::SceneObject& messages = At(root, "center/right/messages");
        if (eng::RectTransform* rt = Rt(messages)) rt->SetAnchoredPosition({100.0f, 0.0f});
        ScrollAt(At(messages, "Scroll View"), {MESSAGE_WIDTH, SCROLL_HEIGHT});
        Messages(messages);
    };
}

void ChatTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    // A template already stored under this name stays, so a second call changes nothing.
    if (!cat->Has(ASSET)) cat->Add(ASSET, Chat());
}

} // namespace skarn
