/*
 * Connects animation clip events named "EmitEvent" to TutorialManager. Constructing or copying a
 * hook makes sure the event is registered, and a fired event then passes its id on and logs it.
 */
#include "game/tutorial/TutorialAnimatorCompHook.h"

#include "framework/core/log/Logger.h"
#include "game/tutorial/TutorialManager.h"
#include "platform/engine/anim/Animator.h"

namespace skarn {
namespace {

void RegisterEvents() {
    // The static initialiser runs once per process, so further hooks don't register the event
    // again.
    static const bool once = [] {
        eng::AnimationEvents::Register<TutorialAnimatorCompHook>("EmitEvent",
                                                                 &TutorialAnimatorCompHook::EmitEvent);
        return true;
    }();
    (void)once;
}

} // namespace

TutorialAnimatorCompHook::TutorialAnimatorCompHook() {
    RegisterEvents();
}

TutorialAnimatorCompHook::TutorialAnimatorCompHook(const TutorialAnimatorCompHook& o) : eng::Behaviour(o) {
    RegisterEvents();
}

void TutorialAnimatorCompHook::EmitEvent(std::string eventID) {
    TutorialManager::GetInstance().Emit(eventID);
    orn::Logger::LogMsg("Tutorial emit animator event id: {0}", eventID);
}

} // namespace skarn
