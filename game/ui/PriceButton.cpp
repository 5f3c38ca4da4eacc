/*
 * Paints a purchase button from a stored caption and price, and wires it to clicks and to
 * inventory changes. SetData stores both values and repaints through UpdateView; while the
 * component is enabled, the resource event lands in the same UpdateView, so the look is worked out
 * again from price_ and the current holdings. The event registration comes and goes with enable
 * and disable, while the click listener is added on enable and stays until destroy.
 */
#include "game/ui/PriceButton.h"

#include "framework/core/app/App.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/ToText.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {
std::string PriceButton::ChangeEventName() {
    return orn::GameGeneralEvents::RedeemerDictChanged(RESOURCE_TYPE);
}

void PriceButton::SetData(const std::string& content, RedeemerDataPtr price) {
    buttonContent = content;
    price_ = std::move(price);
    UpdateView();
}

// With a null price only the caption is updated; the price text, backgrounds and icon keep what
// the last price gave them.
void PriceButton::UpdateView() {
    if (txtContent && txtContent->text() != buttonContent) txtContent->SetText(buttonContent);
    if (!price_) return;
    const bool gold = price_->ID == "resource_gold";
    if (imgCommonBG) imgCommonBG->SetActive(gold);
    if (imgDiamondBG) imgDiamondBG->SetActive(!gold);
    // Only the sign counts: -1 picks the not-enough format, 0 or more the plain quantity.
    const std::int32_t diff = UserInventoryHelper::CheckIsRedeemerEnough(price_.get());
    if (txtPrice) {
        txtPrice->SetText(diff < 0
                              ? seams::LocFormatString("ID_COMMON_PRICE_BUTTON_REDEEMER_NOT_ENOUGH_FORMAT",
                                                       price_->Quantity)
                              : orn::ToText(price_->Quantity));
    }
    if (imgIcon) {
        imgIcon->sceneObject()->SetActive(true);
        redeemers::Ptr row = price_->Config();
        imgIcon->SetAssetName(row ? row->icon_small : std::string());
    }
}

void PriceButton::OnEnable() {
    // The hook outlives a disable, so enabling again finds it set and adds no second listener,
    // which would run the callback twice per click.
    if (btnPrice && click_.button.Get() == nullptr) {
        click_.button = btnPrice.Get();
        click_.id = btnPrice->onClick.AddListener([this] { OnClick(); });
    }
    listening_.Register({{ChangeEventName(), {this, &PriceButton::OnResourceChanged}}});
}

void PriceButton::OnDisable() {
    listening_.Unregister();
}

void PriceButton::OnDestroy() {
    if (eng::Button* b = click_.button.Get()) b->onClick.RemoveListener(click_.id);
    click_.button = nullptr;
    click_.id = {};
}

void PriceButton::OnResourceChanged(const orn::Event&) {
    UpdateView();
}

void PriceButton::OnClick() {
    if (clickCallback) clickCallback();
}

} // namespace skarn
