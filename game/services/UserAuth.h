#pragma once
// The camera permission: ask the operating system whether the game may use the camera, and request it,
// answering through a callback.
// - Main thread only. One pending callback at a time: a new request replaces an unanswered one; an answer
//   calls the pending callback once (contained: an exception is logged) and clears it; an answer with none
//   pending does nothing.
// - AndroidUserAuth asks the Android class "games.tavo.utils.UserAuthorizationHelper" (static hasPermission
//   and requestPermission with "android.permission.CAMERA"); the class answers later by the engine's
//   message "OnPermit" or "NotPermit" to the scene object "UserAuth" (Deliver), so a component destroyed
//   meanwhile gets nothing.
#include <functional>
#include <optional>
#include <string_view>

#include "platform/android/JavaClass.h"
#include "platform/engine/scene/Component.h"

namespace skarn {

class UserAuthorizationHelper;

class IUserAuth : public eng::Behaviour {
public:
    enum class Status : int { NotDetermined = 0, Authorized = 1, Denied = 2 };
    using ResultCb = std::function<void(bool)>;

    virtual Status GetCameraAuthorizationStatus() { return Status::NotDetermined; }
    virtual void RequestCameraAuthorization(ResultCb requestResultCB) {
        requestPermissionCB = std::move(requestResultCB);
    }
    virtual void RequestAuthorizationCallBack(bool result);

protected:
    ResultCb requestPermissionCB;
};

class AndroidUserAuth : public IUserAuth {
public:
    static constexpr std::string_view JAVA_CLASS = "games.tavo.utils.UserAuthorizationHelper";
    static constexpr std::string_view CAM_PERMISSION_ID = "android.permission.CAMERA";

    void OnCreate() override { cb = eng::JavaClass::Find(JAVA_CLASS); }
    Status GetCameraAuthorizationStatus() override;
    void RequestCameraAuthorization(ResultCb requestResultCB) override;
    void OnPermit() { RequestAuthorizationCallBack(true); }
    void NotPermit() { RequestAuthorizationCallBack(false); }

    // The engine's message to a named scene object: "OnPermit" or "NotPermit" to its AndroidUserAuth. False
    // when no such live object or message exists.
    static bool Deliver(std::string_view objectName, std::string_view message);

private:
    std::optional<eng::JavaClass> cb;
};

class EditorUserAuth : public IUserAuth {
public:
    Status GetCameraAuthorizationStatus() override { return Status::Authorized; }
    void RequestCameraAuthorization(ResultCb requestResultCB) override;
};

class UserAuthorizationHelper {
public:
    using UserAuthorizationStatus = IUserAuth::Status;
    static constexpr std::string_view OBJECT_NAME = "UserAuth";

    // The one permission component of the current host: made on first use on the object "UserAuth", kept
    // across scene loads (made again when that object was destroyed).
    static IUserAuth* UserAuth();
    static UserAuthorizationStatus GetCameraAuthorizationStatus();
    static void RequestCameraAuthorization(IUserAuth::ResultCb requestResultCB);
};

} // namespace skarn
