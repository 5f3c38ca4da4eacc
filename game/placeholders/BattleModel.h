#pragma once
// Stands in for the module until its own work lands: created without arguments, registered under its class
// name; does nothing.
#include <string>

#include "framework/core/app/Modules.h"

namespace proto {
class GdsResp;
}

namespace skarn {

class BattleModel : public orn::Model {
public:
    std::string ID() const override { return "BattleModel"; }
    // Subscribed to the "gds" table; does nothing yet.
    void Rebuild(const proto::GdsResp&) {}
};

} // namespace skarn
