#pragma once
// The logic of the offers frame "ui_offer": up to five tabs of valid offers on the left, the selected offer
// (title, label, count-down, contents, price) and its buy button, which posts "/offer/buy".
// - Pops itself up when "ui_home" (or "ui_garage") reaches Ready while a pushed offer asked for it.
// - The offer to select on a pop-up is the held offer at OfferModel.activeIndex, looked up by id among the
//   valid ones (else the first); a selection past the valid offers is clamped.
// - An "IAP" offer cannot be paid here: it shows "ID_STORE_PAYMENT_NOT_AVAILABLE_TOAST" and posts nothing.
// One
//   purchase is in flight at a time.
// - An answer for an offer no longer held applies its Base in full and shows nothing ("bought offer not
//   held:").
// Main thread only; the frame is only deactivated on close.
#include <cstdint>
#include <string>

#include "framework/net/http/HttpRequest.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
} // namespace eng
namespace proto {
class UserOffer;
} // namespace proto

namespace skarn {

class OfferLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_offer";
    static constexpr const char* BUY_PATH = "/offer/buy";
    static constexpr int TAB_COUNT = 5;

    ~OfferLogic() override;

    // Opens "ui_offer" by id when the offer model has an offer; nothing without one (or without a model).
    static void OpenOfferPopup();

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnDestroy() override;

    // Selects a position among the valid offers and redraws, as a tab click does.
    void Select(int position);
    int SelectedIndex() const { return selectedIndex_; }
    bool BuyInFlight() const { return buying_; }

private:
    void Redraw();
    void SetPrice(eng::SceneObject* button, const proto::UserOffer& offer);
    void Buy(const std::string& setId, const std::string& priceType);
    void OnBuyAnswer(const std::string& setId, orn::HttpRequest& req, orn::HttpResponse& rsp);
    void OnFrameState(const orn::GUIFrameInfoPtr& info, orn::GUIFrame::FrameState state);
    void Unbind();

    eng::Weak<eng::SceneObject> content_;
    eng::Weak<eng::SceneObject> left_;
    int selectedIndex_ = 0;
    bool buying_ = false;
    bool bound_ = false;
    orn::GUIFrameMgr::HandlerId stateHandler_ = 0;
    float originX_ = 0.0f, originY_ = 0.0f;
};

} // namespace skarn
