#pragma once
// Trades trophies for the honor chest offer and starts its chest show (ID "HonorChestController").
// - Too few trophies: the warning toast, no request. No offer: an error line, no request, no handler.
// - One trade is in flight at a time; the caller's handler runs after this controller's.
// Main thread only.
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/http/HttpRouter.h"

namespace skarn {

class HonorChestController : public orn::Controller {
public:
    static constexpr const char* TRADE_PATH = "/honor_chest/trade";

    std::string ID() const override { return "HonorChestController"; }
    // True when the trade was posted.
    bool Trade(orn::HttpHandler handler = {});
    bool InFlight() const { return inFlight_; }

private:
    void OnTradeResponse(const orn::HttpResponse& rsp);

    bool inFlight_ = false;
};

} // namespace skarn
