#pragma once
// The scene-level object of one match ("BattleStage"): owns the match clock, the walls and client collider
// world, the physics world and the sync strategy, and creates one after the other, while the match loads,
// the battle map, configuration, render, actor, camera and special-effect managers. Its init states wait for
// each; its normal states are the match phases, run against the match clock from the server's messages.
// - Main thread only; installed by the battle state as the scene manager's stage, which starts, updates and
//   destroys it.
// - Init states advance at most one per frame, in order, each once its part is ready; phases only move
//   forward, and a restore or late start may pass several in one call, running each entry.
// - Every handler registered in OnStart is removed in OnDestroy; timers bound to the stage do nothing once
//   it is gone.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/events/HandlerSet.h"
#include "framework/core/events/ObserverList.h"
#include "framework/core/scene/Stage.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/StageActorMgr.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vector.h"

namespace orn {
class Event;
class EventMgr;
} // namespace orn

namespace skarn {

class IBattleStrategy;
class BattleConfMgr;
class BattleRenderMgr;
class BattleCameraMgr;
class BattleGlobalSpeEftMgr;
class MatchInfoFetchedEvent;

class BattleStage : public orn::Stage, public IBattleStage {
public:
    enum class State : std::int32_t { None = 0, Init = 1, Normal = 2, Tutorial = 3 };
    enum class InitState : std::int32_t {
        None = 0,
        WaitMapReady = 1,
        WaitBattleConfMgrReady = 2,
        WaitBattleRenderMgrReady = 3,
        WaitActorMgrReady = 4,
        WaitCamMgrReady = 5,
        WaitGlobalSpeEftReady = 6,
    };
    enum class NormalState : std::int32_t {
        None = 0,
        StartAnimation = 1,
        StartCountDown = 2,
        Regular = 3,
        Over = 4
    };
    enum class TutorialState : std::int32_t {
        None = 0,
        STEP_1_TRAINING_GROUND = 1,
        STEP_2_RESET_CAM = 2,
        STEP_2_SHOW_ROLLER = 3,
        STEP_2_SHOW_CIRCLE = 4,
        STEP_2_MOVED_TO_CIRCLE = 5,
        STEP_3_MOVE_CAM = 6,
        STEP_3_ENEMY0_APPEAR = 7,
        STEP_4_SHOW_MAIN = 8,
        STEP_4_ENEMY0_KILLED = 9,
        STEP_5_SET_CAMERA = 10,
        STEP_5_ENEMY1_APPEAR = 11,
        STEP_5_ENEMY1_MOVE = 12,
        STEP_5_ENEMY1_MOVED_TO_GRASS = 13,
        STEP_6_LOOK_FOR_AND_KILL_ENEMY1 = 14,
        STEP_6_ENEMY1_KILLED = 15,
        STEP_7_CAM_MOVE_TO_ENEMY2_RESPAWNER = 16,
        STEP_7_ENEMY2_APPEAR = 17,
        STEP_7_CAM_MOVE_BACK = 18,
        STEP_8_SPECIAL_SKILL_DESTROY_BARRIER_AND_KILL_ENEMY2 = 19,
        STEP_8_ENEMY2_KILlED = 20,
        STEP_9_OVER = 21
    };
    // The tutorial's camera descriptions in the configuration (JSON texts); none when the text is not such an
    // object.
    struct STEP_3_CAM {
        eng::Vector3 c1_p{};
        float c1_v = 0;
        static std::optional<STEP_3_CAM> Read(std::string_view text);
    };
    struct STEP_5_CAM {
        eng::Vector3 c1_p{};
        eng::Vector3 c1_o{};
        float c1_v = 0;
        static std::optional<STEP_5_CAM> Read(std::string_view text);
    };
    // The tutorial's scripted enemies are the enemy camp's players of these camp indices.
    static constexpr std::int32_t TUTORIAL_ENEMY_CAMP = 2;
    static constexpr std::int32_t TUTORIAL_ENEMY_COUNT = 3;

    static constexpr const char* RENDER_STAGE = "battle";

    // The maker of the actor-manager part; tests replace it. Empty uses MakeStageActorMgr.
    static StageActorMgrFactory& ActorMgrFactory();
    // The maker of the sync strategy from the model's type; tests replace it. Empty uses
    // BattleStrategyFactory.
    static std::function<std::unique_ptr<IBattleStrategy>(std::int32_t)>& StrategyFactory();
    // The maker of the battle map; tests replace it. Empty makes a BattleMap of the match's scene.
    static std::function<std::unique_ptr<BattleMap>()>& MapFactory();

    BattleStage();
    ~BattleStage() override;

    std::string ID() const override { return "BattleStage"; }
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;

    // IBattleStage.
    MatchClock* Clock() override { return clock.get(); }
    bool IsPlaying() const override;
    bool IsStartCountDown() const override;
    BattleMap* Map() override;
    phxWorld* PhxWorld() override { return phxWorld_.get(); }
    ClientPhxColliderWorld* ColliderWorld() override { return colliderWorld_.get(); }
    BattleActorMgr* ActorMgr() override;
    orn::RenderMgr* RenderMgr() override;
    const eng::AnimationCurve* DeadBlurCurve() override;

