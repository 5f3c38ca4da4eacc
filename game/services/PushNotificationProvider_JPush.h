#pragma once
// The provider over the device's push-notification SDK binding (eng::sdk::PushNotifications::Current()).
// - Main thread only.
// - OnStart makes (or reuses) the root scene object "jpush" that receives the SDK's callbacks, kept across
//   scene loads, then sets the SDK's debug mode and initialises it with that object.
// - Notification ids are SysUtil::StringToHash of the reminder id: fixed across runs, as the device keeps
//   its reminders across runs.
#include "game/services/PushNotificationProvider.h"

namespace skarn {

class PushNotificationProvider_JPush : public PushNotificationProvider {
public:
    static constexpr const char* OBJECT_NAME = "jpush";

    void SetTags(std::vector<std::string> value) override;
    void SetAlias(std::string value) override;
    void OnStart() override;
    void OnDestroy() override {}
    void AddLocalNotification(const std::string& id, const std::string& content, std::int32_t delay) override;
    void RemoveLocalNotification(const std::string& id) override;
    void ClearLocalNotifications() override;

    // "" for none, the tag for one, the tags joined by "," otherwise.
    static std::string JoinTags(const std::vector<std::string>& tags);
};

} // namespace skarn
