/*
 * Drives a popup for one chest: it shows the contents, the countdown and the buttons that fit the
 * chest's status, and sends the unlock or open request the player picks. Open hands the config and
 * close callback to logic that already exists or waits to open, or else to a new one. The chest
 * itself is not kept; CurChest looks it up in the model by index at each use, so a redraw shows
 * the model's present state. New data and change events redraw only once OnRootLoaded has cached
 * the widgets. The buttons share one in-flight flag, and a successful open passes its rewards to
 * the chest show and closes the popup.
 */
#include "game/store/ui/OpenChestPopupLogic.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/data/Tables.h"
#include "game/economy/ChestController.h"
#include "game/economy/ChestData.h"
#include "game/economy/ChestModel.h"
#include "game/services/IChestUnlockTimes.h"
#include "game/services/Timer.h"
#include "game/store/StoreController.h"
#include "game/ui/FrameOpenQueue.h"
#include "game/ui/PriceButton.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/car_chest.pb.h"

namespace skarn {
namespace {

using Open = ChestModel::ChestOpenType;

void Emit(const char* tutorialEvent) {
    if (ITutorialTargets* t = seams::TutorialTargets()) t->Emit(tutorialEvent);
}
// Callers take a null model as no chest, no ad chances and a zero rate, so each use tests the
// pointer first.
ChestModel* Chests() {
    return seams::FirstModel<ChestModel>();
}

// A content entry's value as text: strings as they are, integers in decimal; none otherwise.
std::optional<std::string> TextValue(const nlohmann::json& o, const char* key) {
    // The number 50 and the string "50" both give "50", while 2.5, true or null give nothing and
    // the caller hides that widget.
    auto it = o.find(key);
    if (it == o.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
    return std::nullopt;
}

} // namespace

// Covers a logic that goes away without OnDestroy; the subscription points at this object and must
// not outlive it.
OpenChestPopupLogic::~OpenChestPopupLogic() {
    Unsubscribe();
}

// Tries three routes in turn: a frame that already exists, a first open still pending, then a new
// frame. The counter goes up before any test, so it counts requests and not popups shown.
void OpenChestPopupLogic::Open(const Config& config, CloseCallback onClose) {
    ++openCount_;
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    if (orn::GUIFrame* f = fm->GetFrame(ID)) {
        if (auto* logic = dynamic_cast<OpenChestPopupLogic*>(f->Logic())) {
            logic->SetChestData(config, std::move(onClose));
            // On show (coming in or Ready) it takes the new chest as it is; otherwise it opens once the
            // layer is free, even while it is still closing.
            using FS = orn::GUIFrame::FrameState;
            if (f->State() != FS::TransitionIn && f->State() != FS::Ready) frames::OpenWhenFree(ID);
            return;
        }
    }
    // Its first open still waits or is on its way: this chest joins it, as it would join a popup on show.
    if (orn::GUIFrameInfoPtr asked = frames::AskedOpen(ID)) {
        if (auto* logic = dynamic_cast<OpenChestPopupLogic*>(asked->Logic.get())) {
            logic->SetChestData(config, std::move(onClose));
            return;
        }
    }
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = ID;
    info->Layer = fm->GetGUIFrameLayer(LAYER);
    // Deactivating instead of destroying keeps the frame and its logic, which the GetFrame branch
    // above picks up at the next Open.
    info->ClosedType = orn::GUIFrameClosedType::Deactive;
    auto logic = std::make_shared<OpenChestPopupLogic>();
    // No widget is cached yet, so this only stores the data; the first drawing comes in
    // OnTransitionInBegin.
    logic->SetChestData(config, std::move(onClose));
    info->Logic = std::move(logic);
    frames::OpenWhenFree(info);
}

// The latest chest wins. A callback still held from the chest before is replaced without being
// run.
void OpenChestPopupLogic::SetChestData(const Config& config, CloseCallback onClose) {
    curConfig_ = config;
    closeCallback_ = std::move(onClose);
    if (cached_) UpdateUI();
}

// Null stands for no model, an index outside the list or an empty entry, so each caller must test
// it. With four chests, index 3 gives the last one and index 4 gives null.
std::shared_ptr<ChestData> OpenChestPopupLogic::CurChest() const {
    const ChestModel* m = Chests();
    if (m == nullptr || curConfig_.ChestIndex < 0) return nullptr;
    const auto& list = m->ChestList();
    const auto i = static_cast<std::size_t>(curConfig_.ChestIndex);
    return i < list.size() ? list[i] : nullptr;
}

// Prices the waiting time still to be skipped: the seconds left for an unlocking chest, the full
// duration for a locked one, and zero seconds for other states.
std::int32_t OpenChestPopupLogic::CalculatePrice() const {
    std::shared_ptr<ChestData> chest = CurChest();
    if (!chest) return 0;
    switch (chest->Status) {
    case ChestData::Unlocking: {
        const auto* time = seams::FirstService<orn::ServerTimeService>();
        const std::int64_t now = time ? time->CurrentTimestamp() : 0;
        return StoreController::CalcTimePrice(ChestSecondsLeft(chest->EndAt, now));
    }
    case ChestData::Locked:
        return StoreController::CalcTimePrice(chest->Duration);
    default:
        return StoreController::CalcTimePrice(0);
    }
}

// ---- life-cycle

void OpenChestPopupLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    // On a failed load cached_ stays false, so SetChestData and the change event keep storing or
    // ignoring data without drawing.
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (err != 0 || root == nullptr) return;
    // A path that isn't found leaves its handle empty; each later use tests the handle, so the
    // other widgets still work.
    title_ = ui::FindComp<eng::Text>(root, "Title");
    status_ = ui::FindObj(root, "StatusContainer");
    shortDesc_ = ui::FindComp<eng::Text>(root, "StatusContainer/ShortDesc");
    timer_ = ui::FindComp<Timer>(root, "Timer");
    descText_ = ui::FindComp<eng::Text>(root, "DescText");
    contains_ = ui::FindObj(root, "Contains");
    // Two fixed slots, filled by FillContents in this same order.
    const char* entries[] = {"Contains/Redeemers/Redeemer", "Contains/Redeemers/Redeemer (1)"};
    for (int k = 0; k < 2; ++k) {
        entryImage_[k] = ui::FindComp<orn::OrnImage>(root, std::string(entries[k]) + "/Image");
        entryText_[k] = ui::FindComp<eng::Text>(root, std::string(entries[k]) + "/Text");
    }
    watchAd_ = ui::FindComp<eng::Button>(root, "Buttons/WatchAD");
    adText_ = ui::FindComp<eng::Text>(root, "Buttons/WatchAD/IconText/Text");
    startOpening_ = ui::FindComp<eng::Button>(root, "Buttons/StartOpening");
    instantOpen_ = ui::FindComp<PriceButton>(root, "Buttons/InstantOpen");
    claim_ = ui::FindComp<eng::Button>(root, "Buttons/ClaimReward");
    arrow_ = ui::FindComp<eng::Image>(root, "bg/arrow");
    cached_ = true;
    if (ITutorialTargets* t = seams::TutorialTargets()) {
        if (eng::Button* b = startOpening_.Get()) t->RegisterTarget("home_chest_unlock", b->sceneObject());
        if (eng::Button* b = claim_.Get()) t->RegisterTarget("home_chest_open", b->sceneObject());
    }
    if (eng::Button* b = startOpening_.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnOpenChestClicked(); }));
    if (eng::Button* b = watchAd_.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnWatchADClicked(); }));
    if (eng::Button* b = claim_.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnClaimClicked(); }));
    if (PriceButton* p = instantOpen_.Get())
        p->SetClickCallback(orn::SafeAction::Wrap<>(this, [this] { OnInstantOpenChestClicked(); }));
    // Held until OnDestroy and not just while on show, so a closed popup that is kept for reuse
    // also follows chest changes.
    Subscribe();
}

