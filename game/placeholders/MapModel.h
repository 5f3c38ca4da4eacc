#pragma once
// Stands in for the module until its own work lands: created without arguments, registered under its class
// name; does nothing.
#include <string>

#include "framework/core/app/Modules.h"

namespace proto {
class MapConfResp;
}

namespace skarn {

class MapModel : public orn::Model {
public:
    std::string ID() const override { return "MapModel"; }
    // Subscribed to the "mapconf" table; does nothing yet.
    void Rebuild(const proto::MapConfResp&) {}
};

} // namespace skarn
