// The match phases of the battle stage: entries, ticks and the server's messages.
#include <any>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/AppSlots.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/core/sound/MultiSoundPlayer.h"
#include "framework/core/sound/MusicMgr.h"
#include "framework/core/sound/SingleSoundPlayer.h"
#include "framework/core/sound/SoundPlayerHelper.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/cameras/BattleCameraMgr.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleScreenSeams.h"
#include "game/battle/stage/BattleStage.h"
#include "game/battle/stage/BattleStageEmit.h"
#include "game/battle/flow/ClientMatchStageStartCountDown.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/ground/BattleGlobalSpeEftMgr.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/config/Cs2LuaEvent.h"
#include "game/data/GDSHelper.h"
#include "game/data/Tables.h"
#include "game/render/GameQualityDef.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/ui/MatchLoading.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "protocol/stage_snapshot.pb.h"

namespace skarn {

namespace {

using stage_detail::Emit;
using stage_detail::EmitGeneral;
using stage_detail::EmitScript;
using stage_detail::GameCameraTransform;
using stage_detail::Gm;
using stage_detail::LocalCamp;
using stage_detail::MapId;

// Carries a normal match through its phases, which only ever advance. Server messages, the
// count-down's end and TickNormal ask SwitchNormalState for a phase; it stores the phase, runs the
// matching Enter method and then tells the observers. The handlers for a start, a late start and a
// snapshot first set the clock and playStartAnim, because the phase and its camera work are chosen
// from them. EnterPhasesAt lets a client that arrives late run the entries it missed. The end
// comes either from the time check in TickNormal or from a destroyed base, and the flags shared by
// the two keep the time-up text from following a base's destruction.
void GC() {
    if (IGarbageCollector* gc = seams::GarbageCollector()) gc->GC();
}

// A boxed float body; other bodies read as 0.
float FloatBody(const orn::Event& e) {
    auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, and it
    // matches exact types, so an int body also falls through to 0.
    if (g == nullptr) return 0;
    if (auto* f = std::any_cast<float>(&g->body)) return *f;
    if (auto* d = std::any_cast<double>(&g->body)) return static_cast<float>(*d);
    return 0;
}

// Null while the local player, its scene object or its transform is absent; the callers then use
// the zero position.
eng::Transform* LocalPlayerTransform() {
    PlayerComp* p = BattleHelper::LocalPlayer();
    eng::SceneObject* go = p != nullptr ? p->Go() : nullptr;
    return go != nullptr ? go->transform() : nullptr;
}

} // namespace

// Relies on the enumerators being declared in match order. A request for the current or an earlier
// phase is dropped, so a repeated message cannot run an entry twice. A jump ahead skips the
// entries in between: a base destroyed during the count-down goes straight to Over, and the
// count-down's later request for Regular does nothing.
void BattleStage::SwitchNormalState(NormalState st) {
    if (curNormalState >= st) return;
    // Stored before the entry runs, so that anything the entry triggers already sees the new phase
    // and cannot enter it again.
    curNormalState = st;
    switch (st) {
    case NormalState::StartAnimation:
        EnterStartAnimation();
        break;
    case NormalState::StartCountDown:
        EnterStartCountDown();
        break;
    case NormalState::Regular:
        EnterRegular();
        break;
    case NormalState::Over:
        EnterOver();
        break;
    case NormalState::None:
        break;
    }
    // Observers come after the entry actions, so they find the phase already set up.
    phaseObservers_.Notify([](const std::exception* e) { orn::Logger::LogException(e, "battle phase observer failed"); },
                           st);
}

std::uint64_t BattleStage::AddPhaseObserver(std::function<void(NormalState)> observer) {
    return phaseObservers_.Add(std::move(observer));
}

void BattleStage::RemovePhaseObserver(std::uint64_t id) {
    phaseObservers_.Remove(id);
}

// Callers set playStartAnim first, since it decides whether the start camera runs. The loading
// view is closed here either way, which is why EnterPhasesAt passes through this phase even for a
// match long under way.
void BattleStage::EnterStartAnimation() {
    const stage_detail::GameModeTexts mode = stage_detail::MapGameMode();
    Emit(GameModeTxtEvent(true, mode.name, mode.desc, false, mode.icon));
    if (orn::GameMgr* gm = Gm())
        if (auto* loading = gm->GetView<BattleMatchLoadingView>()) loading->EndLoading();
    // Both flags block the time-up branch of TickNormal, so they have to be clear before Regular
    // is reached.
    hasEmitEndCountDownEvent = false;
    baseDestroyed = false;
    if (playStartAnim) {
        hasEmitStartAnimSwitchEnermyCampEvent = false;
        if (camMgr_) camMgr_->SwitchStartAniCam(true);
        // The camera begins on the player's own camp; TickNormal turns it to the other one halfway
        // through.
        Emit(StartAnimSwitchCampEvent(LocalCamp()));
    }
}

// Leaves the start camera, announces the battle to the scripts and shows the count-down for
// startCountDownTime, which the caller must have set. The camera move at the end belongs to a
// match that played its start animation.
void BattleStage::EnterStartCountDown() {
    if (orn::GameMgr* gm = Gm()) {
        auto* r = gm->SceneMgr().GetRenderMgr<GlobalRenderMgr>();
        if (r != nullptr && r->ShaderLOD() == GameQualityDef::SHADER_LEVEL_HIGH) {
            eng::Shader::SetGlobalMaximumLOD(GameQualityDef::SHADER_LEVEL_HIGH);
            orn::Logger::LogMsg("reset shader level for count-down:{0}", GameQualityDef::SHADER_LEVEL_HIGH);
        }
    }
    GC();
    if (camMgr_) camMgr_->SwitchStartAniCam(false);
    Emit(ClientMatchStageStartCountDown());
    EmitScript(Cs2LuaEvent::GAME_BATTLE_START);
    // The callback is what normally leads to Regular. When EnterPhasesAt has already moved on to
    // Regular, the switch it asks for is refused as not being ahead.
    Emit(BattleStartCountDownTxtEvent(startCountDownTime,
                                      orn::SafeAction::Wrap<>(this, [this] { OnStartCountDownFinish(); })));
    // A client that came in after the animation gets the count-down without the camera move.
    if (!playStartAnim) return;
    const float k = StartCountDownDuration();
    eng::Transform* pt = LocalPlayerTransform();
    eng::Transform* ct = GameCameraTransform();
    const eng::Vector3 p = pt != nullptr ? pt->position() : eng::Vector3{};
    const eng::Vector3 c = ct != nullptr ? ct->position() : eng::Vector3{};
    // The sign makes mirrored cars give the same offset: z -20 in camp 1 and z 20 in the other
    // camp both give s = -20. With the camera at z -30 it then starts from -30 + 20 = -10 and
    // travels back to -30.
    const float s = p.z * (LocalCamp() == 1 ? 1.0f : -1.0f);
    // The jump to the offset position and to a field of view of 23 must precede the tween, which
    // brings the camera back to c and narrows the view to 15.
    Emit(SquintCamChangePosEvent({c.x, c.y, c.z - s}));
    Emit(SquintCamChangeFovEvent(23));
    SquintCamTweenPosWrap pos;
    pos.Pos = {c.x, c.z};
    pos.TweenCenter = false;
    // Two thirds of the full count-down, so the camera settles before it ends: 3 seconds give a
    // move of 2.
    pos.Duration = k / 1.5f;
    pos.TweenMethod = 3; // ease in-out
    pos.Enable = true;
    pos.DisableCamAI = false;
    pos.ReEnableCamAI = false;
    SquintCamTweenFovWrap fov;
    fov.Fov = 15;
    fov.Duration = k / 1.5f;
    fov.TweenMethod = 3;
    fov.Enable = true;
    // The field-of-view tween alone carries the camera AI and constraint switches; the position
    // tween has the same duration and leaves them alone.
    fov.DisableCamAI = true;
    fov.ReEnableCamAI = true;
    fov.LockConstraint = true;
    fov.ReUnlockConstraint = true;
    Emit(SquintCamTweenEvent(pos, fov));
}

// Play proper begins: the arrow appears over the player's car, the map's music starts, the mode
// text goes and the battle interface opens.
void BattleStage::EnterRegular() {
    eng::Transform* pt = LocalPlayerTransform();
    const eng::Vector3 p = pt != nullptr ? pt->position() : eng::Vector3{};
    Emit(BattleArrowUIShowEvent(p + eng::Vector3{0, 3, 0}, pt, {0, 3, 0}));
    // The view is looked up when the frame ends, not now, and without one the arrow gets no
    // fade-out from here. Otherwise the arrow fades 2 seconds after the player's first move.
    orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [] {
        orn::GameMgr* gm = Gm();
        IBattleView* view = gm != nullptr ? gm->GetView<IBattleView>() : nullptr;
        if (view == nullptr) return;
        view->WatchFirstMove([] {
            orn::CoroutineMgr::SetTimeout(
                [] { EmitGeneral(orn::GameGeneralEvents::BATTLE_ARROW_UI_FADE_OUT); }, 2000);
        });
    }));
    const AFXControlParam music = GDSHelper::GetMapAFXControlParam(MapId());
    // An empty name means there is no music to play for this map.
    if (!music.name.empty())
        if (orn::GameMgr* gm = Gm()) gm->MusicMgr().Play(music.name, music.volume, true);
    Emit(GameModeTxtEvent(false, "", "", true, ""));
    EmitGeneral(orn::GameGeneralEvents::ACTIVE_TANK_SMOKE);
    EmitGeneral(orn::GameGeneralEvents::FORCE_DEACTIVE_COUNT_DOWN);
    EmitGeneral(orn::GameGeneralEvents::HIDE_DARK_CORNER);
    EmitGeneral(orn::GameGeneralEvents::OPEN_BATTLE_GUI_FRAMES);
}

