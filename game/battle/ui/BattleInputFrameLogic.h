#pragma once
// The battle input frame "ui_battle_input": the movement joystick on the left, one skill button per usable
// skill of the local player on the right, and the skill joystick shown under the finger while a button is
// held. It routes the battle's roll actions to both joysticks, turns skill-joystick moves into aiming
// directions for the guide and the buttons' watchers, and answers the ball, freeze and tutorial events.
// - Main thread only. Handlers are registered when the root loads and removed exactly in OnDestroy; the
//   watcher events it keeps hold callbacks that reach their button through weak handles.
// - Everything is locked after the buttons are built, until Unlock.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/events/HandlerSet.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/ui/BattleRoller.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class Event;
class EventMgr;
struct InputAction;
} // namespace orn

namespace eng {
class Animator;
class RectTransform;
class SceneObject;
class Transform;
} // namespace eng

namespace skarn {

class BattleInputFrameSkillItem;
class BattleInputFrameSpecialSkillManaItem;

struct CheckSkillRollerCSData {
    CheckRollerMoveToCastOrStopSkillEvent e;
    eng::Vector2 lastOutDir{};
};
struct CheckSkillRollerRCData {
    CheckRollerMoveToRestartChooseDirEvent e;
};

class BattleInputFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
    ORN_ANIM_EVENT_METHODS(BattleInputFrameLogic, eng::Tracked,
                           (OnConRightAtkSkillShowEnd)(OnConRightAtkSkillHideEnd))
public:
    static constexpr const char* RES_ID = "ui_battle_input";
    static constexpr const char* CATCH_BALL = "CATCH_BALL";
    static constexpr const char* THROW_BALL = "THROW_BALL";
    static constexpr const char* DROP_BALL = "DROP_BALL";
    using MoveParamFn = std::function<void(const BattleContext::InputActionParam&)>;

    BattleInputFrameLogic();
    ~BattleInputFrameLogic() override;

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    // What OnRootLoaded does with the frame's root: finds the controls, makes the joysticks, registers.
    void BindRoot(eng::SceneObject* root);
    void OnTransitionInBegin() override;
    void OnDestroy() override;
    void Update() override;

    void CaptureInputAction(const std::shared_ptr<orn::InputAction>& action, const MoveParamFn& addParam);
    BattleRoller* MoveRoller() { return moveRoller.get(); }
    BattleRoller* SkillRoller() { return skillRoller.get(); }
    void Lock();
    void Unlock();
    void SetRollerAndSkillItemsVisible(bool visible);
    void OnLocalPlayerEndCastSkill(std::int32_t skillId);
    void OnLocalPlayerStopSkill(std::int32_t skillId);
    void OnMatchInfoFetchedEvent(const MatchInfoFetchedEvent& e);
    void AllSkillFreeze(float seconds);
    void DurationLock(float seconds);
    void StopSkillRollerAndSkillInstructor();

    void OnConRightAtkSkillShowEnd();
    void OnConRightAtkSkillHideEnd();

    const std::vector<std::unique_ptr<BattleInputFrameSkillItem>>& SkillItems() const { return skillItems; }
    BattleInputFrameSpecialSkillManaItem* SpecialSkillMana() const { return specialSkillMana.get(); }
    std::int32_t CurrentSkillId() const { return currentSkillId; }
    bool JustRoll() const { return justRoll; }
    const std::string& HideFlag() const { return hideFlag; }
    std::size_t HandlerCount() const { return handlers_ ? Handlers().size() : 0; }

private:
    using Handler = void (BattleInputFrameLogic::*)(const orn::Event&);
    static const std::vector<std::pair<std::string_view, Handler>>& Handlers();
    void InitViewFromModel();
    void OnSkillRolerMoveSucc(const BattleContext::InputActionParam& p);
    void OnFreezeSkill(const orn::Event& e);
    void OnStartChooseSkillDir(const orn::Event& e);
    void OnStopChooseSkillDir(const orn::Event& e);
    void OnCheckCastOrStop(const orn::Event& e);
    void OnCheckRestart(const orn::Event& e);
    void OnThrowBall(const orn::Event& e);
    void OnCatchBall(const orn::Event& e);
    void OnDropBall(const orn::Event& e);
    void OnCatchBallTweenOver(const orn::Event& e);
    void OnTutorialInput(const orn::Event& e);
    void OnTutorialCursor(const orn::Event& e);
    void OnTutorialCursorCheck(const orn::Event& e);
    void FireAtk(const char* trigger);
    void Unregister();

    eng::Weak<eng::Transform> conLeft, conRight, conRightAtkSkill, conRightAbiSkill, conRoller,
        conSkillRoller;
    std::unique_ptr<BattleRoller> moveRoller;
    std::unique_ptr<BattleRoller> skillRoller;
    eng::Weak<eng::SceneObject> mainTpl, subTpl, specialTpl, ballTpl;
    eng::Weak<eng::RectTransform> mainSkillPos, subSkillPos, specialSkillPos, ballSkillPos;
    std::shared_ptr<orn::AnimationEventListener> showEndListener, hideEndListener;
    std::string hideFlag;
    std::vector<std::unique_ptr<BattleInputFrameSkillItem>> skillItems;
    std::unique_ptr<BattleInputFrameSpecialSkillManaItem> specialSkillMana;
    std::int32_t currentSkillId = INT32_MIN;
    std::map<std::int32_t, CheckSkillRollerCSData> checkSkillRollerCSDatas;
    std::map<std::int32_t, CheckSkillRollerRCData> checkSkillRollerRCDatas;
    bool justRoll = false;
    MoveParamFn skillMove_;
    orn::HandlerSet handlers_;
};

} // namespace skarn
