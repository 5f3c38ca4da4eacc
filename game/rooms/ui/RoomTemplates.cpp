/*
 * Builds the node trees of the lobby frames in code and registers them, together with two popup
 * layouts, under prefab names in the built-in template catalogue. Each frame function returns a
 * builder that does its work only when it is called with a root object. The builders share small
 * helpers that create a node by path, add its components and place it, and larger ones for a seat,
 * a friend list and a player slot. Order matters where one step reads another: the friend row must
 * carry its InviteFriendItem before the list can take it as its item prefab. The match room also
 * attaches animator scripts, some of whose clip events name hook methods.
 */
#include "game/rooms/ui/RoomTemplates.h"

#include <string_view>

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "framework/ui/widget/OrnTabs.h"
#include "game/rooms/ui/InviteFriendItem.h"
#include "game/rooms/ui/MatchRoomAnimEvtHook.h"
#include "game/ui/PlayerPortrait.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using orn::tmpl::At;
using orn::tmpl::Root;

void TextAt(eng::SceneObject& parent, std::string_view path, bool active = true) {
    At(parent, path, active).AddComponent<eng::Text>();
}

// The Image comes first because the Button needs it as its target graphic. Every button gets the
// same 80 by 40 size, so callers choose positions at least 80 apart in x, or 40 apart in y, to
// keep neighbours from overlapping.
void ButtonAt(eng::SceneObject& parent, std::string_view path, eng::Vector2 pos, bool active = true) {
    eng::SceneObject& o = At(parent, path, active);
    auto* img = o.AddComponent<eng::Image>();
    o.AddComponent<eng::Button>()->SetTargetGraphic(img);
    if (auto* rt = dynamic_cast<eng::RectTransform*>(o.transform())) {
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta({80.0f, 40.0f});
    }
}

void ImageAt(eng::SceneObject& parent, std::string_view path, bool active = true) {
    At(parent, path, active).AddComponent<eng::Image>();
}

// A seat: the children the seat reads, laid out so no two buttons overlap.
void Seat(eng::SceneObject& seat) {
    // Node paths are relative to the seat, so both seat templates share one structure. Nodes
    // passed false start hidden.
    TextAt(seat, "player_info/txt_player_name");
    ImageAt(seat, "player_info/country_img", false);
    At(seat, "portrait_bg/portrait").AddComponent<orn::OrnImage>();
    ImageAt(seat, "portrait_bg/frame", false);
    At(seat, "portrait_bg/unknown_portrait");
    // The buttons form a grid with columns at -90, 0 and 90 and rows at 100, 0 and -100. With a
    // width of 80, the one at -90 ends at -50 and the one at 0 begins at -40, which leaves a gap
    // of 10. This holds while the parent nodes keep a common centre.
    ButtonAt(seat, "portrait_bg/btn_invite", {0.0f, 100.0f});
    ButtonAt(seat, "bottom_btn/btn_select_pos", {-90.0f, -100.0f});
    ButtonAt(seat, "bottom_btn/btn_remove", {0.0f, -100.0f});
    ButtonAt(seat, "bottom_btn/btn_ai", {90.0f, -100.0f});
    ButtonAt(seat, "btn_left", {-90.0f, 0.0f});
    ButtonAt(seat, "btn_right", {90.0f, 0.0f});
    ImageAt(seat, "img_car", false);
    TextAt(seat, "room_owner", false);
    At(seat, "ready", false);
}

// The friend list: a vertical scroll area of one column of rows made from the inactive row template.
void FriendList(eng::SceneObject& root, eng::SceneObject& view, orn::OrnDynamicScrollViewItem* prefab) {
    (void)root;
    // The width matches the 400 of a friend row, and the height of 500 equals five rows of 100.
    if (auto* rt = dynamic_cast<eng::RectTransform*>(view.transform())) rt->SetSizeDelta({400.0f, 500.0f});
    view.AddComponent<eng::Image>();
    eng::SceneObject& viewport = At(view, "Viewport");
    // The cast is unchecked, unlike the dynamic_cast above: the viewport and the content must have
    // a RectTransform, because the scroll area is given both pointers.
    auto* vrt = static_cast<eng::RectTransform*>(viewport.transform());
    // Anchors from corner to corner with a zero size delta make the viewport fill the view, so it
    // follows the size set above.
    vrt->SetAnchors({0, 0}, {1, 1});
    vrt->SetSizeDelta({0, 0});
    vrt->SetPivot({0, 1});
    eng::SceneObject& content = At(viewport, "Content");
    auto* crt = static_cast<eng::RectTransform*>(content.transform());
    // Content hangs from the top left corner of the viewport by its own top left corner, so it
    // grows downwards as rows are added.
    crt->SetAnchors({0, 1}, {0, 1});
    crt->SetPivot({0, 1});
    auto* scroll = view.AddComponent<eng::ScrollArea>();
    scroll->vertical = true;
    scroll->horizontal = false;
    scroll->SetViewport(vrt);
    scroll->SetContent(crt);
    auto* list = view.AddComponent<orn::OrnDynamicScrollView>();
    // The list takes the row's InviteFriendItem as its template, so the row must have been built
    // before this helper is called.
    list->ItemPrefab = prefab;
    // Must agree with the height FriendRow gives its row, 100; change both together, or rows will
    // overlap or drift apart.
    list->scrollViewAlignmentInfo.itemHeight = 100.0f;
    list->scrollViewAlignmentInfo.fitScrollViewWidth = true;
}

} // namespace

