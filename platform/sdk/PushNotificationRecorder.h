#pragma once
// The push-notification SDK stand-in: records every call with the frame it came in and its arguments, and
// keeps the scheduled local notifications as a device would (an add replaces the same id, a remove or a
// clear withdraws). Nothing is cleared when the game shuts down: the device keeps its reminders.
// - Calls come from the main thread; the readers may be called from any thread (one lock).
// - The frame is the current host's frame count, -1 without a host.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdk/PushNotifications.h"

namespace eng::sdk {

struct PushNotificationCall {
    std::int64_t frame = -1;
    // "Init", "SetDebug", "SetTags", "SetAlias", "AddLocalNotification", "RemoveLocalNotification" or
    // "ClearLocalNotifications".
    std::string method;
    // Init: object name; SetTags: the tags; SetAlias: the alias; AddLocalNotification: the content.
    std::string text;
    // Init: callback name; AddLocalNotification: the title.
    std::string text2;
    bool flag = false; // SetDebug
    std::int32_t builderId = 0;
    std::int32_t notificationId = 0;
    std::int32_t delaySeconds = 0;
    PushNotifications::Extras extras;
};

struct ScheduledNotification {
    std::int32_t builderId = 0;
    std::string content;
    std::string title;
    std::int32_t notificationId = 0;
    std::int32_t delaySeconds = 0;
    PushNotifications::Extras extras;
    std::int64_t frame = -1; // when it was scheduled
};

class PushNotificationRecorder final : public PushNotifications {
public:
    void Init(std::string_view objectName, std::string_view callbackName) override;
    void SetDebug(bool enable) override;
    void SetTags(std::string_view tags) override;
    void SetAlias(std::string_view alias) override;
    void AddLocalNotification(std::int32_t builderId, std::string_view content, std::string_view title,
                              std::int32_t notificationId, std::int32_t delaySeconds,
                              const Extras& extras) override;
    void RemoveLocalNotification(std::int32_t notificationId) override;
    void ClearLocalNotifications() override;

    std::vector<PushNotificationCall> Calls() const;
    std::vector<PushNotificationCall> Calls(std::string_view method) const;
    int Count(std::string_view method) const;
    // Forgets the recorded calls; the scheduled set stays.
    void ClearCalls();

    // In scheduling order (a replaced notification takes its new place).
    std::vector<ScheduledNotification> Scheduled() const;
    std::optional<ScheduledNotification> Find(std::int32_t notificationId) const;

private:
    void Record(PushNotificationCall call);

    mutable std::mutex lock_;
    std::vector<PushNotificationCall> calls_;
    std::vector<ScheduledNotification> scheduled_;
};

} // namespace eng::sdk
