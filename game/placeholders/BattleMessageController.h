#pragma once
// Stands in for the module until its own work lands: created without arguments, registered under its class
// name; does nothing.
#include <string>

#include "framework/core/app/Modules.h"

namespace skarn::placeholder {

class BattleMessageController : public orn::Controller {
public:
    std::string ID() const override { return "BattleMessageController"; }
};

} // namespace skarn::placeholder
