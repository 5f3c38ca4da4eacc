#pragma once
// Stands in for the home state until its own work lands: registered under its class name; EnterHome
// preloads nothing (success at once) and activates the state two frames later.
#include <string>

#include "framework/core/app/Modules.h"

namespace skarn {

class HomeState : public orn::State {
public:
    std::string ID() const override { return "HomeState"; }
    void EnterHome();
    int EnterHomeCalls() const { return enterHomeCalls_; }

private:
    int enterHomeCalls_ = 0;
};

} // namespace skarn
