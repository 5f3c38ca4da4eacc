/*
 * Turns the store configuration into a strip of pages, rebuilt after each successful metadata
 * refresh and moved by tab clicks and drags. Showing the screen starts a chain of refreshes; the
 * last good answer builds the pages, and a selection on the next frame slides the strip to one of
 * them. Page index, tab index, link target and strip position all follow the order in which pages
 * were built, so they are cleared and filled together. Answers that arrive late are recognised by
 * a generation number and dropped. Scene objects are held through weak handles and looked up again
 * at each use, because a page can be destroyed while timers and clicks still refer to it.
 */
#include "game/store/ui/StoreLogic.h"

#include <algorithm>
#include <string_view>

#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/input/InputAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/scene/TransformExtension.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/res/metadata/MetadataService.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "game/data/RedeemerData.h"
#include "game/data/Tables.h"
#include "game/economy/StoreGoodsModel.h"
#include "game/economy/StoreModel.h"
#include "game/garage/GarageSeams.h"
#include "game/rooms/RoomSeams.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/services/ServiceHelper.h"
#include "game/services/Timer.h"
#include "game/store/StorePurchase.h"
#include "game/store/ui/StoreCells.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace skarn {
namespace {

using orn::CoroutineMgr;

using cells::SetImage;
using cells::Show;

void SetTextOn(eng::SceneObject* o, const std::string& text) {
    cells::SetText(o, text);
}

StoreModel* Store() {
    return seams::FirstModel<StoreModel>();
}

// Names the cell for a slot of the regular page: 0 gives "Item", 1 gives "Item (1)", and 3, the
// last slot, gives "Item (3)". These must match the node names in the page template, or the slot
// is not found and nothing is placed in it.
std::string RegularCellName(int index) {
    return index == 0 ? std::string("Item") : "Item (" + std::to_string(index) + ")";
}

} // namespace

IStorePurchase* seams::StorePurchase() {
    return seams::FirstController<IStorePurchase>();
}

StoreLogic* StoreLogic::Live() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm ? fm->GetFrame(RES_ID) : nullptr;
    return f ? dynamic_cast<StoreLogic*>(f->Logic()) : nullptr;
}

// A given refresher is kept as it is. Otherwise a default one forwards to MetadataService and
// passes on just the error code. With no service it answers -1 at once, from inside the call, so
// callers must be ready for an answer before the call returns.
StoreLogic::StoreLogic(Refresher refresher)
    : refresher_(std::move(refresher)), isHandlerRegistered_(&seams::GameBus) {
    if (refresher_) return;
    refresher_ = [](const std::string& name, std::function<void(int)> done) {
        auto* svc = seams::FirstService<orn::MetadataService>();
        if (svc == nullptr) {
            orn::Logger::LogError("no MetadataService");
            done(-1);
            return;
        }
        svc->RefreshMetadata(name, false,
                             [done = std::move(done)](const std::string&, int err) { done(err); });
    };
}

// Both timers can still be pending here if the logic goes away without a completed transition out.
StoreLogic::~StoreLogic() {
    CoroutineMgr::ClearTimeout(giveUp_);
    CoroutineMgr::ClearTimeout(selectNextFrame_);
}

// ---- life-cycle

void StoreLogic::OnRootLoaded(const std::string&, std::int32_t) {
    if (ITopBar* bar = seams::TopBar())
        bar->RegisterTopBarStyle(RES_ID, ITopBar::TopBarStyle::PanelTitle, "");
    CacheReferences();
}

// Finds the parts of the loaded frame that the other methods use. Without a root nothing is set,
// and the handles stay empty; the methods that use them test for that.
void StoreLogic::CacheReferences() {
    eng::SceneObject* root = Owner() ? Owner()->Root() : nullptr;
    if (root == nullptr) return;
    eng::SceneObject* content = ui::FindObj(root, "Content");
    rt_ = content ? dynamic_cast<eng::RectTransform*>(content->transform()) : nullptr;
    if (content != nullptr) {
        auto* tw = content->GetComponent<eng::TweenPosition>();
        // An existing tween on the strip is reused, so loading the root again does not stack a
        // second one that would fight over the position.
        if (tw == nullptr) tw = content->AddComponent<eng::TweenPosition>();
        tw->method = eng::TweenMethod::EaseInOut;
        tw->duration = TWEEN_SECONDS;
        tween_ = tw;
    }
    pageBundle_ = ui::FindObj(root, "page_bundle");
    pageRegular_ = ui::FindObj(root, "page_regular");
    pageSingle_ = ui::FindObj(root, "page_single");
    bottom_ = ui::FindObj(root, "Bottom");
    bottomAnim_ = bottom_.Get() ? bottom_.Get()->GetComponent<eng::Animator>() : nullptr;
    bottomBtn_ = ui::FindObj(root, "BottomBtn");
    loading_ = ui::FindObj(root, "Loading");
    loadMetadataErrText_ = ui::FindObj(root, "LoadMetadataErrText");
}

