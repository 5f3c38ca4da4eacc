#pragma once
// Installs what the garage's controllers need of these screens (game/garage/GarageSeams.h): the set-up calls
// it once before the controllers open a screen. Main thread only.

namespace skarn {

class GarageScreens {
public:
    static void Install();
};

} // namespace skarn
