#pragma once
// The cars whose request of one path is in flight: a second request for such a car is refused with the
// warning "car request in flight:" and the id. Main thread only.
// - A refused request still answers its caller (Refuse), so a screen waiting on it is not left busy.
#include <set>
#include <string>

#include "framework/net/http/HttpRequest.h"

namespace skarn {

class RequestGuard {
public:
    // True (and the car marked) when no request of that car is in flight.
    bool Begin(const std::string& carId);
    void End(const std::string& carId) { inFlight_.erase(carId); }
    bool InFlight(const std::string& carId) const { return inFlight_.count(carId) != 0; }
    // Runs `handler` (if any) at once with a failed answer (ERR_UNKNOWN) for a request to `path` that was not
    // sent; a throwing handler is logged.
    static void Refuse(const orn::HttpHandler& handler, const char* path);
    // Runs `handler` (if any); an exception is logged as "car request handler failed:" and the path.
    static void RunContained(const orn::HttpHandler& handler, orn::HttpRequest& req, orn::HttpResponse& rsp,
                             const char* path);

private:
    std::set<std::string> inFlight_;
};

} // namespace skarn