    IBattleStrategy* Strategy() const { return strategy.get(); }
    IStageActorMgr* StageActors() const { return actorMgr_.get(); }
    BattleConfMgr* ConfMgr() const { return confMgr_.get(); }
    skarn::BattleRenderMgr* BattleRenderMgr() override { return renderMgr_.get(); }
    BattleCameraMgr* CamMgr() const { return camMgr_.get(); }
    BattleGlobalSpeEftMgr* SpeEftMgr() const { return speEftMgr_.get(); }

    bool IsReady() const;
    float LoadingPercent() const;
    float CurMatchTime() const;
    float ShowTime() const override;

    State CurState() const { return curState; }
    InitState CurInitState() const { return curInitState; }
    NormalState CurNormalState() const { return curNormalState; }
    TutorialState CurTutorialState() const { return curTutorialState; }
    float StartTimeStamp() const { return startTimeStamp; }
    float StartCountDownTime() const { return startCountDownTime; }
    bool PlayStartAnim() const { return playStartAnim; }
    bool WaitingForResume() const { return startCountDownWaitingForResume; }
    bool BaseDestroyed() const { return baseDestroyed; }

    void SwitchState(State st);
    void SwitchInitState(InitState st);
    void SwitchNormalState(NormalState st);
    // Observers of each phase entered, after its entry ran (a restore passing several phases reports each);
    // one that throws is logged and the others still run.
    std::uint64_t AddPhaseObserver(std::function<void(NormalState)> observer);
    void RemovePhaseObserver(std::uint64_t id);
    // Forward only: a step at or before the current one is ignored.
    void SwitchTutorialState(TutorialState st);
    // Observers of each tutorial step entered, after its entry ran; one that throws is logged.
    std::uint64_t AddTutorialStepObserver(std::function<void(TutorialState)> observer);
    void RemoveTutorialStepObserver(std::uint64_t id);
    // The move-target circle's ground centre (x, z) from step 4 on.
    eng::Vector2 TutorialCirclePos() const { return tutorialCirclePos_; }
    // The count-down display's end.
    void OnStartCountDownFinish();
    // Snapshot restore, from the battle state.
    void OnMatchInfoFetchedEvent(const MatchInfoFetchedEvent& e);

    // A = start_animation_duration, K = start_countdown_duration, M = the match length.
    static float StartAnimDuration();
    static float StartCountDownDuration();
    static float MatchLength();

private:
    void TickInit();
    void TickNormal();
    void PlacePlayers();
    // Step 8 of a restore and the late start past the start animation.
    void EnterPhasesAt(float t);

    orn::ObserverList<NormalState> phaseObservers_;
    orn::ObserverList<TutorialState> tutorialObservers_;

    void EnterStartAnimation();
    void EnterStartCountDown();
    void EnterRegular();
    void EnterOver();

    void OnMatchStart(const orn::Event& e);
    void OnMatchLateStart(const orn::Event& e);
    void OnMatchOver(const orn::Event& e);
    void OnServerStartCountdown(const orn::Event& e);
    void OnMapEvent(const orn::Event& e);
    void OnBattleEndTxtBegin(const orn::Event& e);
    void OnBaseDestroy(const orn::Event& e);
    void OnTutorialTankDead(const orn::Event& e);
    // The current step's update (BattleStage.Tutorial.cpp).
    void SubState_TutorialState();
    void EnterTutorialStep(TutorialState st);
    float TutorialElapsed() const { return CurMatchTime() - tutorialTimer; }
    void TutorialPauseSet();
    void ShowEnemy1Arrow();
    void StopBattleSounds();
    void Register(bool on);

    bool startCountDownWaitingForResume = false;
    float startTimeStamp = 0;
    bool hasEmitEndCountDownEvent = false;
    bool baseDestroyed = false;
    bool hasEmitStartAnimSwitchEnermyCampEvent = false;
    bool playStartAnim = false;
    float startCountDownTime = 0;
    std::unique_ptr<IBattleStrategy> strategy;
    float tutorialTimer = 0;
    std::unique_ptr<MatchClock> clock;
    std::unique_ptr<IStageActorMgr> actorMgr_;
    std::unique_ptr<BattleGlobalSpeEftMgr> speEftMgr_;
    std::unique_ptr<skarn::BattleRenderMgr> renderMgr_;
    std::unique_ptr<BattleCameraMgr> camMgr_;
    std::unique_ptr<BattleConfMgr> confMgr_;
    std::shared_ptr<phxWorld> phxWorld_;
    std::unique_ptr<ClientPhxColliderWorld> colliderWorld_;
    State curState = State::None;
    InitState curInitState = InitState::None;
    NormalState curNormalState = NormalState::None;
    TutorialState curTutorialState = TutorialState::None;
    eng::Vector2 tutorialCirclePos_{};
    eng::Rect tutorialGrassRect_{};
    eng::Vector2 step7CamOriginPos_{};
    orn::HandlerSet handlers_;
    bool physicsInit_ = false;
};

const char* ToString(BattleStage::State s);
const char* ToString(BattleStage::InitState s);
const char* ToString(BattleStage::NormalState s);
const char* ToString(BattleStage::TutorialState s);

} // namespace skarn
