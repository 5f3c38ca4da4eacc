/*
 * Holds one provider and hands each call on to it. OnStart picks the provider by type and starts
 * it; until then the pointer is null and a call is dropped, not queued, so an alias or tags set
 * too early must be set again.
 */
#include "game/services/PushNotificationService.h"

#include "game/services/PushNotificationProvider_JPush.h"

namespace skarn {

PushNotificationService::PushNotificationService(PushNotificationProviderType pt,
                                                 std::unique_ptr<PushNotificationEvents> evts)
    : providerType_(pt), events_(std::move(evts)) {}

PushNotificationService::~PushNotificationService() = default;

// The cast takes any number: 7 becomes an enum value without a name, which OnStart's else branch
// turns into the null provider.
std::unique_ptr<PushNotificationService> PushNotificationService::Create(int providerType) {
    return std::make_unique<PushNotificationService>(static_cast<PushNotificationProviderType>(providerType),
                                                     std::make_unique<PushNotificationEvents>());
}

// Replaces any provider set before, together with the tags and alias stored in it. A type given to
// SetProviderType takes effect here.
void PushNotificationService::OnStart() {
    if (providerType_ == PushNotificationProviderType::JPush) {
        provider_ = std::make_unique<PushNotificationProvider_JPush>();
    } else {
        provider_ = std::make_unique<PushNotificationProvider_Null>();
    }
    provider_->OnStart();
}

// The provider is told but kept, so later calls still reach it.
void PushNotificationService::OnDestroy() {
    if (provider_) provider_->OnDestroy();
}

void PushNotificationService::SetTags(std::vector<std::string> tags) {
    if (provider_) provider_->SetTags(std::move(tags));
}

void PushNotificationService::SetAlias(std::string alias) {
    if (provider_) provider_->SetAlias(std::move(alias));
}

void PushNotificationService::AddLocalNotification(const std::string& id, const std::string& content,
                                                   std::int32_t delay) {
    if (provider_) provider_->AddLocalNotification(id, content, delay);
}

void PushNotificationService::RemoveLocalNotification(const std::string& id) {
    if (provider_) provider_->RemoveLocalNotification(id);
}

void PushNotificationService::ClearLocalNotifications() {
    if (provider_) provider_->ClearLocalNotifications();
}

} // namespace skarn
