#include "game/rooms/RoomTemplates.h"

#include <string_view>

#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/RectTransform.h"

namespace skarn {
namespace {

void Root(eng::SceneObject& root) {
    if (dynamic_cast<eng::RectTransform*>(root.transform()) == nullptr) root.AddComponent<eng::RectTransform>();
}

} // namespace

eng::TemplateBuilder RoomTemplates::HomeRoom() {
    return Root;
}

eng::TemplateBuilder RoomTemplates::MatchRoom() {
    return Root;
}

void RoomTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    auto add = [&](std::string_view name, eng::TemplateBuilder b) {
        if (!cat->Has(name)) cat->Add(name, std::move(b));
    };
    add("ui_home_room.prefab", HomeRoom());
    add("ui_match_room.prefab", MatchRoom());
    add("ui_game_mode_popup.prefab", GameModePopup());
    add("ui_rank_battle_info_popup.prefab", RankBattleInfoPopup());
}

} // namespace skarn