// Fills an existing node and adds the InviteFriendItem last, when the children are in place. Both
// room builders call this before they ask the row for that component. The two backgrounds, the
// status, the invite button and the invited and battle marks start hidden.
void RoomTemplates::FriendRow(eng::SceneObject& row) {
    if (auto* rt = dynamic_cast<eng::RectTransform*>(row.transform())) rt->SetSizeDelta({400.0f, 100.0f});
    ImageAt(row, "bg_enable", false);
    ImageAt(row, "bg_disable", false);
    PlayerPortrait::Attach(At(row, "portrait_group/player_portrait"), false);
    At(row, "portrait_group/country").AddComponent<orn::OrnImage>();
    TextAt(row, "portrait_group/name");
    TextAt(row, "portrait_group/status", false);
    ButtonAt(row, "invite_group/btn_invite", {150.0f, 0.0f}, false);
    At(row, "invite_group/info_invited", false);
    TextAt(row, "invite_group/txt_battle", false);
    row.AddComponent<InviteFriendItem>();
}

eng::TemplateBuilder RoomTemplates::HomeRoom() {
    return [](eng::SceneObject& root) {
        Root(root);
        TextAt(root, "top_container/frame_title");
        ButtonAt(root, "top_container/btn_leave", {-800.0f, 450.0f});
        TextAt(root, "bottom_container/StatusText");
        // The four bottom buttons stand 150 apart from -300 to 150; at a width of 80 that leaves
        // 70 between neighbours, so they can be shown together.
        ButtonAt(root, "bottom_container/btn_ready", {-300.0f, -420.0f});
        ButtonAt(root, "bottom_container/btn_cancel_ready", {-150.0f, -420.0f});
        ButtonAt(root, "bottom_container/btn_start", {0.0f, -420.0f});
        // Goes below the button built just before: the path runs through btn_start, so the caption
        // joins that node.
        TextAt(root, "bottom_container/btn_start/Text");
        ButtonAt(root, "bottom_container/btn_cancel_match", {150.0f, -420.0f});
        ButtonAt(root, "close_invite_view_button", {800.0f, 450.0f}, false);
        // The row is filled first and switched off afterwards. It serves only as the pattern for
        // the list and must not show up as a row itself.
        eng::SceneObject& row = At(root, "friend_item_template");
        FriendRow(row);
        row.SetActive(false);
        FriendList(root, At(root, "InviteTabView/con/con_tab_content/friend_scroll_view"),
                   row.GetComponent<InviteFriendItem>());
        // Names the ancestor that the longer scroll view path above already runs through, so the
        // tab panel lands on the node holding the list. It is hidden last, once its content is
        // built.
        eng::SceneObject& tabs = At(root, "InviteTabView");
        tabs.AddComponent<orn::OrnTabPanel>();
        tabs.SetActive(false);
        // Team A above team B; the screen places the seats of a team side by side from the left one.
        if (auto* rt = dynamic_cast<eng::RectTransform*>(At(root, "con_items_a").transform()))
            rt->SetAnchoredPosition({-280.0f, 170.0f});
        if (auto* rt = dynamic_cast<eng::RectTransform*>(At(root, "con_items_b").transform()))
            rt->SetAnchoredPosition({-280.0f, -170.0f});
        // Both seats are built by the same function and stay inactive, since they are patterns to
        // be copied rather than seats on the screen.
        Seat(At(root, "seat_template_a", false));
        Seat(At(root, "seat_template_b", false));
    };
}

