/*
 * Builds the lobby frames' object trees in code and registers them by prefab name. The template
 * functions only return builders; nothing is created until a builder is run on a root. At finds or
 * creates a path below an object, the TextAt, ImageAt and ButtonAt helpers add components at its
 * end, and Seat combines them into one seat. The child paths act as a contract with the code that
 * looks them up, so renaming one means changing both sides.
 */
#include "game/rooms/RoomTemplates.h"

#include <string_view>

#include "framework/ui/images/OrnImage.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

// Adds the component only when the root's transform is not already a RectTransform, so a root
// prepared by the caller is left as it is.
void Root(eng::SceneObject& root) {
    if (dynamic_cast<eng::RectTransform*>(root.transform()) == nullptr) root.AddComponent<eng::RectTransform>();
}

// Walks `path` one segment at a time, reusing a child that exists and creating one that does not:
// "portrait_bg/frame" after "portrait_bg/portrait" adds only "frame". `active` applies to the last
// object alone, also when it already existed, so a later call with the default turns a hidden
// object on again. Parents on the way keep their state.
eng::SceneObject& At(eng::SceneObject& parent, std::string_view path, bool active = true) {
    eng::SceneObject* cur = &parent;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view seg = path.substr(0, slash);
        eng::Transform* t = cur->transform()->Find(seg);
        if (t == nullptr) {
            eng::SceneObject* o = eng::SceneObject::Create(seg, cur->transform());
            o->AddComponent<eng::RectTransform>();
            cur = o;
        } else {
            cur = t->sceneObject();
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    cur->SetActive(active);
    return *cur;
}

void TextAt(eng::SceneObject& parent, std::string_view path, bool active = true) {
    At(parent, path, active).AddComponent<eng::Text>();
}

// The image comes first because the button takes it as its target graphic. Every button is 80 by
// 40, which is what the positions passed in must allow for.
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
    TextAt(seat, "player_info/txt_player_name");
    ImageAt(seat, "player_info/country_img", false);
    At(seat, "portrait_bg/portrait").AddComponent<orn::OrnImage>();
    ImageAt(seat, "portrait_bg/frame", false);
    At(seat, "portrait_bg/unknown_portrait");
    ButtonAt(seat, "portrait_bg/btn_invite", {0.0f, 100.0f});
    // Steps of 90 between buttons 80 wide leave a gap of 10 in this row.
    ButtonAt(seat, "bottom_btn/btn_select_pos", {-90.0f, -100.0f});
    ButtonAt(seat, "bottom_btn/btn_remove", {0.0f, -100.0f});
    ButtonAt(seat, "bottom_btn/btn_ai", {90.0f, -100.0f});
    ButtonAt(seat, "btn_left", {-90.0f, 0.0f});
    ButtonAt(seat, "btn_right", {90.0f, 0.0f});
    ImageAt(seat, "img_car", false);
    TextAt(seat, "room_owner", false);
    At(seat, "ready", false);
}

} // namespace

eng::TemplateBuilder RoomTemplates::HomeRoom() {
    return [](eng::SceneObject& root) {
        Root(root);
        TextAt(root, "top_container/frame_title");
        ButtonAt(root, "top_container/btn_leave", {-500.0f, 300.0f});
        TextAt(root, "bottom_container/StatusText");
        ButtonAt(root, "bottom_container/btn_ready", {-300.0f, -300.0f});
        ButtonAt(root, "bottom_container/btn_cancel_ready", {-150.0f, -300.0f});
        ButtonAt(root, "bottom_container/btn_start", {0.0f, -300.0f});
        TextAt(root, "bottom_container/btn_start/Text");
        ButtonAt(root, "bottom_container/btn_cancel_match", {150.0f, -300.0f});
        ButtonAt(root, "close_invite_view_button", {500.0f, 300.0f}, false);
        At(root, "InviteTabView/con/con_tab_content/friend_scroll_view");
        // Hides the whole branch through its top object; the children keep their own active flags,
        // so activating InviteTabView alone shows them.
        At(root, "InviteTabView").SetActive(false);
        if (auto* rt = dynamic_cast<eng::RectTransform*>(At(root, "con_items_a").transform()))
            rt->SetAnchoredPosition({-300.0f, 0.0f});
        if (auto* rt = dynamic_cast<eng::RectTransform*>(At(root, "con_items_b").transform()))
            rt->SetAnchoredPosition({300.0f, 0.0f});
        // The seat stays hidden while it is filled, since Seat only sets the state of objects
        // below it.
        Seat(At(root, "seat_template_a", false));
        Seat(At(root, "seat_template_b", false));
    };
}

eng::TemplateBuilder RoomTemplates::MatchRoom() {
    return Root;
}

void RoomTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    auto add = [&](std::string_view name, eng::TemplateBuilder b) {
        // A name already in the catalogue keeps its builder and the new one is dropped.
        if (!cat->Has(name)) cat->Add(name, std::move(b));
    };
    add("ui_home_room.prefab", HomeRoom());
    add("ui_match_room.prefab", MatchRoom());
    add("ui_game_mode_popup.prefab", GameModePopup());
    add("ui_rank_battle_info_popup.prefab", RankBattleInfoPopup());
}

} // namespace skarn
