#pragma once
// The game's door to the device's notification system: registers the device through the provider chosen
// at creation, gives it the player's alias, and schedules and withdraws local reminders. The reminder
// schedule itself is PushNotificationEvents.
// - Main thread only. Registered as "PushNotificationService" in the initial state; lives until shutdown.
// - OnStart creates the provider (the SDK one for JPush, the null one otherwise). Before that, the
//   forwarding calls do nothing.
// - Nothing is cleared at shutdown: scheduled reminders stay with the device.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "game/services/PushNotificationEvents.h"
#include "game/services/PushNotificationProvider.h"

namespace skarn {

class PushNotificationService : public orn::Service {
public:
    enum class PushNotificationProviderType : std::int32_t { None = 0, JPush = 1 };

    PushNotificationService(PushNotificationProviderType pt, std::unique_ptr<PushNotificationEvents> evts);
    // As the initial state makes it: the provider type by its number (1 the SDK provider, any other the null
    // one) and a new reminder schedule.
    static std::unique_ptr<PushNotificationService> Create(int providerType);
    ~PushNotificationService() override;

    std::string ID() const override { return "PushNotificationService"; }
    void OnStart() override;
    void OnDestroy() override;

    void SetTags(std::vector<std::string> tags);
    void SetAlias(std::string alias);
    void AddLocalNotification(const std::string& id, const std::string& content, std::int32_t delay);
    void RemoveLocalNotification(const std::string& id);
    void ClearLocalNotifications();

    PushNotificationEvents* Events() const { return events_.get(); }
    void SetEvents(std::unique_ptr<PushNotificationEvents> evts) { events_ = std::move(evts); }
    PushNotificationProvider* Provider() const { return provider_.get(); }
    void SetProvider(std::unique_ptr<PushNotificationProvider> p) { provider_ = std::move(p); }
    PushNotificationProviderType ProviderType() const { return providerType_; }
    void SetProviderType(PushNotificationProviderType pt) { providerType_ = pt; }

private:
    PushNotificationProviderType providerType_;
    std::unique_ptr<PushNotificationProvider> provider_;
    std::unique_ptr<PushNotificationEvents> events_;
};

} // namespace skarn
