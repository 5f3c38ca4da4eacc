#pragma once
// Stands in for the chest model until its own work lands: registered under its class name; no slot is full
// and no waiting time is sold. Virtual so that tests register scripted models.
#include <cstdint>
#include <string>

#include "framework/core/app/Modules.h"

namespace skarn {

class ChestModel : public orn::Model {
public:
    enum class ChestOpenType : std::int32_t { WatchAd = 1, TimeUp = 2, Pay = 3 };

    std::string ID() const override { return "ChestModel"; }
    // True when every chest slot holds a chest.
    virtual bool IsSoltFull() const { return false; }
    // Seconds of waiting that one diamond buys.
    virtual std::int32_t SecPerHC() const { return 0; }
};

} // namespace skarn