// Only ends camera dragging and tells the scripts. The end text is left to the caller, since the
// time-up and base-destroyed endings differ.
void BattleStage::EnterOver() {
    Emit(DragTxtEvent(false));
    Emit(CamDragableEvent(false));
    EmitScript(Cs2LuaEvent::GAME_BATTLE_QUIT);
}

// Handles the two changes that depend on match time alone. The count-down is not among them, as
// its own callback ends it.
void BattleStage::TickNormal() {
    switch (curNormalState) {
    case NormalState::StartAnimation:
        // The flag makes the turn happen once: with a 4 second animation it comes on the first
        // tick at or after 2 seconds.
        if (playStartAnim && !hasEmitStartAnimSwitchEnermyCampEvent &&
            CurMatchTime() >= StartAnimDuration() * 0.5f) {
            hasEmitStartAnimSwitchEnermyCampEvent = true;
            // 3 minus the camp swaps 1 and 2.
            Emit(StartAnimSwitchCampEvent(3 - LocalCamp()));
        }
        break;
    case NormalState::Regular:
        // Match time includes the animation and the count-down, so both are added to the playing
        // time: 180 + 4 + 3 ends the match at 187.
        if (CurMatchTime() >= MatchLength() + StartAnimDuration() + StartCountDownDuration() &&
            !hasEmitEndCountDownEvent && !baseDestroyed) {
            SwitchNormalState(NormalState::Over);
            hasEmitEndCountDownEvent = true;
            Emit(BattleEndTxtBeginEvent("ID_BATTLE_ENDING_TXT_OVER", eng::Color(1, 1, 1, 1), 80));
            orn::GlobalSoundService::PlaySound("afx_ui_times_up", orn::PlayMode::PlayAdditively);
        }
        break;
    case NormalState::StartCountDown:
    case NormalState::Over:
    case NormalState::None:
        break;
    }
}

