/*
 * Opens the dialog through the frame manager, reusing a frame that already carries this logic or
 * building a new one, and fills it with the icon, the count and two callbacks. The widgets are
 * found in OnRootLoaded, so a new frame gets its data from the callback passed to the manager's
 * Open. A click picks one stored callback and hands it to Close, which waits, closes the frame and
 * then runs it.
 */
#include "game/garage/ui/BlueprintConfirmDialogLogic.h"

#include <string>

#include "framework/core/app/SafeAction.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "game/data/Tables.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {

void BlueprintConfirmDialogLogic::Open(const RedeemerData& blueprint, Action confirm, Action cancel) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    orn::GUIFrame* f = fm->GetFrame(RES_ID);
    // A frame with no logic, or with logic of another type, fails the cast and falls through to
    // building a new one.
    if (auto* logic = f ? dynamic_cast<BlueprintConfirmDialogLogic*>(f->Logic()) : nullptr) {
        logic->SetData(blueprint, std::move(confirm), std::move(cancel));
        fm->Open(RES_ID);
        return;
    }
    auto logic = std::make_shared<BlueprintConfirmDialogLogic>();
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = RES_ID;
    info->ClosedType = orn::GUIFrameClosedType::Destroy;
    info->Layer = fm->GetGUIFrameLayer(LAYER);
    info->Logic = logic;
    // The callback must not keep the dialog alive, so it holds a weak handle and touches the raw
    // pointer only while that handle still resolves.
    eng::Weak<eng::Tracked> weak(logic.get());
    BlueprintConfirmDialogLogic* raw = logic.get();
    fm->Open(info, [weak, raw, blueprint, confirm = std::move(confirm), cancel = std::move(cancel)] {
        if (weak.Get()) raw->SetData(blueprint, confirm, cancel);
    });
}

void BlueprintConfirmDialogLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (err != 0 || root == nullptr) return;
    icon_ = ui::FindComp<orn::OrnImage>(root, "Body/Redeemer/IconBG/Icon");
    quantity_ = ui::FindComp<eng::Text>(root, "Body/Redeemer/Quantity");
    cancelBtn_ = ui::FindComp<eng::Button>(root, "BottomButtons/Cancel");
    confirmBtn_ = ui::FindComp<eng::Button>(root, "BottomButtons/Confirm");
    if (eng::Button* b = confirmBtn_.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnClick(true); }));
    if (eng::Button* b = cancelBtn_.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnClick(false); }));
}

void BlueprintConfirmDialogLogic::OnDestroy() {
    if (eng::Button* b = confirmBtn_.Get()) b->onClick.RemoveAllListeners();
    if (eng::Button* b = cancelBtn_.Get()) b->onClick.RemoveAllListeners();
}

void BlueprintConfirmDialogLogic::SetData(const RedeemerData& blueprint, Action confirm, Action cancel) {
    // An empty ID or a missing row leaves the icon as it was.
    if (redeemers::Ptr row = blueprint.ID.empty() ? nullptr : redeemers::GetById(blueprint.ID))
        if (orn::OrnImage* icon = icon_.Get()) icon->SetAssetName(row->icon_large);
    if (eng::Text* q = quantity_.Get()) q->SetText(std::to_string(blueprint.Quantity));
    confirm_ = std::move(confirm);
    cancel_ = std::move(cancel);
    // A reused dialog still has its buttons disabled from the last click, and OnClick would ignore
    // them.
    SetButtonsInteractable(true);
}

void BlueprintConfirmDialogLogic::SetButtonsInteractable(bool v) {
    for (eng::Button* b : {confirmBtn_.Get(), cancelBtn_.Get()})
        if (b) b->SetInteractable(v);
}

void BlueprintConfirmDialogLogic::OnClick(bool confirm) {
    // One click per showing: a second one inside the delay would run the purchase or unlock twice.
    if ((confirmBtn_.Get() && !confirmBtn_.Get()->interactable()) ||
        (cancelBtn_.Get() && !cancelBtn_.Get()->interactable()))
        return;
    SetButtonsInteractable(false);
    // Close gets a copy of the callback, so a SetData during the delay does not change what this
    // click runs.
    Close(confirm ? confirm_ : cancel_);
}

void BlueprintConfirmDialogLogic::Close(Action next) {
    orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this,
                                                          [next = std::move(next)] {
                                                              // The close comes first, so an action that opens
                                                              // this dialog again is not undone by it. The action
                                                              // lives in the closure and needs nothing from the
                                                              // dialog.
                                                              if (orn::GUIFrameMgr* fm = seams::FrameMgr())
                                                                  fm->Close(RES_ID, nullptr, true);
                                                              if (next) next();
                                                          }),
                                  CLOSE_DELAY_MS);
}

} // namespace skarn
