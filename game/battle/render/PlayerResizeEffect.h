#pragma once
// Grows or shrinks a tank's model: on start it takes the model's current scale and, over `duration`
// seconds of frames, scales it to that scale x dstRadius / srcRadius, then removes itself from the actor.
// Main thread only; a zero source radius keeps the scale.
#include <string>

#include "framework/core/scene/ActorComp.h"
#include "platform/engine/math/Vector.h"

namespace skarn {

class PlayerResizeEffect : public orn::ActorComp {
public:
    PlayerResizeEffect(float srcRadius, float dstRadius, float duration)
        : srcRadius_(srcRadius), dstRadius_(dstRadius), duration_(duration) {}
    std::string ID() const override { return "PlayerResizeEffect"; }
    void OnStart() override;
    void Update() override;

    float SrcRadius() const { return srcRadius_; }
    float DstRadius() const { return dstRadius_; }
    float Duration() const { return duration_; }

private:
    float srcRadius_;
    float dstRadius_;
    float duration_;
    float elapsed_ = 0;
    bool started_ = false;
    eng::Vector3 from_{};
    eng::Vector3 to_{};
};

} // namespace skarn
