#pragma once
// Outlines an actor by giving the material of one named outline mesh of its model the shader
// "Orn/StandardOutline" ("_OutlineColor" the colour, "_Outline" 0.001), and back.
// - Main thread only. Bound when the model loads; before that every request does nothing.
// - An outline shows at the level that started it: further starts are ignored, whatever their level, and
//   only an end of the same level gives the material back the shader it had when the model loaded.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/scene/ActorComp.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Material;
class MeshRenderer;
class SceneObject;
class Shader;
} // namespace eng

namespace skarn {

enum class OutlineLevel : std::uint8_t { NONE = 0, OCCLUSION = 1, SKILL_AFFECTED = 2 };

class OutlineEffect : public orn::ActorComp {
public:
    static constexpr const char* kShader = "Orn/StandardOutline";

    // The outline mesh's object path below the model root.
    explicit OutlineEffect(std::string outlineName);
    ~OutlineEffect() override;

    std::string ID() const override { return "OutlineEffect"; }
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    void StartOutline(OutlineLevel level, eng::Color color);
    void EndOutline(OutlineLevel level);

    eng::MeshRenderer* OutlineMesh() const;
    bool IsInOutline() const { return isInOutline; }
    OutlineLevel Level() const { return level; }

private:
    std::shared_ptr<eng::Shader> outlineShader;
    eng::Weak<eng::SceneObject> outlineGo;
    eng::Weak<eng::MeshRenderer> outlineMesh;
    std::shared_ptr<eng::Material> outlineMat;
    std::shared_ptr<eng::Shader> sourceShader;
    std::string outlineName;
    bool isInOutline = false;
    OutlineLevel level = OutlineLevel::NONE;
};

} // namespace skarn
