/*
 * Gives one car its own paintable material and keeps the loaded decal's asset referenced while it
 * is in use. OnCreate clones the body's material into colorAndDecalMat, and the paint and pattern
 * setters write shader properties on that clone, doing nothing while it is missing. A finished
 * decal load swaps the held reference first and the texture second.
 */
#include "game/battle/actors/CarAppearance.h"

#include "framework/core/assets/AssetSource.h"
#include "framework/core/log/Logger.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "game/battle/flow/BattleHelper.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Texture2D.h"

namespace skarn {

// Only the base is copied: sharing decalRef_ would make two objects release a single reference.
CarAppearance::CarAppearance(const CarAppearance& o) : eng::Behaviour(o) {}

CarAppearance::~CarAppearance() { ReleaseDecal(); }

void CarAppearance::OnCreate() {
    eng::Transform* root = transform()->Find("tank_root");
    auto* hp = root != nullptr ? root->sceneObject()->GetComponent<TankLogicHangingPoint>() : nullptr;
    if (hp != nullptr) {
        hp->ResolvePaths();
    }
    eng::Transform* body = hp != nullptr ? hp->TankBody.Get() : nullptr;
    auto* bodyRenderer = body != nullptr ? body->sceneObject()->GetComponent<eng::SkinnedMeshRenderer>() : nullptr;
    const std::shared_ptr<eng::Material> shared = bodyRenderer != nullptr ? bodyRenderer->sharedMaterial() : nullptr;
    // This covers every missing link of the chain above, so past it root is known to be non-null
    // and the loop below can use it unguarded.
    if (shared == nullptr) {
        orn::Logger::LogWarning("car appearance without body:{0}", sceneObject()->name());
        return;
    }
    tankBody = body;
    colorAndDecalMat = std::make_shared<eng::Material>(*shared);
    for (auto* r : root->sceneObject()->GetComponentsInChildren<eng::SkinnedMeshRenderer>(true)) {
        if (r->sharedMaterial() == shared) {
            r->SetSharedMaterial(colorAndDecalMat);
        }
    }
}

void CarAppearance::OnDestroy() { ReleaseDecal(); }

void CarAppearance::SetPaint(std::string_view color1, std::string_view color2, std::string_view color3) {
    SetPaint(colorAndDecalMat.get(), color1, color2, color3);
}

void CarAppearance::SetPaint(eng::Material* target, std::string_view color1, std::string_view color2,
                             std::string_view color3) {
    if (target == nullptr) {
        return;
    }
    target->SetColor("_color01", BattleHelper::ConvertColorString(color1));
    target->SetColor("_color02", BattleHelper::ConvertColorString(color2));
    target->SetColor("_color03", BattleHelper::ConvertColorString(color3));
}

void CarAppearance::SetPattern(eng::Object* decal) {
    if (colorAndDecalMat) {
        colorAndDecalMat->SetTexture("_tiehua", decal);
    }
}

void CarAppearance::OnLoadDecalFinished(const std::string&, orn::IAssetHandle* asset, int) {
    // The error code is not consulted: a null asset drops the old reference and clears the
    // texture.
    ReleaseDecal();
    decalRef_ = asset;
    if (decalRef_ != nullptr) {
        decalRef_->AddRef();
    }
    // Only a texture goes on the material; anything else clears the decal.
    SetPattern(asset != nullptr ? dynamic_cast<eng::Texture2D*>(asset->Asset()) : nullptr);
}

// The field is emptied before Release, so the calls from both OnDestroy and the destructor give
// the reference back once.
void CarAppearance::ReleaseDecal() {
    if (decalRef_ != nullptr) {
        auto* d = decalRef_;
        decalRef_ = nullptr;
        d->Release();
    }
}

} // namespace skarn
