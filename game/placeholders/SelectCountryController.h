#pragma once
// Stands in for the module until its own work lands: created without arguments, registered under its class
// name; does nothing.
#include <string>

#include "framework/core/app/Modules.h"

namespace skarn {

class SelectCountryController : public orn::Controller {
public:
    std::string ID() const override { return "SelectCountryController"; }
    // Logs "not available:" with its name.
    static void Open();
};

} // namespace skarn
