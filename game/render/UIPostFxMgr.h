#pragma once
// The blur of the scene behind modal screens. After every application of the profile a profile that allows
// it attaches a camera proxy (disabled) with a blur instance, and one that does not removes them; while a
// modal layer displays a frame the proxy is on, otherwise off.
// - Main thread only. A layer whose grey backdrop the blur replaced gets it back when the blur turns off or
//   the proxy goes, so modal screens keep a backdrop once the blur is no longer allowed.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
}

namespace skarn {

class GlobalRenderMgr;
class PerformanceMgr;
class UIPostFxCameraProxy;

class UIPostFxMgr {
public:
    explicit UIPostFxMgr(GlobalRenderMgr* owner) : owner_(owner) {}

    // Makes the proxy template's object and follows profile applications and frame state changes.
    void OnStart();
    // Stops following frame changes, removes the proxy and the template's object.
    void OnDestroy();
    void EnterStage(const std::string&) {}
    void ExitStage(const std::string&) {}
    void Update() {}
    void LateUpdate() {}
    void FixedUpdate() {}

    bool ProfileEnable() const;
    void OnChangeProfile(PerformanceMgr& perf);
    void OnGuiFrameStateChange(const orn::GUIFrameInfoPtr& info, orn::GUIFrame::FrameState state);
    void CreateProxy();
    void DestroyProxy();
    void TurnOn();
    void TurnOff();
    UIPostFxCameraProxy* GetCameraProxy() const;
    eng::SceneObject* ProxyGo() const { return proxyGo_.Get(); }

private:
    orn::GUIFrameMgr* FrameMgr() const;
    void RestoreGreyBacks();

    GlobalRenderMgr* owner_;
    eng::Weak<eng::SceneObject> proxyGo_;
    std::uint64_t profileListener_ = 0;
    orn::GUIFrameMgr::HandlerId frameHandler_ = 0;
    eng::Weak<orn::GUIFrameMgr> frameMgr_;
    std::vector<std::string> greyBacksCleared_;
};

} // namespace skarn
