/*
 * Draws one chest slot from the live model and handles its taps. Nearly every trigger (model
 * change, icon load, end of the home entrance) ends in UpdateUI, which decides between empty,
 * hidden, dropping and shown; SetUI then paints the chest's status. A new chest takes two steps:
 * UpdateUI starts its drop, and the drop-end animation event calls SetUI. Widgets are held weakly
 * and checked at each use, and the constructor must cache them before it registers handlers that
 * need them.
 */
#include "game/store/ui/ChestItem.h"

#include <string>

#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/ToText.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/time/SysTimeUtil.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/Localization.h"
#include "game/data/Tables.h"
#include "game/economy/ChestController.h"
#include "game/economy/ChestModel.h"
#include "game/services/IChestUnlockTimes.h"
#include "game/services/ServiceHelper.h"
#include "game/services/Timer.h"
#include "game/store/StoreController.h"
#include "game/store/ui/OpenChestPopupLogic.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/car_chest.pb.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;

// Server time is preferred, because a chest's end is compared with it when the price is worked
// out; the device clock stands in only when the service is absent.
std::int64_t NowSeconds() {
    if (orn::ServerTimeService* st = ServiceHelper::serverTimeService()) return st->CurrentTimestamp();
    return orn::SysTimeUtil::GetCurrentTimestamp();
}

std::string IconOf(const ChestData& chest) {
    const redeemers::Ptr row = redeemers::GetById(chest.Box.ID);
    return row ? row->icon_large : std::string();
}

// Wraps the found component in a weak handle, so a widget destroyed with the home screen reads as
// null later.
template <class T> eng::Weak<T> CompAt(eng::SceneObject* root, const char* path) {
    return eng::Weak<T>(ui::FindComp<T>(root, path));
}

void Show(const eng::Weak<eng::SceneObject>& o, bool on) {
    ui::SetActive(o.Get(), on);
}

std::string Part(std::int64_t n, const char* unit) {
    return orn::ToText(n) + orn::Localization::GetLocString(unit);
}

} // namespace

ChestItem::ChestItem(eng::SceneObject* rootObj, std::int32_t index) : root(rootObj), chestIndex(index) {
    // Has to come first: the price icon below and the click listener in RegisterHandlers both use
    // the cached handles.
    CacheReferences();
    if (orn::OrnImage* p = priceIcon.Get()) {
        const redeemers::Ptr row = redeemers::GetById(COST_REDEEMER_ID);
        p->SetAssetName(row ? row->icon_small : std::string());
    }
    // Binds the event to the method by its name, which must match the one listed in
    // ORN_ANIM_EVENT_METHODS. The listener has to exist before RegisterHandlers passes it to the
    // dispatcher.
    dropEventListener = std::make_shared<orn::AnimationEventListener>(this, "OnDroped");
    RegisterHandlers();
}

ChestItem::~ChestItem() {
    // Destroy may already have been called by the owner; a second run finds registered_ false and
    // an empty refresh handle.
    Destroy();
}

void ChestItem::CacheReferences() {
    eng::SceneObject* r = root.Get();
    if (r == nullptr) return;
    emptyText = ui::FindObj(r, "EmptyText");
    openingBgContainer = ui::FindObj(r, "OpeningBG");
    readyBgContainer = ui::FindObj(r, "ReadyBG");
    icon = CompAt<orn::OrnImage>(r, "Icon");
    iconAnimator = CompAt<eng::Animator>(r, "Icon");
    chestButton = CompAt<eng::Button>(r, "Icon");
    durationText = CompAt<eng::Text>(r, "Duration");
    countDownContainer = ui::FindObj(r, "CountDown");
    countDown = CompAt<Timer>(r, "CountDown");
    chestStatus = ui::FindObj(r, "StatusBG");
    chestStatusText = CompAt<eng::Text>(r, "StatusBG/Status");
    priceContainer = ui::FindObj(r, "Price");
    priceIcon = CompAt<orn::OrnImage>(r, "Price/PriceIcon");
    priceNum = CompAt<eng::Text>(r, "Price/PriceNum");
    // The image reports each load here, and OnIconLoaded then repeats UpdateUI, which had held the
    // chest back while its picture was missing.
    if (orn::OrnImage* i = icon.Get())
        i->OnFinished = orn::SafeAction::Wrap<bool>(this, [this](bool ok) { OnIconLoaded(ok); });
    // Stays false when the root was missing, which turns UpdateUI into a no-op.
    cached = true;
    // Only the first slot is a tutorial target, since the target's name is one fixed string.
    if (chestIndex == 0) {
        eng::Button* b = chestButton.Get();
        if (ITutorialTargets* t = seams::TutorialTargets(); t != nullptr && b != nullptr)
            t->RegisterTarget(TUTORIAL_TARGET, b->sceneObject());
    }
}

