#pragma once
// Draws queued splats into one splat texture per painted renderer ("_SplatTex"): at start it renders each
// target's world positions into three textures (x, y, z) in the target's texture layout; every frame it
// takes at most MAX_SPLAT splats from the queue and runs one full-texture pass per target for all of them.
// Nothing is drawn in a frame with an empty queue. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/math/Matrix4x4.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Component.h"

namespace orn {
class Event;
}

namespace eng {
class Camera;
class Material;
class Renderer;
class RenderTexture;
class Shader;
} // namespace eng

namespace skarn {

class SplatManager : public eng::Behaviour {
public:
    static constexpr int MAX_SPLAT = 10;

    std::int32_t sizeX = 0;
    std::int32_t sizeY = 0;
    std::vector<std::shared_ptr<eng::Object>> splatShapes; // "_ShapeTex0", "_ShapeTex1"
    std::int32_t splatsX = 4;
    std::int32_t splatsY = 4;
    std::shared_ptr<eng::Shader> splatBlitShader;
    std::shared_ptr<eng::Shader> worldPosUnwrap;
    std::vector<eng::Renderer*> targets;

    std::vector<std::shared_ptr<eng::RenderTexture>> splatTexs;
    std::vector<std::shared_ptr<eng::RenderTexture>> worldPosXTexs, worldPosYTexs, worldPosZTexs;
    std::vector<std::shared_ptr<eng::Material>> splatBlitMaterials;
    eng::Camera* rtCamera = nullptr;
    std::int32_t targetsCount = 0;

    std::vector<eng::Matrix4x4> SplatMatrixArray = std::vector<eng::Matrix4x4>(MAX_SPLAT);
    std::vector<eng::Vector4> SplatScaleBiasArray = std::vector<eng::Vector4>(MAX_SPLAT);
    std::vector<eng::Vector4> SplatChannelMaskArray = std::vector<eng::Vector4>(MAX_SPLAT);
    std::vector<float> SplatFill = std::vector<float>(MAX_SPLAT);
    std::vector<float> ShapeTexIndex = std::vector<float>(MAX_SPLAT);

    void Start() override;
    void Update() override { PaintSplats(); }
    void OnDestroy() override;

    void RenderTextures();
    void PaintSplats();
    void OnRemoeNoise(const orn::Event& e);
};

} // namespace skarn
