/*
 * Runs the chest-opening show as a chain of states: show the chest, open it, display the rewards,
 * display finished, rewards out. SetChest finds or creates the frame and hands the chest to
 * SetData, which fills the current slot or queues it in waiting_. StateTransitionIn does a state's
 * entry work, StateTransitionOut asks to leave it, and DoProceedToNextState picks the next one.
 * Most steps wait for an animation event, a card callback or a click, so the listeners must be
 * registered before ShowView starts a chest. After the last state the next waiting chest starts in
 * the same frame; with none left the frame closes and the close callbacks run.
 */
#include "game/store/ui/OpenChestFrameLogic.h"

#include <algorithm>
#include <utility>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/net/NetHooks.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/data/Tables.h"
#include "game/economy/HonorChestModel.h"
#include "game/economy/StoreModel.h"
#include "game/garage/GarageController.h"
#include "game/garage/UserGarageModel.h"
#include "game/rooms/RoomSeams.h"
#include "game/store/HonorChestController.h"
#include "game/store/StoreController.h"
#include "game/store/StoreSeams.h"
#include "game/store/ui/OpenChestRedeemerItem.h"
#include "game/tutorial/TutorialController.h"
#include "game/ui/FrameOpenQueue.h"
#include "game/ui/PriceButton.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using FS = orn::GUIFrame::FrameState;
using AE = orn::AnimationEvents;

constexpr const char* GOLD = "resource_gold";
constexpr const char* DIAMOND = "resource_diamond";
// Used here only as the currency of the honor chest's price. IsCurrency does not count it, so
// VerifyRedeemerList drops a trophy reward.
constexpr const char* TROPHY = "resource_trophy";

void Emit(const char* tutorialEvent) {
    if (ITutorialTargets* t = seams::TutorialTargets()) t->Emit(tutorialEvent);
}
// A missing widget is skipped, so callers can pass the result of a failed lookup.
void Target(const std::string& id, eng::SceneObject* o) {
    if (ITutorialTargets* t = seams::TutorialTargets(); t && o) t->RegisterTarget(id, o);
}
const char* Flag(bool v) {
    return v ? "True" : "False";
}
// Compares the ID, not the Type, unlike the tank and blueprint checks in VerifyRedeemerList.
bool IsCurrency(const RedeemerData& r) {
    return r.ID == GOLD || r.ID == DIAMOND;
}
// A car id without a table row yields a CarModelData as default-constructed, with no paint or skin
// filled in.
CarModelData DefaultLook(const std::string& carId) {
    CarModelData d;
    if (tank::Ptr row = tank::GetById(carId)) {
        d.Paint = row->default_paint;
        d.Skin = row->default_skin;
    }
    return d;
}
std::string AvatarId() {
    ILocalUser* u = seams::LocalUser();
    return u ? u->LocalAvatarID() : std::string();
}

} // namespace

// Covers a logic destroyed without a transition out or OnDestroy. After either of those the flag
// is already down and this does nothing.
OpenChestFrameLogic::~OpenChestFrameLogic() {
    UnregisterListeners();
}

// ---- entry

void OpenChestFrameLogic::SetChest(const std::string& boxId, const std::string& purchaseItemId,
                                   RedeemerDataList rewards, CloseCallback closeCb, bool backwardForbidden,
                                   bool honorChest) {
    // Without a frame manager the show can never close, so the close callback runs at once and a
    // caller waiting for it can go on.
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) {
        orn::Logger::LogWarning("no frame manager for chest:{0}", boxId);
        if (closeCb) closeCb();
        return;
    }
    // An empty or unknown box id leaves the model path empty. The show then skips the drop and the
    // opening and starts at the rewards.
    redeemers::Ptr row = boxId.empty() ? nullptr : redeemers::GetById(boxId);
    const std::string modelPath = row ? row->prefab : std::string();
    orn::GUIFrame* f = fm->GetFrame(FRAME_ID);
    // The frame exists already, so its logic is reused. The new callback joins those already
    // stored, and all of them run at the next close.
    if (auto* logic = f ? dynamic_cast<OpenChestFrameLogic*>(f->Logic()) : nullptr) {
        logic->AddCloseCallback(std::move(closeCb));
        if (f->FrameInfo()) f->FrameInfo()->BackwardForbidden = backwardForbidden;
        // The data goes first, so a reopened frame starts this chest's show as its transition begins.
        logic->SetData(modelPath, purchaseItemId, std::move(rewards), honorChest, boxId);
        // Only a hidden or merely loaded frame has to be opened. In other states the frame is on
        // its way or on screen and takes the chest from SetData.
        if (f->State() == FS::Hide || f->State() == FS::Loaded) frames::OpenWhenFree(FRAME_ID);
        return;
    }
    // The first show's open is still on its way (its frame not built yet): this chest joins it.
    static std::weak_ptr<orn::GUIFrameInfo> unframed;
    // The weak pointer does not keep the frame info alive, so lock() gives null once its owners
    // have dropped it and a new logic is built below.
    if (std::shared_ptr<orn::GUIFrameInfo> pending = unframed.lock()) {
        auto* logic = dynamic_cast<OpenChestFrameLogic*>(pending->Logic.get());
        if (logic != nullptr && (logic->Owner() == nullptr || logic->Owner()->State() == FS::Loading)) {
            logic->AddCloseCallback(std::move(closeCb));
            pending->BackwardForbidden = backwardForbidden;
            logic->SetData(modelPath, purchaseItemId, std::move(rewards), honorChest, boxId);
            return;
        }
    }
    auto logic = std::make_shared<OpenChestFrameLogic>();
    logic->AddCloseCallback(std::move(closeCb));
    logic->SetData(modelPath, purchaseItemId, std::move(rewards), honorChest, boxId);
    std::shared_ptr<orn::GUIFrameInfo> info = seams::DeactiveFrameInfo(FRAME_ID, LAYER, logic);
    if (!info) return;
    info->BackwardForbidden = backwardForbidden;
    // Remembered for the next SetChest, which would otherwise build a second logic while this one
    // is still waiting to open.
    unframed = info;
    frames::OpenWhenFree(info);
}

