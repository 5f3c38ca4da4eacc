/*
 * Marks a car by inserting its id into a set; a failed insert means End has not yet been called.
 */
#include "game/home/RequestGuard.h"

#include "framework/core/log/Logger.h"

namespace skarn {

bool RequestGuard::Begin(const std::string& carId) {
    if (!inFlight_.insert(carId).second) {
        orn::Logger::LogWarning("car request in flight:{0}", carId);
        return false;
    }
    return true;
}

} // namespace skarn
