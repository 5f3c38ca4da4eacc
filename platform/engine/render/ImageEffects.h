#pragma once
// The standard full-screen image effects, recorded: each copies its source into its destination and records
// its name (Graphics::records()). They are camera image handlers, so on a camera's object they run in the
// render phase; other code may call OnRenderImage directly.
// - Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/render/CameraImage.h"
#include "platform/engine/render/Graphics.h"
#include "platform/engine/scene/Component.h"

namespace eng {

// Older callers' view of the render record.
class ImageEffects {
public:
    using Blit = RenderOp;
    static void Record(std::shared_ptr<RenderTexture> source, std::shared_ptr<RenderTexture> destination,
                       const Material* material);
    static const std::vector<Blit>& records() { return Graphics::records(); }
    static void ClearRecords() { Graphics::ClearRecords(); }
};

class ImageEffectBase : public Behaviour, public RenderImageHandler {
public:
    void OnRenderImage(const std::shared_ptr<RenderTexture>& source,
                       const std::shared_ptr<RenderTexture>& destination) override;
    virtual const char* effectName() const = 0;
};

class Bloom : public ImageEffectBase {
public:
    const char* effectName() const override { return "Bloom"; }
    float bloomIntensity = 0.5f;
    float bloomThreshold = 0.5f;
};

class ColorCorrectionCurves : public ImageEffectBase {
public:
    const char* effectName() const override { return "ColorCorrectionCurves"; }
    float saturation = 1.0f;
};

class BlurOptimized : public ImageEffectBase {
public:
    const char* effectName() const override { return "BlurOptimized"; }
    int iterations = 2;     // passes, 1..4 in the shipped settings
    float blurSpread = 0.6f;
    int downSample = 1;     // halvings of the size, 0..2
};

class VignetteAndChromaticAberration : public ImageEffectBase {
public:
    const char* effectName() const override { return "VignetteAndChromaticAberration"; }
    float intensity = 0.375f;
    float chromaticAberration = 0.2f;
};

} // namespace eng
