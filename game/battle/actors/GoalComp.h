#pragma once
// The component of a camp's goal ("game_mode_football"): on a goal into it (a goal event whose scoring camp
// is the other camp) it sends the feed line and blinks its glowing mesh ("_specular" 2.08 to 10) for 0.3 s.
// - Main thread only. A model without GoalHangingLogic never registers for goals.
#include <memory>

#include "framework/core/events/HandlerSet.h"
#include "game/battle/actors/MapElementComp.h"
#include "game/battle/actors/MapElementParams.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class Event;
}

namespace skarn {

class BattleMaterialFieldControl;
class GoalHangingLogic;

class GoalComp : public MapElementComp {
public:
    GoalComp(BattleMapElementData data, me_goal_params param);
    ~GoalComp() override;
    std::string ID() const override { return "GoalComp"; }
    void OnDestroy() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;
    void OnBallGoalEvent(const orn::Event& e);

    const me_goal_params& Param() const { return param; }
    BattleMaterialFieldControl* FieldControl() const { return fieldControl.get(); }

private:
    void Release();

    me_goal_params param;
    eng::Weak<GoalHangingLogic> hangingPoints;
    std::unique_ptr<BattleMaterialFieldControl> fieldControl;
    orn::HandlerSet handlers_;
};

} // namespace skarn
