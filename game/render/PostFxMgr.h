#pragma once
// The game camera's post effects. Entering a render stage with a profile that allows any effect attaches a
// camera proxy (disabled) with an effect instance; the per-effect switches turn effects on and off within
// what the profile allows; leaving the stage removes proxy and instance.
// - Main thread only. Without a camera proxy every switch does nothing.
#include <cstdint>
#include <string>

#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
}

namespace skarn {

class GlobalRenderMgr;
class PostFxCameraProxy;
class PostFxInstance;

class PostFxMgr {
public:
    explicit PostFxMgr(GlobalRenderMgr* owner) : owner_(owner) {}

    void OnStart();
    void OnDestroy();
    void EnterStage(const std::string& name);
    void ExitStage(const std::string& name);
    void Update() {}
    void LateUpdate() {}
    void FixedUpdate() {}

    // True when the profile has its PostFx part and allows at least one effect.
    bool ProfileEnable() const;

    void TurnOnBloom();
    void TurnOffBloom();
    void TurnOnColorCorrection();
    void TurnOffColorCorrection();
    void TurnOnBlur();
    void TurnOffBlur();
    void TurnOnVignette();
    void TurnOffVignette();
    void TurnOnPostFx();
    void TurnOffPostFx();

    PostFxCameraProxy* GetCameraProxy() const;
    eng::SceneObject* GetInstanceGo() const;
    PostFxInstance* GetInstance() const;
    eng::SceneObject* ProxyGo() const { return proxyGo_.Get(); }

    // Whether the blur flag of the instance is set (false without one).
    bool BlurOn() const;
    // How often the blur switches were asked (diagnostics).
    std::int32_t TurnOnCount() const { return turnOns_; }
    std::int32_t TurnOffCount() const { return turnOffs_; }

private:
    void TurnOn(bool profileFlag, bool PostFxInstance::* flag);
    void TurnOff(bool PostFxInstance::* flag);

    GlobalRenderMgr* owner_;
    eng::Weak<eng::SceneObject> proxyGo_;
    std::int32_t turnOns_ = 0;
    std::int32_t turnOffs_ = 0;
};

} // namespace skarn
