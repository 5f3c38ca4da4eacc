/*
 * Runs the count-down frame's four groups, start, end, respawn and time-out, of which ShowOnly
 * leaves at most one active. Battle events open the frame, pick the group and play its clip, while
 * clip events come back through the dispatcher to sound the blinks and end the start count-down.
 * Update counts match time beside the clip, so the stored completion can be reached by either
 * path. The parts come from the hanging point on the loaded root, which handlers look up anew and
 * do without when it is missing.
 */
#include "game/battle/ui/BattleCountdownFrameLogic.h"

#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/math/CheckedField.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/TextHelpers.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/ui/BattleAnimationHooks.h"
#include "game/ui/FrameClose.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Graphic.h"

namespace skarn {

namespace {

using Handler = void (BattleCountdownFrameLogic::*)(const orn::Event&);

// Uses the match clock's step, so the count follows match time; with no stage or clock it falls
// back to the engine's frame time.
float MatchDelta() {
    IBattleStage* stage = BattleHelper::Stage();
    MatchClock* clock = stage != nullptr ? stage->Clock() : nullptr;
    return clock != nullptr ? clock->DeltaTime() : eng::Time::deltaTime();
}

eng::SceneObject* Obj(eng::Transform* t) {
    return t != nullptr ? t->sceneObject() : nullptr;
}

// The `true` includes inactive children: the respawn text, for one, is filled in before its group
// is shown.
template <class T> T* Part(eng::Transform* t) {
    eng::SceneObject* o = Obj(t);
    return o != nullptr ? o->GetComponentInChildren<T>(true) : nullptr;
}

void Tint(eng::Transform* t, eng::Color c) {
    if (eng::SceneObject* o = Obj(t))
        for (eng::Image* img : o->GetComponentsInChildren<eng::Image>(true))
            img->SetColor(c);
}

} // namespace

// Hands over the GameBus function rather than a bus, so constructing the logic does not need one
// yet.
BattleCountdownFrameLogic::BattleCountdownFrameLogic() : handlers_(&seams::GameBus) {}

BattleCountdownFrameLogic::~BattleCountdownFrameLogic() {
    Unregister();
}

void BattleCountdownFrameLogic::OnInitialize() {
    // Clears earlier registrations first, so a second initialisation does not leave handlers
    // registered twice.
    Unregister();
    // The method names are strings and have to match those listed in ORN_ANIM_EVENT_METHODS in the
    // header. The listener objects are made once and reused, because Unregister has to name the
    // same ones that were registered.
    if (!startAnimEndListener)
        startAnimEndListener = std::make_shared<orn::AnimationEventListener>(this, "OnStartCountdownEnd");
    if (!startAnimBlinkListener)
        startAnimBlinkListener = std::make_shared<orn::AnimationEventListener>(this, "OnStartAnimBlink");
    auto& d = orn::AnimationEventDispatcher::Instance();
    d.Register(orn::AnimationEvents::BATTLE_START_COUNTDOWN_ANIM_END, startAnimEndListener);
    d.Register(orn::AnimationEvents::BATTLE_START_COUNTDOWN_ANIM_BLINK, startAnimBlinkListener);
    using H = orn::EventMgr::EventHandler;
    using Self = BattleCountdownFrameLogic;
    handlers_.Register({{BaseDestroyEvent::NAME, H(this, &Self::OnBaseDestroy)},
                        {BattleEndTxtBeginEvent::NAME, H(this, &Self::OnEndTxtBegin)},
                        {BattleEndTxtOverEvent::NAME, H(this, &Self::OnEndTxtOver)},
                        {orn::GameGeneralEvents::FORCE_DEACTIVE_COUNT_DOWN, H(this, &Self::OnForceDeactive)},
                        {BattleStartCountDownTxtEvent::NAME, H(this, &Self::OnStartCountDownTxt)},
                        {BattleRespawnTxtBlinkEvent::NAME, H(this, &Self::OnRespawnTxtBlink)},
                        {BattleRespawnTxtHideEvent::NAME, H(this, &Self::OnRespawnTxtHide)},
                        {BattleTimeOutBlinkEvent::NAME, H(this, &Self::OnTimeOutBlink)}});
}

// Can run repeatedly, as it does when OnDestroy is followed by the destructor. The listeners are
// kept for another OnInitialize.
void BattleCountdownFrameLogic::Unregister() {
    auto& d = orn::AnimationEventDispatcher::Instance();
    if (startAnimEndListener)
        d.UnRegister(orn::AnimationEvents::BATTLE_START_COUNTDOWN_ANIM_END, startAnimEndListener);
    if (startAnimBlinkListener)
        d.UnRegister(orn::AnimationEvents::BATTLE_START_COUNTDOWN_ANIM_BLINK, startAnimBlinkListener);
    handlers_.Unregister();
}

void BattleCountdownFrameLogic::OnRootLoaded(const std::string&, std::int32_t) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f != nullptr ? f->Root() : nullptr;
    // Set to null when there is no root or it lacks the component, so no parts of an earlier root
    // stay in use.
    hangingPoint = root != nullptr ? root->GetComponent<BattleCountDownLogicHangingPoint>() : nullptr;
}

