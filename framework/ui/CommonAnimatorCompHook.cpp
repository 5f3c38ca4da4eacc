/*
 * Passes the animation event "EmitEvent" on to the application's event dispatcher. The handler is
 * registered with the engine when the first component is constructed, and later constructions skip
 * that step.
 */
#include "framework/ui/CommonAnimatorCompHook.h"

#include "framework/core/AnimationEventDispatcher.h"
#include "framework/core/Logger.h"
#include "platform/engine/anim/Animator.h"

namespace orn {

namespace {

void RegisterEvents() {
    static const bool once = [] {
        eng::AnimationEvents::Register<CommonAnimatorCompHook>("EmitEvent",
                                                               &CommonAnimatorCompHook::EmitEvent);
        return true;
    }();
    (void)once;
}

} // namespace

CommonAnimatorCompHook::CommonAnimatorCompHook() {
    RegisterEvents();
}

// A copy does not run the default constructor, so it registers as well, in case it is the first
// instance.
CommonAnimatorCompHook::CommonAnimatorCompHook(const CommonAnimatorCompHook& o) : eng::Behaviour(o) {
    RegisterEvents();
}

void CommonAnimatorCompHook::EmitEvent(std::string eventID) {
    AnimationEventDispatcher::Instance().Emit(eventID);
    if (Logger::IsEnabled(Logger::LogLevel::Msg)) Logger::LogMsg("Emit animator event id: {0}", eventID);
}

} // namespace orn