void OpenChestFrameLogic::AddCloseCallback(CloseCallback cb) {
    if (cb) closeCallbacks_.push_back(std::move(cb));
}

// Keeps blueprints, gold and diamonds. Only when there are none does it fall back to the first
// tank, alone. So {tank, gold} gives {gold}, and {tank A, tank B} gives {tank A}. Null entries are
// dropped, and a list with nothing usable comes back empty. ShowView relies on a tank being the
// single entry.
RedeemerDataList OpenChestFrameLogic::VerifyRedeemerList(const RedeemerDataList& list) {
    if (list.empty()) {
        orn::Logger::LogError("redeemer list is null or empty.");
        return list;
    }
    RedeemerDataList kept;
    for (const auto& r : list)
        if (r && (r->Type() == "tank_blueprint" || IsCurrency(*r))) kept.push_back(r);
    if (!kept.empty()) return kept;
    for (const auto& r : list)
        if (r && r->Type() == "tank") return {r};
    return {};
}

bool OpenChestFrameLogic::IsShowing() const {
    orn::GUIFrame* f = Owner();
    return f && f->Root() && (f->State() == FS::TransitionIn || f->State() == FS::Ready);
}

// Fills the current slot while the show is in its first state and no unshown chest holds that
// slot; otherwise the chest is queued. The close path sets the state back to State_ShowChest, so a
// reopened frame takes its chest directly.
void OpenChestFrameLogic::SetData(const std::string& chestModelPath, const std::string& purchaseItemId,
                                  RedeemerDataList rewards, bool honorChest, const std::string& boxId) {
    isHonorChest_ = honorChest;
    // A chest handed over before the last one was shown waits for it, as does one during a show.
    if (curState_ == FrameState::State_ShowChest && !haveNewChest_) {
        haveNewChest_ = true;
        boxId_ = boxId;
        chestModelPath_ = chestModelPath;
        rewardList_ = VerifyRedeemerList(rewards);
        purchaseChestID_ = purchaseItemId;
        // If the widgets are not cached or the frame is not on screen yet, haveNewChest_ stays set
        // and OnTransitionInBegin starts the show.
        if (cached_ && IsShowing()) ShowView();
        return;
    }
    // The rewards are filtered before queueing, so DoProceedToNextState can take the entry over as
    // it is.
    waiting_.push_back(ChestSpec{chestModelPath, VerifyRedeemerList(rewards), purchaseItemId, boxId});
}

// ---- life-cycle

void OpenChestFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    // A failed load leaves cached_ false, which keeps SetData from starting a show without
    // widgets.
    if (err != 0 || f == nullptr || f->Root() == nullptr) return;
    if (ITopBar* bar = seams::TopBar())
        bar->RegisterTopBarStyle(FRAME_ID, ITopBar::TopBarStyle::ResourceOnly, "");
    // The order matters: the cards are cloned from the cached template into the cached container,
    // and the handlers are bound to the cached buttons.
    CacheWidgets();
    CreateRewardItems();
    BindHandlers();
}

void OpenChestFrameLogic::CacheWidgets() {
    eng::SceneObject* root = Owner()->Root();
    rewardTemplate_ = ui::FindObj(root, "redeemer_prefab");
    rewardContainer_ = ui::FindObj(root, "reward_container");
    chestArea_ = ui::FindComp<orn::OrnPressButton>(root, "chest_area");
    bottomBtns_ = ui::FindComp<eng::Animator>(root, "bottom_btns");
    share_ = ui::FindComp<eng::Button>(root, "bottom_btns/share");
    priceButton_ = ui::FindComp<PriceButton>(root, "bottom_btns/price_button");
    flipAll_ = ui::FindComp<eng::Button>(root, "bottom_btns/flip_all_cards");
    continue_ = ui::FindComp<eng::Button>(root, "bottom_btns/continue");
    finish_ = ui::FindComp<eng::Button>(root, "bottom_btns/finish");
    tryCar_ = ui::FindComp<eng::Button>(root, "bottom_btns/try_car");
    titleContainer_ = ui::FindObj(root, "title_container");
    titleAnimator_ = ui::FindComp<eng::Animator>(root, "title_container");
    tankName_ = ui::FindComp<eng::Text>(root, "title_container/name_bg/tank_name");
    // The template stays hidden for good, as only its clones are shown. The other three are
    // switched on later: the container when rewards are displayed, the chest area after the drop,
    // the title when a new car lands.
    ui::SetActive(rewardTemplate_.Get(), false);
    ui::SetActive(rewardContainer_.Get(), false);
    ui::SetActive(chestArea_.Get(), false);
    ui::SetActive(titleContainer_.Get(), false);
    Target("chest_open_box", chestArea_.Get() ? chestArea_.Get()->sceneObject() : nullptr);
    Target("chest_back_home", finish_.Get() ? finish_.Get()->sceneObject() : nullptr);
    // Set last, because SetData takes it as leave to call ShowView at once.
    cached_ = true;
}

