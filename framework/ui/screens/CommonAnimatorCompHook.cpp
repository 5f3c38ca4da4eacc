/*
 * Registers EmitEvent with the animation events when the first component is constructed, then
 * passes the ids it is called with to the dispatcher.
 */
#include "framework/ui/screens/CommonAnimatorCompHook.h"

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/log/Logger.h"
#include "platform/engine/anim/Animator.h"

namespace orn {

namespace {

void RegisterEvents() {
    // The function-local static runs the lambda once, however many components are made.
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

// A copied component bypasses the default constructor, so this one registers too.
CommonAnimatorCompHook::CommonAnimatorCompHook(const CommonAnimatorCompHook& o) : eng::Behaviour(o) {
    RegisterEvents();
}

void CommonAnimatorCompHook::EmitEvent(std::string eventID) {
    AnimationEventDispatcher::Instance().Emit(eventID);
    if (Logger::IsEnabled(Logger::LogLevel::Msg)) Logger::LogMsg("Emit animator event id: {0}", eventID);
}

} // namespace orn
