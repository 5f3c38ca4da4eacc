#pragma once
// The result screen's logic in its shell form: it records what the view asks of it (the loading indicator,
// the buttons' fade-in) and QUIT_AFTER_MS of game time after its root has loaded presses continue for the
// player (MatchResultController::DoQuitMatchResult), so that a match still returns home.
// - Main thread only. The pending quit does nothing once the logic is gone.
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace skarn {

class MatchResultFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr int QUIT_AFTER_MS = 2000;

    ~MatchResultFrameLogic() override;
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnDestroy() override;

    void SetLoadingStatus(bool loading);
    void FadeInButtons();

    bool Loading() const { return loading_; }
    int LoadingCalls() const { return loadingCalls_; }
    int FadeIns() const { return fadeIns_; }

private:
    orn::CoroutineMgr::TimeoutHandle quitJob_;
    bool loading_ = false;
    int loadingCalls_ = 0;
    int fadeIns_ = 0;
};

} // namespace skarn