void BattleCountdownFrameLogic::OnDestroy() {
    Unregister();
    callback = nullptr;
}

bool BattleCountdownFrameLogic::IsReady() const {
    orn::GUIFrame* f = Owner();
    return f != nullptr && f->State() == orn::GUIFrame::FrameState::Ready;
}

// With `checkReady` a frame that is already Ready is left alone, which suits the repeated blinks;
// the start count-down passes false and opens it regardless.
void BattleCountdownFrameLogic::OpenFrame(bool checkReady) {
    orn::GUIFrame* f = Owner();
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (f == nullptr || fm == nullptr || !f->FrameInfo()) return;
    if (checkReady && IsReady()) return;
    fm->Open(f->FrameInfo());
}

void BattleCountdownFrameLogic::CloseFrame() {
    orn::GUIFrame* f = Owner();
    if (f == nullptr || !f->FrameInfo()) return;
    // The start's completion enters regular play, whose forced deactivation closes the frame before the
    // clip's end does; regular play after a count-down that never opened it closes it too.
    frames::CloseIfShown(f->FrameInfo()->ID);
}

// Reads the group's own active flag, which says nothing about whether the frame around it is
// displayed.
bool BattleCountdownFrameLogic::Shown(eng::Transform* group) const {
    eng::SceneObject* o = Obj(group);
    return o != nullptr && o->activeSelf();
}

void BattleCountdownFrameLogic::ShowOnly(eng::Transform* show) {
    BattleCountDownLogicHangingPoint* hp = hangingPoint.Get();
    if (hp == nullptr) return;
    // Hides the other groups in the same pass that activates the wanted one.
    for (eng::Transform* g : {hp->StartAnimRoot.Get(), hp->EndAnimRoot.Get(), hp->RespawnAnimRoot.Get(),
                              hp->TimeOutAnimRoot.Get()})
        if (eng::SceneObject* o = Obj(g)) o->SetActive(g == show);
}

void BattleCountdownFrameLogic::Blink(eng::Transform* group) {
    eng::SceneObject* o = Obj(group);
    eng::Animator* a = o != nullptr ? o->GetComponent<eng::Animator>() : nullptr;
    if (a == nullptr) return;
    // Both callers run ShowOnly first, so the group is active when the trigger is set and the clip
    // is advanced by one frame.
    a->SetTrigger("blink");
    a->Evaluate(eng::Time::deltaTime());
}

void BattleCountdownFrameLogic::ExecuteCallback() {
    // A copy: the completion may clear the stored one (the forced deactivation it leads to does).
    if (std::function<void()> fn = callback) fn();
}

