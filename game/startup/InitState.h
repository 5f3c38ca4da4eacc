#pragma once
// The first game state ("InitState"): sets up, once per application start, what every later state relies
// on (the interface layers and the global render manager, touch input, the HTTPS transport and its
// certificates, the exception reporter, the push-notification service), then activates the set-up state
// (environments "development" and "regulation") or the log-in state, within its own OnStart.
// - Main thread only. A step's exception ends the sequence and reaches the caller (the engine entry logs
//   "app start exception"); the state then stays active.
// - The modules of later libraries come from StartupFactories; an absent one is logged and skipped.
#include <string>

#include "framework/core/app/Modules.h"

namespace skarn {

class InitState : public orn::State {
public:
    static constexpr const char* STATE_ID = "InitState";
    std::string ID() const override { return STATE_ID; }
    void OnStart() override;

private:
    static void InitRendering();
    static void InitInput();
    static void InitHttpMgr();
    static void InitExceptionReport();
    static void InitPushNotification();
    static void EnterGame();
};

} // namespace skarn