// Builds the pool of cards once per root; each chest then reuses them. A clone without the card
// component is left out, so the pool can be smaller than MAX_REWARD_ITEM_NUM and code must go by
// ShownCount.
void OpenChestFrameLogic::CreateRewardItems() {
    rewardItemList_.clear();
    rewardObjs_.clear();
    eng::SceneObject* tpl = rewardTemplate_.Get();
    eng::SceneObject* container = rewardContainer_.Get();
    if (tpl == nullptr || container == nullptr) return;
    for (int i = 0; i < MAX_REWARD_ITEM_NUM; ++i) {
        eng::SceneObject* o = eng::Instantiate(tpl, container->transform(), false);
        if (o == nullptr) continue;
        o->SetName("redeemer_" + std::to_string(i));
        if (auto* rt = dynamic_cast<eng::RectTransform*>(o->transform()))
            rt->SetAnchoredPosition({0.0f, 0.0f});
        // Cards start hidden; ShowView turns on as many as the chest needs.
        o->SetActive(false);
        auto* card = o->GetComponent<OpenChestRedeemerItem>();
        if (card == nullptr) continue;
        card->CardFlipCallback = orn::SafeAction::Wrap<>(this, [this] { OnCardFlipCallback(); });
        card->CardFlipAnimFinishCallback =
            orn::SafeAction::Wrap<>(this, [this] { OnCardFlipAnimFinishedCallback(); });
        rewardItemList_.push_back(card);
        rewardObjs_.emplace_back(o);
    }
}

// The flag keeps a second call from adding every handler twice. OnDestroy removes the handlers and
// clears it.
void OpenChestFrameLogic::BindHandlers() {
    if (handlersBound_) return;
    handlersBound_ = true;
    if (orn::OrnPressButton* b = chestArea_.Get()) {
        // The ids are kept because OnDestroy removes just these two handlers from the press
        // button.
        pressDownId_ = b->onPressDown.Add(orn::SafeAction::Wrap<const eng::PointerEvent&>(
            this, [this](const eng::PointerEvent&) { OnChestPressDown(); }));
        pressUpId_ = b->onPressUp.Add(orn::SafeAction::Wrap<const eng::PointerEvent&>(
            this, [this](const eng::PointerEvent&) { OnChestPressUp(); }));
    }
    // The price button is not in this list: its click is set in UpdatePriceButton, once a price is
    // known.
    const std::pair<eng::Button*, void (OpenChestFrameLogic::*)()> clicks[] = {
        {finish_.Get(), &OpenChestFrameLogic::OnFinishClicked},
        {flipAll_.Get(), &OpenChestFrameLogic::OnFlipAllCardsClicked},
        {tryCar_.Get(), &OpenChestFrameLogic::OnTryNewCarClicked}};
    // The init-capture copies the member pointer out of the structured binding, which cannot be
    // captured by its plain name before C++20.
    for (const auto& [b, fn] : clicks)
        if (b != nullptr)
            b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this, fn = fn] { (this->*fn)(); }));
}

// The frame's entry callback is handed to the camera move. Without a showroom it has to be called
// here, or nothing in this method would let the frame go on.
void OpenChestFrameLogic::OnPreShow(Callback frameEnterShow) {
    IShowroom* map = seams::Showroom();
    if (map == nullptr) {
        if (frameEnterShow) frameEnterShow();
        return;
    }
    map->ChangeCameraFocusPos(IShowroom::CamFocusPos::CarMiddle, false, std::move(frameEnterShow));
}

void OpenChestFrameLogic::RegisterListeners() {
    // The listener objects are built once and kept, so UnRegister gets the very objects that
    // Register got. Handlers are named as text here, so the compiler will not notice if one is
    // renamed.
    if (listeners_.empty()) {
        const std::pair<std::string_view, const char*> table[] = {
            {AE::CHEST_DROP_DOWN_FINISHED, "OnChestDropDownFinished"},
            {AE::CHEST_OPENED_EVENT, "OnChestOpened"},
            {AE::CHEST_IN_EVENT, "OnChestIn"},
            {AE::CHEST_BLAST_IN_EVENT, "OnBlastIn"},
            {AE::CHEST_BLAST_EVENT, "OnBlastBegin"},
            {AE::TANK_BIRTH_LAND, "OnNewCarAnimLanded"},
            {AE::CHEST_BUTTON_TRANSITION_OUT_FINISHED, "OnButtonTransitionOutFinished"},
            {AE::CHEST_BUTTONS_TRANSITION_IN_END, "OnBtnsTransitionInEnd"}};
        for (const auto& [event, method] : table)
            listeners_.emplace_back(event, std::make_shared<orn::AnimationEventListener>(this, method));
    }
    // Keeps a second transition in from registering the same listeners again.
    if (hasRegisterEventListener_) return;
    hasRegisterEventListener_ = true;
    for (const auto& [event, l] : listeners_)
        orn::AnimationEventDispatcher::Instance().Register(event, l);
}

// Only the registrations go; listeners_ keeps its objects for the next show.
void OpenChestFrameLogic::UnregisterListeners() {
    if (!hasRegisterEventListener_) return;
    hasRegisterEventListener_ = false;
    for (const auto& [event, l] : listeners_)
        orn::AnimationEventDispatcher::Instance().UnRegister(event, l);
}

