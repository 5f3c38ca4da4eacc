#pragma once
// Stands in for the tutorial controller until its own work lands: registered under its class name; answers
// the UI's tutorial questions from the tutorial model, records tutorial steps and offers no tutorial
// match-loading screen.
#include <memory>
#include <string>

#include "framework/core/app/Modules.h"
#include "game/ui/UiSeams.h"

namespace skarn {

class TutorialController : public orn::Controller, public ITutorialBridge {
public:
    std::string ID() const override { return "TutorialController"; }
    bool IsTutorialFinished(const std::string& key) const override;
    std::shared_ptr<orn::GUIFrameLogic> MakeTutorialMatchLoadingLogic() override { return nullptr; }
    // Every tutorial counts as finished once "fte_unlock_tank" is.
    bool IsAllTutorialFinished() const override { return IsTutorialFinished(UNLOCK_TANK); }
    // Posts the step to RECORD_PATH (RECORD_TIMEOUT_MS, the screen not blocked) unless every tutorial is
    // finished; a failure is logged "record tutorial step failed:" with the code.
    virtual void RecordStep(const std::string& step);

    static constexpr const char* UNLOCK_TANK = "fte_unlock_tank";
    static constexpr const char* RECORD_PATH = "/fte/record";
    static constexpr int RECORD_TIMEOUT_MS = 5000;
};

} // namespace skarn
