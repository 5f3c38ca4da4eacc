#pragma once
// Animates a tank's size change: when added, a bounce-in scale tween on the tank's object from its current
// local scale to that scale x dstRadius / srcRadius over `duration` seconds; at the tween's end the tween
// goes and this component removes itself from the actor.
// - Main thread only. Without a scene object it does nothing and stays. A source radius that is not above
//   0 (or any radius not a number) logs "bad resize radius:" with the actor id and removes itself at its
//   first update. The actor keeps one per ID: a second resize during one goes through Retarget.
#include <string>

#include "framework/core/scene/ActorComp.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class TweenScale;
}

namespace skarn {

class PlayerResizeEffect : public orn::ActorComp {
public:
    PlayerResizeEffect(float srcRadius, float dstRadius, float duration)
        : srcRadius_(srcRadius), dstRadius_(dstRadius), duration_(duration) {}
    std::string ID() const override { return "PlayerResizeEffect"; }
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;
    // A new size while this one runs: tweens again from the scale the object has now to the scale of
    // `dstRadius`, over `duration`. A size that cannot be scaled to stops the tween (the caller places it).
    void Retarget(float dstRadius, float duration);

    float SrcRadius() const { return srcRadius_; }
    float DstRadius() const { return dstRadius_; }
    float Duration() const { return duration_; }
    eng::TweenScale* Tween() const { return tween_.Get(); }

private:
    void Leave();

    float srcRadius_;
    float dstRadius_;
    float duration_;
    bool refused_ = false;
    eng::Weak<eng::TweenScale> tween_;
};

} // namespace skarn
