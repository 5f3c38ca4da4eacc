/*
 * Turns clip events into game events. A hook's constructor makes sure the members a clip may name
 * are registered, and a running clip then calls them by name. The count-down, input and feed hooks
 * pass the call to the shared dispatcher under a fixed event name; the result-screen and pop-text
 * hooks run callbacks stored on the component itself, so only the screen holding that component
 * hears them.
 */
#include "game/battle/ui/BattleAnimationHooks.h"

#include <any>
#include <array>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "platform/engine/anim/Animator.h"

namespace skarn {

namespace {

using orn::AnimationEvents;

void Emit(std::string_view name) {
    orn::AnimationEventDispatcher::Instance().Emit(name);
}

// Boxes the argument in a std::any, which keeps the exact type of T: int for the blink, an object
// pointer for the feed's hide end. A receiver has to ask for that very type.
template <class T> void EmitWith(std::string_view name, T arg) {
    const std::array<std::any, 1> args{std::any(arg)};
    orn::AnimationEventDispatcher::Instance().Emit(name, args);
}

// Every hook constructor calls this, but the function-local static runs the lambda on the first
// call alone, so each name and member pair is registered once.
void RegisterClipMembers() {
    static const bool once = [] {
        using eng::AnimationEvents;
        // Inside the lambda AnimationEvents is the engine's registry; it hides the orn class of
        // event names that the rest of the file uses.
        AnimationEvents::Register<BattleCountdownAnimationHook>(
            "OnStartCountdownAnimEnd", &BattleCountdownAnimationHook::OnStartCountdownAnimEnd);
        AnimationEvents::Register<BattleCountdownAnimationHook>(
            "OnEndCountdownAnimEnd", &BattleCountdownAnimationHook::OnEndCountdownAnimEnd);
        // Receives the int carried by the clip event: 3, 2, 1 and then 0 in the start clip.
        AnimationEvents::Register<BattleCountdownAnimationHook>(
            "OnStartCountDownBlink", &BattleCountdownAnimationHook::OnStartCountDownBlink);
        AnimationEvents::Register<BattleInputConRightAnimatorCompHook>(
            "OnShowEnd", &BattleInputConRightAnimatorCompHook::OnShowEnd);
        AnimationEvents::Register<BattleInputConRightAnimatorCompHook>(
            "OnHideEnd", &BattleInputConRightAnimatorCompHook::OnHideEnd);
        AnimationEvents::Register<BattleTxtInfoAnimatorCompHook>("OnHideEnd",
                                                                 &BattleTxtInfoAnimatorCompHook::OnHideEnd);
        AnimationEvents::Register<MatchResultAnimationBgHook>("OnBgFadeOut",
                                                              &MatchResultAnimationBgHook::OnBgFadeOut);
        AnimationEvents::Register<MatchResultAnimationButtonsHook>(
            "OnButtonsFadeOut", &MatchResultAnimationButtonsHook::OnButtonsFadeOut);
        AnimationEvents::Register<MatchResultAnimationButtonsHook>(
            "OnButtonsFadeIn", &MatchResultAnimationButtonsHook::OnButtonsFadeIn);
        AnimationEvents::Register<PopInfoAnimatorHook>("OnAnimEnd", &PopInfoAnimatorHook::OnAnimEnd);
        return true;
    }();
    (void)once;
}

} // namespace

// Each hook registers its clip members on first construction; a clone keeps no callbacks.
#define SKARN_HOOK_CTORS(Hook)                                                                               \
    Hook::Hook() {                                                                                           \
        RegisterClipMembers();                                                                               \
    }                                                                                                        \
    Hook::Hook(const Hook& o) : eng::Behaviour(o) {                                                          \
        RegisterClipMembers();                                                                               \
    }
// The copy constructor passes `o` to the Behaviour base alone, so callback members start out empty
// in a copy. A new hook class needs a line here and its members in RegisterClipMembers.
SKARN_HOOK_CTORS(BattleCountdownAnimationHook)
SKARN_HOOK_CTORS(BattleInputConRightAnimatorCompHook)
SKARN_HOOK_CTORS(BattleTxtInfoAnimatorCompHook)
SKARN_HOOK_CTORS(MatchResultAnimationBgHook)
SKARN_HOOK_CTORS(MatchResultAnimationButtonsHook)
SKARN_HOOK_CTORS(PopInfoAnimatorHook)
#undef SKARN_HOOK_CTORS

void BattleCountdownAnimationHook::OnStartCountdownAnimEnd() {
    // Reaches BattleCountdownFrameLogic::OnStartCountdownEnd, which runs the stored completion and
    // closes the frame.
    Emit(AnimationEvents::BATTLE_START_COUNTDOWN_ANIM_END);
}

void BattleCountdownAnimationHook::OnEndCountdownAnimEnd() {
    Emit(AnimationEvents::BATTLE_END_ANIM_END);
}

void BattleCountdownAnimationHook::OnStartCountDownBlink(int value) {
    EmitWith(AnimationEvents::BATTLE_START_COUNTDOWN_ANIM_BLINK, value);
}

void BattleInputConRightAnimatorCompHook::OnShowEnd() {
    Emit(AnimationEvents::BATTLE_INPUT_CON_RIGHT_ATK_SKILL_SHOW_END);
}

void BattleInputConRightAnimatorCompHook::OnHideEnd() {
    Emit(AnimationEvents::BATTLE_INPUT_CON_RIGHT_ATK_SKILL_HIDE_END);
}

void BattleTxtInfoAnimatorCompHook::OnHideEnd() {
    EmitWith(AnimationEvents::BATTLE_TXT_INFO_HIDE_END, sceneObject());
}

void MatchResultAnimationBgHook::OnBgFadeOut() {
    // Passes the hook's own object, so one callback can serve several hooks.
    BgFadeOutEvt.Invoke(sceneObject());
}

void MatchResultAnimationButtonsHook::OnButtonsFadeOut() {
    ButtonsFadeOutEvt.Invoke(sceneObject());
}

void MatchResultAnimationButtonsHook::OnButtonsFadeIn() {
    ButtonsFadeInEvt.Invoke(sceneObject());
}

void PopInfoAnimatorHook::OnAnimEnd() {
    // Calling an empty std::function would throw, and a pop whose callback was not set still
    // reaches its clip end.
    if (OnAnimEndFn) OnAnimEndFn();
}

void BattleCountDownLogicHangingPoint::VisitRefs(eng::RefVisitor& visit) {
    // Lists all nine references of the class; one added to the header has to be added here too, or
    // the visitor does not see it.
    visit(StartAnimRoot, EndAnimRoot, RespawnAnimRoot, TimeOutAnimRoot, TxtEndContent, TxtRespawnTime,
          TxtTimeOut, EndConLt, EndConRt);
}

} // namespace skarn
