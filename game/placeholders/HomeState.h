#pragma once
// Stands in for the home state until its own work lands: registered under its class name; its preload
// succeeds at once (the base's); EnterHome preloads nothing and activates the state two frames later, then
// starts the avatar choice (the tutorial bridge's) while "fte_avatar" is unfinished.
// EnterToMatch asks the home state to open the room screens when it starts; nothing reads it yet.
#include <string>

#include "framework/core/app/Modules.h"

namespace skarn {

class HomeState : public orn::State {
public:
    std::string ID() const override { return "HomeState"; }
    void EnterHome();
    int EnterHomeCalls() const { return enterHomeCalls_; }

    bool EnterToMatch = false;

private:
    int enterHomeCalls_ = 0;
};

} // namespace skarn
