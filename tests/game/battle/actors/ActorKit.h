/*
 * Small scene trees are assembled here from plain objects, so tests need no asset files. A CarKit
 * creates its shader and two materials once, and Build hangs objects that use them under the root
 * it is given. Builder wraps Build as a callback for a template store, while code that already has
 * a scene object can call Build directly. BuildDriver works without a kit and adds one right hand.
 */
#pragma once
// Car and driver templates of the battle kit, built in code: a car model "<root>/tank_root" with a
// TankLogicHangingPoint, body and track skinned renderers (the body material also on "tank_root/body/lid"),
// fire points Main1, Main2, Special1, Special2 (unless left out) and Avatar, and a CarAppearance on the root;
// a driver figure with an AvatarLogicHangingPoint.
#include <memory>

#include "game/battle/actors/CarAppearance.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn::test {

struct CarKit {
    // Must stay declared above body and track: members are initialised in declaration order and
    // both initialisers read it.
    std::shared_ptr<eng::Shader> shader = eng::Shader::Create(
        "car", {{"_color01", eng::ShaderPropertyType::Color},
                {"_color02", eng::ShaderPropertyType::Color},
                {"_color03", eng::ShaderPropertyType::Color},
                {"_tiehua", eng::ShaderPropertyType::Texture},
                {"_alpha", eng::ShaderPropertyType::Float},
                {"_fresnelColor", eng::ShaderPropertyType::Color},
                {"_fre", eng::ShaderPropertyType::Float}});
    std::shared_ptr<eng::Material> body = std::make_shared<eng::Material>(shader);
    std::shared_ptr<eng::Material> track = std::make_shared<eng::Material>(shader);
    // Set this before calling Builder, whose callback keeps its own copy of the kit.
    bool withSpecial2 = true;

    void Build(eng::SceneObject& root) const {
        auto* tankRoot = eng::SceneObject::Create("tank_root", root.transform());
        tankRoot->transform()->SetLocalPosition({0, 0, 0});
        auto* bodyObj = eng::SceneObject::Create("body", tankRoot->transform());
        bodyObj->AddComponent<eng::SkinnedMeshRenderer>()->SetSharedMaterial(body);
        auto* lid = eng::SceneObject::Create("lid", bodyObj->transform());
        // The lid gets the same material pointer as the body, so two renderers carry one material.
        lid->AddComponent<eng::SkinnedMeshRenderer>()->SetSharedMaterial(body);
        auto* trackObj = eng::SceneObject::Create("track", tankRoot->transform());
        trackObj->AddComponent<eng::SkinnedMeshRenderer>()->SetSharedMaterial(track);
        auto* seat = eng::SceneObject::Create("seat", tankRoot->transform());
        // Offsets are local to tank_root, not to the body or the seat.
        auto point = [&](const char* name, eng::Vector3 at) {
            auto* p = eng::SceneObject::Create(name, tankRoot->transform());
            p->transform()->SetLocalPosition(at);
            return p->transform();
        };
        auto* hp = tankRoot->AddComponent<TankLogicHangingPoint>();
        hp->TankBody = bodyObj->transform();
        hp->Track = trackObj->transform();
        hp->CharacterParent = seat->transform();
        hp->FirePoints.Main1 = point("main1", {0, 1, 2});
        hp->FirePoints.Main2 = point("main2", {0, 1, -2});
        hp->FirePoints.Special1 = point("special1", {1, 0, 0});
        // When false, no "special2" object exists and the field keeps its default.
        if (withSpecial2) {
            hp->FirePoints.Special2 = point("special2", {-1, 0, 0});
        }
        hp->FirePoints.Avatar = point("avatar", {0, 2, 0});
        root.AddComponent<CarAppearance>();
    }
    eng::TemplateBuilder Builder() const {
        // Captured by value, so the callback may outlive this kit; the copied shared pointers
        // still lead to the same materials.
        return [kit = *this](eng::SceneObject& root) { kit.Build(root); };
    }
};

inline void BuildDriver(eng::SceneObject& root) {
    auto* hand = eng::SceneObject::Create("hand_r", root.transform());
    root.AddComponent<AvatarLogicHangingPoint>()->RightHand = hand->transform();
}

} // namespace skarn::test
