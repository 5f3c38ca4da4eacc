/*
 * Runs a loading screen's fades on one alpha tween of the frame's root and puts off a close that
 * would come too early. OnRootLoaded prepares the tween, and StartLoading and EndLoading turn away
 * until it exists. endPending_ carries a deferred close from EndLoading, or from the end of a
 * fade-out, to OnTransitionInEnd, which then starts the fade-out.
 */
#include "game/ui/LoadingFrameLogic.h"

#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace skarn {

void LoadingFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (err != 0 || root == nullptr) return;
    eng::TweenAlpha* t = root->GetComponent<eng::TweenAlpha>();
    if (t == nullptr) t = root->AddComponent<eng::TweenAlpha>();
    t->duration = FadeSeconds;
    // Disabled so that loading the root starts no fade by itself.
    t->SetEnabled(false);
    tweener_ = t;
}

bool LoadingFrameLogic::Ready(const char* what) const {
    if (tweener_.Get() != nullptr && Owner() != nullptr) return true;
    orn::Logger::LogWarning(std::string("loading frame root not loaded, ignored: ") + what);
    return false;
}

bool LoadingFrameLogic::IsOnItsWayIn(const orn::GUIFrame* f) {
    using FS = orn::GUIFrame::FrameState;
    if (f == nullptr) return false;
    if (f->State() == FS::TransitionIn) return true;
    if (f->State() != FS::Loaded && f->State() != FS::Hide) return false;
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    const orn::GUIFrameInfoPtr& info = f->FrameInfo();
    if (fm == nullptr || !info) return false;
    const orn::GUIFrameMgr::OpenFrameWrap* slot = fm->GetOpenFrameWrap(info->Layer);
    // Compares descriptor pointers, so an open waiting in the slot for another descriptor does not
    // count, even under the same ID.
    return slot != nullptr && slot->FrameInfo == info;
}

void LoadingFrameLogic::StartLoading() {
    if (!Ready("StartLoading")) return;
    endPending_ = false;
    orn::GUIFrame* f = Owner();
    const auto s = f->State();
    // In any other state no open is asked for and only the fade-in restarts.
    if (s == orn::GUIFrame::FrameState::Loaded || s == orn::GUIFrame::FrameState::Hide) {
        if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Open(f->FrameInfo());
    }
    eng::TweenAlpha* t = tweener_.Get();
    t->from = 0.0f;
    t->to = 1.0f;
    t->ResetToBeginning();
    // Drops the callback an interrupted fade-out left on the tween; otherwise the end of this
    // fade-in would close the frame.
    t->ClearOnFinished();
    t->PlayForward();
}

void LoadingFrameLogic::EndLoading() {
    if (!Ready("EndLoading")) return;
    if (IsOnItsWayIn(Owner())) {
        endPending_ = true;
        return;
    }
    FadeOutAndClose();
}

void LoadingFrameLogic::OnTransitionInEnd() {
    if (!endPending_) return;
    endPending_ = false;
    if (tweener_.Get() != nullptr && Owner() != nullptr) FadeOutAndClose();
}

void LoadingFrameLogic::FadeOutAndClose() {
    eng::TweenAlpha* t = tweener_.Get();
    t->from = 1.0f;
    t->to = 0.0f;
    t->ResetToBeginning();
    const std::string id = Owner()->FrameInfo() ? Owner()->FrameInfo()->ID : std::string();
    // The tween may finish after this logic is gone, so the callback holds a weak handle and its
    // own copy of the ID; without the logic it still asks for the close.
    eng::Weak<LoadingFrameLogic> self(this);
    t->SetOnFinished([self, id] {
        // Shown again meanwhile and still coming in: the close waits for its transition in.
        if (LoadingFrameLogic* me = self.Get(); me && IsOnItsWayIn(me->Owner())) {
            me->endPending_ = true;
            return;
        }
        if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(id, nullptr, true);
    });
    t->PlayForward();
}

orn::GUIFrameInfoPtr ReconnStageFrameLogic::MakeInfo() {
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = RES_ID;
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    // Without a frame manager the descriptor is still returned, with a null layer.
    info->Layer = fm ? fm->GetGUIFrameLayer(LAYER) : nullptr;
    info->Logic = std::make_shared<ReconnStageFrameLogic>();
    info->ClosedType = orn::GUIFrameClosedType::Deactive;
    info->Persistent = true;
    info->BackwardForbidden = true;
    return info;
}

} // namespace skarn
