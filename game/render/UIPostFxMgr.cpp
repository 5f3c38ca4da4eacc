/*
 * Turns a blur on the game camera on and off as modal screens come and go. Two subscriptions drive
 * it: profile applications create or remove the camera component, and frame state changes enable
 * or disable it. While the blur stands in for a layer's grey backdrop, the layer's name is kept in
 * greyBacksCleared_, and turning off or removing the component sets the backdrop again. OnStart
 * and OnDestroy pair the subscriptions, whose handlers hold a plain pointer to this object, so
 * OnDestroy must run before it is destroyed.
 */
#include "game/render/UIPostFxMgr.h"

#include <algorithm>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/render/PostFxScripts.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

orn::GUIFrameMgr* UIPostFxMgr::FrameMgr() const {
    orn::App* app = orn::App::Instance();
    // A GUI manager of another type gives null here, and callers then skip their work on frames
    // and layers.
    auto* gui = app != nullptr ? dynamic_cast<orn::GUIMgr*>(&app->GetGameMgr()->GUIMgr()) : nullptr;
    return gui != nullptr ? &gui->GUIFrameMgr() : nullptr;
}

void UIPostFxMgr::OnStart() {
    if (proxyGo_.Get() == nullptr)
        proxyGo_ = eng::Weak<eng::SceneObject>(InstantiateKept("rendermgr/UIPostFxMgrProxy"));
    // An id of 0 means not registered, so a repeated OnStart does not subscribe twice.
    if (PerformanceMgr* perf = owner_ != nullptr ? owner_->PerformanceMgr() : nullptr;
        perf && profileListener_ == 0)
        profileListener_ = perf->AddProfileAppliedListener([this](PerformanceMgr& p) { OnChangeProfile(p); });
    if (orn::GUIFrameMgr* fm = FrameMgr(); fm != nullptr && frameHandler_ == 0) {
        frameMgr_ = eng::Weak<orn::GUIFrameMgr>(fm);
        frameHandler_ =
            fm->AddStateChangedHandler([this](const orn::GUIFrameInfoPtr& info, orn::GUIFrame::FrameState s) {
                OnGuiFrameStateChange(info, s);
            });
    }
}

void UIPostFxMgr::OnDestroy() {
    // Uses the frame manager remembered at registration, not a fresh lookup, so the id goes back
    // to the manager that issued it. If that manager is already gone, there is nothing to remove.
    if (orn::GUIFrameMgr* fm = frameMgr_.Get(); fm != nullptr && frameHandler_ != 0)
        fm->RemoveStateChangedHandler(frameHandler_);
    frameHandler_ = 0;
    if (PerformanceMgr* perf = owner_ != nullptr ? owner_->PerformanceMgr() : nullptr;
        perf && profileListener_ != 0)
        perf->RemoveProfileAppliedListener(profileListener_);
    profileListener_ = 0;
    DestroyProxy();
    eng::Destroy(proxyGo_.Get());
    proxyGo_ = nullptr;
}

bool UIPostFxMgr::ProfileEnable() const {
    const PerformanceMgr* perf = owner_ != nullptr ? owner_->PerformanceMgr() : nullptr;
    return perf != nullptr && perf->PerformanceProfile().has_uipostfx() &&
           perf->PerformanceProfile().uipostfx().enableblur();
}

void UIPostFxMgr::OnChangeProfile(PerformanceMgr&) {
    // Also reached after scene loads. CreateProxy does nothing if the current camera already has a
    // proxy, so repeated applications attach only one per camera.
    if (ProfileEnable()) {
        CreateProxy();
    } else {
        DestroyProxy();
    }
}