// Handlers are registered before the refresh starts, so an invalid-metadata event raised while it
// runs is already heard.
void StoreLogic::OnTransitionInBegin() {
    RegisterHandlers();
    RefreshMetadata();
    if (IShowroom* room = seams::Showroom()) {
        room->ChangeCameraFocusPos(IShowroom::CamFocusPos::CarMiddle, true, nullptr);
        room->EnableCarModel(false, false, false);
    }
}

void StoreLogic::OnTransitionOutBegin() {
    if (eng::Animator* a = bottomAnim_.Get()) a->SetTrigger("Out");
}

// Ends the visit once the screen is out of view. The generation is raised before the timers and
// pages go, so an answer arriving after this point cannot rebuild pages on a closed screen.
void StoreLogic::OnTransitionOutEnd() {
    UnregisterHandlers();
    if (StoreModel* m = Store()) m->SaveHash();
    if (NotificationCountService* n = ServiceHelper::notificationCountService())
        n->SetNotificationCount(GameNotificationIDs::STORE, 0);
    // Answers of this visit's refresh no longer build anything.
    ++refreshGeneration_;
    CoroutineMgr::ClearTimeout(giveUp_);
    CoroutineMgr::ClearTimeout(selectNextFrame_);
    ClearUI();
}

void StoreLogic::OnDestroy() {
    UnregisterHandlers();
    ++refreshGeneration_;
    CoroutineMgr::ClearTimeout(giveUp_);
    CoroutineMgr::ClearTimeout(selectNextFrame_);
}

// Does nothing when already registered, so a repeated call does not subscribe twice. Without a
// GameMgr it leaves the set unregistered, and the next showing tries again. The capture token must
// be kept, since unsubscribing needs it.
void StoreLogic::RegisterHandlers() {
    if (isHandlerRegistered_) return;
    orn::GameMgr* gm = seams::Gm();
    if (gm == nullptr) return;
    if (IHomeInput* ops = seams::HomeInput())
        captureToken_ =
            ops->SubscribeCaptureInput(orn::SafeAction::Wrap<const std::shared_ptr<orn::InputAction>&>(
                this, [this](const std::shared_ptr<orn::InputAction>& a) { CaptureInputAction(a); }));
    isHandlerRegistered_.Register({{METADATA_INVALID_EVENT, {this, &StoreLogic::OpenRefreshMetadataDialog}}});
}

// Both the end of the transition and the destruction call this; the registered check makes the
// second call harmless.
void StoreLogic::UnregisterHandlers() {
    if (!isHandlerRegistered_) return;
    isHandlerRegistered_.Unregister();
    orn::GameMgr* gm = seams::Gm();
    if (gm == nullptr) return;
    if (IHomeInput* ops = seams::HomeInput()) ops->UnsubscribeCaptureInput(captureToken_);
}

// ---- refresh

void StoreLogic::RefreshMetadata() {
    Show(loading_.Get(), true);
    ClearUI();
    const std::uint64_t generation = ++refreshGeneration_;
    // The give-up timer is armed before the first step because a refresher may answer inside the
    // call. Armed afterwards, it would survive a failure or success that had already cleared it,
    // and later put the error text over a finished screen.
    CoroutineMgr::ClearTimeout(giveUp_);
    // A refresh the service never starts never answers.
    giveUp_ = CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this,
                                                               [this, generation] {
                                                                   if (generation != refreshGeneration_)
                                                                       return;
                                                                   orn::Logger::LogWarning(
                                                                       "store refresh timed out");
                                                                   // Raising the generation here makes the timeout
                                                                   // final: a late answer to the abandoned request can
                                                                   // no longer continue the chain and build pages under
                                                                   // the error text.
                                                                   ++refreshGeneration_;
                                                                   RefreshFailed();
                                                               }),
                                       REFRESH_GIVE_UP_MS);
    RefreshStep(0, generation);
}