// Redraws at each show, as the config may have been stored before the widgets existed.
void OpenChestPopupLogic::OnTransitionInBegin() {
    UpdateUI();
}

void OpenChestPopupLogic::OnTransitionInEnd() {
    Emit("chest_popup_transition_in_end");
}

// Undoes what OnRootLoaded attached: the click handlers, the price callback and the event
// subscription.
void OpenChestPopupLogic::OnDestroy() {
    orn::GUIFrameLogic::OnDestroy();
    for (eng::Button* b : {startOpening_.Get(), watchAd_.Get(), claim_.Get()})
        if (b != nullptr) b->onClick.RemoveAllListeners();
    if (PriceButton* p = instantOpen_.Get()) p->SetClickCallback(nullptr);
    Unsubscribe();
}

void OpenChestPopupLogic::Subscribe() {
    subscribed_.Register(
        {{orn::GameGeneralEvents::CHEST_DATA_CHANGED, {this, &OpenChestPopupLogic::OnChestDataChanged}}});
}

void OpenChestPopupLogic::Unsubscribe() {
    subscribed_.Unregister();
}

// The event's content is not looked at; a change to another chest matters too, since it can decide
// whether this one may start unlocking.
void OpenChestPopupLogic::OnChestDataChanged(const orn::Event&) {
    if (cached_) UpdateUI();
}

