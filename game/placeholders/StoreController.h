#pragma once
// Stands in for the store controller until its own work lands: registered under its class name. Without the
// resource configuration's time prices every waiting time costs 0 diamonds. Virtual so that tests register
// scripted controllers.
#include <cstdint>
#include <string>

#include "framework/core/app/Modules.h"

namespace skarn {

class StoreController : public orn::Controller {
public:
    std::string ID() const override { return "StoreController"; }
    // The diamond price of `seconds` of waiting.
    virtual std::int32_t CalcTimePrice(std::int64_t seconds) const {
        (void)seconds;
        return 0;
    }
};

} // namespace skarn