// Refreshes one entry of REFRESH_ORDER and calls itself with the next index when the answer is 0,
// so the requests never overlap. With three entries, steps 0 to 2 send requests and step 3
// finishes: it stops the timer, hides the loading sign and builds. The first error ends the chain,
// and the remaining entries are not requested.
void StoreLogic::RefreshStep(std::size_t step, std::uint64_t generation) {
    if (step == std::size(REFRESH_ORDER)) {
        CoroutineMgr::ClearTimeout(giveUp_);
        Show(loadMetadataErrText_.Get(), false);
        Show(loading_.Get(), false);
        BuildUI();
        return;
    }
    refresher_(REFRESH_ORDER[step], orn::SafeAction::Wrap<int>(this, [this, step, generation](int err) {
                   // The generation was captured when the chain began; a mismatch means a newer
                   // refresh, a timeout or a closed screen has replaced it.
                   if (generation != refreshGeneration_) return;
                   if (err != 0) {
                       CoroutineMgr::ClearTimeout(giveUp_);
                       RefreshFailed();
                       return;
                   }
                   RefreshStep(step + 1, generation);
               }));
}

void StoreLogic::RefreshFailed() {
    Show(loadMetadataErrText_.Get(), true);
    Show(loading_.Get(), false);
}

// The pages stay as they are until the player confirms; the confirm button then runs the same full
// refresh as opening the screen does.
void StoreLogic::OpenRefreshMetadataDialog(const orn::Event&) {
    auto data = std::make_shared<CommonDialogData>();
    data->Title = seams::LocString("ID_STORE_REFRESH_METADATA_TITLE");
    data->Content = seams::LocString("ID_STORE_REFRESH_METADATA_CONTENT");
    data->ConfirmButtonData = std::make_shared<CommonDialogData::ButtonData>(
        seams::LocString("ID_STORE_REFRESH_METADATA_BUTTON"),
        orn::SafeAction::Wrap<>(this, [this] { RefreshMetadata(); }), true, nullptr);
    CommonDialogLogic::Open(data);
}

// ---- building and selecting

void StoreLogic::ClearUI() {
    ResetPosition();
    if (eng::RectTransform* rt = rt_.Get()) orn::TransformExtension::ClearChildren(rt);
    if (eng::SceneObject* b = bottom_.Get()) orn::TransformExtension::ClearChildren(b->transform());
    tabs_.clear();
    // The destroyed pages are no longer selectable.
    pageCount_ = 0;
    pageNames_.clear();
    links_.clear();
    Show(bottom_.Get(), false);
    Show(loadMetadataErrText_.Get(), false);
}

// Builds the enabled pages in configuration order and then schedules the selection. It clears the
// containers and lists itself, so it does not depend on ClearUI having run just before.
void StoreLogic::BuildUI() {
    if (eng::RectTransform* rt = rt_.Get()) orn::TransformExtension::ClearChildren(rt);
    if (eng::SceneObject* b = bottom_.Get()) orn::TransformExtension::ClearChildren(b->transform());
    tabs_.clear();
    pageCount_ = 0;
    pageNames_.clear();
    links_.clear();
    StoreModel* store = Store();
    if (store == nullptr || !store->GetConf()) {
        orn::Logger::LogError("no conf");
        return;
    }
    for (const proto::StoreConfPage& page : store->GetConf()->pages()) {
        if (!page.enabled() || page.layout().empty()) continue;
        eng::SceneObject* built = nullptr;
        if (page.layout() == "bundle")
            built = BuildBundlePage(page);
        else if (page.layout() == "regular")
            built = BuildRegularPage(page);
        else if (page.layout() == "single")
            built = BuildSinglePage(page);
        // A page with nothing to show takes no index, so the strip has no gap and its link is not
        // recorded. A link to it then falls back to the first page.
        if (built == nullptr) continue;
        // emplace keeps the first entry, so when two pages share a link name the earlier one is
        // opened.
        links_.emplace(page.linkname(), pageCount_);
        if (auto* prt = dynamic_cast<eng::RectTransform*>(built->transform())) {
            prt->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Horizontal,
                                           static_cast<float>(PAGE_WIDTH));
            if (eng::RectTransform* rt = rt_.Get()) prt->SetParent(rt, false);
            // Places the page's centre measured from the left edge: page 0 at 960, page 1 at 2880,
            // page 2 at 4800. The loop below moves these to the strip's centre once the final
            // width is known.
            prt->SetAnchoredPosition({(static_cast<float>(pageCount_) + 0.5f) * PAGE_WIDTH, 0.0f});
        }
        built->SetActive(true);
        built->transform()->SetLocalScale({1, 1, 1});
        BuildBottom(page, pageCount_);
        pageNames_.push_back(page.name());
        ++pageCount_;
    }
    // Pages sit side by side from the strip's left edge.
    if (eng::RectTransform* rt = rt_.Get()) {
        // The strip is as wide as its pages, but at least one page wide, so an empty store still
        // has a width of 1920.
        rt->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Horizontal,
                                      static_cast<float>(std::max(pageCount_, 1)) * PAGE_WIDTH);
        for (int i = 0; i < rt->childCount(); ++i)
            if (auto* c = dynamic_cast<eng::RectTransform*>(rt->GetChild(i))) {
                const eng::Vector2 ap = c->anchoredPosition();
                // Subtracting half the width makes the positions relative to the strip's centre.
                // With three pages the width is 5760, so 960, 2880 and 4800 become -1920, 0 and
                // 1920.
                c->SetAnchoredPosition({ap.x - rt->rect().width * 0.5f, ap.y});
            }
        eng::RebuildNow(rt);
    }
    // A selection left over from an earlier build is cancelled, so just one runs for the pages
    // built now.
    CoroutineMgr::ClearTimeout(selectNextFrame_);
    selectNextFrame_ = CoroutineMgr::NextFrame(orn::SafeAction::Wrap<>(this, [this] { Select(); }));
}

