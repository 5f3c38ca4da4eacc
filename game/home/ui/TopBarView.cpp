/*
 * Lets other screens reach the top bar without holding its frame or logic. Each call looks the
 * frame up afresh through the frame manager, so no pointer is kept that could outlive the frame.
 * Calls that find no usable frame do nothing or return a neutral value.
 */
#include "game/home/ui/TopBarView.h"

#include <memory>

#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/home/TopBarModel.h"
#include "game/home/ui/TopBarFrameLogic.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"

namespace skarn {
namespace {

using FS = orn::GUIFrame::FrameState;

} // namespace

// Also null when there is no frame manager or the frame's logic is of another type.
TopBarFrameLogic* TopBarView::Logic(bool readyOnly) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm ? fm->GetFrame(RES_ID) : nullptr;
    if (f == nullptr || (readyOnly && f->State() != FS::Ready)) return nullptr;
    return dynamic_cast<TopBarFrameLogic*>(f->Logic());
}

void TopBarView::RegisterTopBarStyle(const std::string& frameId, TopBarStyle style,
                                     const std::string& title) {
    // Stored before the refresh below, so UpdateStyle can read the new entry. With the bar not
    // displayed, the entry just stays in the model.
    if (auto* model = seams::FirstModel<TopBarModel>()) {
        model->AddFrameTopbarStyle(frameId, style);
        model->AddFrameTopbarTitle(frameId, title);
    }
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm ? fm->GetFrame(RES_ID) : nullptr;
    if (f == nullptr || !f->IsDisplayed()) return;
    if (auto* logic = dynamic_cast<TopBarFrameLogic*>(f->Logic())) logic->UpdateStyle();
}

void TopBarView::OpenFrame() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    orn::GUIFrame* f = fm->GetFrame(RES_ID);
    if (f == nullptr) {
        auto info = std::make_shared<orn::GUIFrameInfo>();
        info->ID = RES_ID;
        info->Layer = fm->GetGUIFrameLayer(LAYER);
        info->Persistent = false;
        info->Logic = std::make_shared<TopBarFrameLogic>();
        fm->Open(info);
        return;
    }
    // Already open or opening, or no info to reopen with. In other states, such as a running out
    // transition, the frame is opened again with its existing info and logic.
    if (f->State() == FS::TransitionIn || f->State() == FS::Ready || !f->FrameInfo()) return;
    const orn::GUIFrameInfoPtr info = f->FrameInfo();
    fm->Open(info);
}

eng::Vector2 TopBarView::GetResourceScreenPoint(const std::string& resourceId) {
    TopBarFrameLogic* logic = Logic(true);
    return logic ? logic->GetResourceScreenPoint(resourceId) : eng::Vector2::zero();
}

void TopBarView::PlayResourceGlowAnim(const std::string& resourceId) {
    if (TopBarFrameLogic* logic = Logic(true)) logic->PlayResourceGlow(resourceId);
}

void TopBarView::UpdateOfferBtn() {
    if (TopBarFrameLogic* logic = Logic(false)) logic->UpdateOfferBtn();
}

} // namespace skarn
