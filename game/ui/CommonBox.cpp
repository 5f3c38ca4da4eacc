/*
 * Finds the parts both boxes share, shows the buttons the data asks for and routes their clicks.
 * FindParts wires each button to OnButton with a pointer to a data member, not to an entry, so a
 * click reads the data current at that moment. ReleaseButtons undoes the wiring.
 */
#include "game/ui/CommonBox.h"

#include "game/ui/PriceButton.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {

void CommonBoxLogic::FindParts(eng::SceneObject& root) {
    titleText_ = ui::FindComp<eng::Text>(&root, "Title/Text");
    contentText_ = ui::FindComp<eng::Text>(&root, "Body/Content");
    remarkText_ = ui::FindComp<eng::Text>(&root, "Body/Remark");
    redeemer_ = ui::FindObj(&root, "Body/Redeemer");
    cancelButton_ = ui::FindComp<eng::Button>(&root, "BottomButtons/Cancel");
    confirmButton_ = ui::FindComp<eng::Button>(&root, "BottomButtons/Confirm");
    purchaseButton_ = ui::FindComp<PriceButton>(&root, "BottomButtons/Purchase");
    // The weak handles let ReleaseButtons tell whether a button still exists when the frame is
    // torn down; the raw pointers cannot.
    cancelWeak_ = cancelButton_;
    confirmWeak_ = confirmButton_;
    purchaseWeak_ = purchaseButton_;
    if (cancelButton_)
        cancelButton_->onClick.AddListener([this] { OnButton(&CommonBoxData::CancelButtonData); });
    if (confirmButton_)
        confirmButton_->onClick.AddListener([this] { OnButton(&CommonBoxData::ConfirmButtonData); });
    if (purchaseButton_)
        purchaseButton_->SetClickCallback([this] { OnButton(&CommonBoxData::PurchaseButtonData); });
}

void CommonBoxLogic::ShowButtons(const CommonBoxData& d) {
    auto caption = [](eng::Button* b, const CommonBoxData::ButtonPtr& e) {
        if (b == nullptr) return;
        // A null entry hides the button, so its old caption can stay.
        b->sceneObject()->SetActive(e != nullptr);
        if (!e) return;
        if (auto* t = ui::FindComp<eng::Text>(b->sceneObject(), "IconText/Text")) t->SetText(e->ButtonText);
    };
    caption(cancelButton_, d.CancelButtonData);
    caption(confirmButton_, d.ConfirmButtonData);
    if (purchaseButton_) {
        if (d.PurchaseButtonData)
            purchaseButton_->SetData(d.PurchaseButtonData->ButtonText, d.PurchaseButtonData->RedeemerData);
        purchaseButton_->sceneObject()->SetActive(d.PurchaseButtonData != nullptr);
    }
}

void CommonBoxLogic::ReleaseButtons() {
    // The callbacks capture `this`, so a button that outlives this logic must not keep them.
    if (eng::Button* b = cancelWeak_.Get()) b->onClick.RemoveAllListeners();
    if (eng::Button* b = confirmWeak_.Get()) b->onClick.RemoveAllListeners();
    if (PriceButton* p = purchaseWeak_.Get()) p->SetClickCallback(nullptr);
    cancelButton_ = confirmButton_ = nullptr;
    purchaseButton_ = nullptr;
}

} // namespace skarn