// Harmless when it comes late: once the match is Over, the switch is refused.
void BattleStage::OnStartCountDownFinish() {
    SwitchNormalState(NormalState::Regular);
}

// The event's number serves as both the start stamp and the clock's current time. Whether the
// match begins here depends on the local player having finished loading.
void BattleStage::OnMatchStart(const orn::Event& e) {
    const float t = FloatBody(e);
    if (clock && !clock->Running) clock->Start();
    startTimeStamp = t;
    if (clock) clock->CurrentTime = t;
    BattleModel* m = BattleHelper::Model();
    // Without a model this counts as not loaded, which leads to the waiting branch.
    const float local = m != nullptr ? m->LocalPlayerData().loadingPercent : 0.0f;
    if (eng::Mathf::Approximately(local, 100.0f)) {
        startCountDownWaitingForResume = false;
        playStartAnim = true;
        if (m != nullptr && m->MapData && m->MapData->IsTutorial()) {
            SwitchState(State::Tutorial);
            SwitchTutorialState(TutorialState::STEP_1_TRAINING_GROUND);
        } else {
            SwitchState(State::Normal);
            SwitchNormalState(NormalState::StartAnimation);
        }
    } else {
        // Makes OnServerStartCountdown ignore the server until a snapshot or a late start has
        // placed this client in the right phase.
        startCountDownWaitingForResume = true;
        playStartAnim = false;
    }
}

