#pragma once
// "init_lua": starts the script host when scripts are on and waits until it is ready; with the host off it
// hands on from Init. A host in error opens the fatal dialog (once).
// - Main thread only. Talks to the host only through the application's script slot.
#include "framework/core/app/AppSlots.h"
#include "game/startup/login/LoginSubState.h"

namespace skarn {

class StateInitLua : public LoginSubState {
public:
    static constexpr const char* NAME = "init_lua";
    static constexpr const char* DELEGATE_CREATOR = "OrnLuaDelegateCreator";
    static constexpr const char* BINDER = "OrnLuaBindler";

    StateInitLua() : LoginSubState(NAME) {}

    void Init() override;
    void Stop() override;
    void Update() override;

    // The host's start parameters from AppDef.
    static orn::ScriptStartParams StartParams();

private:
    bool showErrorDialog = false;
};

} // namespace skarn
