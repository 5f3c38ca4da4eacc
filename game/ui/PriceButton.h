#pragma once
// A purchase button: a caption and a price in one redeemer, with the gold or the other-currency background,
// the price in its not-enough form when the player holds too little, and the currency's icon. While enabled
// it refreshes itself on every change of the player's "resource" holdings. Main thread only.
// - A click runs the callback whatever the player holds; without `btnPrice` nothing is clickable.
// - An id unknown to the table: the text follows the not-enough rule, the background the id rule, and the
//   icon is given the empty name (its default image).
#include <functional>
#include <string>

#include "framework/core/events/HandlerSet.h"
#include "game/data/RedeemerData.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace orn {
class OrnImage;
class Event;
} // namespace orn

namespace skarn {

class PriceButton : public eng::Behaviour {
public:
    static constexpr const char* RESOURCE_TYPE = "resource";

    void SetData(const std::string& content, RedeemerDataPtr price);
    void SetClickCallback(std::function<void()> cb) { clickCallback = std::move(cb); }
    void UpdateView();

    const RedeemerDataPtr& price() const { return price_; }

    // Parts, set by the asset.
    eng::Ref<eng::Text> txtContent;
    eng::Ref<orn::OrnImage> imgIcon;
    eng::Ref<eng::Text> txtPrice;
    eng::Ref<eng::SceneObject> imgCommonBG;
    eng::Ref<eng::SceneObject> imgDiamondBG;
    eng::Ref<eng::Button> btnPrice;

    std::function<void()> clickCallback;
    std::string buttonContent;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void VisitRefs(eng::RefVisitor& v) override {
        v(txtContent, imgIcon, txtPrice, imgCommonBG, imgDiamondBG, btnPrice);
    }

    // The event the button listens to.
    static std::string ChangeEventName();

private:
    void OnResourceChanged(const orn::Event& e);
    void OnClick();

    // Copied by Instantiate: a copy starts with nothing registered.
    struct Listening : orn::HandlerSet {
        Listening() : orn::HandlerSet(&seams::GameBus) {}
        Listening(const Listening&) : Listening() {}
    };

    // The click listener this button added, on its own button; a copy has added none yet (the original's
    // button and listener stay the original's).
    struct ClickHook {
        eng::Weak<eng::Button> button;
        eng::ListenerId id{};
        ClickHook() = default;
        ClickHook(const ClickHook&) {}
        ClickHook& operator=(const ClickHook&) { return *this; }
    };

    RedeemerDataPtr price_;
    Listening listening_;
    ClickHook click_;
};

} // namespace skarn
