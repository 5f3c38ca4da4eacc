/*
 * Scales the ground texture, sets crack objects at their height and teaches the prefab reader to
 * build the battle's render components. Registration must come before a prefab tree naming these
 * types is read. Each builder adds its component first and then copies over the fields that are
 * present with the right type, so the rest keep their defaults.
 */
#include "game/battle/render/BattleGroundControl.h"

#include <nlohmann/json.hpp>

#include "framework/core/log/Logger.h"
#include "game/battle/render/OrnGroundPaintMesh.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

void BattleGroundControl::SetTilling(eng::Vector2 tiling, eng::Vector2 dir) {
    // Recorded before the divisor is checked, so a refused call still counts, while DiffScale
    // stays at its earlier value.
    LastTiling = tiling;
    LastDir = dir;
    ++SetTillingCount;
    // A divisor of 0 would give an infinite scale; the material keeps the one it has.
    if (Tilling <= 0) {
        orn::Logger::LogWarning("bad ground tilling:{0}", Tilling);
        return;
    }
    const auto t = static_cast<float>(Tilling);
    // A tiling of (20, 10) with dir (1, -1) and Tilling 5 gives (4, -2); a negative dir flips the
    // sign of its axis.
    DiffScale = {dir.x * tiling.x / t, dir.y * tiling.y / t};
    eng::SceneObject* so = sceneObject();
    auto* r = so != nullptr ? so->GetComponent<eng::Renderer>() : nullptr;
    if (r == nullptr) return;
    if (std::shared_ptr<eng::Material> m = r->material()) m->SetTextureScale(DIFF, DiffScale);
}

void CrackEffect::OnEnable() {
    eng::Transform* t = transform();
    if (t == nullptr) return;
    const eng::Vector3 p = t->position();
    // The height is set, not added: an object at y 3 also ends at 0.01, with x and z kept.
    t->SetPosition({p.x, 0.01f, p.z});
}

void RegisterBattleRenderComponents() {
    eng::RegisterComponentType("BattleGroundControl", [](eng::SceneObject& so, std::string_view fields) {
        // The false argument makes bad text yield a discarded value instead of an exception; it is
        // not an object, so Tilling stays 1.
        auto j = nlohmann::json::parse(fields, nullptr, false);
        auto* c = so.AddComponent<BattleGroundControl>();
        // Asking contains first matters, as operator[] on a missing key would insert a null. A
        // value of 2.0 or "2" is not an integer and is passed over.
        if (j.is_object() && j.contains("Tilling") && j["Tilling"].is_number_integer())
            c->Tilling = j["Tilling"].get<std::int32_t>();
        return true;
    });
    eng::RegisterComponentType("CrackEffect", [](eng::SceneObject& so, std::string_view) {
        so.AddComponent<CrackEffect>();
        return true;
    });
    eng::RegisterComponentType("OrnGroundPaintMesh", [](eng::SceneObject& so, std::string_view fields) {
        auto j = nlohmann::json::parse(fields, nullptr, false);
        auto* c = so.AddComponent<OrnGroundPaintMesh>();
        if (j.is_object()) {
            // Grid accepts whole and fractional numbers, while X and Y below take integers only.
            if (j.contains("Grid") && j["Grid"].is_number()) c->Data.Grid = j["Grid"].get<float>();
            if (j.contains("X") && j["X"].is_number_integer()) c->Data.X = j["X"].get<std::int32_t>();
            if (j.contains("Y") && j["Y"].is_number_integer()) c->Data.Y = j["Y"].get<std::int32_t>();
        }
        return true;
    });
}

} // namespace skarn
