/*
 * Keeps the push binding as an extension of the current host, so each host has its own, and falls
 * back to one shared null object when there is nothing to return.
 */
#include "platform/sdk/PushNotifications.h"

#include <utility>

#include "platform/engine/host/Host.h"

namespace eng::sdk {

namespace {

struct Installed : HostExtensionBase {
    std::shared_ptr<PushNotifications> binding;
};

NullPushNotifications& NullBinding() {
    // Stateless, so one for every host.
    static NullPushNotifications null;
    return null;
}

} // namespace

PushNotifications& PushNotifications::Current() {
    Host* host = Host::CurrentOrNull();
    if (host == nullptr) return NullBinding();
    auto* ext = host->FindExtension<Installed>();
    // The binding is null after Install(nullptr), which leaves the extension itself in place.
    if (ext == nullptr || !ext->binding) return NullBinding();
    return *ext->binding;
}

void PushNotifications::Install(std::shared_ptr<PushNotifications> binding) {
    Host* host = Host::CurrentOrNull();
    if (host == nullptr) return;
    host->Extension<Installed>().binding = std::move(binding);
}

} // namespace eng::sdk