void StoreLogic::BuildBottom(const proto::StoreConfPage& page, int index) {
    eng::SceneObject* tab = CopyTemplate(bottomBtn_);
    if (tab == nullptr) return;
    // The click listener holds the page index, not the tab. That stays valid because tabs and
    // pages are destroyed and rebuilt together.
    if (auto* b = tab->GetComponent<eng::Button>())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this, index] { Select(index); }));
    SetTextOn(ui::FindObj(tab, "IconText/Text"), page.name());
    if (eng::SceneObject* row = bottom_.Get()) tab->transform()->SetParent(row->transform(), false);
    tab->SetActive(true);
    tab->transform()->SetLocalScale({1, 1, 1});
    tabs_.emplace_back(tab);
    Show(bottom_.Get(), true);
    if (eng::Animator* a = bottomAnim_.Get()) a->SetTrigger("In");
}

// Makes the first selection after a build. A stored link that matches no page is kept for a later
// build, and page 0 is shown. With no pages the index becomes -1, for which GetX gives 960 + 960 =
// 1920, the same place where ResetPosition parks the strip.
void StoreLogic::Select() {
    if (!link_.empty()) {
        if (auto it = links_.find(link_); it != links_.end()) {
            link_.clear();
            Select(it->second);
            return;
        }
    }
    selectedIndex_ = pageCount_ > 0 ? 0 : -1;
    dragX_ = 0;
    Tween();
    UpdateBottom();
}

// With three pages, -1 becomes 0 and 3 becomes 2. A swipe past either end therefore slides back to
// the page it started from. Clearing the drag distance here makes the next swipe start from zero.
void StoreLogic::Select(int index) {
    selectedIndex_ = index < 0 ? 0 : (index >= pageCount_ ? pageCount_ - 1 : index);
    dragX_ = 0;
    Tween();
    UpdateBottom();
}

// Tabs are matched to the selection by their position in the list; an index of -1 leaves them all
// inactive.
void StoreLogic::UpdateBottom() {
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        eng::SceneObject* tab = tabs_[i].Get();
        const bool on = static_cast<int>(i) == selectedIndex_;
        Show(ui::FindObj(tab, "ActiveBG"), on);
        Show(ui::FindObj(tab, "DeactiveBG"), !on);
    }
}

float StoreLogic::StripWidth() const {
    const eng::RectTransform* rt = rt_.Get();
    return rt != nullptr ? rt->rect().width : 0.0f;
}

// Takes half the strip width minus the distance from the left edge to the page's centre. With
// three pages this gives 1920 for page 0, 0 for page 1 and -1920 for page 2, the negative of each
// page's position inside the strip.
float StoreLogic::GetX() const {
    return StripWidth() * 0.5f - (static_cast<float>(selectedIndex_) + 0.5f) * PAGE_WIDTH;
}

void StoreLogic::SetStripX(float x) {
    if (eng::RectTransform* rt = rt_.Get()) rt->SetAnchoredPosition({x, 0.0f});
}

