#pragma once
// What the stage's phases and tutorial steps raise: events on the game bus, script events, and the match's
// map and camp as the steps read them. Main thread only; without an application nothing is raised.
#include <string>
#include <string_view>

#include "framework/core/app/App.h"
#include "framework/core/app/AppSlots.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/data/Tables.h"
#include "platform/engine/camera/Camera.h"

namespace skarn::stage_detail {

inline orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetGameMgr() : nullptr;
}

inline void Emit(const orn::Event& e) {
    if (orn::GameMgr* gm = Gm()) gm->EventMgr().EmitEvent(e);
}

inline void EmitGeneral(std::string_view name) {
    Emit(orn::GeneralEvent(std::string(name)));
}

inline void EmitScript(const char* name) {
    orn::App* app = orn::App::Instance();
    if (app != nullptr && app->GetLuaMgr() != nullptr) app->GetLuaMgr()->EmitEvent(name, {});
}

// The battle camera's transform, or null.
inline eng::Transform* GameCameraTransform() {
    orn::GameMgr* gm = Gm();
    eng::Camera* cam = gm != nullptr ? gm->SceneMgr().Camera().EngineCamera() : nullptr;
    return cam != nullptr ? cam->transform() : nullptr;
}

inline std::int32_t LocalCamp() {
    BattleModel* m = BattleHelper::Model();
    return m != nullptr ? m->LocalPlayerCamp() : 1;
}

inline std::string MapId() {
    BattleModel* m = BattleHelper::Model();
    return m != nullptr && m->MapData ? m->MapData->mapId : std::string();
}

struct GameModeTexts {
    std::string name, desc, icon;
};
// The `game_mode` row of the match map's `map_list` row; empty texts without either.
inline GameModeTexts MapGameMode() {
    GameModeTexts t;
    if (const auto row = map_list::dic().find(MapId()); row != map_list::dic().end() && row->second) {
        if (const auto mode = game_mode::GetById(row->second->game_mode)) {
            t.name = mode->name;
            t.desc = mode->desc;
            t.icon = mode->small_icon;
        }
    }
    return t;
}

} // namespace skarn::stage_detail
