/*
 * Counts requests to block input and to show a loading icon, and switches one interface frame to
 * match. BlockScreenView holds the counts and keeps counting without a frame;
 * BlockScreenFrameLogic holds the weak references to the raycast target and the icon, and the
 * delay timer. A request first goes through AppliedLogic, which hands a newly shown frame the
 * counts so far, and only then changes them. Frame state changes arrive in OnFrameChanged, both to
 * notice this frame being shown and to block during panel transitions.
 */
#include "framework/ui/screens/BlockScreen.h"

#include "framework/core/log/Logger.h"
#include "framework/core/app/SafeAction.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/widget/OrnEmptyRaycast.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace orn {

namespace {

// Null while there is no GUIMgr, so the callers check it.
GUIFrameMgr* FrameMgr() {
    GUIMgr* gui = GUIMgr::Instance();
    return gui != nullptr ? &gui->GUIFrameMgr() : nullptr;
}

} // namespace

// --- frame logic

void BlockScreenFrameLogic::OnRootLoaded(const std::string& name, std::int32_t err) {
    GUIFrameLogic::OnRootLoaded(name, err);
    if (err != 0) return;
    GUIFrame* frame = Owner();
    eng::SceneObject* root = frame != nullptr ? frame->Root() : nullptr;
    if (root == nullptr) return;
    // Either lookup may find nothing and the logic still becomes ready: the weak reference stays
    // empty and its switches do nothing. Only direct children are searched for the icon.
    blockRaycast_ = root->GetComponent<OrnEmptyRaycast>();
    eng::Transform* t = root->transform();
    for (int i = 0; i < t->childCount(); ++i) {
        eng::SceneObject* child = t->GetChild(i)->sceneObject();
        if (child != nullptr && child->name() == "Loading") {
            loading_ = child;
            break;
        }
    }
    isReady_ = true;
}

// This also cancels a pending icon delay, but the view's icon count stays as it was.
void BlockScreenFrameLogic::OnTransitionInBegin() {
    HideLoadingIcon();
}

void BlockScreenFrameLogic::OnTransitionOutBegin() {
    HideLoadingIcon();
}

void BlockScreenFrameLogic::BlockScreen() {
    if (OrnEmptyRaycast* r = blockRaycast_.Get()) r->raycastTarget = true;
}

void BlockScreenFrameLogic::UnblockScreen() {
    if (OrnEmptyRaycast* r = blockRaycast_.Get()) r->raycastTarget = false;
}

// A repeated call restarts the delay of 0.5 * 1000 = 500 ms, so at most one timer is pending.
void BlockScreenFrameLogic::DelayShowLoadingIcon() {
    CoroutineMgr::ClearTimeout(coroutineHandler_);
    coroutineHandler_ = CoroutineMgr::SetTimeout(SafeAction::Wrap(this, [this] { ShowLoadingIcon(); }),
                                                 static_cast<int>(SHOW_LOADING_ANIMATION_TIME * 1000.0f));
}

void BlockScreenFrameLogic::ShowLoadingIcon() {
    coroutineHandler_ = {};
    if (eng::SceneObject* l = loading_.Get()) l->SetActive(true);
}

void BlockScreenFrameLogic::HideLoadingIcon() {
    if (eng::SceneObject* l = loading_.Get()) l->SetActive(false);
    // Without this, a request shorter than the delay would leave the timer running and the icon
    // would appear after the request had ended.
    if (coroutineHandler_) {
        CoroutineMgr::ClearTimeout(coroutineHandler_);
        coroutineHandler_ = {};
    }
}

// --- view

void BlockScreenView::OnStart() {
    GUIFrameMgr* fm = FrameMgr();
    if (fm == nullptr) {
        Logger::LogError("no gui root for the block screen");
        return;
    }
    if (fm->GetFrame(RES_ID) == nullptr) {
        auto info = std::make_shared<GUIFrameInfo>();
        info->ID = RES_ID;
        info->Layer = fm->GetGUIFrameLayer("ui_foreground");
        info->Logic = std::make_shared<BlockScreenFrameLogic>();
        info->ClosedType = GUIFrameClosedType::Deactive;
        info->BackwardForbidden = true;
        info->Persistent = true;
        fm->Open(info);
    }
    (void)AppliedLogic(); // a frame that is already shown takes the counts now
    stateHandler_ = fm->AddStateChangedHandler(SafeAction::Wrap<const GUIFrameInfoPtr&, GUIFrame::FrameState>(
        this, [this](const GUIFrameInfoPtr& info, GUIFrame::FrameState s) { OnFrameChanged(info, s); }));
    subscribed_ = true;
}

void BlockScreenView::OnDestroy() {
    GUIFrameMgr* fm = FrameMgr();
    if (fm == nullptr) return;
    if (subscribed_) fm->RemoveStateChangedHandler(stateHandler_);
    subscribed_ = false;
    fm->Destroy(RES_ID, nullptr, true);
}

