/*
 * Swaps one material between the shader it loaded with and the outline shader. OnResLoaded caches
 * the renderer, material and original shader, and clears the state; StartOutline and EndOutline
 * then work on that cached material only. The flag isInOutline and the stored level decide which
 * of the two may act.
 */
#include "game/battle/render/OutlineEffect.h"

#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

OutlineEffect::OutlineEffect(std::string name) : outlineShader(eng::Shader::Find(kShader)), outlineName(std::move(name)) {}

OutlineEffect::~OutlineEffect() = default;

eng::MeshRenderer* OutlineEffect::OutlineMesh() const { return outlineMesh.Get(); }

void OutlineEffect::OnResLoaded(orn::ActorLoader&, eng::SceneObject* go, int) {
    if (go == nullptr) return;
    eng::Transform* t = go->transform()->Find(outlineName);
    eng::SceneObject* so = t != nullptr ? t->sceneObject() : nullptr;
    outlineGo = so;
    eng::MeshRenderer* r = so != nullptr ? so->GetComponent<eng::MeshRenderer>() : nullptr;
    outlineMesh = r;
    outlineMat = r != nullptr ? r->material() : nullptr;
    // Kept now because StartOutline replaces the shader on this same material, and EndOutline puts
    // this one back.
    sourceShader = outlineMat ? outlineMat->shader() : nullptr;
    isInOutline = false;
    level = OutlineLevel::NONE;
}

void OutlineEffect::StartOutline(OutlineLevel lv, eng::Color color) {
    if (!outlineMat || isInOutline) return;
    level = lv;
    outlineMat->SetShader(outlineShader);
    outlineMat->SetColor("_OutlineColor", color);
    outlineMat->SetFloat("_Outline", 0.001f);
    isInOutline = true;
}

void OutlineEffect::EndOutline(OutlineLevel lv) {
    // Started at SKILL_AFFECTED, an end at OCCLUSION returns here and the outline stays.
    if (!outlineMat || !isInOutline || lv != level) return;
    level = OutlineLevel::NONE;
    outlineMat->SetShader(sourceShader);
    isInOutline = false;
}

} // namespace skarn