void ChestItem::RegisterHandlers() {
    // Guards against a double registration, which would make one tap run OnChestClicked twice.
    if (registered_) return;
    registered_ = true;
    if (eng::Button* b = chestButton.Get())
        clickListener_ = b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnChestClicked(); }));
    gameHandlers_.Register({{GGE::CHEST_DATA_CHANGED, {this, &ChestItem::OnChestDataChanged}}});
    orn::AnimationEventDispatcher::Instance().Register(DROP_END_EVENT, dropEventListener);
}

void ChestItem::UnregisterHandlers() {
    if (!registered_) return;
    registered_ = false;
    // The same listener object that was registered is passed back, which is why it is kept as a
    // member.
    orn::AnimationEventDispatcher::Instance().UnRegister(DROP_END_EVENT, dropEventListener);
    gameHandlers_.Unregister();
    if (eng::Button* b = chestButton.Get()) b->onClick.RemoveListener(clickListener_);
    clickListener_ = 0;
}

void ChestItem::Destroy() {
    UnregisterHandlers();
    StopPriceRefresh();
}

// Looks the chest up anew at each call and returns a pointer owned by the model's list. Don't keep
// it across a model change. A missing model, a negative index or an index past the end gives null,
// which callers treat as an empty slot.
ChestData* ChestItem::CurChest() const {
    const ChestModel* m = seams::FirstModel<ChestModel>();
    if (m == nullptr || chestIndex < 0) return nullptr;
    const auto& list = m->ChestList();
    if (static_cast<std::size_t>(chestIndex) >= list.size()) return nullptr;
    return list[static_cast<std::size_t>(chestIndex)].get();
}

void ChestItem::OnHomeTransitionInEnd() {
    // The flag is never reset, so chests that arrive later may drop as soon as their icon has
    // loaded.
    homeTransitionInEnded = true;
    UpdateUI();
}

void ChestItem::OnChestDataChanged(const orn::Event&) {
    UpdateUI();
}

void ChestItem::OnIconLoaded(bool ok) {
    if (!ok) {
        orn::Logger::LogError("Error load chest icon");
        return;
    }
    // The callback brings only success or failure, so the loaded name is taken from the last
    // request.
    loadedIconName = requestedIconName_;
    UpdateUI();
}

void ChestItem::OnDroped() {
    // Goes straight to SetUI, so no animator trigger is set and no icon is requested again after
    // the drop.
    if (CurChest() != nullptr) SetUI();
}

void ChestItem::OnCountDownEnd() {
    // The model's own time-out for this end is armed in milliseconds from a now of whole seconds, so it comes
    // up to a second after the count-down's: the model looks now, on the same clock, and its change redraws
    // the slot. Redrawn from a chest still unlocking, the slot would count down again to the end it reached.
    if (ChestModel* m = seams::FirstModel<ChestModel>()) {
        m->UpdateChestStatus();
        return;
    }
    UpdateUI();
}

void ChestItem::UpdateUI() {
    if (!cached) return;
    ChestData* chest = CurChest();
    if (chest == nullptr) {
        SetEmptyUI();
        return;
    }
    if (orn::OrnImage* i = icon.Get()) i->sceneObject()->SetActive(true);
    Show(emptyText, false);
    const std::string large = IconOf(*chest);
    // Recorded before the request, so the load callback finds the new name whenever it fires.
    requestedIconName_ = large;
    // An unchanged name loads nothing and calls nothing back.
    if (orn::OrnImage* i = icon.Get()) i->SetAssetName(large);
    eng::Animator* anim = iconAnimator.Get();
    if (!chest->IsNew) {
        // The old picture is still in place, so the status is not painted yet; OnIconLoaded comes
        // back here once the names match.
        if (loadedIconName != large) return;
        if (anim != nullptr) {
            anim->SetTrigger("Normal");
            anim->Evaluate(0.0f);
        }
        SetUI();
        return;
    }
    // Both conditions may be met in either order, and each of them calls UpdateUI when it comes
    // true, so the later one starts the drop.
    if (homeTransitionInEnded && loadedIconName == large) {
        if (anim != nullptr) {
            anim->SetTrigger("Drop");
            anim->Evaluate(0.0f);
        }
        // Cleared in the model's own chest, so the drop plays once and the next update takes the
        // normal path above. The status is left to OnDroped, at the end of the clip.
        chest->IsNew = false;
        return;
    }
    // A new chest that cannot drop yet looks like an empty slot. This also hides the icon again
    // that was switched on above to load its picture.
    SetEmptyUI();
}

