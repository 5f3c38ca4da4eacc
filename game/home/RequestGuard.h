#pragma once
// The cars whose request of one path is in flight: a second request for such a car is refused with the
// warning "car request in flight:" and the id. Main thread only.
#include <set>
#include <string>

namespace skarn {

class RequestGuard {
public:
    // True (and the car marked) when no request of that car is in flight.
    bool Begin(const std::string& carId);
    void End(const std::string& carId) { inFlight_.erase(carId); }
    bool InFlight(const std::string& carId) const { return inFlight_.count(carId) != 0; }

private:
    std::set<std::string> inFlight_;
};

} // namespace skarn
