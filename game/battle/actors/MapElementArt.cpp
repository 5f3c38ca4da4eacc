/*
 * Lets prefab trees create the art components from JSON text. Each type is registered with a
 * factory that adds the component to the scene object and copies the known path strings into its
 * ArtRef members; the transforms themselves are not looked up here.
 */
#include "game/battle/actors/MapElementArt.h"

#include <initializer_list>
#include <utility>

#include <nlohmann/json.hpp>

#include "game/battle/render/MatFieldAnimator.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {

// Adds T and reads its path fields.
template <typename T>
void RegisterArt(const char* type, std::initializer_list<std::pair<const char*, ArtRef T::*>> fields) {
    std::vector<std::pair<std::string, ArtRef T::*>> list;
    // The factory outlives this call but the initializer list's array does not, so names and
    // member pointers are copied into a vector that the lambda captures by value.
    for (const auto& f : fields) list.emplace_back(f.first, f.second);
    eng::RegisterComponentType(type, [list](eng::SceneObject& so, std::string_view text) {
        // With exceptions turned off, bad text yields a discarded value, which fails the is_object
        // test below. The component has been added by then and stays, with its paths unset, while
        // the factory returns false.
        auto j = nlohmann::json::parse(text, nullptr, false);
        auto* c = so.AddComponent<T>();
        if (!j.is_object()) return false;
        for (const auto& [name, member] : list) {
            if (j.contains(name) && j[name].is_string()) (c->*member).path = j[name].template get<std::string>();
        }
        return true;
    });
}

} // namespace

void RegisterMapElementArtComponents() {
    RegisterBattleMaterialComponents();
    // This one name stands for all four types, so they must be registered together.
    if (eng::HasComponentType("DestructibleBarrierHangingPoint")) return;
    RegisterArt<DestructibleBarrierHangingPoint>("DestructibleBarrierHangingPoint",
                                                 {{"breakEft", &DestructibleBarrierHangingPoint::breakEft},
                                                  {"normalBody", &DestructibleBarrierHangingPoint::normalBody}});
    RegisterArt<GemRespawnerHangingLogic>("GemRespawnerHangingLogic", {{"burst", &GemRespawnerHangingLogic::burst}});
    RegisterArt<GoalHangingLogic>("GoalHangingLogic", {{"Eft", &GoalHangingLogic::Eft}});
    RegisterArt<BallHangingPoint>("BallHangingPoint", {{"Eft", &BallHangingPoint::Eft}});
}

} // namespace skarn