// Touches only the widgets: the price refresh and the count-down are not stopped here.
void ChestItem::SetEmptyUI() {
    Show(emptyText, true);
    for (const eng::Weak<eng::SceneObject>* o :
         {&openingBgContainer, &readyBgContainer, &priceContainer, &chestStatus, &countDownContainer})
        Show(*o, false);
    if (eng::Text* t = durationText.Get()) t->sceneObject()->SetActive(false);
    if (orn::OrnImage* i = icon.Get()) i->sceneObject()->SetActive(false);
}

// Each status sets every container on or off, as the slot may come from any other status and would
// otherwise keep parts of it.
void ChestItem::SetUI() {
    const ChestData* chest = CurChest();
    if (chest == nullptr) return;
    eng::Animator* anim = iconAnimator.Get();
    eng::Text* duration = durationText.Get();
    auto status = [this](const char* textId) {
        Show(chestStatus, true);
        if (eng::Text* t = chestStatusText.Get()) t->SetText(orn::Localization::GetLocString(textId));
    };
    switch (chest->Status) {
    case ChestData::ReadyToOpen:
        Show(openingBgContainer, false);
        Show(readyBgContainer, true);
        Show(priceContainer, false);
        status("ID_CHEST_CLAIM_REWARDS");
        Show(countDownContainer, false);
        if (duration != nullptr) duration->sceneObject()->SetActive(false);
        // Blend is 1 for a ready chest and 0 for an unlocking or locked one.
        if (anim != nullptr) anim->SetFloat("Blend", 1.0f);
        StopPriceRefresh();
        break;
    case ChestData::Unlocking: {
        Show(openingBgContainer, true);
        Show(readyBgContainer, false);
        // Draws the price at once, as the interval's first tick comes only after a second. The
        // call also hides the status label, whose place the price takes in this state.
        UpdateInstantOpenChestPrice();
        StartPriceRefresh();
        Show(countDownContainer, true);
        if (duration != nullptr) duration->sceneObject()->SetActive(false);
        if (anim != nullptr) anim->SetFloat("Blend", 0.0f);
        if (Timer* t = countDown.Get()) {
            const std::int64_t endAt = chest->EndAt;
            // The callback is set before the start, so the count-down never runs without it. It is
            // set again at each redraw, together with the chest's current end.
            t->SetCountDownEndCallback(orn::SafeAction::Wrap<>(this, [this] { OnCountDownEnd(); }));
            t->SetCountDownAndStart(endAt, "");
        }
        break;
    }
    case ChestData::Locked:
        Show(openingBgContainer, false);
        Show(readyBgContainer, false);
        Show(priceContainer, false);
        status("ID_CHEST_LOCKED");
        Show(countDownContainer, false);
        if (duration != nullptr) {
            // Only a locked chest shows its full unlock time; the other states hide this text.
            duration->sceneObject()->SetActive(true);
            duration->SetText(FormatTime(chest->Duration));
        }
        if (anim != nullptr) anim->SetFloat("Blend", 0.0f);
        StopPriceRefresh();
        break;
    default:
        SetEmptyUI();
        break;
    }
}

void ChestItem::UpdateInstantOpenChestPrice() {
    const ChestData* chest = CurChest();
    // Also runs from the interval, between whose ticks the chest may have been opened or replaced,
    // so the status is checked again each time.
    if (chest == nullptr || chest->Status != ChestData::Unlocking) return;
    Show(chestStatus, false);
    // The price follows the seconds left, so it is worked out anew at each tick and not stored.
    const std::int32_t price = StoreController::CalcTimePrice(ChestSecondsLeft(chest->EndAt, NowSeconds()));
    if (eng::Text* t = priceNum.Get()) t->SetText(orn::ToText(price));
    Show(priceContainer, true);
}

void ChestItem::StartPriceRefresh() {
    // SetUI calls this at each redraw of an unlocking chest; without the check each redraw would
    // add another interval.
    if (priceRefresh_.IsRunning()) return;
    priceRefresh_ = orn::CoroutineMgr::SetInterval(
        orn::SafeAction::Wrap<>(this, [this] { UpdateInstantOpenChestPrice(); }), PRICE_REFRESH_MS);
}

