#pragma once
// "StateLoadLocString": registers the text service and loads the game's text table "festring.txt"; a table
// that does not load opens the fatal dialog.
// - Main thread only. The load's completion is bound weakly to this sub-state.
#include "game/startup/login/LoginSubState.h"

namespace skarn {

class StateLoadLocString : public LoginSubState {
public:
    static constexpr const char* NAME = "StateLoadLocString";

    StateLoadLocString() : LoginSubState(NAME) {}

    void Start() override;
};

} // namespace skarn
