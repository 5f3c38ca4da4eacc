/*
 * Makes the hook's methods callable from animation clips and passes each call on to the shared
 * dispatcher. Constructing a hook triggers the registration, and Emit does the forwarding.
 */
#include "game/rooms/ui/MatchRoomAnimEvtHook.h"

#include <any>
#include <array>
#include <string>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "platform/engine/anim/Animator.h"

namespace skarn {

namespace {

void RegisterEvents() {
    // A static local is initialised once, so the methods are registered by the first hook and
    // later ones add no duplicates.
    static const bool once = [] {
        using H = MatchRoomAnimEvtHook;
        eng::AnimationEvents::Register<H>("OnBubbleIn", &H::OnBubbleIn);
        eng::AnimationEvents::Register<H>("OnBottomOut", &H::OnBottomOut);
        eng::AnimationEvents::Register<H>("OnFriendBtnOut", &H::OnFriendBtnOut);
        eng::AnimationEvents::Register<H>("OnContentPlayerIn", &H::OnContentPlayerIn);
        return true;
    }();
    (void)once;
}

} // namespace

MatchRoomAnimEvtHook::MatchRoomAnimEvtHook() {
    RegisterEvents();
}

// A copy does not run the default constructor, so it has to ask for the registration itself.
MatchRoomAnimEvtHook::MatchRoomAnimEvtHook(const MatchRoomAnimEvtHook& o) : eng::Behaviour(o) {
    RegisterEvents();
}

void MatchRoomAnimEvtHook::OnBubbleIn() { Emit(BUBBLE_IN); }
void MatchRoomAnimEvtHook::OnBottomOut() { Emit(BOTTOM_OUT); }
void MatchRoomAnimEvtHook::OnFriendBtnOut() { Emit(FRIEND_OUT); }
void MatchRoomAnimEvtHook::OnContentPlayerIn() { Emit(CONTENT_PLAYER_IN); }

void MatchRoomAnimEvtHook::Emit(const char* name) {
    // Receivers must any_cast to exactly std::string and the pointer type sceneObject() returns;
    // asking for a const char* would fail.
    const std::array<std::any, 2> args = {std::any(std::string(name)), std::any(sceneObject())};
    orn::AnimationEventDispatcher::Instance().Emit(name, args);
}

} // namespace skarn
