#pragma once
// A plain loading screen: StartLoading opens its frame and fades the root in over 0.4 s; EndLoading fades it
// out and then closes the frame. A StartLoading during the fade-out clears the pending close. The user
// chooses the descriptor. Calls before the root has loaded warn and do nothing. An EndLoading that comes
// while the frame is still on its way in (open queued, or transitioning in) is kept and carried out once the
// transition in ends: the frame manager refuses to close a frame that is not Ready. Main thread only.
#include <cstdint>
#include <string>

#include "framework/ui/frames/GUIFrame.h"

namespace eng {
class TweenAlpha;
}
namespace orn {
class GUIFrame;
}

namespace skarn {

class LoadingFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr float FadeSeconds = 0.4f;

    void StartLoading();
    void EndLoading();

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInEnd() override;
    void Update() override {}
    void OnGUI() override {}

    eng::TweenAlpha* tweener() const { return tweener_.Get(); }
    bool IsEndPending() const { return endPending_; }

    // The frame is asked to open (its open waits in its layer's slot) or is transitioning in: a close now
    // would be refused.
    static bool IsOnItsWayIn(const orn::GUIFrame* frame);

private:
    bool Ready(const char* what) const;
    void FadeOutAndClose();
    eng::Weak<eng::TweenAlpha> tweener_;
    bool endPending_ = false;
};

// The static notice shown while the battle reconnects; the reconnection controller drives it.
class ReconnStageFrameLogic : public orn::GUIFrameLogic {
public:
    static constexpr const char* RES_ID = "ui_reconn_stage";
    static constexpr const char* LAYER = "ui_foreground";
    // The descriptor the controller loads it with: persistent, backward-forbidden, closed type Deactive.
    static orn::GUIFrameInfoPtr MakeInfo();

    void OnRootLoaded(const std::string&, std::int32_t) override {}
    void OnTransitionInEnd() override {}
    void OnTransitionOutEnd() override {}
    void OnDestroy() override {}
    void Update() override {}
    void OnGUI() override {}
};

} // namespace skarn
