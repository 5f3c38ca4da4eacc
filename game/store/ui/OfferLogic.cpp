/*
 * Shows the player's offers as tabs with one selected offer, and buys it. Select stores the tab
 * position and Redraw rebuilds everything from a fresh list of the model, so the position is
 * clamped each time. A frame-state handler lets the home and garage screens bring the popup up
 * when the model's flags ask for it. Buy posts one request at a time; its answer removes the
 * offer, updates the badge and top bar, closes the frame and presents the rewards. Unbind undoes
 * the registrations made in OnRootLoaded.
 */
#include "game/store/ui/OfferLogic.h"

#include <algorithm>
#include <limits>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "game/data/HomeStoreSeams.h"
#include "game/data/RedeemerData.h"
#include "game/data/Tables.h"
#include "game/economy/IapModel.h"
#include "game/economy/OfferModel.h"
#include "game/rooms/RoomSeams.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/services/ServiceHelper.h"
#include "game/services/Timer.h"
#include "game/social/user/UserController.h"
#include "game/store/StorePurchase.h"
#include "game/store/ui/StoreCells.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/item_store.pb.h"

namespace skarn {
namespace {

using cells::Show;

OfferModel* Offers() {
    return seams::FirstModel<OfferModel>();
}

// Follows the object names in the layout: tab 0 is "Item", tab 1 is "Item (1)", tab 2 is "Item
// (2)".
std::string TabName(int i) {
    return i == 0 ? std::string("Item") : "Item (" + std::to_string(i) + ")";
}

struct PricePair {
    std::string text;
    std::string icon;
};

// Gives the regular or the sale price as text and icon. No value means that this price does not
// exist, which SetPrice uses to tell whether there is a sale; a "free" offer also gives none.
std::optional<PricePair> PriceOf(const proto::UserOffer& o, bool sale) {
    if (o.pricetype() == "IAP") {
        const std::string& product = sale ? o.salepriceproduct() : o.priceproduct();
        if (product.empty()) return std::nullopt;
        auto* iap = seams::FirstModel<IapModel>();
        // Without the purchase model the raw product id is shown, and the icon is empty because
        // the text is the whole price.
        return PricePair{iap ? iap->GetDisplayName(product) : product, ""};
    }
    if (o.pricetype() == "redeemer") {
        const auto& list = sale ? o.salepriceredeemer() : o.priceredeemer();
        if (list.empty()) return std::nullopt;
        // Only the first entry of the list is shown as the price. An id missing from the table
        // keeps its quantity and loses just the icon.
        const redeemers::Ptr row = redeemers::GetById(list.Get(0).id());
        return PricePair{std::to_string(list.Get(0).quantity()), row ? row->icon_small : std::string()};
    }
    return std::nullopt;
}

// Created at 1000 with a duration of 3600, an offer ends at 4600. A sum that overflows is pinned
// to the side it ran over: a positive duration gives the largest time and a negative one the
// smallest, so a huge duration doesn't wrap into the past.
std::int64_t EndOf(const proto::UserOffer& o) {
    const auto end = orn::CheckedAdd<std::int64_t>(o.createdat(), o.validduration());
    if (end) return *end;
    return o.validduration() > 0 ? std::numeric_limits<std::int64_t>::max()
                                 : std::numeric_limits<std::int64_t>::min();
}

} // namespace

OfferLogic::~OfferLogic() {
    // Covers a logic that is destroyed without OnDestroy; after OnDestroy, bound_ is already false
    // and the state handler is not removed twice.
    Unbind();
}

void OfferLogic::OpenOfferPopup() {
    OfferModel* offers = Offers();
    // Without an offer the frame would open on hidden content, so it is not opened at all.
    if (offers == nullptr || !offers->HasOffer()) return;
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Open(RES_ID);
}

void OfferLogic::OnRootLoaded(const std::string&, std::int32_t) {
    eng::SceneObject* root = Owner() ? Owner()->Root() : nullptr;
    content_ = ui::FindObj(root, "Content");
    left_ = ui::FindObj(content_.Get(), "Left");
    // Each listener captures its own tab number by value. Tabs absent from the layout are passed
    // over.
    for (int i = 0; i < TAB_COUNT; ++i)
        if (auto* b = ui::FindComp<eng::Button>(left_.Get(), TabName(i)))
            b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this, i] { Select(i); }));
    // bound_ keeps a second root load from adding the state handler again, which would leave the
    // first one's id lost and impossible to remove.
    if (orn::GUIFrameMgr* fm = seams::FrameMgr(); fm != nullptr && !bound_) {
        stateHandler_ = fm->AddStateChangedHandler(
            orn::SafeAction::Wrap<const orn::GUIFrameInfoPtr&, orn::GUIFrame::FrameState>(
                this, [this](const orn::GUIFrameInfoPtr& info, orn::GUIFrame::FrameState s) {
                    OnFrameState(info, s);
                }));
        bound_ = true;
    }
}

