#pragma once
// The count-down frame "ui_battle_countdown": the start count-down before regular play, the dead local
// player's respawn seconds, the time-out seconds of the last ten seconds and the end banner. It opens and
// closes itself on those events; its parts are named by the root's BattleCountDownLogicHangingPoint.
// - The start count-down's completion runs when the start clip ends, and every Ready frame once the match
//   clock has run the count-down's length, until it is cleared
//   ("GameGeneralEvents.FORCE_DEACTIVE_COUNT_DOWN").
// - Once the server has resolved the match, every Ready frame fires "end" on the end group's controllers;
//   the end clip's own hook raises "AnimationEvents.BATTLE_END_ANIM_END".
// - Main thread only. Handlers and listeners are registered in OnInitialize and removed in OnDestroy (or at
//   destruction); a completion is never called after the logic is gone.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/core/events/HandlerSet.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class Event;
class EventMgr;
} // namespace orn

namespace eng {
class Transform;
}

namespace skarn {

class BattleCountDownLogicHangingPoint;

class BattleCountdownFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
    ORN_ANIM_EVENT_METHODS(BattleCountdownFrameLogic, eng::Tracked, (OnStartCountdownEnd)(OnStartAnimBlink))
public:
    static constexpr const char* RES_ID = "ui_battle_countdown";
    static constexpr const char* SOUND_COUNTDOWN = "afx_ui_countdown";
    static constexpr const char* SOUND_START = "afx_ui_battle_start";

    BattleCountdownFrameLogic();
    ~BattleCountdownFrameLogic() override;

    void OnInitialize() override;
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnDestroy() override;
    void Update() override;

    void OnStartCountdownEnd();
    void OnStartAnimBlink(int number);
    void ExecuteCallback();

    bool HasCallback() const { return static_cast<bool>(callback); }
    bool ServerOver() const { return serverOver; }
    float Count() const { return count; }

private:
    void OnBaseDestroy(const orn::Event& e);
    void OnEndTxtBegin(const orn::Event& e);
    void OnEndTxtOver(const orn::Event& e);
    void OnForceDeactive(const orn::Event& e);
    void OnStartCountDownTxt(const orn::Event& e);
    void OnRespawnTxtBlink(const orn::Event& e);
    void OnRespawnTxtHide(const orn::Event& e);
    void OnTimeOutBlink(const orn::Event& e);
    void Unregister();
    bool IsReady() const;
    void OpenFrame(bool checkReady);
    void CloseFrame();
    // Shows `show` (may be null) and hides the other three groups.
    void ShowOnly(eng::Transform* show);
    bool Shown(eng::Transform* group) const;
    static void Blink(eng::Transform* group);

    eng::Weak<BattleCountDownLogicHangingPoint> hangingPoint;
    float count = 0;
    float time = 0;
    std::function<void()> callback;
    bool serverOver = false;
    std::shared_ptr<orn::AnimationEventListener> startAnimEndListener, startAnimBlinkListener;
    orn::HandlerSet handlers_;
};

} // namespace skarn
