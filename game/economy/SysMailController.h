#pragma once
// The system-mail requests; no state. ID "SysMailController".
#include <string>

#include "framework/core/app/Modules.h"

namespace skarn {

class SysMailController : public orn::Controller {
public:
    std::string ID() const override { return "SysMailController"; }
};

} // namespace skarn