void OfferLogic::OnFrameState(const orn::GUIFrameInfoPtr& info, orn::GUIFrame::FrameState state) {
    // Only the moment a frame becomes ready counts; its other states are ignored.
    if (!info || state != orn::GUIFrame::FrameState::Ready) return;
    OfferModel* offers = Offers();
    if (offers == nullptr || !offers->HasOffer()) return;
    // Each screen has its own flag, so a popup meant for the garage does not appear at home. The
    // flags are left set here, since OnTransitionInBegin reads them to find the tab.
    if ((info->ID == "ui_home" && offers->popupInHome) || (info->ID == "ui_garage" && offers->popupInGarage))
        OpenOfferPopup();
}

void OfferLogic::OnTransitionInBegin() {
    OfferModel* offers = Offers();
    // With neither flag set, the popup was not asked for by the model, and activeIndex is not
    // consulted.
    if (offers == nullptr || (!offers->popupInHome && !offers->popupInGarage)) {
        Select(0);
        return;
    }
    // activeIndex counts held offers; the tabs show valid ones.
    int position = 0;
    const auto& held = offers->Offers();
    if (held && offers->activeIndex >= 0 && static_cast<std::size_t>(offers->activeIndex) < held->size()) {
        // The two lists are matched by set id. If the first of three held offers is no longer
        // valid, activeIndex 2 becomes position 1. An offer not found among the valid ones leaves
        // position 0.
        const std::string& id = (*held)[static_cast<std::size_t>(offers->activeIndex)].setid();
        const OfferModel::OfferList valid = offers->GetOffers();
        for (std::size_t i = 0; i < valid.size(); ++i)
            if (valid[i].setid() == id) {
                position = static_cast<int>(i);
                break;
            }
    }
    Select(position);
    // The request is used up, so the next ready home or garage frame does not open the popup
    // again.
    offers->popupInHome = false;
    offers->popupInGarage = false;
}

void OfferLogic::OnDestroy() {
    Unbind();
}

void OfferLogic::Unbind() {
    for (int i = 0; i < TAB_COUNT; ++i)
        if (auto* b = ui::FindComp<eng::Button>(left_.Get(), TabName(i))) b->onClick.RemoveAllListeners();
    // The handler id is meaningful only while bound_ is true, so the two are always used together.
    if (bound_) {
        if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->RemoveStateChangedHandler(stateHandler_);
        bound_ = false;
    }
}

void OfferLogic::Select(int position) {
    selectedIndex_ = position;
    Redraw();
}

