#pragma once
// The device's push-notification SDK binding: registration, debug mode, tags, alias and local notifications
// (reminders the device shows on its own after a delay, kept by the device across runs of the game).
// - Main thread only.
// - Current() is the binding installed on the current host, or a null binding (every call does nothing) when
//   none is installed or there is no host. It is never absent. Installing again replaces the binding.
// - Notification ids are numbers; an add with an id already scheduled replaces that notification.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/scene/Component.h"

namespace eng::sdk {

class PushNotifications {
public:
    using Extras = std::map<std::string, std::string>;

    virtual ~PushNotifications() = default;

    // `objectName`: the scene object that receives the SDK's callbacks; `callbackName`: its method, or empty.
    virtual void Init(std::string_view objectName, std::string_view callbackName) = 0;
    virtual void SetDebug(bool enable) = 0;
    // One text: the tags joined by ",".
    virtual void SetTags(std::string_view tags) = 0;
    virtual void SetAlias(std::string_view alias) = 0;
    virtual void AddLocalNotification(std::int32_t builderId, std::string_view content,
                                      std::string_view title, std::int32_t notificationId,
                                      std::int32_t delaySeconds, const Extras& extras) = 0;
    virtual void RemoveLocalNotification(std::int32_t notificationId) = 0;
    virtual void ClearLocalNotifications() = 0;

    static PushNotifications& Current();
    // Null puts the null binding back. Needs a host (ignored without one).
    static void Install(std::shared_ptr<PushNotifications> binding);
};

class NullPushNotifications final : public PushNotifications {
public:
    void Init(std::string_view, std::string_view) override {}
    void SetDebug(bool) override {}
    void SetTags(std::string_view) override {}
    void SetAlias(std::string_view) override {}
    void AddLocalNotification(std::int32_t, std::string_view, std::string_view, std::int32_t, std::int32_t,
                              const Extras&) override {}
    void RemoveLocalNotification(std::int32_t) override {}
    void ClearLocalNotifications() override {}
};

// The component the SDK's callbacks are delivered to, on the object named at Init. The stand-in SDK makes
// no callbacks: it only marks the object.
class PushNotificationsCallback : public Component {};

} // namespace eng::sdk