void OpenChestFrameLogic::OnTransitionInBegin() {
    // Must come before ShowView, since the show it starts is carried on by these animation events.
    RegisterListeners();
    if (haveNewChest_) {
        ShowView();
    } else {
        // With no new chest the current state is entered again, which repeats its entry work and
        // brings its buttons back in line.
        StateTransitionIn(curState_);
    }
}

void OpenChestFrameLogic::OnTransitionOutBegin() {
    // From here the show no longer hears its animation events until the next transition in.
    UnregisterListeners();
}

void OpenChestFrameLogic::OnTransitionOutEnd() {
    // One-shot callbacks (the tutorial's, the match result's) must not rerun at a later close.
    std::vector<CloseCallback> callbacks = std::move(closeCallbacks_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    closeCallbacks_.clear();
    // The loop runs over the local list, so a callback may call SetChest: the callback that adds
    // goes into closeCallbacks_ and waits for the next close.
    for (auto& cb : callbacks)
        if (cb) cb();
    orn::GUIFrameLogic::OnTransitionOutEnd();
}

void OpenChestFrameLogic::OnDestroy() {
    orn::GUIFrameLogic::OnDestroy();
    UnregisterListeners();
    if (orn::OrnPressButton* b = chestArea_.Get()) {
        b->onPressDown.Remove(pressDownId_);
        b->onPressUp.Remove(pressUpId_);
    }
    for (eng::Button* b : {finish_.Get(), flipAll_.Get(), tryCar_.Get(), share_.Get(), continue_.Get()})
        if (b != nullptr) b->onClick.RemoveAllListeners();
    if (PriceButton* p = priceButton_.Get()) p->SetClickCallback(nullptr);
    // These callbacks capture this logic, so the cards must not hold them after it has let go of
    // the frame.
    for (OpenChestRedeemerItem* c : rewardItemList_) {
        c->CardFlipCallback = nullptr;
        c->CardFlipAnimFinishCallback = nullptr;
    }
    // Lets BindHandlers attach again if a root is loaded later.
    handlersBound_ = false;
}

// ---- the show

std::size_t OpenChestFrameLogic::ShownCount() const {
    // The smallest of the three keeps an index valid in both the reward list and the card list.
    // With 7 rewards and 5 cards it is 5; with 2 rewards it is 2.
    return std::min<std::size_t>(
        {rewardList_.size(), rewardItemList_.size(), static_cast<std::size_t>(MAX_REWARD_ITEM_NUM)});
}

// Without a tutorial bridge the tutorial counts as finished, so the normal finish and price
// buttons are used.
bool OpenChestFrameLogic::TutorialFinished() {
    ITutorialBridge* t = seams::TutorialBridge();
    return t == nullptr || t->IsTutorialFinished(FTE_BATTLE);
}

// Clears what the last chest left behind, deals the rewards to the cards and enters the first
// state.
void OpenChestFrameLogic::ShowView() {
    // Only logged, not stopped: an empty model path is handled in StateTransitionIn and an empty
    // reward list in PlayDisplayRewards.
    if (chestModelPath_.empty() || rewardList_.empty())
        orn::Logger::LogError("no chest model or no reward.{0}{1}{2}", Flag(chestModelPath_.empty()),
                              Flag(false), Flag(rewardList_.empty()));
    haveNewChest_ = false;
    rewardItemFlipAnimFinishCount_ = 0;
    // One flag per reward, by the same index, so PlayAddRedeemerAnim starts the flight of each
    // reward once.
    added_.assign(rewardList_.size(), false);
    leaving_ = false;
    // The first entry is enough to decide, because VerifyRedeemerList lets a tank through only as
    // the sole reward.
    isCar_ = !rewardList_.empty() && rewardList_.front() && rewardList_.front()->Type() == "tank";
    RepositionRewardItems();
    const std::size_t shown = ShownCount();
    for (std::size_t i = 0; i < rewardItemList_.size(); ++i) {
        OpenChestRedeemerItem* card = rewardItemList_[i];
        // Hides the cards that an earlier, larger chest may have left on.
        if (i >= shown) {
            ui::SetActive(card->sceneObject(), false);
            continue;
        }
        ui::SetActive(card->sceneObject(), true);
        card->SetData(rewardList_[i]);
        Target("chest_flip_" + std::to_string(i), ui::FindObj(card->sceneObject(), "container"));
    }
    UpdatePriceButton();
    StateTransitionIn(FrameState::State_ShowChest);
}

// A purchase id is looked up in the store; without one an honor chest takes its price in trophies
// from its trade item. If no price is found the button's data and click stay as they were.
void OpenChestFrameLogic::UpdatePriceButton() {
    PriceButton* button = priceButton_.Get();
    if (button == nullptr) return;
    RedeemerDataPtr price;
    if (!purchaseChestID_.empty()) {
        auto* store = seams::FirstModel<StoreModel>();
        const proto::StoreConfItem* item = store ? store->GetItemByID(purchaseChestID_) : nullptr;
        // A non-null item implies a non-null store, so the store needs no check of its own here.
        price = item ? store->GetItemPrice(item) : nullptr;
    } else if (isHonorChest_) {
        auto* honor = seams::FirstModel<HonorChestModel>();
        if (const auto* offer = honor ? honor->GetHonorChestTradeItem() : nullptr)
            price = std::make_shared<RedeemerData>(TROPHY, offer->requireamount());
    }
    if (!price) return;
    button->SetData(seams::LocString("ID_CHEST_BUY_MORE"), price);
    button->SetClickCallback(orn::SafeAction::Wrap<>(this, [this] { OnPriceBtnClicked(); }));
}

// Lays the shown cards out as a row centred on zero. If a card were 200 wide and the gap 20, three
// cards would take 640 and sit at x = -220, 0 and 220.
void OpenChestFrameLogic::RepositionRewardItems() {
    const auto* tplRect = rewardTemplate_.Get()
                              ? dynamic_cast<const eng::RectTransform*>(rewardTemplate_.Get()->transform())
                              : nullptr;
    const float w = tplRect ? tplRect->rect().width : 0.0f;
    const std::size_t n = ShownCount();
    const float gap = REWARD_ITEM_HORIZONTAL_SPACING;
    // The test for zero is needed because n is unsigned: 0 - 1 would wrap to a huge number of
    // gaps.
    const float total = static_cast<float>(n) * w + gap * static_cast<float>(n > 0 ? n - 1 : 0);
    for (std::size_t i = 0; i < n; ++i) {
        const float x = w / 2.0f + (w + gap) * static_cast<float>(i) - total / 2.0f;
        float y = 0.0f;
        // Four or five cards are staggered in height. Of four, cards 0 and 3 go to one side and 1
        // and 2 to the other; of five, cards 0, 2 and 4 go against 1 and 3. Smaller sets stay on
        // one line.
        if (n == 4) y = i % 3 == 0 ? REWARD_ITEM_VERTICAL_SPACING : -REWARD_ITEM_VERTICAL_SPACING;
        if (n == 5) y = i % 2 == 0 ? REWARD_ITEM_VERTICAL_SPACING : -REWARD_ITEM_VERTICAL_SPACING;
        rewardItemList_[i]->SetTweenPosition(x, y);
    }
}

void OpenChestFrameLogic::StateTransitionIn(FrameState s) {
    // Set first, because UpdateButtons picks the buttons from curState_. Clearing leaving_
    // afterwards lets the new state be left in its turn.
    curState_ = s;
    leaving_ = false;
    UpdateButtons();
    IShowroom* map = seams::Showroom();
    switch (s) {
    case FrameState::State_ShowChest:
        ui::SetActive(chestArea_.Get(), false);
        if (chestModelPath_.empty()) {
            // No model means no drop or open events: go straight to the rewards.
            orn::Logger::LogError("no chest model for box:{0}", boxId_);
            if (map) map->EnableCarModel(false, false, false);
            // Skips State_OpenChest, and the return keeps the showroom from being given an empty
            // model path.
            StateTransitionIn(FrameState::State_DisplayReward);
            return;
        }
        if (map) {
            map->UpdateChestModel(chestModelPath_);
            map->EnableCarModel(false, false, false);
        }
        break;
    case FrameState::State_OpenChest:
        // The state now waits for the chest's opened event, which reaches OnChestOpened.
        if (map) map->ChangeChestState(IShowroom::ChestState::Open);
        break;
    case FrameState::State_DisplayReward:
        // This can move the show on before it returns, for a car or an empty list. curState_ may
        // then differ from s, so nothing after the switch should rely on it.
        PlayDisplayRewards();
        break;
    case FrameState::State_DisplayRewardFinished:
        // Nothing to start here: the state waits for the player to finish, buy again or try the
        // car.
        break;
    case FrameState::State_RewardTransitionOut:
        PlayRewardTransitionOut();
        break;
    }
}

// The first group plays the buttons out and goes on when that clip ends. The second group has
// nothing to wait for and goes on at once.
void OpenChestFrameLogic::StateTransitionOut() {
    switch (curState_) {
    case FrameState::State_ShowChest:
    case FrameState::State_DisplayRewardFinished:
    case FrameState::State_RewardTransitionOut:
        // A second request before the buttons' "out" ends moves nothing more.
        if (leaving_) return;
        // Must be set before ButtonsOut: without an animator that call runs
        // OnButtonTransitionOutFinished directly, which goes on only if the flag is up.
        leaving_ = true;
        ButtonsOut();
        break;
    case FrameState::State_OpenChest:
    case FrameState::State_DisplayReward:
        DoProceedToNextState();
        break;
    }
}

// Steps strictly forward through the states. Call it through StateTransitionOut, which plays the
// buttons out and blocks repeated requests.
void OpenChestFrameLogic::DoProceedToNextState() {
    switch (curState_) {
    case FrameState::State_ShowChest:
        StateTransitionIn(FrameState::State_OpenChest);
        break;
    case FrameState::State_OpenChest:
        StateTransitionIn(FrameState::State_DisplayReward);
        break;
    case FrameState::State_DisplayReward:
        StateTransitionIn(FrameState::State_DisplayRewardFinished);
        break;
    case FrameState::State_DisplayRewardFinished:
        StateTransitionIn(FrameState::State_RewardTransitionOut);
        break;
    case FrameState::State_RewardTransitionOut:
        // The next chest starts in the frame that is still open, so the close callbacks wait until
        // the whole queue has been shown.
        if (!waiting_.empty()) {
            ChestSpec next = std::move(waiting_.front());
            waiting_.pop_front();
            purchaseChestID_ = std::move(next.purchaseId);
            rewardList_ = std::move(next.rewards);
            chestModelPath_ = std::move(next.modelPath);
            boxId_ = std::move(next.boxId);
            ShowView();
            return;
        }
        // Reset before Close, so that a SetChest made from a close callback finds the first state
        // and its chest takes the current slot.
        curState_ = FrameState::State_ShowChest;
        leaving_ = false;
        if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(FRAME_ID, nullptr, true);
        break;
    }
}

void OpenChestFrameLogic::ButtonsIn() {
    if (eng::Animator* a = bottomBtns_.Get()) {
        // The animator may be off at this point, since UpdateButtons disables it in the states
        // without buttons.
        a->SetEnabled(true);
        a->SetTrigger("in");
        a->Evaluate(0.0f);
    }
}

// With an animator the show goes on when the clip's end event arrives, hence the early return:
// going on here as well would cut the clip short.
void OpenChestFrameLogic::ButtonsOut() {
    if (eng::Animator* a = bottomBtns_.Get()) {
        a->SetEnabled(true);
        a->SetTrigger("out");
        a->Evaluate(0.0f);
        return;
    }
    // Without the buttons' clip nothing would ever move the show on.
    OnButtonTransitionOutFinished();
}

void OpenChestFrameLogic::UpdateButtons() {
    ui::SetActive(share_.Get(), false);
    ui::SetActive(continue_.Get(), false);
    // The arguments are, in order: price, flip all, finish, try car.
    auto all = [&](bool price, bool flip, bool finish, bool tryCar) {
        ui::SetActive(priceButton_.Get(), price);
        ui::SetActive(flipAll_.Get(), flip);
        ui::SetActive(finish_.Get(), finish);
        ui::SetActive(tryCar_.Get(), tryCar);
    };
    switch (curState_) {
    case FrameState::State_ShowChest:
    case FrameState::State_OpenChest:
    case FrameState::State_RewardTransitionOut:
        if (eng::Animator* a = bottomBtns_.Get()) a->SetEnabled(false);
        all(false, false, false, false);
        break;
    case FrameState::State_DisplayReward:
        // A car has no cards to flip, and PlayDisplayRewards leaves this state at once, so the
        // buttons are not touched.
        if (isCar_) break;
        ButtonsIn();
        // Flip-all needs at least one reward to make sense.
        all(false, !rewardList_.empty(), false, false);
        break;
    case FrameState::State_DisplayRewardFinished:
        ButtonsIn();
        // Once the tutorial battle is done the player can finish, and can buy again if the chest
        // has a purchase id or is an honor chest. Before that, trying the car is the only way on.
        if (TutorialFinished()) {
            all(!purchaseChestID_.empty() || isHonorChest_, false, true, false);
            UpdatePriceButton();
        } else {
            all(false, false, false, true);
        }
        break;
    }
}

void OpenChestFrameLogic::PlayDisplayRewards() {
    // The car's birth animation runs on while the state moves to finished, which brings in the
    // buttons.
    if (isCar_) {
        PlayNewCarAnim();
        StateTransitionOut();
        return;
    }
    ui::SetActive(rewardContainer_.Get(), true);
    // With no cards no flip would ever end this state, so it tells the player and moves on itself.
    if (rewardList_.empty()) {
        orn::NetHooks::Toast().ShowToast(seams::LocString("ID_CHEST_NO_REWRADS"));
        StateTransitionOut();
    }
}

// Call only when isCar_ is set: that guarantees a non-null first reward, which is read here
// unchecked.
void OpenChestFrameLogic::PlayNewCarAnim() {
    const std::string carId = rewardList_.front()->ID;
    if (IShowroomCar* car = seams::ShowroomCar())
        car->UpdateCarModel(DefaultLook(carId), AvatarId(), NEW_CAR_EFFECT, false);
    orn::GlobalSoundService::PlaySound("afx_ui_get_new_tank", orn::PlayMode::PlayAdditively);
    // Makes the new car the garage's current one.
    if (auto* garage = seams::FirstModel<UserGarageModel>()) garage->SetCurCarById(carId);
}

void OpenChestFrameLogic::PlayRewardTransitionOut() {
    ui::SetActive(titleContainer_.Get(), false);
    if (IShowroom* map = seams::Showroom()) map->EnableChestModel(false);
    // A car has no cards to play out, so the buttons' out is all that is left to wait for.
    if (isCar_) {
        StateTransitionOut();
        return;
    }
    PlayAddRedeemerAnim();
}

void OpenChestFrameLogic::PlayAddRedeemerAnim() {
    // The answer that granted this chest already applied its gold and diamonds: the flights only show them
    // arriving, and the cards past the fifth have nothing to fly.
    const std::size_t shown = ShownCount();
    // No card means no out callback, and the count-down below would never reach its end.
    if (shown == 0) {
        OnCardDisappearAnimFinished();
        return;
    }
    orn::GameMgr* gm = seams::Gm();
    eng::Camera* cam = gm ? gm->SceneMgr().Camera().EngineCamera() : nullptr;
    IRedeemerFlight* flight = seams::RedeemerFlight();
    // Set to the full number before the loop, so a callback that comes at once cannot end the
    // state early. With 3 cards the first one brings it to 2, and only the third ends it.
    outCardsLeft_ = shown;
    for (std::size_t i = 0; i < shown; ++i) {
        const RedeemerDataPtr reward = rewardList_[i];
        OpenChestRedeemerItem* card = rewardItemList_[i];
        // A null reward has nothing to fly, but its card still plays out below and so still
        // counts.
        if (reward && !added_[i]) {
            added_[i] = true;
            if (flight != nullptr) {
                // Without a camera the flight starts from the screen's origin.
                eng::Vector3 p{0.0f, 0.0f, 0.0f};
                if (cam != nullptr) p = cam->WorldToScreenPoint(card->transform()->position());
                flight->PlayRedeemerSeqAnim(*reward, eng::Vector3(p.x, p.y, 0.0f), [] {});
            }
        }
        card->PlayCardOutAnim(orn::SafeAction::Wrap<>(this, [this] {
            // The test above zero keeps an extra late callback from counting below zero.
            if (outCardsLeft_ > 0 && --outCardsLeft_ == 0) OnCardDisappearAnimFinished();
        }));
    }
}

void OpenChestFrameLogic::OnCardDisappearAnimFinished() {
    // Ignores a card callback that arrives after the show has left this state.
    if (curState_ != FrameState::State_RewardTransitionOut) return;
    ui::SetActive(rewardContainer_.Get(), false);
    StateTransitionOut();
}

// ---- events

void OpenChestFrameLogic::OnChestDropDownFinished() {
    if (curState_ != FrameState::State_ShowChest) return;
    // While the tutorial battle is still open the car is loaded before the chest can be pressed,
    // so it is ready when the chest opens. The press area stays off until the preload calls back.
    if (isCar_ && !TutorialFinished()) {
        IShowroom* map = seams::Showroom();
        const std::string carId = rewardList_.front()->ID;
        auto shown = orn::SafeAction::Wrap<>(this, [this] {
            // The preload can end after the show has moved on, so the state is checked again
            // before the chest becomes pressable.
            if (curState_ == FrameState::State_ShowChest) ui::SetActive(chestArea_.Get(), true);
        });
        if (map == nullptr) {
            shown();
            return;
        }
        map->PreloadCar(DefaultLook(carId), AvatarId(), std::move(shown));
        return;
    }
    ui::SetActive(chestArea_.Get(), true);
    Emit("chest_drop_down_finished");
}

void OpenChestFrameLogic::OnChestOpened() {
    if (curState_ == FrameState::State_OpenChest) StateTransitionOut();
}

// This handler and the next two only play sounds; they do not read or change the state.
void OpenChestFrameLogic::OnChestIn() {
    orn::GlobalSoundService::PlaySound("afx_ui_box_drop", orn::PlayMode::PlayAdditively);
}

void OpenChestFrameLogic::OnBlastIn() {
    orn::GlobalSoundService::PlaySound("afx_ui_box_open", orn::PlayMode::PlayAdditively);
}

void OpenChestFrameLogic::OnBlastBegin() {
    orn::GlobalSoundService::PlaySound("afx_ui_box_bomb", orn::PlayMode::PlayAdditively);
}

// Shows the title only when the car has landed. The event's argument is not used, and a car
// without a table row shows its id as the name.
void OpenChestFrameLogic::OnNewCarAnimLanded(std::any) {
    if (!isCar_ || rewardList_.empty()) return;
    ui::SetActive(titleContainer_.Get(), true);
    if (eng::Animator* a = titleAnimator_.Get()) a->Evaluate(0.0f);
    tank::Ptr row = tank::GetById(rewardList_.front()->ID);
    if (eng::Text* t = tankName_.Get()) t->SetText(row ? row->title : rewardList_.front()->ID);
}

void OpenChestFrameLogic::OnButtonTransitionOutFinished() {
    switch (curState_) {
    case FrameState::State_ShowChest:
    case FrameState::State_DisplayRewardFinished:
    case FrameState::State_RewardTransitionOut:
        // Lets only a requested exit through. The flip-all button's "out" from OnCardFlipCallback
        // raises the same event, and if it ends late, in State_DisplayRewardFinished, leaving_ is
        // still false and the rewards stay on screen.
        if (leaving_) DoProceedToNextState();
        break;
    default:
        break;
    }
}

void OpenChestFrameLogic::OnBtnsTransitionInEnd() {
    Emit("chest_back_btn_ready");
}

// ---- handlers

void OpenChestFrameLogic::OnChestPressDown() {
    if (curState_ != FrameState::State_ShowChest) return;
    if (IShowroom* map = seams::Showroom()) map->ChangeChestState(IShowroom::ChestState::Press);
}

void OpenChestFrameLogic::OnChestPressUp() {
    if (curState_ != FrameState::State_ShowChest) return;
    // The area goes off first, so a second press cannot start while the show is leaving this
    // state.
    ui::SetActive(chestArea_.Get(), false);
    StateTransitionOut();
}

void OpenChestFrameLogic::OnFinishClicked() {
    if (curState_ == FrameState::State_DisplayRewardFinished) StateTransitionOut();
}

void OpenChestFrameLogic::OnFlipAllCardsClicked() {
    if (curState_ != FrameState::State_DisplayReward) return;
    // The cards are gathered first because the rarest one must be known before any of them is
    // flipped.
    std::vector<OpenChestRedeemerItem*> todo;
    for (std::size_t i = 0; i < ShownCount(); ++i) {
        OpenChestRedeemerItem* c = rewardItemList_[i];
        if (c->sceneObject()->activeInHierarchy() && !c->IsFlipped()) todo.push_back(c);
    }
    OpenChestRedeemerItem* loud = nullptr;
    // Starting at -1 lets a level of 0 win. The strict comparison keeps the first of equals: for
    // levels 2, 4 and 4 the second card is chosen.
    std::int32_t best = -1;
    for (OpenChestRedeemerItem* c : todo) {
        const std::int32_t level = c->GetRarityLevel();
        if (level > best) {
            best = level;
            loud = c;
        }
    }
    // Every card but the rarest gets true; the rarest gets false.
    for (OpenChestRedeemerItem* c : todo)
        c->FlipCard(c != loud);
}

// Runs for single flips and for flip-all alike. As long as a shown card is still face down it
// returns early, so only the last flip hides the button.
void OpenChestFrameLogic::OnCardFlipCallback() {
    if (!rewardItemList_.empty() && rewardItemList_.front()->IsFlipped()) Emit("chest_flip_1_start");
    for (std::size_t i = 0; i < ShownCount(); ++i) {
        OpenChestRedeemerItem* c = rewardItemList_[i];
        if (c->sceneObject()->activeInHierarchy() && !c->IsFlipped()) return;
    }
    // Hides the flip-all button; the end of this "out" moves nothing in this state.
    if (eng::Animator* a = bottomBtns_.Get()) {
        a->SetEnabled(true);
        a->SetTrigger("out");
        a->Evaluate(0.0f);
    }
}

void OpenChestFrameLogic::OnCardFlipAnimFinishedCallback() {
    ++rewardItemFlipAnimFinishCount_;
    // The count starts at zero in ShowView and matches once: with 3 cards the third finished flip
    // moves the show on.
    if (curState_ == FrameState::State_DisplayReward &&
        rewardItemFlipAnimFinishCount_ == static_cast<std::int32_t>(ShownCount()))
        StateTransitionOut();
}

void OpenChestFrameLogic::OnPriceBtnClicked() {
    // A click is dropped while the show is leaving this state or a purchase is still unanswered.
    if (curState_ != FrameState::State_DisplayRewardFinished || leaving_ || buying_) return;
    auto done = orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
        this, [this](orn::HttpRequest&, orn::HttpResponse& rsp) {
            // Cleared on failure too, so the player can try again. On success the show leaves this
            // state, and a chest handed to SetData meanwhile is taken from waiting_.
            buying_ = false;
            if (rsp.OK() && curState_ == FrameState::State_DisplayRewardFinished) StateTransitionOut();
        });
    if (isHonorChest_) {
        auto* trader = seams::FirstController<HonorChestController>();
        if (trader == nullptr) return;
        buying_ = true;
        // A false result means no answer is to be expected, so the flag is cleared here.
        if (!trader->Trade(done)) buying_ = false;
        return;
    }
    auto* store = seams::FirstModel<StoreModel>();
    auto* buyer = seams::FirstController<StoreController>();
    const proto::StoreConfItem* item = store ? store->GetItemByID(purchaseChestID_) : nullptr;
    RedeemerDataPtr price = item ? store->GetItemPrice(item) : nullptr;
    // Checks the price before anything is sent; a failed check leaves buying_ down.
    if (!price || buyer == nullptr || !StoreController::CheckSpend(*price)) return;
    // Set before BuyItem, so that an answer given inside the call can still clear it. Set
    // afterwards, the flag could stay up and block later clicks.
    buying_ = true;
    buyer->BuyItem(item, done);
    // Not sent (already on its way, or refused): no answer will come to clear the flag.
    if (!buyer->InFlight(item->id())) buying_ = false;
}

