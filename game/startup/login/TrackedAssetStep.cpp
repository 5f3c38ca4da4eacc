/*
 * Carries a sub-state from the first status text to the end of its asset work. The owner calls
 * Reset and Show, then Begin, and Update from there on, which advances the tracker, redraws and
 * finally hands control to the fatal dialog or the next state. Ended_ closes the step until the
 * next Reset.
 */
#include "game/startup/login/TrackedAssetStep.h"

#include <utility>

#include "game/startup/login/AssetPreTracker.h"
#include "game/startup/login/LoginFrameLogic.h"
#include "game/startup/login/LoginStatus.h"
#include "game/startup/login/LoginSubState.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"

namespace skarn {

void TrackedAssetStep::Reset() {
    started_ = false;
    ended_ = false;
}

// The text is kept even without a frame logic, since UpdateStatus builds its line from it.
void TrackedAssetStep::Show(LoginSubStateSharedProps* p, std::string statusText) {
    statusText_ = std::move(statusText);
    if (LoginFrameLogic* logic = p ? p->FrameLogic.get() : nullptr) {
        logic->SetStatus(statusText_);
        logic->ShowProgress();
    }
}

void TrackedAssetStep::Update(LoginSubState& state, AssetPreTracker& tracker) {
    if (!started_ || ended_) return;
    tracker.Update();
    UpdateProgress(state.Props(), tracker);
    // Drawn before the end is tested, so the final progress is shown too.
    UpdateStatus(state.Props(), tracker);
    // Failure is tested first and wins over Finished.
    if (tracker.Status() == AssetPreTracker::ST_FAILED) {
        ended_ = true;
        loginstatus::OpenFatalDialog(state.Props());
    } else if (tracker.Finished()) {
        // Set before NextState, so a nested Update returns at once.
        ended_ = true;
        if (LoginSubStateManager* m = state.Manager()) m->NextState();
    }
}

void TrackedAssetStep::UpdateProgress(LoginSubStateSharedProps* p, const AssetPreTracker& tracker) const {
    if (LoginFrameLogic* logic = p ? p->FrameLogic.get() : nullptr) logic->UpdateProgress(tracker.Progress());
}

void TrackedAssetStep::UpdateStatus(LoginSubStateSharedProps* p, const AssetPreTracker& tracker) const {
    loginstatus::SetStatusIfChanged(
        p ? p->FrameLogic.get() : nullptr,
        loginstatus::WithByteCounter(statusText_, tracker.FinishedLength(), tracker.TotalLength()));
}

void TrackedAssetStep::Hide(LoginSubStateSharedProps* p) {
    if (LoginFrameLogic* logic = p ? p->FrameLogic.get() : nullptr) logic->HideProgressStatus();
}

} // namespace skarn