void BattleCountdownFrameLogic::Update() {
    if (!IsReady()) return;
    if (!serverOver) {
        count += MatchDelta();
        // With a length of 3 and clock steps of 0.5 the completion first runs on the sixth Ready
        // frame. Before any count-down the length is 0 and the test passes, but there is no
        // callback to run.
        if (count >= time) ExecuteCallback();
        return;
    }
    BattleCountDownLogicHangingPoint* hp = hangingPoint.Get();
    eng::SceneObject* end = hp != nullptr ? Obj(hp->EndAnimRoot.Get()) : nullptr;
    if (end == nullptr) return;
    // Setting the trigger every frame does not restart the clip, because EndScript accepts it only
    // in its idle state.
    for (eng::Animator* a : end->GetComponentsInChildren<eng::Animator>(true))
        a->SetTrigger("end");
}

void BattleCountdownFrameLogic::OnStartCountDownTxt(const orn::Event& e) {
    const auto* cd = dynamic_cast<const BattleStartCountDownTxtEvent*>(&e);
    if (cd == nullptr) return;
    // None, or one that is no number or past the bound (which would stop the clip and never end): the
    // count-down is over at once.
    const auto d = orn::CheckedField("start count-down Duration", cd->Duration, 0,
                                     BattleStartCountDownTxtEvent::MAX_DURATION);
    if (!d || !(*d > 0)) {
        // Runs the event's own completion directly; the frame is not opened and a stored
        // count-down is left as it is.
        if (std::function<void()> fn = cd->Fn) fn();
        return;
    }
    // Length, count and completion are stored before the frame opens. If the parts are missing,
    // only the clip is lost: Update still counts and runs the completion once the frame is Ready.
    time = *d;
    count = 0;
    callback = cd->Fn;
    OpenFrame(false);
    BattleCountDownLogicHangingPoint* hp = hangingPoint.Get();
    if (hp == nullptr) return;
    ShowOnly(hp->StartAnimRoot.Get());
    // The start clip is laid out for its nominal length, its last blink a little before its end. A shorter
    // count-down (a re-entry) starts into it, a longer one slows it, so that it ends with the count-down.
    // It starts one frame ahead: its last blink then comes before the frame count reaches the length,
    // whose completion closes the frame.
    eng::SceneObject* start = Obj(hp->StartAnimRoot.Get());
    if (eng::Animator* a = start != nullptr ? start->GetComponent<eng::Animator>() : nullptr) {
        constexpr float nominal = BattleCountdownAnimationHook::START_CLIP_SECONDS;
        // For a length of 6 the speed is 3 / 6 = 0.5, which stretches the 3 s clip to 6 s. For a
        // length of 2 the speed stays 1 and the clip begins 3 - 2 = 1 s in, leaving 2 s to play.
        a->speed = time > nominal ? nominal / time : 1.0f;
        a->Play(BattleCountdownAnimationHook::START_STATE);
        // Evaluate does not apply the speed itself.
        a->Evaluate((time < nominal ? nominal - time : 0.0f) + eng::Time::deltaTime() * a->speed);
    }
}

void BattleCountdownFrameLogic::OnStartAnimBlink(int number) {
    // The blinks for 3, 2 and 1 play the count-down sound, the one for 0 the start sound.
    orn::GlobalSoundService::PlaySound(number < 1 ? SOUND_START : SOUND_COUNTDOWN,
                                       orn::PlayMode::PlayAdditively);
}

void BattleCountdownFrameLogic::OnStartCountdownEnd() {
    // Moved out and cleared before the call, so Update cannot run the same completion again. The
    // explicit null is needed because a moved-from std::function has an unspecified value.
    std::function<void()> fn = std::move(callback);
    callback = nullptr;
    if (fn) fn();
    // Looked up after the completion has run, since that may already have closed the frame.
    if (BattleCountDownLogicHangingPoint* hp = hangingPoint.Get())
        if (eng::SceneObject* o = Obj(hp->StartAnimRoot.Get())) o->SetActive(false);
    CloseFrame();
}