// Slides from where the strip is now, so after a swipe it continues from the finger's last
// position instead of jumping back.
void StoreLogic::Tween() {
    eng::RectTransform* rt = rt_.Get();
    eng::TweenPosition* tw = tween_.Get();
    if (rt == nullptr || tw == nullptr) return;
    // The tween moves the local position; the anchors' offset turns anchored x into it.
    const eng::Vector3 lp = rt->localPosition();
    // If anchored x 1920 lies at local x 960, the offset is -960, and a target of anchored 0
    // becomes local -960. The y value is corrected the same way, which brings the strip to
    // anchored y 0.
    const float offset = lp.x - rt->anchoredPosition().x;
    tw->from = {lp.x, lp.y - rt->anchoredPosition().y, lp.z};
    tw->to = {GetX() + offset, tw->from.y, lp.z};
    tw->ResetToBeginning();
    tw->PlayForward();
}

void StoreLogic::ResetPosition() {
    selectedIndex_ = 0;
    dragX_ = 0;
    eng::RectTransform* rt = rt_.Get();
    if (rt == nullptr) return;
    SetStripX(static_cast<float>(PAGE_WIDTH));
    if (eng::TweenPosition* tw = tween_.Get()) {
        // Giving the tween equal ends holds the strip at the parked place; a slide still running
        // towards its old target would otherwise pull it away.
        tw->from = tw->to = rt->localPosition();
        tw->ResetToBeginning();
        tw->PlayForward();
    }
}

// Moves the strip with the finger and picks a page on release. While a modal layer is displayed,
// drags and releases are both ignored. The limits are shares of the whole strip, so they grow with
// the number of pages.
void StoreLogic::CaptureInputAction(const std::shared_ptr<orn::InputAction>& action) {
    if (!action) return;
    if (orn::GUIFrameMgr* fm = seams::FrameMgr(); fm != nullptr && !fm->GetTopDisplayModalLayerName().empty())
        return;
    const float w = StripWidth();
    if (action->id == orn::InputActionID::IA_ONEPOINT_DRAG) {
        if (rt_.Get() == nullptr) return;
        dragX_ += static_cast<const orn::IA_OnePointDrag&>(*action).deltaPos.x;
        // With a width of 5760 the strip follows between 57.6 and 2880 units either way. Outside
        // that range it keeps its last position, but the distance is still summed and counts on
        // release.
        if ((dragX_ > 0.01f * w && dragX_ <= 0.5f * w) || (dragX_ >= -0.5f * w && dragX_ < -0.01f * w))
            SetStripX(GetX() + dragX_);
    } else if (action->id == orn::InputActionID::IA_ONEPOINT_DRAG_EXIT) {
        // At a width of 5760 the limit is 172.8 units. Dragging right goes to the previous page
        // and left to the next, one page per swipe however long it is. A shorter drag selects the
        // current page again, which slides the strip back.
        if (dragX_ > 0.03f * w)
            Select(selectedIndex_ - 1);
        else if (dragX_ < -0.03f * w)
            Select(selectedIndex_ + 1);
        else
            Select(selectedIndex_);
    }
}

// ---- pages

eng::SceneObject* StoreLogic::CopyTemplate(const eng::Weak<eng::SceneObject>& tpl) {
    eng::SceneObject* t = tpl.Get();
    return t != nullptr ? eng::InstantiateObject(*t, t->transform()->parent(), false) : nullptr;
}

// Looks at the first item alone, so a bundle or single page stays away when that item is
// unavailable, even if others follow. A sold-out item still counts when it is configured to remain
// visible.
const proto::StoreGoods* StoreLogic::LeadGood(const proto::StoreConfPage& page) const {
    if (page.items_size() == 0) return nullptr;
    auto* goods = seams::FirstModel<StoreGoodsModel>();
    StoreModel* store = Store();
    if (goods == nullptr || store == nullptr) return nullptr;
    const proto::StoreConfItem& item = page.items(0);
    const proto::StoreGoods* good = goods->GetItem(item.goodsid());
    if (good == nullptr || !store->IsItemAvailable(&item)) return nullptr;
    if (store->IsItemSoldOut(&item) && !item.visibleifoutofstock()) return nullptr;
    return good;
}

