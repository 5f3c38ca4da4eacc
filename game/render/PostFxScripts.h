#pragma once
// The scene scripts of the post effects. The proxy templates name their effect-instance templates; a camera
// proxy on the game camera receives the camera image and hands it to its instance, whose effects run in a
// fixed order, each into a temporary of the source's size, before the last image is copied to the
// destination. Every temporary is released within the callback, on every path.
// - Main thread only. A disabled camera proxy gets no image, so disabling it turns all its effects off.
#include <memory>
#include <string_view>

#include "platform/engine/render/CameraImage.h"
#include "platform/engine/render/ImageEffects.h"
#include "platform/engine/scene/Component.h"

namespace eng {
class Camera;
class SceneObject;
} // namespace eng

namespace skarn {

class PostFxInstance : public eng::Behaviour {
public:
    eng::Weak<eng::Bloom> Bloom;
    eng::Weak<eng::ColorCorrectionCurves> ColorCorrection;
    eng::Weak<eng::VignetteAndChromaticAberration> Vignette;
    eng::Weak<eng::BlurOptimized> Blur;
    bool EnableBloom = false;
    bool EnableColorCorrection = false;
    bool EnableVignette = false;
    bool EnableBlur = false;

    // Finds the four effects on this object (done when created and when started).
    void FindEffects();
    void OnCreate() override { FindEffects(); }
    void Start() override { FindEffects(); }
    // Bloom, colour correction, blur, vignette, as flagged; a plain copy with none.
    void OnRenderImage(const std::shared_ptr<eng::RenderTexture>& source,
                       const std::shared_ptr<eng::RenderTexture>& destination);
};

class UIPostFxInstance : public eng::Behaviour {
public:
    eng::Weak<eng::BlurOptimized> blur;
    bool EnableBlur = false;

    void FindEffects();
    void OnCreate() override { FindEffects(); }
    void Start() override { FindEffects(); }
    void OnRenderImage(const std::shared_ptr<eng::RenderTexture>& source,
                       const std::shared_ptr<eng::RenderTexture>& destination);
};

// On the proxy template's object: the effect-instance template.
class PostFxMgrProxy : public eng::Behaviour {
public:
    eng::Weak<eng::SceneObject> PostFxInstance;
};

class UIPostFxMgrProxy : public eng::Behaviour {
public:
    eng::Weak<eng::SceneObject> UIPostFxInstance;
};

class PostFxCameraProxy : public eng::Behaviour, public eng::RenderImageHandler {
public:
    eng::Weak<eng::SceneObject> PostFxInstanceGo;
    eng::Weak<skarn::PostFxInstance> Instance;

    // Binds Instance from PostFxInstanceGo.
    void StartManual();
    void Start() override { StartManual(); }
    void OnRenderImage(const std::shared_ptr<eng::RenderTexture>& source,
                       const std::shared_ptr<eng::RenderTexture>& destination) override;
};

class UIPostFxCameraProxy : public eng::Behaviour, public eng::RenderImageHandler {
public:
    eng::Weak<eng::SceneObject> UIPostFxInstanceGo;
    eng::Weak<skarn::UIPostFxInstance> Instance;

    void StartManual();
    void Start() override { StartManual(); }
    void OnRenderImage(const std::shared_ptr<eng::RenderTexture>& source,
                       const std::shared_ptr<eng::RenderTexture>& destination) override;
};

// The built-in templates of the post effects and the shader-variant collection, added once per host.
void RegisterRenderTemplates();
// A copy of a built-in template, kept across scene loads; null when the template is unknown.
eng::SceneObject* InstantiateKept(std::string_view templatePath);
// The engine camera of the scene's game camera, or null.
eng::Camera* GameEngineCamera();

} // namespace skarn
