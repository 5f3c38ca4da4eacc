#pragma once
// The device's push-notification service as the game sees it, and the null provider of builds without the
// SDK: every operation of the base does nothing except storing the tags and the alias.
// - Main thread only. Delays are seconds.
#include <cstdint>
#include <string>
#include <vector>

namespace skarn {

class PushNotificationProvider {
public:
    virtual ~PushNotificationProvider() = default;

    virtual const std::vector<std::string>& Tags() const { return tags; }
    virtual void SetTags(std::vector<std::string> value) { tags = std::move(value); }
    virtual const std::string& Alias() const { return alias; }
    virtual void SetAlias(std::string value) { alias = std::move(value); }
    virtual void OnStart() {}
    virtual void OnDestroy() {}
    virtual void AddLocalNotification(const std::string& id, const std::string& content, std::int32_t delay) {
        (void)id, (void)content, (void)delay;
    }
    virtual void RemoveLocalNotification(const std::string& id) { (void)id; }
    virtual void ClearLocalNotifications() {}

protected:
    std::vector<std::string> tags;
    std::string alias;
};

class PushNotificationProvider_Null : public PushNotificationProvider {};

} // namespace skarn
