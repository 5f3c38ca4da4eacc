#pragma once
// Stands in for the player detail screen until its own work lands: opening it logs "not available:" with
// the arguments.
#include <string>

namespace skarn {

class PlayerDetailFrameLogic {
public:
    static void Open(const std::string& uid, bool changeSceneAtOnce);
};

} // namespace skarn
