#pragma once
// Stands in for the stage connection until its own work lands: registered under its class name; always
// logged out, no round trip measured.
#include <cstdint>
#include <string>

#include "framework/core/app/Modules.h"
#include "game/services/DebugSeams.h"
#include "game/startup/config/IConnectionService.h"

namespace skarn::placeholder {

class StageService : public orn::Service, public IConnectionService, public IRoundTripSource {
public:
    std::string ID() const override { return "StageService"; }
    int StatusCode() const override { return 0; }
    void Connect() override {}
    void Disconnect() override { forceDisconnect_ = true; }
    void Forbid() override { Disconnect(); }
    bool ForceDisconnect() const override { return forceDisconnect_; }
    std::int64_t Rtt() const override { return 0; }

private:
    bool forceDisconnect_ = false;
};

} // namespace skarn::placeholder
