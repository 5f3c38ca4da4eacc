/*
 * Plays the vignettes by firing triggers on the animator of the frame's root; without a frame,
 * root or animator nothing is played.
 */
#include "game/battle/ui/BattleCornerFrameLogics.h"

#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"

namespace skarn {

namespace {

void Fire(const orn::GUIFrameLogic& logic, const char* trigger, float advance) {
    orn::GUIFrame* f = logic.Owner();
    eng::SceneObject* root = f != nullptr ? f->Root() : nullptr;
    eng::Animator* a = root != nullptr ? root->GetComponent<eng::Animator>() : nullptr;
    if (a == nullptr) return;
    a->SetTrigger(trigger);
    // Evaluates right after the trigger, so the controller takes it up within this call; an
    // advance of 0 adds no clip time.
    a->Evaluate(advance);
}

} // namespace

void BattleDarkCornerFrameLogic::ShowDarkCorner(bool instant) {
    Fire(*this, instant ? SHOW_INSTANT : SHOW_ANIM, instant ? eng::Time::deltaTime() : 0.0f);
}

void BattleDarkCornerFrameLogic::HideDarkCorner() {
    Fire(*this, HIDE, 0.0f);
}

void BattleRedCornerFrameLogic::ShowRedCorner() {
    // The flag, not the animator, decides whether a request is a repeat.
    if (showing) return;
    showing = true;
    Fire(*this, SHOW, 0.0f);
}

void BattleRedCornerFrameLogic::HideRedCorner() {
    if (!showing) return;
    showing = false;
    Fire(*this, HIDE, 0.0f);
}

} // namespace skarn
