#pragma once
// The count-down frame's logic in its least form: a BattleStartCountDownTxtEvent calls its Fn once after
// its Duration of game time; a BattleEndTxtOverEvent plays the 1.0 s end clip, whose hook emits the
// animation event "AnimationEvents.BATTLE_END_ANIM_END".
// - Main thread only. Listens on the game bus from creation until OnDestroy (or its end); pending timers do
//   nothing once the logic is gone.
#include <memory>

#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class Event;
class EventMgr;
} // namespace orn

namespace skarn {

class BattleCountdownFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr int END_CLIP_MS = 1000;

    BattleCountdownFrameLogic();
    ~BattleCountdownFrameLogic() override;
    void OnDestroy() override;

private:
    void OnCountDown(const orn::Event& e);
    void OnEndTxtOver(const orn::Event& e);
    void Unregister();

    orn::EventMgr* bus_ = nullptr;
};

} // namespace skarn
