#pragma once
// The target arrows "ui_arrow" and "ui_ball_arrow": placed at a world point's screen point when shown, then,
// while Ready, following their target's position plus an offset and drawn above their siblings. FadeOut
// plays "fade_out" and closes the frame 300 ms later.
// - Main thread only. The target is held weakly: once it is destroyed the arrow stays where it was. The
//   delayed close reaches the logic only while it lives, and only while it still has its frame.
#include <optional>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

class BattleArrowFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* FADE_OUT = "fade_out";
    static constexpr int FADE_OUT_MS = 300;

    eng::Weak<eng::Transform> FollowTarget;
    eng::Vector3 FollowOffset{};

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void Update() override;
    void FadeOut();

    // The scene camera's screen point of `world`, or none without a live camera.
    static std::optional<eng::Vector3> ScreenPoint(eng::Vector3 world);

private:
    bool IsReady() const;
    void CloseAfterFade();
};

} // namespace skarn
