#pragma once
// Stands in for the module until its own work lands: created without arguments, registered under its class
// name; does nothing but register its metadata entry.
#include <string>

#include "framework/core/app/Modules.h"

namespace skarn {

class StoreModel : public orn::Model {
public:
    std::string ID() const override { return "StoreModel"; }
    static constexpr const char* METADATA_NAME = "store";
    // Registers its entry at the default period; updates are ignored.
    void InitMetadata();
    void InitLoginData() {}
};

} // namespace skarn
