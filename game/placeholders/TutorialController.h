#pragma once
// Stands in for the tutorial controller until its own work lands: registered under its class name; answers
// the UI's tutorial questions from the tutorial model and offers no tutorial match-loading screen.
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
};

} // namespace skarn