// Fills what all page kinds share: countdown or label, title plate, price, purchase click and
// sold-out mask. The node paths differ slightly between confirmed and direct cells, so `buy`
// selects the timer's path as well as the purchase call.
void StoreLogic::CommonCell(eng::SceneObject* contentRoot, eng::SceneObject* button,
                            eng::SceneObject* priceRoot, const proto::StoreConfItem& item,
                            const proto::StoreGoods& good, Buy buy) {
    eng::SceneObject* label = ui::FindObj(contentRoot, "Content/Label");
    eng::SceneObject* mask = ui::FindObj(contentRoot, "Content/Mask");
    eng::SceneObject* timerObj = ui::FindObj(contentRoot, buy == Buy::Confirmed ? "Content/timer" : "timer");
    Timer* timer = timerObj ? timerObj->GetComponent<Timer>() : nullptr;
    // Countdown and label.
    std::int64_t end = 0;
    const bool fixed = item.timetype() == StoreModel::TimeTypeFixed;
    const bool daily = item.timetype() == StoreModel::TimeTypeDaily;
    if (fixed) end = item.timelimitend();
    if (daily)
        if (orn::ServerTimeService* st = ServiceHelper::serverTimeService()) end = st->GetEndOfDay();
    // The countdown takes the label's place. When it runs out, the mask covers the cell; the
    // handle is weak because the page may be gone by then.
    if ((fixed || daily) && end != 0 && timer != nullptr) {
        eng::Weak<eng::SceneObject> weakMask(mask);
        timer->SetCountDownEndCallback([weakMask] { ui::SetActive(weakMask.Get(), true); });
        Show(timerObj, true);
        Show(label, false);
        timer->SetCountDownAndStart(end, "");
    } else if (fixed || daily) {
        Show(timerObj, false);
    } else {
        Show(timerObj, false);
        if (item.label().empty()) {
            Show(label, false);
        } else {
            SetTextOn(label, item.label());
            Show(label, true);
        }
    }
    // Title plate.
    const bool limited = item.amountlimit() >= 1;
    eng::SceneObject* blue = ui::FindObj(contentRoot, "TitleBlue");
    eng::SceneObject* red = ui::FindObj(contentRoot, "TitleRed");
    Show(blue, !limited);
    Show(red, limited);
    SetTextOn(ui::FindObj(limited ? red : blue, "Text"), good.title());
    // Price and click.
    SetPrice(priceRoot, item);
    if (auto* b = button ? button->GetComponent<eng::Button>() : nullptr) {
        b->onClick.RemoveAllListeners();
        eng::Weak<eng::SceneObject> weakMask(mask);
        eng::Weak<eng::SceneObject> weakAmount(ui::FindObj(priceRoot, "Prices2/Count/Text"));
        // The click keeps the item's id and looks the item up again, since a refresh may have
        // replaced the configuration the cell was built from. An id that no longer exists makes
        // the click do nothing, and stock is checked as it is at that moment.
        const std::string itemId = item.id();
        b->onClick.AddListener([weakMask, weakAmount, itemId, buy] {
            StoreModel* store = Store();
            const proto::StoreConfItem* now = store ? store->GetItemByID(itemId) : nullptr;
            if (now == nullptr) return;
            if (store->IsItemSoldOut(now)) {
                orn::NetHooks::Toast().ShowToast(seams::LocString("ID_STORE_ITEM_SOLD_OUT_TOAST"));
                return;
            }
            IStorePurchase* buyer = seams::StorePurchase();
            if (buyer == nullptr) {
                orn::Logger::LogWarning("no store purchase");
                return;
            }
            // Hands the purchase weak handles to this cell's mask and amount text, so it can reach
            // them later without keeping the page alive.
            const StoreCellUi ui{{"mask", weakMask}, {"amount", weakAmount}};
            if (buy == Buy::Direct)
                buyer->BuyItem(*now, nullptr, ui);
            else
                buyer->BuyItemWithConfirm(*now, ui);
        });
    }
    StoreModel* store = Store();
    Show(mask, store != nullptr && store->IsItemSoldOut(&item));
}

// Callers must test `items` before using `good`: when `items` is set, `good` is too. A null result
// means there is no page, while a page with null `items` is returned without its cell filled.
eng::SceneObject* StoreLogic::BuildLargePage(const proto::StoreConfPage& page,
                                             const eng::Weak<eng::SceneObject>& tpl,
                                             const proto::StoreGoods*& good, eng::SceneObject*& items) {
    good = LeadGood(page);
    items = nullptr;
    if (good == nullptr) return nullptr;
    eng::SceneObject* p = CopyTemplate(tpl);
    items = ui::FindObj(p, "Items");
    if (items == nullptr) return p;
    eng::SceneObject* buy = ui::FindObj(items, "Content/ButtonBuy");
    CommonCell(items, buy, buy, page.items(0), *good, Buy::Direct);
    return p;
}