// The battle request goes out even without a tutorial controller; only the tutorial's own start
// and step record are skipped.
void OpenChestFrameLogic::OnTryNewCarClicked() {
    if (curState_ != FrameState::State_DisplayRewardFinished) return;
    auto* tutorial = seams::FirstController<TutorialController>();
    if (tutorial) tutorial->StartTutorial(FTE_BATTLE);
    PostEnterTutorialMatch();
    if (tutorial) tutorial->RecordStep(KNIGHT_CLAIMED);
}

void OpenChestFrameLogic::PostEnterTutorialMatch() {
    auto* bnc = seams::FirstController<BattleNetworkController>();
    if (bnc == nullptr) {
        orn::Logger::LogWarning("no battle network controller for the tutorial match");
        return;
    }
    bnc->PostEnterTutorialMatchReq(orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
        this, [this](orn::HttpRequest&, orn::HttpResponse& rsp) {
            // Nothing to do on success. On failure a dialog offers a retry that calls this method
            // again, so a further failure brings the dialog back.
            if (rsp.OK()) return;
            auto data = std::make_shared<CommonDialogData>();
            data->Title = seams::LocString("ID_COMMON_NETWORK_ERROR_TITLE");
            data->Content =
                seams::LocFormatString("ID_COMMON_NETWORK_ERROR_TEXT_FORMAT", TUTORIAL_MATCH_ERROR);
            data->ConfirmButtonData = std::make_shared<CommonDialogData::ButtonData>(
                seams::LocString("ID_COMMON_RETRY"),
                orn::SafeAction::Wrap<>(this, [this] { PostEnterTutorialMatch(); }), true, nullptr);
            IStoreUi::Current().OpenDialog(std::move(data));
        }));
}

// Repeats the entry work of the current state, not just its drawing: in State_ShowChest, for
// example, the chest model is set again.
void OpenChestFrameLogic::UpdateView() {
    StateTransitionIn(curState_);
}

// Refreshes the buttons only, without running the state's entry work as UpdateView does.
void OpenChestFrameLogic::OnConvertFinished() {
    UpdateButtons();
}

} // namespace skarn
