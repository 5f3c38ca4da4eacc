/*
 * Keeps one scene component that holds the connection to the SDK's Java singleton and forwards
 * calls to it. Instance finds or creates the component, and OnCreate fetches the singleton, keeps
 * it in plugin_ and registers a listener. Outgoing requests pass through Call, which checks
 * plugin_ and logs failures; callbacks come back through the listener, which Update drains each
 * frame while running_ is set. OnDestroy clears the queue and stops the dispatch.
 */
#include "game/services/MarloSDKProxy.h"

#include "framework/core/log/Logger.h"
#include "game/config/AppDef.h"
#include "game/services/MarloSDKListener.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {
namespace {

eng::Weak<MarloSDKProxy>& Inst() {
    static eng::Weak<MarloSDKProxy> inst;
    return inst;
}

} // namespace

MarloSDKProxy* MarloSDKProxy::Existing() {
    MarloSDKProxy* p = Inst().Get();
    // Destruction can be pending on the component or on its object; either way the proxy counts as
    // gone, and Instance makes a new one.
    if (p == nullptr || p->IsDestroyPending() || p->sceneObject() == nullptr || p->sceneObject()->IsDestroyPending())
        return nullptr;
    return p;
}

MarloSDKProxy& MarloSDKProxy::Instance() {
    if (MarloSDKProxy* p = Existing()) return *p;
    eng::SceneObject* o = eng::SceneObject::Create(OBJECT_NAME);
    o->KeepAcrossSceneLoads();
    MarloSDKProxy* p = o->AddComponent<MarloSDKProxy>();
    Inst() = p;
    // Creation runs when the object is first active; a new object is, but make sure of it.
    if (!p->created_) p->OnCreate();
    return *p;
}

void MarloSDKProxy::OnCreate() {
    // Both the engine and Instance may call this; the flag lets only the first call fetch the
    // singleton and register a listener.
    if (created_) return;
    created_ = true;
    std::optional<eng::JavaClass> cls = eng::JavaClass::Find(JAVA_CLASS);
    // A missing class is turned into a failed result, so it takes the same error path as a failed
    // getInstance.
    eng::JavaCallResult r = cls ? cls->CallStatic("getInstance")
                                : eng::JavaCallResult{eng::JAVA_NO_METHOD, {}, "class not found"};
    const auto* obj = r.Ok() ? std::get_if<eng::JavaObject>(&r.value) : nullptr;
    if (obj == nullptr || !obj->Valid()) {
        orn::Logger::LogError("publisher sdk not available: getInstance {0}", r.error);
        return;
    }
    plugin_ = *obj;
    listener_ = std::make_shared<MarloSDKListener>();
    eng::JavaCallResult set = plugin_.Call("setListener", {eng::JavaObject(listener_)});
    // A failed registration is only logged: the proxy still runs and forwards calls.
    if (!set.Ok()) orn::Logger::LogError("marlo sdk setListener failed: {0}", set.error);
    running_ = true;
}

void MarloSDKProxy::Update() {
    // Once destroyed (even before the destroy phase frees it) the proxy dispatches nothing more.
    if (!running_ || Existing() != this) return;
    // A handler may destroy this proxy: keep the listener for the rest of the batch.
    std::shared_ptr<MarloSDKListener> l = listener_;
    if (l) l->Update();
}

void MarloSDKProxy::OnDestroy() {
    if (listener_) listener_->Clear();
    running_ = false;
}

eng::JavaCallResult MarloSDKProxy::Call(std::string_view method, std::initializer_list<eng::JavaValue> args) {
    if (!plugin_.Valid()) {
        orn::Logger::LogError("publisher sdk not available: {0}", method);
        return eng::JavaCallResult{eng::JAVA_CALL_FAILED, {}, "publisher sdk not available"};
    }
    eng::JavaCallResult r = plugin_.Call(method, args);
    if (!r.Ok()) orn::Logger::LogError("marlo sdk call failed: {0}, {1}", method, r.status);
    return r;
}

std::string MarloSDKProxy::CallString(std::string_view method) { return Call(method).AsString(); }

void MarloSDKProxy::StartLogin(MarloLoginType ty) {
    const std::string s = MarloLoginTypeHelper::loginTypeEnum2Str(ty);
    // Only TYPE_QUICK_LOGIN maps to "quick"; TYPE_GOOGLE_LOGIN, for example, gives "google" and is
    // logged and refused before reaching the SDK.
    if (s != "quick") {
        orn::Logger::LogError("unsupport login type:{0}", s);
        return;
    }
    Call("startLogin", {s});
}

void MarloSDKProxy::SwitchOrLinkAccount() { Call("switchOrLinkAccount"); }
void MarloSDKProxy::StartIdCertification() { Call("startIdCertification"); }
void MarloSDKProxy::ShowTerms() { Call("showTerms"); }
void MarloSDKProxy::ShowPrivacy() { Call("showPrivacy"); }
void MarloSDKProxy::ShowCustomService() { Call("showCustomService", {std::string()}); }
std::string MarloSDKProxy::GetChannelID() { return CallString("getChannelID"); }

std::string MarloSDKProxy::GetAppName() {
    // Without the plugin the AppId fallback is skipped: CallString logs the error and its result
    // is returned unchanged.
    if (!plugin_.Valid()) return CallString("getAppName");
    std::string name = CallString("getAppName");
    return name.empty() ? AppDef::AppId : name;
}

std::string MarloSDKProxy::getAndroidId() { return CallString("getAndroidId"); }
std::string MarloSDKProxy::getOSVersion() { return CallString("getOSVersion"); }
std::string MarloSDKProxy::getDeviceModel() { return CallString("getDeviceModel"); }
std::string MarloSDKProxy::getGoogleAdId() { return CallString("getGoogleAdId"); }

} // namespace skarn