eng::SceneObject* StoreLogic::BuildBundlePage(const proto::StoreConfPage& page) {
    const proto::StoreGoods* good = nullptr;
    eng::SceneObject* items = nullptr;
    eng::SceneObject* p = BuildLargePage(page, pageBundle_, good, items);
    if (items == nullptr) return p;
    const proto::StoreConfItem& item = page.items(0);
    eng::SceneObject* label = ui::FindObj(items, "Content/Label");
    // Runs after CommonCell and writes to the label's "Text" child. It does not show the label, so
    // a label hidden in favour of a countdown stays hidden.
    if (item.label().empty())
        Show(label, false);
    else
        SetTextOn(ui::FindObj(label, "Text"), item.label());
    if (good->redeemers_size() > 0) {
        cells::FillSlots(items, "Content/Bg/Slot", cells::PackContents(good->redeemers()),
                         item.hidequantity());
    }
    return p;
}

eng::SceneObject* StoreLogic::BuildSinglePage(const proto::StoreConfPage& page) {
    const proto::StoreGoods* good = nullptr;
    eng::SceneObject* items = nullptr;
    eng::SceneObject* p = BuildLargePage(page, pageSingle_, good, items);
    if (items == nullptr) return p;
    eng::SceneObject* icon = ui::FindObj(items, "Content/Icon");
    // The good's own icon wins; without one, the large icon of its first redeemer is used, if that
    // is in the table.
    if (!good->icon().empty()) {
        SetImage(icon, good->icon());
    } else if (good->redeemers_size() > 0) {
        if (redeemers::Ptr row = redeemers::GetById(good->redeemers(0).id())) SetImage(icon, row->icon_large);
    }
    return p;
}

// Fills up to four cells from the items that can be shown. `placed` advances just when a cell is
// filled, so skipped items leave no hole: if the second of three items is unavailable, the third
// goes into "Item (1)".
eng::SceneObject* StoreLogic::BuildRegularPage(const proto::StoreConfPage& page) {
    if (page.items_size() == 0) return nullptr;
    auto* goods = seams::FirstModel<StoreGoodsModel>();
    StoreModel* store = Store();
    if (goods == nullptr || store == nullptr) return nullptr;
    eng::SceneObject* p = CopyTemplate(pageRegular_);
    eng::SceneObject* items = ui::FindObj(p, "Items");
    int placed = 0;
    for (const proto::StoreConfItem& item : page.items()) {
        const proto::StoreGoods* good = goods->GetItem(item.goodsid());
        if (good == nullptr) continue;
        if (placed == MAX_REGULAR_ITEMS) break;
        if (!store->IsItemAvailable(&item) || (store->IsItemSoldOut(&item) && !item.visibleifoutofstock()))
            continue;
        eng::SceneObject* cell = ui::FindObj(items, RegularCellName(placed));
        if (cell == nullptr) continue;
        eng::SceneObject* icon = ui::FindObj(cell, "Content/Icon");
        eng::SceneObject* icon2 = ui::FindObj(cell, "Content/Icon2");
        eng::SceneObject* picture = item.specialstyle() ? icon2 : icon;
        Show(icon, !item.specialstyle());
        Show(icon2, item.specialstyle());
        Show(cell, true);
        // The whole cell acts as the button here, and the price nodes are looked up under
        // "Content".
        CommonCell(cell, cell, ui::FindObj(cell, "Content"), item, *good, Buy::Confirmed);
        if (good->redeemers_size() > 0) {
            const proto::Redeemer& r = good->redeemers(0);
            const redeemers::Ptr row = redeemers::GetById(r.id());
            if (!row) orn::Logger::LogError("redeemer not found.{0}", r.id());
            SetImage(picture, !good->icon().empty() ? good->icon() : (row ? row->icon_large : std::string()));
            eng::SceneObject* title =
                ui::FindObj(cell, item.amountlimit() >= 1 ? "TitleRed/Text" : "TitleBlue/Text");
            // CommonCell has already written the good's title; the redeemer's title fills in just
            // when that was empty. The plate chosen above must be the same one CommonCell used,
            // hence the same amount-limit test.
            if (auto* t = title ? title->GetComponent<eng::Text>() : nullptr;
                t != nullptr && t->text().empty())
                t->SetText(row ? row->title : std::string());
            SetTextOn(ui::FindObj(cell, "Content/Quantity/Text"), std::to_string(r.quantity()));
            SetImage(ui::FindObj(cell, "Content/Quantity/Image"), row ? row->icon_small : std::string());
            Show(ui::FindObj(cell, "Content/Quantity"), !item.specialstyle() && !item.hidequantity());
            eng::SceneObject* desc = ui::FindObj(cell, "Content/Desc");
            SetTextOn(desc, !good->desc().empty() ? good->desc() : (row ? row->long_desc : std::string()));
            // The description needs a hidden quantity and the quantity needs the opposite, so the
            // two are not shown together. Special-style cells show neither.
            Show(desc, !item.specialstyle() && item.hidequantity() && item.showdesc());
            if (item.specialstyle()) {
                const RedeemerData box(r.id(), r.quantity());
                if (std::optional<BoxItem> gold = StoreModel::GetGoldInBox(&box)) {
                    // A fixed amount is written once and a range with a dash: 100 and 100 give
                    // "100", 100 and 300 give "100-300".
                    SetTextOn(ui::FindObj(cell, "Content/Quantity2/Text"),
                              gold->min == gold->max
                                  ? std::to_string(gold->min)
                                  : std::to_string(gold->min) + "-" + std::to_string(gold->max));
                    Show(ui::FindObj(cell, "Content/Quantity2"), true);
                }
            }
        }
        ++placed;
    }
    // The copy is already in the scene at this point, so it has to be destroyed when no item was
    // placed; returning null alone would leave it behind.
    if (placed == 0) {
        if (p != nullptr) eng::Destroy(p);
        return nullptr;
    }
    for (int i = placed; i < MAX_REGULAR_ITEMS; ++i)
        Show(ui::FindObj(items, RegularCellName(i)), false);
    return p;
}