void OfferLogic::Redraw() {
    OfferModel* model = Offers();
    // A copy of the list, which must outlive the reference to the selected offer taken from it
    // below.
    const OfferModel::OfferList offers = model ? model->GetOffers() : OfferModel::OfferList{};
    eng::SceneObject* content = content_.Get();
    if (offers.empty()) {
        Show(content, false);
        Show(left_.Get(), false);
        return;
    }
    Show(content, true);
    Show(left_.Get(), true);
    // The list may have shrunk since the tab was chosen: position 2 with two offers left becomes
    // 1. The empty list has returned above, so the upper bound is never negative.
    selectedIndex_ = std::clamp(selectedIndex_, 0, static_cast<int>(offers.size()) - 1);
    const proto::UserOffer& offer = offers[static_cast<std::size_t>(selectedIndex_)];

    eng::SceneObject* mask = ui::FindObj(content, "Body/Mask");
    eng::SceneObject* timerObj = ui::FindObj(content, "timer");
    // A duration of 0 marks an offer without a time limit, which has no timer.
    if (offer.validduration() != 0) {
        Show(timerObj, true);
        if (auto* timer = timerObj ? timerObj->GetComponent<Timer>() : nullptr) {
            // The timer may fire after the popup has been destroyed, so it holds the mask weakly.
            // When the time runs out the mask covers the offer.
            eng::Weak<eng::SceneObject> weakMask(mask);
            timer->SetCountDownEndCallback([weakMask] { ui::SetActive(weakMask.Get(), true); });
            timer->SetCountDownAndStart(EndOf(offer), "");
        }
    } else {
        Show(timerObj, false);
    }
    eng::SceneObject* label = ui::FindObj(content, "Body/Label");
    if (offer.label().empty()) {
        Show(label, false);
    } else {
        Show(label, true);
        cells::SetText(ui::FindObj(label, "Text"), offer.label());
        eng::Weak<eng::SceneObject> weakLabel(label);
        // The layout is rebuilt at the end of the frame, after the new label text is in place, so
        // the label takes the size of its text. The weak handle covers a popup closed within the
        // same frame.
        orn::CoroutineMgr::EndOfFrame([weakLabel] {
            if (auto* rt = weakLabel.Get() ? dynamic_cast<eng::RectTransform*>(weakLabel.Get()->transform())
                                           : nullptr)
                eng::RebuildNow(rt);
        });
    }
    cells::SetText(ui::FindObj(content, "Title/Text"), offer.title());
    if (!offer.content().empty())
        cells::FillSlots(content, "Body/Bg/Slot", cells::PackContents(offer.content()), offer.hidequantity());

    eng::SceneObject* button = ui::FindObj(content, "Body/ButtonBuy");
    SetPrice(button, offer);
    if (auto* b = button ? button->GetComponent<eng::Button>() : nullptr) {
        // Redraw runs for each tab change; without this, one tap would also run the handlers of
        // offers shown before.
        b->onClick.RemoveAllListeners();
        // The id and price type are copied, as the offer belongs to a list that ends with this
        // function.
        b->onClick.AddListener(orn::SafeAction::Wrap<>(
            this, [this, id = offer.setid(), type = offer.pricetype()] { Buy(id, type); }));
    }
    Show(mask, false);

    for (int i = 0; i < TAB_COUNT; ++i) {
        eng::SceneObject* tab = ui::FindObj(left_.Get(), TabName(i));
        // With two offers, tabs 0 and 1 are shown and the rest hidden; hidden tabs get no icon.
        const bool shown = i < static_cast<int>(offers.size());
        Show(tab, shown);
        if (shown) cells::SetImage(ui::FindObj(tab, "Icon"), offers[static_cast<std::size_t>(i)].icon());
        Show(ui::FindObj(tab, "Selected"), i == selectedIndex_);
    }
}

void OfferLogic::SetPrice(eng::SceneObject* button, const proto::UserOffer& offer) {
    // All four layouts are hidden first, because the button is reused between offers and exactly
    // one layout, or none when no price is found, is shown afterwards.
    for (const char* n : {"Price", "Prices", "Prices2", "Free"})
        Show(ui::FindObj(button, n), false);
    if (offer.pricetype() == "free") {
        Show(ui::FindObj(button, "Free"), true);
        return;
    }
    const std::optional<PricePair> regular = PriceOf(offer, false);
    const std::optional<PricePair> sale = PriceOf(offer, true);
    // A sale price decides the layout: both prices are shown together, and a missing regular price
    // leaves its field blank.
    if (sale) {
        eng::SceneObject* prices = ui::FindObj(button, "Prices");
        Show(prices, true);
        cells::SetPriceTextIcon(ui::FindObj(prices, "Raw"), regular ? regular->text : std::string(),
                                regular ? regular->icon : std::string());
        cells::SetPriceTextIcon(ui::FindObj(prices, "Sale"), sale->text, sale->icon);
    } else if (regular) {
        eng::SceneObject* price = ui::FindObj(button, "Price");
        Show(price, true);
        cells::SetPriceTextIcon(price, regular->text, regular->icon);
    }
}