void BattleCountdownFrameLogic::OnForceDeactive(const orn::Event&) {
    CloseFrame();
    // Without this, Update would go on running the completion if the frame became Ready again.
    callback = nullptr;
}

void BattleCountdownFrameLogic::OnRespawnTxtBlink(const orn::Event& e) {
    const auto* r = dynamic_cast<const BattleRespawnTxtBlinkEvent*>(&e);
    if (r == nullptr) return;
    OpenFrame(true);
    // Read after OpenFrame, which may be what brings in the root and its parts.
    BattleCountDownLogicHangingPoint* hp = hangingPoint.Get();
    if (hp == nullptr) return;
    if (eng::Text* t = Part<eng::Text>(hp->TxtRespawnTime.Get())) t->SetText(r->Text);
    ShowOnly(hp->RespawnAnimRoot.Get());
    Blink(hp->RespawnAnimRoot.Get());
}

void BattleCountdownFrameLogic::OnRespawnTxtHide(const orn::Event&) {
    BattleCountDownLogicHangingPoint* hp = hangingPoint.Get();
    if (hp != nullptr)
        if (eng::SceneObject* o = Obj(hp->RespawnAnimRoot.Get())) o->SetActive(false);
    // The end banner uses the same frame, so hiding the respawn text must not close it beneath the
    // banner.
    if (hp != nullptr && Shown(hp->EndAnimRoot.Get())) return;
    if (IsReady()) CloseFrame();
}

void BattleCountdownFrameLogic::OnTimeOutBlink(const orn::Event& e) {
    const auto* b = dynamic_cast<const BattleTimeOutBlinkEvent*>(&e);
    if (b == nullptr) return;
    BattleCountDownLogicHangingPoint* hp = hangingPoint.Get();
    // The time-out seconds rank lowest: while a respawn, end or start group is active, the blink
    // is dropped.
    if (hp != nullptr &&
        (Shown(hp->RespawnAnimRoot.Get()) || Shown(hp->EndAnimRoot.Get()) || Shown(hp->StartAnimRoot.Get())))
        return;
    OpenFrame(true);
    if (hp == nullptr) return;
    if (eng::Text* t = Part<eng::Text>(hp->TxtTimeOut.Get())) {
        t->SetText(b->Text);
        t->SetColor(BattleHelper::ConvertColorString(b->ColorStr));
    }
    ShowOnly(hp->TimeOutAnimRoot.Get());
    Blink(hp->TimeOutAnimRoot.Get());
}

void BattleCountdownFrameLogic::OnEndTxtBegin(const orn::Event& e) {
    const auto* b = dynamic_cast<const BattleEndTxtBeginEvent*>(&e);
    if (b == nullptr) return;
    // A start completion still pending must not run once the end banner is up.
    callback = nullptr;
    OpenFrame(true);
    BattleCountDownLogicHangingPoint* hp = hangingPoint.Get();
    if (hp == nullptr) return;
    ShowOnly(hp->EndAnimRoot.Get());
    if (auto* loc = Part<orn::LocalizationText>(hp->TxtEndContent.Get())) {
        loc->SetLocalizationID(b->TextKey);
        // The key is resolved by the localisation component, while colour and size go straight to
        // the text it drives.
        if (eng::Text* t = loc->text()) {
            t->SetColor(b->Color);
            t->fontSize = b->Size;
        }
    }
    Tint(hp->EndConLt.Get(), b->Color);
    Tint(hp->EndConRt.Get(), b->Color);
}

void BattleCountdownFrameLogic::OnEndTxtOver(const orn::Event&) {
    // Only sets the flag; Update fires the end clip from the next Ready frame on. Nothing in this
    // class resets it, so start count-downs are no longer counted afterwards.
    serverOver = true;
}

void BattleCountdownFrameLogic::OnBaseDestroy(const orn::Event&) {
    if (IsReady()) CloseFrame();
}

} // namespace skarn