// ---- refresh

void OpenChestPopupLogic::UpdateUI() {
    // The first two steps return early without a chest, but the popup is still placed at the
    // config's screen point.
    UpdateView();
    UpdateButtons();
    SetAlignmentAndPos();
}

void OpenChestPopupLogic::UpdateView() {
    std::shared_ptr<ChestData> chest = CurChest();
    if (!chest) return;
    redeemers::Ptr row = chest->Box.ID.empty() ? nullptr : redeemers::GetById(chest->Box.ID);
    if (!row) return;
    if (eng::Text* t = title_.Get()) t->SetText(row->title);
    FillContents(row->short_desc, row->long_desc);
    eng::SceneObject* status = status_.Get();
    Timer* timer = timer_.Get();
    // The timer and the status line exclude each other: ready shows neither, unlocking shows a
    // running countdown to EndAt, and locked shows one or the other.
    switch (chest->Status) {
    case ChestData::ReadyToOpen:
        ui::SetActive(timer, false);
        ui::SetActive(status, false);
        break;
    case ChestData::Unlocking:
        ui::SetActive(status, false);
        ui::SetActive(timer, true);
        if (timer) timer->SetCountDownAndStart(chest->EndAt, "");
        break;
    case ChestData::Locked: {
        ui::SetActive(timer, false);
        ui::SetActive(status, false);
        const ChestModel* m = Chests();
        // While another chest is unlocking, this one can't be started, so the reason replaces the
        // duration.
        if (m && m->IsAnyChestOpening()) {
            ui::SetActive(status, true);
            if (eng::Text* t = shortDesc_.Get())
                t->SetText(seams::LocString("ID_CHEST_ANOTHER_CHEST_IS_UNLOCKING"));
        } else {
            ui::SetActive(timer, true);
            // Nothing is running yet, so this gives the full length instead of starting a
            // countdown.
            if (timer) timer->SetDuration(chest->Duration);
        }
        break;
    }
    default:
        break;
    }
}

void OpenChestPopupLogic::FillContents(const std::string& shortDesc, const std::string& longDesc) {
    // Parsing without exceptions turns malformed text into a discarded value, which is not an
    // array, so plain text takes the same path as other non-array JSON and the long description is
    // shown.
    const auto j = nlohmann::json::parse(shortDesc, nullptr, false);
    if (!j.is_array()) {
        ui::SetActive(contains_.Get(), false);
        ui::SetActive(descText_.Get(), true);
        if (eng::Text* t = descText_.Get()) t->SetText(longDesc);
        return;
    }
    ui::SetActive(contains_.Get(), true);
    ui::SetActive(descText_.Get(), false);
    for (std::size_t k = 0; k < 2; ++k) {
        orn::OrnImage* image = entryImage_[k].Get();
        eng::Text* text = entryText_[k].Get();
        // The size test must come first, since indexing a const JSON array past its end is
        // undefined. With one entry the second slot is hidden; entries after the second are
        // ignored.
        const nlohmann::json* entry = k < j.size() && j[k].is_object() ? &j[k] : nullptr;
        const std::optional<std::string> icon = entry ? TextValue(*entry, "icon") : std::nullopt;
        const std::optional<std::string> amount = entry ? TextValue(*entry, "amount") : std::nullopt;
        ui::SetActive(image, icon.has_value());
        if (image && icon) image->SetAssetName(*icon);
        ui::SetActive(text, amount.has_value());
        // For the entry {"icon":"a","amount":50} the text becomes "x50".
        if (text && amount) text->SetText("x" + *amount);
    }
}

