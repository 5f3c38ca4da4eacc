/*
 * Attaches and removes the effect component on the game camera and switches its effects. The
 * camera component is looked up on the current camera at each call and not cached, so a switch
 * acts on whatever camera is current at that moment. OnStart must come before EnterStage, because
 * the object made there names the effect-instance template that EnterStage copies. The per-effect
 * switches meet in TurnOn and TurnOff, which keep the instance's flags and the component's enabled
 * state in step.
 */
#include "game/render/PostFxMgr.h"

#include "framework/core/app/App.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/render/PostFxScripts.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {

const proto::PerformanceProfile* ProfileOf(const GlobalRenderMgr* owner) {
    const PerformanceMgr* perf = owner != nullptr ? owner->PerformanceMgr() : nullptr;
    return perf != nullptr ? &perf->PerformanceProfile() : nullptr;
}


} // namespace

void PostFxMgr::OnStart() {
    if (proxyGo_.Get() == nullptr) proxyGo_ = eng::Weak<eng::SceneObject>(InstantiateKept("rendermgr/PostFxMgrProxy"));
}

void PostFxMgr::OnDestroy() {
    // The stage name is ignored by ExitStage; the call is there to remove the camera component and
    // its instance before the template holder goes.
    ExitStage(owner_ != nullptr ? owner_->CurrentStage() : std::string());
    eng::Destroy(proxyGo_.Get());
    proxyGo_ = nullptr;
}

bool PostFxMgr::ProfileEnable() const {
    const proto::PerformanceProfile* p = ProfileOf(owner_);
    if (p == nullptr || !p->has_postfx()) return false;
    const auto& fx = p->postfx();
    return fx.enablebloom() || fx.enablecolorcorrection() || fx.enablevignette() || fx.enableblur();
}

void PostFxMgr::EnterStage(const std::string&) {
    if (!ProfileEnable()) return;
    eng::Camera* cam = GameEngineCamera();
    eng::SceneObject* proxyGo = proxyGo_.Get();
    if (cam == nullptr || cam->sceneObject() == nullptr || proxyGo == nullptr) return;
    auto* mgrProxy = proxyGo->GetComponent<PostFxMgrProxy>();
    // An existing camera proxy is kept, so entering a stage twice does not stack a second one that
    // would process the image again.
    if (mgrProxy == nullptr || GetCameraProxy() != nullptr) return;
    auto* proxy = cam->sceneObject()->AddComponent<PostFxCameraProxy>();
    if (eng::SceneObject* tpl = mgrProxy->PostFxInstance.Get()) {
        eng::SceneObject* inst = eng::Instantiate(tpl);
        // The instance is an object separate from the camera and outlives scene loads, so
        // ExitStage has to destroy it explicitly.
        if (inst != nullptr) inst->KeepAcrossSceneLoads();
        proxy->PostFxInstanceGo = eng::Weak<eng::SceneObject>(inst);
    }
    // Must follow the assignment of PostFxInstanceGo, from which it binds Instance; the per-effect
    // switches reach their flags through Instance.
    proxy->StartManual();
    TurnOffPostFx();
}

void PostFxMgr::ExitStage(const std::string&) {
    PostFxCameraProxy* proxy = GetCameraProxy();
    if (proxy == nullptr) return;
    // The instance goes first because it is reached through the proxy's own field.
    eng::DestroyImmediate(proxy->PostFxInstanceGo.Get());
    eng::DestroyImmediate(proxy);
}

// A switch the profile refuses changes nothing: neither the flag nor the enabled state is touched.
void PostFxMgr::TurnOn(bool profileFlag, bool PostFxInstance::* flag) {
    PostFxCameraProxy* proxy = GetCameraProxy();
    if (proxy == nullptr || !profileFlag) return;
    proxy->SetEnabled(true);
    if (PostFxInstance* i = proxy->Instance.Get()) i->*flag = true;
}

void PostFxMgr::TurnOff(bool PostFxInstance::* flag) {
    PostFxCameraProxy* proxy = GetCameraProxy();
    if (proxy == nullptr) return;
    PostFxInstance* i = proxy->Instance.Get();
    if (i != nullptr) i->*flag = false;
    // The proxy stays enabled while another effect needs it. With bloom and blur on, turning bloom
    // off leaves it enabled; turning blur off then disables it. Without an instance nothing can be
    // on, so it is disabled at once.
    const bool anyOn = i != nullptr && (i->EnableBloom || i->EnableColorCorrection || i->EnableBlur || i->EnableVignette);
    if (!anyOn) proxy->SetEnabled(false);
}

void PostFxMgr::TurnOnBloom() {
    const auto* p = ProfileOf(owner_);
    TurnOn(p != nullptr && p->postfx().enablebloom(), &PostFxInstance::EnableBloom);
}
void PostFxMgr::TurnOffBloom() { TurnOff(&PostFxInstance::EnableBloom); }
void PostFxMgr::TurnOnColorCorrection() {
    const auto* p = ProfileOf(owner_);
    TurnOn(p != nullptr && p->postfx().enablecolorcorrection(), &PostFxInstance::EnableColorCorrection);
}
void PostFxMgr::TurnOffColorCorrection() { TurnOff(&PostFxInstance::EnableColorCorrection); }
void PostFxMgr::TurnOnBlur() {
    // Counted before the profile and proxy checks, so refused requests count too.
    ++turnOns_;
    const auto* p = ProfileOf(owner_);
    TurnOn(p != nullptr && p->postfx().enableblur(), &PostFxInstance::EnableBlur);
}
void PostFxMgr::TurnOffBlur() {
    ++turnOffs_;
    TurnOff(&PostFxInstance::EnableBlur);
}
void PostFxMgr::TurnOnVignette() {
    const auto* p = ProfileOf(owner_);
    TurnOn(p != nullptr && p->postfx().enablevignette(), &PostFxInstance::EnableVignette);
}
void PostFxMgr::TurnOffVignette() { TurnOff(&PostFxInstance::EnableVignette); }

void PostFxMgr::TurnOnPostFx() {
    // Leaves the effect flags alone and does not ask the profile; with no flag set, the enabled
    // proxy only copies the image.
    if (PostFxCameraProxy* proxy = GetCameraProxy()) proxy->SetEnabled(true);
}
void PostFxMgr::TurnOffPostFx() {
    if (PostFxCameraProxy* proxy = GetCameraProxy()) proxy->SetEnabled(false);
}

PostFxCameraProxy* PostFxMgr::GetCameraProxy() const {
    eng::Camera* cam = GameEngineCamera();
    return cam != nullptr && cam->sceneObject() != nullptr ? cam->sceneObject()->GetComponent<PostFxCameraProxy>()
                                                            : nullptr;
}

eng::SceneObject* PostFxMgr::GetInstanceGo() const {
    PostFxCameraProxy* proxy = GetCameraProxy();
    return proxy != nullptr ? proxy->PostFxInstanceGo.Get() : nullptr;
}

PostFxInstance* PostFxMgr::GetInstance() const {
    PostFxCameraProxy* proxy = GetCameraProxy();
    return proxy != nullptr ? proxy->Instance.Get() : nullptr;
}

bool PostFxMgr::BlurOn() const {
    const PostFxInstance* i = GetInstance();
    return i != nullptr && i->EnableBlur;
}

} // namespace skarn
