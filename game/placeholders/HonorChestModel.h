#pragma once
// Stands in for the module until its own work lands: created without arguments, registered under its class
// name; does nothing but register its metadata entry.
#include <string>

#include "framework/core/app/Modules.h"

namespace skarn {

class HonorChestModel : public orn::Model {
public:
    std::string ID() const override { return "HonorChestModel"; }
    static constexpr const char* METADATA_NAME = "honor_chest";
    // Registers its entry at the default period; updates are ignored.
    void InitMetadata();
};

} // namespace skarn