namespace {

// The hash is computed from the same string as the name, so a lookup by either one reaches the
// same parameter.
eng::AnimatorControllerParameter Trigger(const char* name) {
    eng::AnimatorControllerParameter p;
    p.name = name;
    p.nameHash = eng::Animator::StringToHash(name);
    p.type = eng::AnimatorControllerParameterType::Trigger;
    return p;
}

// "fade_in" and "fade_out" clips of a quarter second; a hook method named for either end is called three
// frames into that clip.
std::shared_ptr<const eng::AnimatorScript> FadeScript(const char* inEvent = nullptr, const char* outEvent = nullptr) {
    auto s = std::make_shared<eng::AnimatorScript>();
    // A trigger named here must be spelled exactly as in the transitions below, which refer to it
    // by name.
    s->parameters = {Trigger("fade_in"), Trigger("fade_out")};
    auto clip = [](const char* name, const char* next, const char* event) {
        eng::AnimatorScript::State st;
        st.name = name;
        st.length = 0.25f;
        st.next = next;
        // Without an event name the clip stays free of events, so a plain FadeScript() needs no
        // hook on its object.
        if (event != nullptr) st.events.push_back({3, -1.0f, event, {}});
        return st;
    };
    // The states chain through their next names: fade_in leads to "in", which after 0.25 seconds
    // goes on to "shown"; fade_out leads to "out" and then "hidden". "shown" and "hidden" name no
    // successor, so the animator rests there until the next trigger.
    s->states.push_back({"idle", 0.0f, false, "", {}});
    s->states.push_back(clip("in", "shown", inEvent));
    s->states.push_back({"shown", 0.0f, false, "", {}});
    s->states.push_back(clip("out", "hidden", outEvent));
    s->states.push_back({"hidden", 0.0f, false, "", {}});
    s->transitions.push_back({"", "fade_in", "", true, "in"});
    s->transitions.push_back({"", "fade_out", "", true, "out"});
    return s;
}

// The waiting loop of an empty slot.
std::shared_ptr<const eng::AnimatorScript> LoopScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    s->parameters = {Trigger("start_loop"), Trigger("stop_loop")};
    s->states.push_back({"idle", 0.0f, false, "", {}});
    // One second long and looping, so it repeats until stop_loop leads back to "idle".
    s->states.push_back({"loop", 1.0f, true, "", {}});
    s->transitions.push_back({"", "start_loop", "", true, "loop"});
    s->transitions.push_back({"", "stop_loop", "", true, "idle"});
    return s;
}

// Pass hook as true exactly when the script carries an event, as the calls below do: the event
// names a method, and MatchRoomAnimEvtHook is the component put on the same object to receive it.
// The hook is added before the animator that will call it.
void Animate(eng::SceneObject& o, std::shared_ptr<const eng::AnimatorScript> script, bool hook = false) {
    if (hook) o.AddComponent<MatchRoomAnimEvtHook>();
    o.AddComponent<eng::Animator>()->SetScript(std::move(script));
}

// Does nothing for a node whose transform is not a RectTransform.
void Place(eng::SceneObject& o, eng::Vector2 pos) {
    if (auto* rt = dynamic_cast<eng::RectTransform*>(o.transform())) rt->SetAnchoredPosition(pos);
}

// A player slot on its container: the member panel, the empty panel and their marks.
void PlayerSlot(eng::SceneObject& c) {
    // The container has its own fade, separate from the animators of content_player and
    // content_empty below it, so the slot and its two panels can be triggered independently.
    Animate(c, FadeScript());
    TextAt(c, "info_player/name");
    At(c, "info_player/country").AddComponent<orn::OrnImage>();
    PlayerPortrait::Attach(At(c, "info_player/player_portrait"), true);
    ButtonAt(c, "info_player/btn_kick", {0.0f, 120.0f}, false);
    At(c, "info_player/bg");
    At(c, "info_player/bg_owner", false);
    TextAt(c, "info_empty/info");
    // Only the member panel reports back: its event fires during the fade in, while the fade out
    // has none.
    Animate(At(c, "content_player"), FadeScript("OnContentPlayerIn"), true);
    At(c, "content_player/bg/icon_car").AddComponent<orn::OrnImage>();
    At(c, "content_player/status_ready", false);
    At(c, "content_player/status_prepare", false);
    Animate(At(c, "content_empty"), LoopScript());
    // The button components sit on the icon child, not on btn_invite itself, so code looking for
    // the Button must use the longer path.
    ButtonAt(c, "content_empty/btn_invite/icon", {0.0f, -120.0f});
    At(c, "content_empty/status_waiting", false);
}

} // namespace

