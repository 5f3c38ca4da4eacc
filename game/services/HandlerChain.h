#pragma once
// A controller's own answer handler in front of its caller's: both run, the controller's first, with the same
// request and response, so the caller reads the models already updated. Main thread only.
#include <utility>

#include "framework/net/http/HttpRequest.h"

namespace skarn {

inline orn::HttpHandler ChainHandlers(orn::HttpHandler own, orn::HttpHandler caller) {
    if (!own) return caller;
    return [own = std::move(own), caller = std::move(caller)](orn::HttpRequest& req, orn::HttpResponse& rsp) {
        own(req, rsp);
        if (caller) caller(req, rsp);
    };
}

} // namespace skarn