// Exactly one of start, instant and claim is shown for each handled status; the ad button comes on
// top of start or instant.
void OpenChestPopupLogic::UpdateButtons() {
    std::shared_ptr<ChestData> chest = CurChest();
    if (!chest) return;
    const ChestModel* m = Chests();
    const std::int64_t chances = m ? m->WatchAdChanceLeft() : 0;
    // Both must hold: the chest allows an ad and the model still has chances, so a chest that
    // allows ads shows no ad button at 0 chances.
    const bool ad = chest->CanWatchAd && chances > 0;
    auto set = [&](bool watch, bool start, bool instant, bool claim) {
        ui::SetActive(watchAd_.Get(), watch);
        ui::SetActive(startOpening_.Get(), start);
        ui::SetActive(instantOpen_.Get(), instant);
        ui::SetActive(claim_.Get(), claim);
    };
    switch (chest->Status) {
    case ChestData::ReadyToOpen:
        set(false, false, false, true);
        // The tutorial's pointer moves on once the claim button has been laid out.
        orn::CoroutineMgr::NextFrame(orn::SafeAction::Wrap<>(this, [] { Emit("chest_unlocked"); }));
        break;
    case ChestData::Unlocking:
        set(ad, false, true, false);
        break;
    case ChestData::Locked:
        // Starting the timer is pointless here, either because another chest holds the unlocking
        // or because the config asks for the paid option at once.
        if ((m && m->IsAnyChestOpening()) || curConfig_.ShowOpenOptionDirectly) {
            set(ad, false, true, false);
        } else {
            set(ad, true, false, false);
        }
        break;
    default:
        break;
    }
    // The count is 64-bit but the format takes 32 bits, so it is clamped: 3 stays 3, and
    // 3000000000 becomes 2147483647 instead of wrapping.
    if (eng::Text* t = adText_.Get())
        t->SetText(seams::LocFormatString(
            "ID_CHEST_WATCHAD_FORMAT",
            static_cast<std::int32_t>(std::clamp<std::int64_t>(chances, INT32_MIN, INT32_MAX))));
    if (PriceButton* p = instantOpen_.Get())
        p->SetData(seams::LocString("ID_CHEST_OPEN_IMMEDIATELY"),
                   std::make_shared<RedeemerData>(COST_REDEEMER_ID, CalculatePrice()));
    // Applied again so that a redraw in the middle of a request leaves the buttons locked.
    SetInFlight(inFlight_);
}

// Places the popup beside the config's screen point. The point is converted into the parent's
// local space, because the anchored position is set relative to the parent.
void OpenChestPopupLogic::SetAlignmentAndPos() {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    auto* rect = root ? dynamic_cast<eng::RectTransform*>(root->transform()) : nullptr;
    auto* parent = rect ? dynamic_cast<eng::RectTransform*>(rect->parent()) : nullptr;
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrameLayer* layer = fm ? fm->GetGUIFrameLayer(LAYER) : nullptr;
    // The canvas is looked for from the layer's parent, or from the layer itself if it has none;
    // without a canvas the camera stays null and the conversion still runs.
    eng::Transform* above = layer && layer->LayerTransform ? layer->LayerTransform->parent() : nullptr;
    if (above == nullptr && layer) above = layer->LayerTransform;
    eng::Canvas* canvas = above ? eng::Canvas::Of(above->sceneObject()) : nullptr;
    const eng::Camera* cam = canvas ? canvas->worldCamera() : nullptr;
    if (rect == nullptr || parent == nullptr) return;
    eng::Vector2 local;
    if (!eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(*parent, curConfig_.screenPoint, cam,
                                                                       local)) {
        // The popup keeps its last position.
        orn::Logger::LogWarning("screen point off the popup's plane:{0}", ID);
        return;
    }
    const auto* arrowRect =
        arrow_.Get() ? dynamic_cast<const eng::RectTransform*>(arrow_.Get()->sceneObject()->transform())
                     : nullptr;
    const float arrowY = arrowRect ? arrowRect->anchoredPosition().y : 0.0f;
    // With local (100, 40), width 300, offset.x 10 and arrow y -20, the result is (260, 20). For a
    // centred pivot, half the width puts the left edge at 110, just right of the point.
    rect->SetAnchoredPosition({local.x + rect->rect().width * 0.5f + curConfig_.offset.x, local.y + arrowY});
}

// ---- actions

