#include "game/battle/render/BattleGroundControl.h"

#include <nlohmann/json.hpp>

#include "game/battle/render/OrnGroundPaintMesh.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

void BattleGroundControl::SetTilling(eng::Vector2 tiling, eng::Vector2 dir) {
    LastTiling = tiling;
    LastDir = dir;
    ++SetTillingCount;
    const float t = Tilling != 0 ? static_cast<float>(Tilling) : 1.0f;
    DiffScale = {dir.x * tiling.x / t, dir.y * tiling.y / t};
}

void RegisterBattleRenderComponents() {
    eng::RegisterComponentType("BattleGroundControl", [](eng::SceneObject& so, std::string_view fields) {
        auto j = nlohmann::json::parse(fields, nullptr, false);
        auto* c = so.AddComponent<BattleGroundControl>();
        if (j.is_object() && j.contains("Tilling") && j["Tilling"].is_number_integer())
            c->Tilling = j["Tilling"].get<std::int32_t>();
        return true;
    });
    eng::RegisterComponentType("OrnGroundPaintMesh", [](eng::SceneObject& so, std::string_view fields) {
        auto j = nlohmann::json::parse(fields, nullptr, false);
        auto* c = so.AddComponent<OrnGroundPaintMesh>();
        if (j.is_object()) {
            if (j.contains("Grid") && j["Grid"].is_number()) c->Data.Grid = j["Grid"].get<float>();
            if (j.contains("X") && j["X"].is_number_integer()) c->Data.X = j["X"].get<std::int32_t>();
            if (j.contains("Y") && j["Y"].is_number_integer()) c->Data.Y = j["Y"].get<std::int32_t>();
        }
        return true;
    });
}

} // namespace skarn
