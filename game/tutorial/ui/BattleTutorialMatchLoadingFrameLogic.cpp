/*
 * Watches the local player's loading progress each frame and announces the tutorial match once it
 * is complete. StartLoading arms the check, Update polls until it succeeds and then sends the
 * event, and EndLoading closes the frame. Separately, the animator hook passes its clip's events
 * on to the animation event dispatcher.
 */
#include "game/tutorial/ui/BattleTutorialMatchLoadingFrameLogic.h"

#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"

namespace skarn {

void BattleTutorialMatchLoadingFrameLogic::StartLoading() {
    // All three flags are reset together, so the same logic can serve another match and send its
    // event again.
    checking_ = true;
    loadingFinish_ = false;
    hasSendEnterTutorial_ = false;
    orn::GUIFrame* f = Owner();
    if (f == nullptr || !f->FrameInfo()) {
        orn::Logger::LogWarning("tutorial match loading screen is not loaded");
        return;
    }
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Open(f->FrameInfo());
    if (eng::SceneObject* root = f->Root())
        if (auto* g = root->GetComponent<eng::CanvasGroup>()) g->alpha = 1.0f;
}

void BattleTutorialMatchLoadingFrameLogic::EndLoading() {
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(ID, nullptr, true);
}

void BattleTutorialMatchLoadingFrameLogic::Update() {
    if (checking_) {
        IMatchLoadingModel* m = seams::MatchLoadingModel();
        // Without a model the player counts as not loaded and the check goes on next frame. The
        // percentage is a float, so it is compared with a tolerance rather than for equality.
        loadingFinish_ = m != nullptr && eng::Mathf::Approximately(m->LocalPlayerLoadingPercent(), 100.0f);
        if (loadingFinish_) checking_ = false;
    }
    if (!loadingFinish_ || hasSendEnterTutorial_) return;
    // Set before the event goes out, so a handler that leads back into Update cannot send it
    // twice.
    hasSendEnterTutorial_ = true;
    if (orn::GameMgr* gm = seams::Gm())
        gm->EventMgr().EmitEvent(orn::GeneralEvent(std::string(orn::GameGeneralEvents::ENTER_TUTORIAL)));
}

namespace {

// The events are registered per type, not per object; the local static runs the lambda for the
// first instance only.
void RegisterHookEvents() {
    static const bool once = [] {
        using H = TutorialMatchLoadingAnimatorCompHook;
        eng::AnimationEvents::Register<H>("OnInEnd", &H::OnInEnd);
        eng::AnimationEvents::Register<H>("OnOutEnd", &H::OnOutEnd);
        return true;
    }();
    (void)once;
}

} // namespace

TutorialMatchLoadingAnimatorCompHook::TutorialMatchLoadingAnimatorCompHook() {
    RegisterHookEvents();
}

TutorialMatchLoadingAnimatorCompHook::TutorialMatchLoadingAnimatorCompHook(
    const TutorialMatchLoadingAnimatorCompHook& o)
    : eng::Behaviour(o) {
    // A copied hook does not pass through the default constructor, so the copy registers as well.
    RegisterHookEvents();
}

void TutorialMatchLoadingAnimatorCompHook::OnInEnd() {
    orn::AnimationEventDispatcher::Instance().Emit(orn::AnimationEvents::TUTORIAL_MATCH_LOADING_TXT_IN_END);
}

void TutorialMatchLoadingAnimatorCompHook::OnOutEnd() {
    orn::AnimationEventDispatcher::Instance().Emit(orn::AnimationEvents::TUTORIAL_MATCH_LOADING_TXT_OUT_END);
}

} // namespace skarn
