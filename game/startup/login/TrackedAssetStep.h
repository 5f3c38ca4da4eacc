#pragma once
// What the sub-states that track asset work (the download and the preload) share: the status line with a
// measured bar and a byte counter, the fatal dialog on a failed file (once) and the next state once every
// file is done. Main thread only.
#include <string>

namespace skarn {

class AssetPreTracker;
class LoginSubState;
struct LoginSubStateSharedProps;

class TrackedAssetStep {
public:
    // Not started, not ended.
    void Reset();
    // Shows `statusText` with the bar.
    void Show(LoginSubStateSharedProps* p, std::string statusText);
    // From now on Update follows the tracker.
    void Begin() { started_ = true; }
    // Before Begin or after the end nothing; else the tracker's frame, the bar and the counter, then the end:
    // the fatal dialog on a failure, the next state of `state`'s manager once finished.
    void Update(LoginSubState& state, AssetPreTracker& tracker);
    void UpdateProgress(LoginSubStateSharedProps* p, const AssetPreTracker& tracker) const;
    void UpdateStatus(LoginSubStateSharedProps* p, const AssetPreTracker& tracker) const;
    // Hides the bar and the status.
    static void Hide(LoginSubStateSharedProps* p);

    bool Started() const { return started_; }
    bool Ended() const { return ended_; }

private:
    bool started_ = false;
    bool ended_ = false;
    std::string statusText_;
};

} // namespace skarn