void OpenChestPopupLogic::SetInFlight(bool v) {
    // The flag guards the handlers and the interactable state shows it to the player; the price
    // button is reached through its inner button.
    inFlight_ = v;
    for (eng::Button* b : {watchAd_.Get(), startOpening_.Get(), claim_.Get()})
        if (b != nullptr) b->SetInteractable(!v);
    if (PriceButton* p = instantOpen_.Get(); p && p->btnPrice.Get()) p->btnPrice.Get()->SetInteractable(!v);
}

// Starts the timed unlock. Any answer releases the buttons, and the popup stays open.
void OpenChestPopupLogic::OnOpenChestClicked() {
    std::shared_ptr<ChestData> chest = CurChest();
    auto* ctl = seams::FirstController<ChestController>();
    if (!chest || ctl == nullptr || inFlight_) return;
    SetInFlight(true);
    // The controller's handler has stored the unlocking chest: the change event redraws this popup.
    ctl->StartToUnlockChest(chest->ChestId,
                            orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                                this, [this](orn::HttpRequest&, orn::HttpResponse&) { SetInFlight(false); }));
}

void OpenChestPopupLogic::OnWatchADClicked() {
    PostOpen(static_cast<std::int32_t>(Open::WatchAd), 0, true);
}

void OpenChestPopupLogic::OnInstantOpenChestClicked() {
    // Worked out anew at the press, so it counts the time passed since the button was last drawn.
    PostOpen(static_cast<std::int32_t>(Open::Pay), CalculatePrice(), false);
}

void OpenChestPopupLogic::OnClaimClicked() {
    PostOpen(static_cast<std::int32_t>(Open::TimeUp), 0, false);
}

// Common path of the ad, paid and time-up opens; they differ in type, cost and whether an ad
// chance is spent.
void OpenChestPopupLogic::PostOpen(std::int32_t type, std::int32_t cost, bool watchAd) {
    std::shared_ptr<ChestData> chest = CurChest();
    auto* ctl = seams::FirstController<ChestController>();
    const ChestModel* m = Chests();
    // An open of this chest already on its way (from here or its slot) would be dropped unanswered.
    if (!chest || ctl == nullptr || inFlight_ || ctl->OpenInFlight(chest->ChestId)) return;
    // Locked before the request goes out, so an answer arriving within the call would still be the
    // last to set the flag.
    SetInFlight(true);
    ctl->OpenChest(chest->ChestId, type, m ? m->SecPerHC() : 0, cost,
                   orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                       this, [this, watchAd](orn::HttpRequest&, orn::HttpResponse& rsp) {
                           HandleOpenResult(rsp, watchAd);
                       }));
}

// Releases the buttons first on every path. An error answer is reported and leaves the popup open,
// so the player can try again.
void OpenChestPopupLogic::HandleOpenResult(const orn::HttpResponse& rsp, bool watchAd) {
    SetInFlight(false);
    if (!rsp.OK()) {
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    // The chance is spent only after a successful answer, whether or not its body can be decoded.
    if (watchAd)
        if (ChestModel* m = Chests()) m->UseWatchAdChance(1);
    std::optional<proto::OpenChestRes> res = rsp.PbMsg<proto::OpenChestRes>();
    if (res) {
        std::unique_ptr<ProtoRedeemerList> merged =
            RedeemerDataHelper::MergeObtainedRedeemers(&res->base().trades());
        // The merged list stays owned here while it is parsed. The show gets no purchase id and no
        // close callback; without a merged list no show starts.
        if (merged)
            if (auto* ctl = seams::FirstController<ChestController>())
                ctl->SetChest(res->boxid(), "", RedeemerDataHelper::ParseRedeemerDataList(merged.get()),
                              nullptr, false, false);
    } else {
        orn::Logger::LogError("decode open chest result failed");
    }
    // Reached after a decoding failure too, since the server has already accepted the open.
    OnCloseClicked();
}

void OpenChestPopupLogic::OnCloseClicked() {
    if (closeCallback_) {
        // Moved out and cleared before the call, so it runs at most once even if it leads back
        // here.
        CloseCallback cb = std::move(closeCallback_);
        closeCallback_ = nullptr;
        std::shared_ptr<ChestData> chest = CurChest();
        // The callback gets a copy of the chest as the model has it now, or a default one if the
        // index no longer finds any.
        cb(chest ? *chest : ChestData{});
    }
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(ID, nullptr, true);
}

} // namespace skarn
