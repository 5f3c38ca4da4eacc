#pragma once
// Stands in for the chat screen until its own work lands: opening it logs "not available:" with the
// argument.
#include <string>

namespace skarn {

class ChatFrameLogic {
public:
    static void OpenFrame(const std::string& uid);
};

} // namespace skarn
