/*
 * Asks for the camera permission and hands the answer to a stored callback. A request goes through
 * UserAuthorizationHelper to the component that UserAuth() finds or creates; the base class stores
 * the callback, then the Android class is called. The answer comes back separately: Deliver finds
 * the object by name and passes the message on to RequestAuthorizationCallBack, which uses up the
 * callback.
 */
#include "game/services/UserAuth.h"

#include <exception>
#include <string>

#include "framework/core/log/Logger.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {

// Held per host, and weakly: the scene object owns the component, so its destruction shows here as
// null instead of a dangling pointer.
struct UserAuthState : eng::HostExtensionBase {
    eng::Weak<IUserAuth> auth;
};

} // namespace

void IUserAuth::RequestAuthorizationCallBack(bool result) {
    if (!requestPermissionCB) return;
    // Taken out before the call, so a new request made inside the callback stays pending and is
    // not wiped afterwards. The explicit null is needed because a moved-from std::function has an
    // unspecified state.
    ResultCb cb = std::move(requestPermissionCB);
    requestPermissionCB = nullptr;
    try {
        cb(result);
    } catch (const std::exception& ex) {
        orn::Logger::LogException(ex, "camera permission callback failed");
    } catch (...) {
        orn::Logger::LogCurrentException("camera permission callback failed");
    }
}

IUserAuth::Status AndroidUserAuth::GetCameraAuthorizationStatus() {
    if (!cb) return Status::NotDetermined;
    eng::JavaCallResult r = cb->CallStatic("hasPermission", {std::string(CAM_PERMISSION_ID)});
    // A failed call, a result of another type and a number other than 1 or 2 all count as not
    // determined.
    if (!r.Ok() || !std::holds_alternative<std::int32_t>(r.value)) return Status::NotDetermined;
    const std::int32_t v = std::get<std::int32_t>(r.value);
    if (v == 1) return Status::Authorized;
    if (v == 2) return Status::Denied;
    return Status::NotDetermined;
}

void AndroidUserAuth::RequestCameraAuthorization(ResultCb requestResultCB) {
    // Stored before the Java call, so an answer can never arrive ahead of the callback it is meant
    // for.
    IUserAuth::RequestCameraAuthorization(std::move(requestResultCB));
    if (!cb) return;
    eng::JavaCallResult r = cb->CallStatic("requestPermission", {std::string(CAM_PERMISSION_ID)});
    if (!r.Ok()) orn::Logger::LogWarning("request camera permission failed:{0}", r.status);
}

bool AndroidUserAuth::Deliver(std::string_view objectName, std::string_view message) {
    eng::SceneObject* obj = eng::SceneObject::Find("/" + std::string(objectName));
    if (obj == nullptr || obj->IsDestroyPending()) return false;
    auto* auth = obj->GetComponent<AndroidUserAuth>();
    if (auth == nullptr) return false;
    if (message == "OnPermit") {
        auth->OnPermit();
    } else if (message == "NotPermit") {
        auth->NotPermit();
    } else {
        return false;
    }
    return true;
}

void EditorUserAuth::RequestCameraAuthorization(ResultCb requestResultCB) {
    IUserAuth::RequestCameraAuthorization(std::move(requestResultCB));
    // Answers at once: the callback has already run when the request returns.
    RequestAuthorizationCallBack(true);
}

IUserAuth* UserAuthorizationHelper::UserAuth() {
    auto& st = eng::Host::Current().Extension<UserAuthState>();
    // A component waiting to be destroyed counts as gone, since Deliver would refuse to answer
    // through it.
    if (IUserAuth* a = st.auth.Get(); a != nullptr && !a->IsDestroyPending()) return a;
    // The name is part of the protocol: Deliver looks the object up by it.
    eng::SceneObject* obj = eng::SceneObject::Create(OBJECT_NAME);
    obj->KeepAcrossSceneLoads();
    IUserAuth* a = obj->AddComponent<AndroidUserAuth>();
    st.auth = a;
    return a;
}

UserAuthorizationHelper::UserAuthorizationStatus UserAuthorizationHelper::GetCameraAuthorizationStatus() {
    return UserAuth()->GetCameraAuthorizationStatus();
}

void UserAuthorizationHelper::RequestCameraAuthorization(IUserAuth::ResultCb requestResultCB) {
    UserAuth()->RequestCameraAuthorization(std::move(requestResultCB));
}

} // namespace skarn
