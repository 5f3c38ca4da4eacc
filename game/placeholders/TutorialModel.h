#pragma once
// Stands in for the tutorial model until its own work lands: registered under its class name; a step is
// finished when the log-in data's Tutorial entries say so.
#include <string>

#include "framework/core/app/Modules.h"

namespace skarn {

class TutorialModel : public orn::Model {
public:
    std::string ID() const override { return "TutorialModel"; }
    // From the registered log-in model's data; false for an unknown step or without the model.
    bool IsTutorialFinished(const std::string& key) const;
    // Recording a step waits for the tutorial's own work.
    virtual void SetTutorialFinished(const std::string&, bool) {}
};

} // namespace skarn