void ChestItem::StopPriceRefresh() {
    orn::CoroutineMgr::ClearInterval(priceRefresh_);
    // The handle is emptied so that a later stop does not clear an interval by an old handle.
    priceRefresh_ = {};
}

// Takes the largest unit that is not zero and adds only the unit directly below it. 93784 seconds
// are 1 day, 2 hours, 3 minutes and 4 seconds and show as 1 day 2 hours. 86460 seconds show as 1
// day alone: the hours are zero and the one minute is dropped. Zero and negative spans show as 0
// seconds.
std::string ChestItem::FormatTime(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const std::int64_t d = seconds / 86400;
    const std::int64_t h = seconds % 86400 / 3600;
    const std::int64_t m = seconds % 3600 / 60;
    const std::int64_t s = seconds % 60;
    constexpr const char* DAY = "ID_COMMON_TIME_DAY";
    constexpr const char* HOUR = "ID_COMMON_TIME_HOUR";
    constexpr const char* MINUTE = "ID_COMMON_TIME_MINUTE";
    constexpr const char* SECOND = "ID_COMMON_TIME_SECOND";
    if (d >= 1) return Part(d, DAY) + (h >= 1 ? Part(h, HOUR) : std::string());
    if (h >= 1) return Part(h, HOUR) + (m >= 1 ? Part(m, MINUTE) : std::string());
    if (m >= 1) return Part(m, MINUTE) + (s >= 1 ? Part(s, SECOND) : std::string());
    return Part(s, SECOND);
}

// ---- taps

void ChestItem::OnChestClicked() {
    const ChestData* chest = CurChest();
    if (chest == nullptr) return;
    // A ready chest is claimed directly; locked and unlocking chests share the popup.
    if (chest->Status == ChestData::ReadyToOpen) {
        DoClaimChest(*chest);
        return;
    }
    OpenChestPopupLogic::Config config;
    config.ChestIndex = chestIndex;
    if (orn::OrnImage* i = icon.Get()) {
        if (auto* rt = dynamic_cast<eng::RectTransform*>(i->transform())) {
            const eng::Rect r = rt->rect();
            // Half the icon's size, the distance from its centre to its edges: an icon of 200 by
            // 160 gives 100 and 80.
            config.offset = eng::Vector2(r.width / 2.0f, r.height / 2.0f);
        }
        if (orn::GameMgr* gm = seams::Gm()) {
            // The popup gets the icon's place in screen coordinates, so the world position goes
            // through the scene camera. Without a game manager the config keeps its default point.
            const eng::Vector3 p = gm->SceneMgr().Camera().WorldToScreenPoint(i->transform()->position());
            config.screenPoint = eng::Vector2(p.x, p.y);
        }
    }
    OpenChestPopupLogic::Open(config, nullptr);
}

void ChestItem::DoClaimChest(const ChestData& chest) {
    auto* controller = seams::FirstController<ChestController>();
    const ChestModel* model = seams::FirstModel<ChestModel>();
    if (controller == nullptr) return;
    // Sent as a claim by elapsed time. The rate of seconds per diamond goes along, or 0 when there
    // is no model. The answer is bound weakly, as the slot may be gone by then.
    controller->OpenChest(
        chest.ChestId, static_cast<std::int32_t>(ChestModel::ChestOpenType::TimeUp),
        model ? model->SecPerHC() : 0, 0,
        orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
            this, [this](orn::HttpRequest&, orn::HttpResponse& rsp) { HandleClaimResult(rsp); }));
}

void ChestItem::HandleClaimResult(const orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    const std::optional<proto::OpenChestRes> res = rsp.PbMsg<proto::OpenChestRes>();
    // An answer that cannot be decoded ends here, as does one without rewards to merge below;
    // neither reaches the chest controller.
    if (!res) return;
    const auto merged = RedeemerDataHelper::MergeObtainedRedeemers(&res->base().trades());
    if (!merged) return;
    // Hands over the box id from the answer, not from the slot, whose chest may have changed since
    // the request.
    if (auto* controller = seams::FirstController<ChestController>())
        controller->SetChest(res->boxid(), "", RedeemerDataHelper::ParseRedeemerDataList(merged.get()),
                             nullptr, false, false);
}

} // namespace skarn
