#pragma once
// The map schedule's companion controller: it holds and does nothing.
#include <string>

#include "framework/core/app/Modules.h"

namespace skarn {

class MapScheduleController : public orn::Controller {
public:
    std::string ID() const override { return "MapScheduleController"; }
};

} // namespace skarn