void UIPostFxMgr::CreateProxy() {
    eng::Camera* cam = GameEngineCamera();
    if (cam == nullptr || cam->sceneObject() == nullptr || GetCameraProxy() != nullptr) return;
    eng::SceneObject* proxyGo = proxyGo_.Get();
    auto* mgrProxy = proxyGo != nullptr ? proxyGo->GetComponent<UIPostFxMgrProxy>() : nullptr;
    auto* proxy = cam->sceneObject()->AddComponent<UIPostFxCameraProxy>();
    // Without a template the proxy is still attached but has no instance, and the image passes
    // through unchanged.
    if (eng::SceneObject* tpl = mgrProxy != nullptr ? mgrProxy->UIPostFxInstance.Get() : nullptr) {
        eng::SceneObject* inst = eng::Instantiate(tpl);
        if (inst != nullptr) inst->KeepAcrossSceneLoads();
        proxy->UIPostFxInstanceGo = eng::Weak<eng::SceneObject>(inst);
    }
    proxy->StartManual();
    // A new proxy starts disabled; the next frame state change decides whether the blur shows.
    TurnOff();
}

void UIPostFxMgr::DestroyProxy() {
    UIPostFxCameraProxy* proxy = GetCameraProxy();
    if (proxy == nullptr) return;
    // Done before the proxy goes, so that a modal layer is not left with neither blur nor
    // backdrop.
    RestoreGreyBacks();
    eng::DestroyImmediate(proxy->UIPostFxInstanceGo.Get());
    eng::DestroyImmediate(proxy);
}

void UIPostFxMgr::OnGuiFrameStateChange(const orn::GUIFrameInfoPtr&, orn::GUIFrame::FrameState state) {
    using S = orn::GUIFrame::FrameState;
    if (state != S::TransitionIn && state != S::Ready && state != S::TransitionOut && state != S::Hide &&
        state != S::Closed)
        return;
    if (!ProfileEnable()) return;
    orn::GUIFrameMgr* fm = FrameMgr();
    if (fm == nullptr) return;
    // The choice rests on the top modal layer at this moment, not on the frame that changed. If
    // one modal frame closes while another is still displayed, the name is not empty and the blur
    // stays on.
    const std::string layerName = fm->GetTopDisplayModalLayerName();
    if (layerName.empty()) {
        TurnOff();
        return;
    }
    // Only a layer whose backdrop was set is recorded. If layer A had one and layer B did not,
    // restoring later sets A's and leaves B without, as it was.
    if (orn::GUIFrameLayer* layer = fm->GetGUIFrameLayer(layerName); layer != nullptr && layer->GreyBack) {
        layer->GreyBack = false;
        // Keeps each name once, even if the layer's GreyBack was set again while the blur was on.
        if (std::find(greyBacksCleared_.begin(), greyBacksCleared_.end(), layerName) ==
            greyBacksCleared_.end())
            greyBacksCleared_.push_back(layerName);
    }
    TurnOn();
}

void UIPostFxMgr::TurnOn() {
    if (UIPostFxCameraProxy* proxy = GetCameraProxy()) proxy->SetEnabled(true);
}

void UIPostFxMgr::TurnOff() {
    if (UIPostFxCameraProxy* proxy = GetCameraProxy()) proxy->SetEnabled(false);
    RestoreGreyBacks();
}

void UIPostFxMgr::RestoreGreyBacks() {
    orn::GUIFrameMgr* fm = FrameMgr();
    for (const std::string& name : greyBacksCleared_) {
        // Layers are looked up by name again because only names are stored; one that no longer
        // exists is skipped.
        if (orn::GUIFrameLayer* layer = fm != nullptr ? fm->GetGUIFrameLayer(name) : nullptr)
            layer->GreyBack = true;
    }
    greyBacksCleared_.clear();
}

UIPostFxCameraProxy* UIPostFxMgr::GetCameraProxy() const {
    eng::Camera* cam = GameEngineCamera();
    return cam != nullptr && cam->sceneObject() != nullptr
               ? cam->sceneObject()->GetComponent<UIPostFxCameraProxy>()
               : nullptr;
}

} // namespace skarn