void OfferLogic::Buy(const std::string& setId, const std::string& priceType) {
    // One purchase at a time: taps are dropped until the answer has cleared the flag.
    if (buying_) return;
    if (priceType == "IAP") {
        // There is no payment step: an in-app offer cannot be paid for.
        orn::Logger::LogWarning("iap purchase not available:{0}", setId);
        orn::NetHooks::Toast().ShowToast(seams::LocString("ID_STORE_PAYMENT_NOT_AVAILABLE_TOAST"));
        return;
    }
    orn::HttpRouter* router = seams::HttpRouter();
    if (router == nullptr) {
        orn::Logger::LogError("no http router for:{0}", BUY_PATH);
        return;
    }
    // The button's position is stored at the tap, because the rewards are presented from it after
    // the frame has been told to close. Without a button it stays at zero.
    originX_ = originY_ = 0.0f;
    if (eng::SceneObject* b = ui::FindObj(content_.Get(), "Body/ButtonBuy")) {
        const eng::Vector3 p = b->transform()->position();
        originX_ = p.x;
        originY_ = p.y;
    }
    proto::OfferBuyReq req;
    req.set_setid(setId);
    // Set before the post, so that an answer handled during the call still leaves it cleared.
    buying_ = true;
    router->PostPbMsg(BUY_PATH, req,
                      orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                          this, [this, setId](orn::HttpRequest& q, orn::HttpResponse& rsp) {
                              OnBuyAnswer(setId, q, rsp);
                          }));
}

void OfferLogic::OnBuyAnswer(const std::string& setId, orn::HttpRequest& req, orn::HttpResponse& rsp) {
    // Cleared before any check, so that a failed or undecodable answer leaves the offer open to
    // another try.
    buying_ = false;
    if (!rsp.OK()) {
        orn::Logger::LogError("buy offer failed: [uri]{0}, [method]{1}, [errcode]{2}, [httpcode]{3}", req.Uri,
                              req.Method, rsp.ErrorCode, rsp.HttpCode);
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    const std::optional<proto::OfferBuyRes> res = rsp.PbMsg<proto::OfferBuyRes>();
    if (!res) {
        orn::Logger::LogError("decode offer buy failed");
        return;
    }
    OfferModel* model = Offers();
    // The removed offer is kept, as its contents are the rewards presented at the end. This comes
    // before the count and the top bar, which should no longer include it.
    std::optional<proto::UserOffer> removed = model ? model->RemoveOffer(setId) : std::nullopt;
    if (model != nullptr)
        if (NotificationCountService* n = ServiceHelper::notificationCountService())
            n->SetNotificationCount(
                GameNotificationIDs::OFFER,
                static_cast<std::int32_t>(std::min<std::size_t>(model->GetOffers().size(), INT32_MAX)));
    if (ITopBar* bar = seams::TopBar()) bar->UpdateOfferBtn();
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(RES_ID, nullptr, true);
    IRewardPresenter* presenter = seams::RewardPresenter();
    if (!removed || presenter == nullptr) {
        // Nothing to present: the answer's balances still hold.
        if (!removed) orn::Logger::LogWarning("bought offer not held:{0}", setId);
        // The presenter is given the answer's base data on the normal path; here it is applied
        // directly, so the player's balances still change.
        UserController::OnRefreshBaseProperty(&res->base());
        return;
    }
    presenter->OnPlayerGetNewRedeemers(RedeemerDataHelper::ParseRedeemerDataList(&removed->content()),
                                       res->base(), "", eng::Vector3(originX_, originY_, 0.0f));
}

} // namespace skarn
