#pragma once
// A listener of one red-dot counter. A listener that is also an eng::Tracked (a component, a module) is
// held weakly by the service: once it is gone it is skipped and dropped.
#include <cstdint>
#include <string>

namespace skarn {

class INotificationCount {
public:
    virtual ~INotificationCount() = default;
    // The current shown value, once, when the listener registers.
    virtual void InitNotificationValue(const std::string& id, std::int32_t value) = 0;
    // The new shown value after a change.
    virtual void OnNotificationCountChanged(const std::string& id, std::int32_t value) = 0;
    // The service is going away: forget the registration.
    virtual void OnServiceShutDown() = 0;
};

} // namespace skarn
