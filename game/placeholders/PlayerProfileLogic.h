#pragma once
// Stands in for the other player's profile popup until its own work lands: opening it logs "not available:"
// with the arguments and never answers.
#include <functional>
#include <string>

namespace skarn {

class PlayerProfileLogic {
public:
    // `done` gets whether the profile was found and shown.
    using Result = std::function<void(bool ok)>;
    static void Open(const std::string& uid, const std::string& aid, Result done);
};

} // namespace skarn