// The server's signal starts a full count-down; a shortened one comes from EnterPhasesAt.
void BattleStage::OnServerStartCountdown(const orn::Event&) {
    if (startCountDownWaitingForResume) return;
    startCountDownTime = StartCountDownDuration();
    SwitchNormalState(NormalState::StartCountDown);
}

// Expects t to be at least the animation's length, as both callers check. With a 4 second
// animation and a 3 second count-down, t = 5 leaves 2 seconds to count, t = 7 leaves 0 and still
// waits for the callback, and t = 10 goes on to Regular at once.
void BattleStage::EnterPhasesAt(float t) {
    const float a = StartAnimDuration();
    const float k = StartCountDownDuration();
    SwitchNormalState(NormalState::StartAnimation);
    if (t <= a + k) {
        startCountDownTime = a + k - t;
        SwitchNormalState(NormalState::StartCountDown);
    } else {
        startCountDownTime = 0;
        // Entered even with nothing left to count, because its entry leaves the start camera and
        // sends the scripts their battle start.
        SwitchNormalState(NormalState::StartCountDown);
        SwitchNormalState(NormalState::Regular);
    }
}

// Rebuilds the match from a snapshot. The clock is set before the actors are restored and the
// phase is worked out last. Phases already passed are not entered again, so a snapshot in
// mid-match refreshes the actors without replaying the opening.
void BattleStage::OnMatchInfoFetchedEvent(const MatchInfoFetchedEvent& e) {
    if (actorMgr_) actorMgr_->OnMatchInfoFetched(e);
    if (clock && !clock->Running) clock->Start();
    startTimeStamp = e.MatchStartTime;
    if (clock) clock->CurrentTime = e.MatchElapsedTime;
    if (actorMgr_) actorMgr_->RestoreActors(e);
    if (e.Message)
        for (const auto& actor : e.Message->actor())
            Emit(SCSpecialSkillManaUpdateEvent(actor.actorid(), actor.mana()));
    if (speEftMgr_) speEftMgr_->OnFetchColorInfo(e.ColorInfo);
    SwitchState(State::Normal);
    // Unlike a late start, a snapshot that lands inside the animation still does not play its
    // camera work.
    playStartAnim = false;
    const float t = CurMatchTime();
    if (t < StartAnimDuration()) {
        SwitchNormalState(NormalState::StartAnimation);
        startCountDownWaitingForResume = false;
    } else {
        EnterPhasesAt(t);
    }
}

// Places a client that finished loading after the start. Only the clock is set from the event; the
// start stamp stays as it was.
void BattleStage::OnMatchLateStart(const orn::Event& e) {
    if (clock && !clock->Running) clock->Start();
    if (clock) clock->CurrentTime = FloatBody(e);
    SwitchState(State::Normal);
    playStartAnim = false;
    const float t = CurMatchTime();
    if (t < StartAnimDuration()) {
        // Must be set before the switch, as EnterStartAnimation reads it. If half the animation
        // has already gone, the next tick turns the camera to the other camp.
        playStartAnim = true;
        SwitchNormalState(NormalState::StartAnimation);
        startCountDownWaitingForResume = false;
    } else {
        EnterPhasesAt(t);
    }
}

void BattleStage::OnMatchOver(const orn::Event&) {}

// Picks out the one map event the stage handles by its id; OnTutorialTankDead then checks the
// actual type itself.
void BattleStage::OnMapEvent(const orn::Event& e) {
    auto* me = dynamic_cast<const MapEvent*>(&e);
    if (me != nullptr && me->id == "TutorialTankDeadEvent") OnTutorialTankDead(e);
}

void BattleStage::StopBattleSounds() {
    if (orn::MultiSoundPlayer* p = orn::SoundPlayerHelper::GetBattleSoundPlayer()) p->StopAll();
    if (orn::GameMgr* gm = Gm()) gm->MusicMgr().Stop(true);
}

void BattleStage::OnBattleEndTxtBegin(const orn::Event&) {
    StopBattleSounds();
}

// The flag goes up before the switch, so observers told of Over can already see that a base fell.
void BattleStage::OnBaseDestroy(const orn::Event&) {
    baseDestroyed = true;
    SwitchNormalState(NormalState::Over);
    StopBattleSounds();
}

} // namespace skarn