BlockScreenFrameLogic* BlockScreenView::ReadyLogic() const {
    GUIFrameMgr* fm = FrameMgr();
    GUIFrame* frame = fm != nullptr ? fm->GetFrame(RES_ID) : nullptr;
    auto* logic = frame != nullptr ? dynamic_cast<BlockScreenFrameLogic*>(frame->Logic()) : nullptr;
    return logic != nullptr && logic->IsReady() ? logic : nullptr;
}

BlockScreenFrameLogic* BlockScreenView::AppliedLogic() {
    BlockScreenFrameLogic* logic = ReadyLogic();
    // The weak pointer tells a new logic from the one already served: a recreated frame gets the
    // counts again, while a known one is not switched anew on each call.
    if (logic == nullptr || appliedTo_.Get() == logic) return logic;
    // Before its transition in begins (which hides the icon) the frame is not given the counts yet.
    const GUIFrame* frame = logic->Owner();
    if (frame == nullptr || frame->State() == GUIFrame::FrameState::Loading ||
        frame->State() == GUIFrame::FrameState::Loaded)
        return nullptr;
    ApplyCounts(*logic);
    return logic;
}

// With counts of 2 and 1 gathered during loading, the raycast is switched on once and the icon
// delay starts now, not at the first request.
void BlockScreenView::ApplyCounts(BlockScreenFrameLogic& logic) {
    appliedTo_ = &logic;
    if (blockReferenceCount_ > 0)
        logic.BlockScreen();
    else
        logic.UnblockScreen();
    if (loadingIconReferenctCount_ > 0) logic.DelayShowLoadingIcon();
}

void BlockScreenView::BlockScreen(bool showLoadingIcon) {
    // This works on the old counts. At 0, ApplyCounts unblocks a new frame and the test below
    // blocks it; at 2, ApplyCounts has already blocked it and the test is skipped.
    BlockScreenFrameLogic* logic = AppliedLogic();
    if (blockReferenceCount_ == 0 && logic != nullptr) logic->BlockScreen();
    ++blockReferenceCount_;
    if (showLoadingIcon) {
        if (loadingIconReferenctCount_ == 0 && logic != nullptr) logic->DelayShowLoadingIcon();
        ++loadingIconReferenctCount_;
    }
    if (Logger::IsEnabled(Logger::LogLevel::Msg)) {
        Logger::LogMsg(
            "[BlockScreen] BlockScreen called, current reference count is {0}, loadingIcon reference "
            "count is {1}",
            blockReferenceCount_, loadingIconReferenctCount_);
    }
}

void BlockScreenView::UnBlockScreen(bool hideLoadingIcon) {
    BlockScreenFrameLogic* logic = AppliedLogic();
    // A count of 2 drops to 1 and the frame stays blocked. An unpaired call takes 0 to -1, which
    // is put back to 0.
    if (--blockReferenceCount_ <= 0) {
        blockReferenceCount_ = 0;
        // No block is left for a panel's Ready to remove: a later Ready must not take a request's block.
        panelTransitionOuts_ = 0;
        if (logic != nullptr) logic->UnblockScreen();
    }
    // The icon count drops only when the flag is true, so callers must pass the same flag here as
    // they gave to BlockScreen.
    if (hideLoadingIcon && --loadingIconReferenctCount_ <= 0) {
        loadingIconReferenctCount_ = 0;
        if (logic != nullptr) logic->HideLoadingIcon();
    }
    if (Logger::IsEnabled(Logger::LogLevel::Msg)) {
        Logger::LogMsg("[BlockScreen] UnblockScreen called, current reference count is {0}, loadingIcon "
                       "reference count is {1}",
                       blockReferenceCount_, loadingIconReferenctCount_);
    }
}

void BlockScreenView::OnFrameChanged(const GUIFrameInfoPtr& info, GUIFrame::FrameState state) {
    if (!info) return;
    GUIFrameMgr* fm = FrameMgr();
    if (fm == nullptr) return;
    if (info->ID == RES_ID) {
        (void)AppliedLogic();
        return;
    }
    // The null test keeps out a frame without a layer when "ui_panel" is not found either, as two
    // nulls would compare equal.
    if (info->Layer == nullptr || info->Layer != fm->GetGUIFrameLayer("ui_panel")) return;
    if (state == GUIFrame::FrameState::TransitionOut) {
        Logger::LogMsg("Block screen, frame transition out.");
        ++panelTransitionOuts_;
        BlockScreen(false);
    } else if (state == GUIFrame::FrameState::Ready && panelTransitionOuts_ > 0) {
        Logger::LogMsg("Unblock screen, new frame ready.");
        // Lowered before UnBlockScreen, which may set it to 0. With one transition out and a block
        // count of 1, the other order would end at -1.
        --panelTransitionOuts_;
        UnBlockScreen(false);
    }
}

} // namespace orn