eng::TemplateBuilder RoomTemplates::MatchRoom() {
    return [](eng::SceneObject& root) {
        Root(root);
        eng::SceneObject& up = At(root, "up_container");
        Animate(up, FadeScript());
        Place(up, {0.0f, 300.0f});
        TextAt(up, "title");
        eng::SceneObject& bottom = At(root, "bottom_container");
        Animate(bottom, FadeScript(nullptr, "OnBottomOut"), true);
        Place(bottom, {0.0f, -300.0f});
        // Five buttons 100 apart, from -150 to 250, leave 20 between neighbours at a width of 80.
        // The positions are relative to the bottom bar, so moving the bar moves them along.
        ButtonAt(bottom, "btn_match", {-150.0f, 0.0f});
        ButtonAt(bottom, "btn_cancel_match", {-50.0f, 0.0f}, false);
        ButtonAt(bottom, "btn_ready", {50.0f, 0.0f});
        ButtonAt(bottom, "btn_cancel_ready", {150.0f, 0.0f}, false);
        ButtonAt(bottom, "btn_record", {250.0f, 0.0f});
        eng::SceneObject& center = At(root, "center_container");
        Animate(center, FadeScript());
        ButtonAt(center, "btn_pre_car", {-200.0f, 0.0f});
        ButtonAt(center, "btn_next_car", {200.0f, 0.0f});
        ButtonAt(root, "back_button", {-550.0f, 300.0f});
        // Asks for the same path again to reach the node that ButtonAt has just built; the
        // animator joins the button there.
        Animate(At(root, "back_button"), FadeScript());
        eng::SceneObject& friends = At(root, "btn_friend_container");
        Animate(friends, FadeScript(nullptr, "OnFriendBtnOut"), true);
        Place(friends, {550.0f, 300.0f});
        ButtonAt(friends, "btn_friend", {0.0f, 0.0f});
        TextAt(friends, "btn_friend/IconText/txt_count");
        TextAt(friends, "btn_friend/IconText/txt_status");
        TextAt(root, "txt_status");
        Place(At(root, "txt_status"), {0.0f, -220.0f});
        At(root, "icon_searching", false);
        eng::SceneObject& row = At(root, "friend_item_template");
        FriendRow(row);
        row.SetActive(false);
        eng::SceneObject& list = At(root, "friends_list");
        Animate(list, FadeScript());
        Place(list, {450.0f, 0.0f});
        // The list node carries the fade and the position, its child the scrolling. The row
        // template stays outside both, directly under the root.
        FriendList(root, At(list, "friends_scroll_view"), row.GetComponent<InviteFriendItem>());
        eng::SceneObject& left = At(root, "left_container");
        Place(left, {-400.0f, 0.0f});
        // Left and right use one function, so paths inside a slot are the same and only the
        // container tells them apart.
        PlayerSlot(left);
        eng::SceneObject& right = At(root, "right_container");
        Place(right, {400.0f, 0.0f});
        PlayerSlot(right);
        for (const char* name : {"bubble_left", "bubble_right"}) {
            eng::SceneObject& b = At(root, name, false);
            // The bubbles start inactive, and their event belongs to the fade in.
            Animate(b, FadeScript("OnBubbleIn"), true);
            TextAt(b, "Text");
        }
    };
}

eng::TemplateBuilder RoomTemplates::InviteRoomDialogue() {
    return [](eng::SceneObject& root) {
        Root(root);
        TextAt(root, "txt_invite");
        ButtonAt(root, "con_btns/btn_accept", {-120.0f, -80.0f});
        ButtonAt(root, "con_btns/btn_deny", {120.0f, -80.0f});
        TextAt(root, "con_btns/btn_deny/IconText/Text");
    };
}

void RoomTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    // A name that is already in the catalogue keeps its present builder and the new one is
    // dropped, which is what makes repeated calls harmless. Creating the unused builders costs
    // little, as no node is made until one runs.
    auto add = [&](std::string_view name, eng::TemplateBuilder b) {
        if (!cat->Has(name)) cat->Add(name, std::move(b));
    };
    add("ui_home_room.prefab", HomeRoom());
    add("ui_match_room.prefab", MatchRoom());
    add("ui_invite_room_dialogue.prefab", InviteRoomDialogue());
    add("ui_game_mode_popup.prefab", GameModePopup());
    add("ui_rank_battle_info_popup.prefab", RankBattleInfoPopup());
}

} // namespace skarn