void StoreLogic::SetPriceButtonTextIcon(eng::SceneObject* node, const std::string& text,
                                        const std::string& icon) {
    cells::SetPriceTextIcon(node, text, icon);
}

// Hides all four price nodes and then shows at most one. Free items use "Free", limited ones
// "Prices2", items on sale "Prices" and the rest "Price". If the store gives neither a normal nor
// a sale price, all of them stay hidden.
void StoreLogic::SetPrice(eng::SceneObject* priceRoot, const proto::StoreConfItem& item) {
    for (const char* n : {"Price", "Prices", "Prices2", "Free"})
        Show(ui::FindObj(priceRoot, n), false);
    if (item.pricetype() == "free") {
        Show(ui::FindObj(priceRoot, "Free"), true);
        return;
    }
    StoreModel* store = Store();
    if (store == nullptr) return;
    const std::optional<StorePrice> normal = store->GetPriceButtonPrice(&item);
    const std::optional<StorePrice> sale = store->GetPriceButtonSalePrice(&item);
    const std::optional<StorePrice>& shown = sale ? sale : normal;
    if (!shown) return;
    // The amount limit is tested before the sale, so a limited item on sale shows its sale price
    // beside the remaining amount, without the old price. Its "Sale" node also carries the normal
    // price when there is no sale.
    if (item.amountlimit() >= 1) {
        eng::SceneObject* p2 = ui::FindObj(priceRoot, "Prices2");
        Show(p2, true);
        SetTextOn(ui::FindObj(p2, "Count/Text"), store->GetPriceButtonAmount(&item));
        SetPriceButtonTextIcon(ui::FindObj(p2, "Sale"), shown->text, shown->icon);
    } else if (sale) {
        eng::SceneObject* ps = ui::FindObj(priceRoot, "Prices");
        Show(ps, true);
        // A sale without a normal price leaves "Raw" empty.
        SetPriceButtonTextIcon(ui::FindObj(ps, "Raw"), normal ? normal->text : std::string(),
                               normal ? normal->icon : std::string());
        SetPriceButtonTextIcon(ui::FindObj(ps, "Sale"), sale->text, sale->icon);
    } else {
        eng::SceneObject* p1 = ui::FindObj(priceRoot, "Price");
        Show(p1, true);
        // `normal` must hold a value here: there is no sale, and the case with neither price has
        // already returned.
        SetPriceButtonTextIcon(p1, normal->text, normal->icon);
    }
}

} // namespace skarn
