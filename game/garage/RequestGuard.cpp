/*
 * Tracks busy cars by id in a set and runs request handlers so that their exceptions end here.
 */
#include "game/garage/RequestGuard.h"

#include <exception>

#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpResponse.h"

namespace skarn {

bool RequestGuard::Begin(const std::string& carId) {
    // The insert tests and marks in one step. The caller must pair a true result with End, or the
    // car stays refused.
    if (!inFlight_.insert(carId).second) {
        orn::Logger::LogWarning("car request in flight:{0}", carId);
        return false;
    }
    return true;
}

void RequestGuard::Refuse(const orn::HttpHandler& handler, const char* path) {
    // The handler runs before Refuse returns, on a local request that carries only the path and no
    // body.
    if (!handler) return;
    orn::HttpRequest req;
    req.Uri = path;
    orn::HttpResponse rsp;
    rsp.ErrorCode = orn::HttpResponse::ERR_UNKNOWN;
    RunContained(handler, req, rsp, path);
}

void RequestGuard::RunContained(const orn::HttpHandler& handler, orn::HttpRequest& req,
                                orn::HttpResponse& rsp, const char* path) {
    if (!handler) return;
    try {
        handler(req, rsp);
    } catch (const std::exception& ex) {
        orn::Logger::LogException(ex, "car request handler failed:{0}", path);
    } catch (...) {
        orn::Logger::LogError("car request handler failed:{0}", path);
    }
}

} // namespace skarn
