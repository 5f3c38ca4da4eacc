/*
 * Drives one transition at a time through the animator beside it. Begin stores the callback and
 * fires the trigger, the clip's end event reaches End, and End leaves the rest to the end of the
 * engine frame, where Finish resets the state and runs the callback.
 */
#include "framework/ui/frames/GUIFrameTransition.h"

#include "framework/core/time/CoroutineMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/app/SafeAction.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn {

namespace {

void RegisterEvents() {
    // The function-local static registers both events once, however many transitions are
    // constructed.
    static const bool once = [] {
        eng::AnimationEvents::Register<GUIFrameTransition>("OnTransitionInEnd",
                                                           &GUIFrameTransition::OnTransitionInEnd);
        eng::AnimationEvents::Register<GUIFrameTransition>("OnTransitionOutEnd",
                                                           &GUIFrameTransition::OnTransitionOutEnd);
        return true;
    }();
    (void)once;
}

} // namespace

GUIFrameTransition::GUIFrameTransition() {
    RegisterEvents();
}

// A clone starts idle: a running transition and its callback belong to the original.
GUIFrameTransition::GUIFrameTransition(const GUIFrameTransition& o) : eng::Behaviour(o) {
    RegisterEvents();
}

void GUIFrameTransition::BeginTransitionIn(Callback cb) {
    Begin("TransitionInBegin", std::move(cb));
}

void GUIFrameTransition::BeginTransitionOut(Callback cb) {
    Begin("TransitionOutBegin", std::move(cb));
}

void GUIFrameTransition::Begin(const char* trigger, Callback cb) {
    if (transiting_) {
        Logger::LogWarning("is transiting!");
        return;
    }
    callback_ = std::move(cb);
    // Set before Evaluate, so a request made from inside the evaluation is already refused.
    transiting_ = true;
    if (auto* anim = sceneObject()->GetComponent<eng::Animator>()) {
        // Finish leaves the animator disabled, so it is enabled before each trigger.
        anim->SetEnabled(true);
        anim->SetTrigger(trigger);
        // The trigger takes effect in this engine frame.
        anim->Evaluate(0.0f);
    }
}

void GUIFrameTransition::OnTransitionInEnd() {
    End("TransitionInEnd");
}

void GUIFrameTransition::OnTransitionOutEnd() {
    End("TransitionOutEnd");
}

void GUIFrameTransition::End(const char* trigger) {
    // Until the deferred step runs, transiting_ stays true and a new Begin is refused. The
    // captured trigger is a string literal, so the pointer is still valid by then.
    CoroutineMgr::EndOfFrame(SafeAction::Wrap(this, std::function<void()>([this, trigger] {
                                                  if (auto* anim =
                                                          sceneObject()->GetComponent<eng::Animator>()) {
                                                      anim->SetTrigger(trigger);
                                                      anim->Evaluate(0.0f);
                                                  }
                                                  Finish();
                                              })));
}

void GUIFrameTransition::Finish() {
    transiting_ = false;
    if (auto* anim = sceneObject()->GetComponent<eng::Animator>()) anim->SetEnabled(false);
    // The flag is cleared and the callback moved out before the call, so the callback may begin
    // the next transition without its newly stored callback being wiped here.
    Callback cb = std::move(callback_);
    callback_ = nullptr;
    if (cb) cb();
}

} // namespace orn
