#pragma once
// A request handler that runs the owner's own handler (bound weakly: skipped once the owner is gone) and then
// the caller's, which runs even when the owner's throws (logged as `what` + ":" + the path). Main thread
// only.
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpRequest.h"

namespace skarn {

inline orn::HttpHandler ChainHandlers(const eng::Tracked* owner, const char* what, const char* path,
                                      std::function<void(const orn::HttpResponse&)> own,
                                      orn::HttpHandler handler) {
    auto safe = orn::SafeAction::Wrap<const orn::HttpResponse&>(owner, std::move(own));
    return [what, path, safe = std::move(safe), handler = std::move(handler)](orn::HttpRequest& q,
                                                                              orn::HttpResponse& rsp) {
        try {
            safe(rsp);
        } catch (const std::exception& ex) {
            orn::Logger::LogException(ex, std::string(what) + ":{0}", path);
        } catch (...) {
            orn::Logger::LogError(std::string(what) + ":{0}", path);
        }
        if (handler) handler(q, rsp);
    };
}

} // namespace skarn
