#pragma once
// Emitted on the game bus when the local count-down phase begins; tank markers re-check their visibility.
#include <string>

#include "framework/core/events/EventMgr.h"

namespace skarn {

class ClientMatchStageStartCountDown : public orn::GeneralEvent {
public:
    static constexpr const char* NAME = "ClientMatchStageStartCountDown";
    ClientMatchStageStartCountDown() : GeneralEvent(std::string(NAME)) {}
};

} // namespace skarn
