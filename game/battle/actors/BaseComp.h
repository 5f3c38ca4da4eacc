#pragma once
// The component of a camp's base ("game_mode_base"): hit points from the server with the damage text and the
// HUD's hit-point event, the hurt and shake animations, and the fall: the destroy event and the looping shock
// cue, then, once the camera has turned to this base, the explosion animation, whose burst shakes the camera
// and swaps the shock cue for the destroyed cue and whose end sends the ending text and the times-up sound.
// - Main thread only. Animation events count only when posted for the object of this base model's first
//   animator; other bases' events are ignored.
// - MAX_HP 0 gives a ratio of 0 (never NaN).
// - The trail is cleared and hidden on load and shown again on the next frame, if the base still lives.
#include <memory>

#include "framework/core/events/HandlerSet.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "game/battle/actors/MapElementComp.h"
#include "game/battle/actors/MapElementParams.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Animator;
}
namespace orn {
class Event;
}

namespace skarn {

class BaseComp : public MapElementComp {
    ORN_ANIM_EVENT_METHODS(BaseComp, orn::ActorComp, (OnBaseExplodeBurst)(OnBaseExplodeEnd))
public:
    static constexpr const char* BASE_HURT = "hurt";
    static constexpr const char* BASE_SHAKE = "shake";
    static constexpr const char* BASE_EXPLODE = "explode";

    BaseComp(BattleMapElementData data, me_base_params params);
    ~BaseComp() override;
    std::string ID() const override { return "BaseComp"; }
    void OnStart() override;
    void OnDestroy() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;
    void OnMapElementChange(const MapElementChange& change) override;

    void OnBattleCamMoveToBaseFinish(const orn::Event& e);
    void OnBaseExplodeBurst(eng::SceneObject* go);
    void OnBaseExplodeEnd(eng::SceneObject* go);

    float HP = 0;
    const me_base_params& BaseParams() const { return baseParams; }
    eng::Animator* ModelAnimator() const;

private:
    bool IsOwnAnimated(const eng::SceneObject* go) const;
    void SetTrigger(const char* name);

    eng::Weak<ClientPhxColliderComp> colliderComp;
    me_base_params baseParams;
    std::shared_ptr<orn::AnimationEventListener> baseExplodeEndListener;
    std::shared_ptr<orn::AnimationEventListener> baseExplodeBurstListener;
    bool started_ = false;
    orn::HandlerSet handlers_;
};

} // namespace skarn
