/*
 * Guides the player through opening the first chest by reacting to the chest's animation events.
 * The hints stay hidden until the chest has dropped down, vanish when the blast begins, which also
 * records the step, and the overlay closes after the chest has opened. The listeners live from the
 * transition in to the transition out or the destroy. In development builds, repeated clicks on a
 * button skip the tutorial.
 */
#include "game/tutorial/ui/OpenChestTutorialFrameLogic.h"

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/config/AppDef.h"
#include "game/tutorial/TutorialController.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using Events = orn::AnimationEvents;

// Looked up at each use and not kept; callers must handle null, in which case nothing is recorded
// or skipped.
TutorialController* Controller() {
    auto* ctl = seams::FirstController<TutorialController>();
    if (ctl == nullptr) orn::Logger::LogWarning("no TutorialController for the first chest");
    return ctl;
}

} // namespace

void OpenChestTutorialFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    // On a failed load the members stay empty, which the later methods tolerate because they test
    // each object before using it.
    if (err != 0 || root == nullptr) return;
    handImg_ = ui::FindComp<eng::Image>(root, "container/hand");
    handGlowObj_ = ui::FindObj(root, "container/hand_glow");
    titleContainer_ = ui::FindObj(root, "container/title_container");
    skipFTEBtn_ = ui::FindComp<eng::Button>(root, "container/skip_fte_btn");
    // The hints start hidden whatever the template's own state is, since there is nothing to tap
    // until the chest has landed.
    ShowHints(false);
    if (eng::Button* b = skipFTEBtn_.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnSkipFTEClicked(); }));
}

// The listeners are created once and kept, because UnRegisterListeners must pass the same objects
// to the dispatcher. Their methods are named as text, which the compiler does not check when one
// is renamed.
void OpenChestTutorialFrameLogic::OnTransitionInBegin() {
    if (!chestDropDownListener_)
        chestDropDownListener_ =
            std::make_shared<orn::AnimationEventListener>(this, "OnChestDropDownFinished");
    if (!chestOpenEventListener_)
        chestOpenEventListener_ = std::make_shared<orn::AnimationEventListener>(this, "OnChestOpened");
    if (!chestBlastInListener_)
        chestBlastInListener_ = std::make_shared<orn::AnimationEventListener>(this, "OnBlastIn");
    auto& d = orn::AnimationEventDispatcher::Instance();
    d.Register(Events::CHEST_DROP_DOWN_FINISHED, chestDropDownListener_);
    d.Register(Events::CHEST_OPENED_EVENT, chestOpenEventListener_);
    d.Register(Events::CHEST_BLAST_IN_EVENT, chestBlastInListener_);
}

// Runs at the transition out and again at destroy, so it may be called twice. The null checks
// cover a frame destroyed before its transition in.
void OpenChestTutorialFrameLogic::UnRegisterListeners() {
    auto& d = orn::AnimationEventDispatcher::Instance();
    if (chestDropDownListener_) d.UnRegister(Events::CHEST_DROP_DOWN_FINISHED, chestDropDownListener_);
    if (chestOpenEventListener_) d.UnRegister(Events::CHEST_OPENED_EVENT, chestOpenEventListener_);
    if (chestBlastInListener_) d.UnRegister(Events::CHEST_BLAST_IN_EVENT, chestBlastInListener_);
}

void OpenChestTutorialFrameLogic::OnTransitionOutBegin() {
    UnRegisterListeners();
}

void OpenChestTutorialFrameLogic::OnDestroy() {
    // A destroy without a transition out (a skip) must not leave the listeners registered.
    UnRegisterListeners();
    if (eng::Button* b = skipFTEBtn_.Get()) b->onClick.RemoveAllListeners();
}

void OpenChestTutorialFrameLogic::ShowHints(bool show) {
    if (eng::Image* img = handImg_.Get()) img->sceneObject()->SetActive(show);
    ui::SetActive(handGlowObj_.Get(), show);
    ui::SetActive(titleContainer_.Get(), show);
}

void OpenChestTutorialFrameLogic::OnChestDropDownFinished() {
    ShowHints(true);
}

// The blast means the player has tapped the chest, so the hints go and the step is recorded here,
// before the overlay closes.
void OpenChestTutorialFrameLogic::OnBlastIn() {
    ShowHints(false);
    if (TutorialController* ctl = Controller()) ctl->RecordStep(OPENED_STEP);
}

void OpenChestTutorialFrameLogic::OnChestOpened() {
    // Closing is put off to the end of the frame, as closing at once could unregister this
    // listener while the dispatcher is still delivering the event.
    orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [] {
        if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(ID, nullptr, true);
    }));
}

// Clicks add up over the frame's life with no time limit. The click that reaches the threshold
// skips, and isSkipped_ keeps further clicks from sending the request again.
void OpenChestTutorialFrameLogic::OnSkipFTEClicked() {
    if (!AppDef::IsDev()) return;
    ++skipClickedCount_;
    if (skipClickedCount_ < VAILD_CLICK_COUNT_TO_SKIP_FTE || isSkipped_) return;
    isSkipped_ = true;
    if (TutorialController* ctl = Controller()) ctl->SkipTutorial();
}

} // namespace skarn
