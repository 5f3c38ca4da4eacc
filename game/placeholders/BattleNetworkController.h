#pragma once
// Stands in for the battle flow's network controller until its own work lands: registered under its class
// name; posts the tutorial-match request.
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/http/HttpRequest.h"

namespace skarn::placeholder {

class BattleNetworkController : public orn::Controller {
public:
    static constexpr const char* START_TUTORIAL_PATH = "/fte/start_tutorial";
    std::string ID() const override { return "BattleNetworkController"; }
    // Posts an empty StartTutorialReq; its own handler (error codes, a log line) runs before `handler`.
    void PostEnterTutorialMatchReq(orn::HttpHandler handler);
};

} // namespace skarn::placeholder
