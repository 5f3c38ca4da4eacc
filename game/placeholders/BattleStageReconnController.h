#pragma once
// Stands in for the stage reconnection controller until its own work lands: registered under its class name;
// loads the reconnection overlay "ui_reconn_stage" when it starts and is ready once its root has loaded.
#include <string>

#include "framework/core/app/Modules.h"

namespace skarn {

class BattleStageReconnController : public orn::Controller {
public:
    std::string ID() const override { return "BattleStageReconnController"; }
    void OnStart() override;
    void OnDestroy() override;
    bool IsReady() const;
};

} // namespace skarn
