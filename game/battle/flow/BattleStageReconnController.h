#pragma once
// The overlay over the battle while the stage connection is re-established: Show asks for it, and it opens on
// the next timer tick whose frame delta is positive (once per Show); Hide cancels or closes it.
// - Main thread only. The frame "ui_reconn_stage" is loaded once at start and kept (persistent).
// - The tick timer lives as long as the controller; it is cleared on destroy.
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/core/time/CoroutineMgr.h"

namespace skarn {

class ReconnStageFrameLogic;

class BattleStageReconnController : public orn::Controller {
public:
    static constexpr const char* RES_ID = "ui_reconn_stage";
    static constexpr float SHOW_TIME = 0.0f;

    std::string ID() const override { return "BattleStageReconnController"; }
    void OnStart() override;
    void OnDestroy() override;

    bool IsReady() const;
    ReconnStageFrameLogic* StageReconnFrameLogic() const;
    void Show();
    void Hide();
    bool Showing() const { return show; }

private:
    void CheckShowTimer();

    bool show = false;
    float showTimer = 0;
    orn::CoroutineMgr::TimeoutHandle timer_;
};

} // namespace skarn
