/*
 * Drives the garage screen: the sorted car list, the details and upgrade panel of the chosen car,
 * the counting rating and the car model in the showroom. Loading the root finds the widgets,
 * builds the rows and wires the clicks; the transitions then switch the list, blueprint and input
 * handlers on and off. A chosen car travels as an event on the game bus and comes back through
 * SelectCar, which updates the model layer, the details and the showroom. The methods share
 * currentCar, which is matched by id after a rebuild because the garage replaces its records.
 */
#include "game/garage/ui/GarageFrameLogic.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <limits>
#include <utility>

#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/input/InputAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/widget/OrnButtons.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/data/RedeemerData.h"
#include "game/garage/GarageController.h"
#include "game/garage/GarageUtil.h"
#include "game/garage/TankUpgradeController.h"
#include "game/garage/UserGarageModel.h"
#include "game/garage/ui/GarageViewHelpers.h"
#include "game/garage/ui/RoomSelectCarCarItem.h"
#include "game/garage/ui/RoomSelectCarPropertyInfoItem.h"
#include "game/garage/ui/TankSkillInfoItem.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/MapScheduleModel.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/RoomSeams.h"
#include "game/services/NotificationItem.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;
using garage::Find;
using garage::HeldQuantity;
using garage::Show;

// A null entry or one without a config row gives an empty name, which showCost passes on to the
// icon.
std::string IconOf(const RedeemerDataPtr& r) {
    const redeemers::Ptr row = r ? r->Config() : nullptr;
    return row ? row->icon_large : std::string();
}

// The count's value between two ratings: truncated toward zero after a clamp to int32.
std::int32_t Interpolate(std::int32_t from, std::int32_t to, float t) {
    // Working in double keeps the difference of two int32 values from overflowing. From 100 to 205
    // at t = 0.25 this gives 126.25, shown as 126; a t above 1 stops at the target.
    const double v = static_cast<double>(from) + (static_cast<double>(to) - from) * std::clamp(t, 0.0f, 1.0f);
    return static_cast<std::int32_t>(
        std::trunc(std::clamp(v, double{std::numeric_limits<std::int32_t>::min()},
                              double{std::numeric_limits<std::int32_t>::max()})));
}

using seams::GameBus;

GlobalRenderMgr* RenderMgr() {
    orn::GameMgr* gm = seams::Gm();
    return gm ? gm->SceneMgr().GetRenderMgr<GlobalRenderMgr>() : nullptr;
}

} // namespace

// The registrations get the bus lookup functions, not a bus, so no bus is fetched here. Despite
// its name, isHandlerRegistered is such a registration and not a flag; it holds the blueprint
// handler.
GarageFrameLogic::GarageFrameLogic()
    : propertyIds{"max_hp", "base_dmg", "fire_rate", "range", "speed"},
      carItemDataList(std::make_shared<orn::ScrollElementList>()), isHandlerRegistered(&seams::GameBus),
      listListening(&seams::GameBus), guiWired(&seams::FrameBus), gameWired(&seams::GameBus) {}

GarageFrameLogic::~GarageFrameLogic() {
    orn::CoroutineMgr::ClearTimeout(upgradeEndTimer);
    // A logic dropped without its frame's destruction leaves no handler behind.
    UnsubscribeInput();
    RegisterListHandlers(false);
    // Needed besides the line above: RegisterListHandlers returns early when the blueprint handler
    // is off, yet EnableGarageChangeListener may have turned on the list listener alone.
    SetListListening(false);
    WireWidgets(false);
}

// ---- interface ----

void GarageFrameLogic::SetGarageData(bool isPickingTankToBattle) {
    // Dropping the old choice makes UpdateTankList fall back to the model's current car instead of
    // finding the previous one again. Before the root is loaded the method stops after storing the
    // list and the flag, and OnTransitionInBegin draws the view later.
    currentCar = nullptr;
    UpdateTankList();
    canProceedToBattle = isPickingTankToBattle;
    if (!frameInited || !currentCar) return;
    UpdateView();
    orn::GUIFrame* f = Owner();
    // Before the frame is Ready the model is left alone, since OnTransitionInEnd updates it
    // anyway.
    if (f && f->State() == orn::GUIFrame::FrameState::Ready) UpdateCarModel();
}

void GarageFrameLogic::EnableGarageChangeListener(bool enable) {
    // This switches the same registration that RegisterListHandlers uses, so the transition out
    // also ends a listener enabled here.
    SetListListening(enable);
}

void GarageFrameLogic::SetListListening(bool on) {
    if (on)
        listListening.Register(
            {{GGE::GARAGE_MY_GARAGE_LIST_CHANGED, {this, &GarageFrameLogic::OnMyCarListChanged}}});
    else
        listListening.Unregister();
}

// Without skipAnim this only sets a target, and RatingAnimUpdate moves the text from the next
// update on. A new target in mid-count applies to the time already passed: halfway from 100 to 200
// the text is 150, and with the target changed to 300 the same moment gives 200.
void GarageFrameLogic::SetRating(std::int32_t value, bool skipAnim) {
    targetNum = value;
    if (skipAnim) {
        originNum = value;
        timePassed = 0.0f;
        isPlayingAnim = false;
        ShowRating(value);
        return;
    }
    // A count under way keeps its time and origin.
    isPlayingAnim = true;
}

// ---- life cycle ----

void GarageFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (err != 0 || root == nullptr) return;
    // The order matters: BuildItems needs the containers and buttons found here, and WireWidgets
    // needs the buttons. frameInited is set last, so SetGarageData does not draw into a half-built
    // frame.
    FindWidgets(root);
    BuildItems(root);
    WireWidgets(true);
    frameInited = true;
    if (ITopBar* bar = seams::TopBar())
        bar->RegisterTopBarStyle(RES_ID, ITopBar::TopBarStyle::ResourceBackButtonOffer, "");
}

// The paths are part of the contract with the frame's object tree: an object renamed or moved
// there is no longer found here. The two row prototypes are looked up separately in BuildItems.
void GarageFrameLogic::FindWidgets(eng::SceneObject* root) {
    ratingAnimator = Find<eng::Animator>(root, "con/con_top/car_info");
    ratingText = Find<eng::Text>(root, "con/con_top/car_info/bg/rating");
    btnOK = Find<eng::Button>(root, "con/con_bottom/btn_ok");
    btnCarRotate = Find<orn::OrnPressButton>(root, "con/con_middle/btn_car_rotate");
    propertyContainer = ui::FindObj(root, "con/con_right/con_property_info");
    skillContainer = ui::FindObj(root, "con/con_right/con_skill_info");
    carScrollView = Find<orn::OrnDynamicScrollView>(root, "con/con_left/con_my_cars/car_scroll_view");
    redeemContainer = ui::FindObj(root, "con/con_right/redeem_tank_container");
    blueprintIcon = Find<orn::OrnImage>(root, "con/con_right/redeem_tank_container/icon");
    blueprintBar = Find<orn::BlueProgressBar>(root, "con/con_right/redeem_tank_container/progress_bar");
    redeemBtn = Find<eng::Button>(root, "con/con_right/redeem_tank_container/redeem_btn");
    upgradeBtn = Find<eng::Button>(root, "con/con_right/redeem_tank_container/upgrade_btn");
    upgradeIcon = ui::FindObj(root, "con/con_right/redeem_tank_container/upgrade_icon");
    lockIcon = ui::FindObj(root, "con/con_right/redeem_tank_container/lock_icon");
    upgradeBtnText = Find<eng::Text>(root, "con/con_right/redeem_tank_container/upgrade_btn/IconText/Text");
    upgradeDot = Find<NotificationItem>(root, "con/con_right/redeem_tank_container/upgrade");
    unlockDot = Find<NotificationItem>(root, "con/con_right/redeem_tank_container/new_tank_available");
    handContainer = ui::FindObj(root, "con/con_right/hand_container");
}

void GarageFrameLogic::BuildItems(eng::SceneObject* root) {
    // Rows of an earlier load are destroyed first, or a second load would add to them and the
    // index pairing with propertyIds would be lost.
    for (auto& bar : propertyInfos)
        bar->Destroy();
    for (auto& icon : skillInfos)
        icon->Destroy();
    propertyInfos.clear();
    skillInfos.clear();
    eng::SceneObject* barProto = ui::FindObj(root, "property_info_item_prefab");
    eng::SceneObject* bars = propertyContainer.Get();
    if (barProto != nullptr && bars != nullptr) {
        for (std::size_t i = 0; i < propertyIds.size(); ++i) {
            eng::SceneObject* copy = eng::InstantiateObject(*barProto, bars->transform(), false);
            copy->SetName("property_info_item_go" + std::to_string(i));
            auto bar = std::make_unique<RoomSelectCarPropertyInfoItem>(copy);
            bar->SetActive(true);
            // Row i belongs to propertyIds[i], and UpdateCarDetails relies on the same pairing
            // when it fills in the values.
            bar->SetData(propertyIds[i], 0.0f);
            propertyInfos.push_back(std::move(bar));
        }
    }
    eng::SceneObject* iconProto = ui::FindObj(root, "skill_info_item_prefab");
    eng::SceneObject* icons = skillContainer.Get();
    if (iconProto != nullptr && icons != nullptr) {
        for (std::int32_t i = 0; i < numActiveSkillInfoItem; ++i) {
            eng::SceneObject* copy = eng::InstantiateObject(*iconProto, icons->transform(), false);
            copy->SetName("skill_info_item_go" + std::to_string(i));
            auto icon = std::make_unique<TankSkillInfoItem>(copy, true);
            // The icons stay hidden until UpdateCarDetails has a car to show.
            icon->SetActive(false);
            skillInfos.push_back(std::move(icon));
        }
    }
    // The walkthrough points at these two buttons, so they are registered as soon as the root's
    // widgets are known.
    if (ITutorialTargets* tut = seams::TutorialTargets()) {
        if (eng::Button* b = redeemBtn.Get()) tut->RegisterTarget(UNLOCK_TARGET, b->sceneObject());
        if (eng::Button* b = btnOK.Get()) tut->RegisterTarget(MATCHING_TARGET, b->sceneObject());
    }
}

void GarageFrameLogic::WireWidgets(bool on) {
    // The flag makes repeated calls with the same value do nothing, so OnDestroy followed by the
    // destructor unwires once. Turning on also clears old listeners first, so a click cannot run
    // its handler twice.
    if (on == widgetsWired) return;
    widgetsWired = on;
    for (const eng::Weak<eng::Button>* w : {&btnOK, &redeemBtn, &upgradeBtn})
        if (eng::Button* b = w->Get()) b->onClick.RemoveAllListeners();
    if (orn::OrnPressButton* rotate = btnCarRotate.Get()) {
        // Tokens are stored in the order press down, press up, so even positions belong to
        // onPressDown and odd ones to onPressUp. Changing the order of the two Add calls below
        // would remove tokens from the wrong event.
        for (std::size_t i = 0; i < rotateTokens.size(); ++i)
            (i % 2 == 0 ? rotate->onPressDown : rotate->onPressUp).Remove(rotateTokens[i]);
    }
    rotateTokens.clear();
    if (!on) {
        guiWired.Unregister();
        gameWired.Unregister();
        return;
    }
    if (eng::Button* b = btnOK.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnClickBtnOK(); }));
    // Redeem and upgrade lead to the same frame; which of the two buttons shows depends on whether
    // the car is owned.
    for (const eng::Weak<eng::Button>* w : {&redeemBtn, &upgradeBtn})
        if (eng::Button* b = w->Get())
            b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OpenUpgradeFrame(); }));
    if (orn::OrnPressButton* rotate = btnCarRotate.Get()) {
        // The press handlers are not wrapped in SafeAction, so they check for themselves, through
        // a weak handle, that the logic still exists.
        const eng::Weak<GarageFrameLogic> self(this);
        rotateTokens.push_back(rotate->onPressDown.Add([self](const eng::PointerEvent&) {
            if (GarageFrameLogic* s = self.Get()) s->startDetectTouchPos = true;
        }));
        rotateTokens.push_back(rotate->onPressUp.Add([self](const eng::PointerEvent&) {
            if (GarageFrameLogic* s = self.Get()) s->startDetectTouchPos = false;
        }));
    }
    // Back clicks and upgrade results come over the frame bus, car clicks over the game bus. These
    // handlers last from the root's load to its destruction, while those of RegisterListHandlers
    // last from one transition to the other.
    guiWired.Register({{GGE::TOP_BAR_BACK_CLICK_EVENT, {this, &GarageFrameLogic::OnTopBarBack}},
                       {GGE::GARAGE_TANK_UPGRAGE_SUCCEEDED, {this, &GarageFrameLogic::OnUpgradeSucceeded}}});
    gameWired.Register({{GGE::GARAGE_CAR_ITEM_CLICKED, {this, &GarageFrameLogic::OnCarItemClicked}}});
}

void GarageFrameLogic::RegisterListHandlers(bool on) {
    // The blueprint registration stands for the pair: if it already has the wanted state, the list
    // listener is not touched either.
    if (on == isHandlerRegistered.Registered()) return;
    SetListListening(on);
    if (on)
        isHandlerRegistered.Register(
            {{GGE::RedeemerDictChanged(BLUEPRINT_TYPE), {this, &GarageFrameLogic::OnBlueprintChanged}}});
    else
        isHandlerRegistered.Unregister();
}

// The frame's entry depends on frameEnterShow, so both paths lead to it: at once when there is no
// usable showroom, otherwise when the camera move reports back. A showroom that does not implement
// IShowroomScene counts as loaded.
void GarageFrameLogic::OnPreShow(Callback frameEnterShow) {
    IShowroom* map = seams::Showroom();
    // A showroom whose scene is not in yet refuses camera moves and would never call back.
    const auto* scene = dynamic_cast<const IShowroomScene*>(map);
    if (map == nullptr || (scene != nullptr && !scene->IsSceneLoaded())) {
        if (frameEnterShow) frameEnterShow();
        return;
    }
    map->ChangeCameraFocusPos(IShowroom::CamFocusPos::CarMiddle, false,
                              orn::SafeAction::Wrap<>(this, [cb = std::move(frameEnterShow)] {
                                  if (cb) cb();
                              }));
}

void GarageFrameLogic::OnTransitionInBegin() {
    // The view comes first because it rebuilds sortedGarageList and may choose currentCar, and the
    // scrolling below needs both.
    UpdateView();
    if (currentCar) {
        const auto it = std::find_if(sortedGarageList.begin(), sortedGarageList.end(),
                                     [this](const CarInfoPtr& c) { return c->ID == currentCar->ID; });
        // The scroll items are built in the order of sortedGarageList, so the position found there
        // is also the row to centre on.
        if (orn::OrnDynamicScrollView* list = carScrollView.Get(); list && it != sortedGarageList.end())
            list->CenterOn(static_cast<int>(it - sortedGarageList.begin()), true);
    }
    IShowroom* map = seams::Showroom();
    // Without a showroom this stays null and CaptureInputAction ignores drags.
    carRotateTransform = map ? map->CarRotateTransform() : nullptr;
    RegisterListHandlers(true);
}

void GarageFrameLogic::OnTransitionInEnd() {
    UpdateCarModel();
    // The flag keeps a second transition without an exit between them from subscribing twice,
    // which would overwrite the first token and leave that subscription with no way to remove it.
    if (IHomeInput* input = seams::HomeInput(); input && !inputSubscribed) {
        const eng::Weak<GarageFrameLogic> self(this);
        inputToken = input->SubscribeCaptureInput([self](const std::shared_ptr<orn::InputAction>& a) {
            if (GarageFrameLogic* s = self.Get()) s->CaptureInputAction(a);
        });
        inputSubscribed = true;
    }
    // OnTransitionOutBegin leaves this stage again, so the two calls must stay paired.
    if (GlobalRenderMgr* rm = RenderMgr()) rm->EnterStage(RENDER_STAGE);
    // The list binds its rows in its own update: the walkthrough's next step points at one of them.
    orn::CoroutineMgr::NextFrame(orn::SafeAction::Wrap<>(this, [this] {
        // The frame may have begun to leave during the one-frame wait, so its state is checked
        // again before the walkthrough moves on.
        orn::GUIFrame* f = Owner();
        if (f == nullptr || f->State() != orn::GUIFrame::FrameState::Ready) return;
        if (ITutorialTargets* tut = seams::TutorialTargets()) tut->Emit(TRANSITION_IN_END_EVENT);
    }));
}

// Undoes what the transition in has set up: the render stage, the input capture and the list and
// blueprint handlers. The widget wiring stays until OnDestroy.
void GarageFrameLogic::OnTransitionOutBegin() {
    if (GlobalRenderMgr* rm = RenderMgr()) rm->ExitStage(RENDER_STAGE);
    UnsubscribeInput();
    RegisterListHandlers(false);
}

void GarageFrameLogic::UnsubscribeInput() {
    // The token means something only while the flag is set. The flag is cleared even when the
    // input service is already gone, so a later transition can subscribe anew.
    if (!inputSubscribed) return;
    inputSubscribed = false;
    if (IHomeInput* input = seams::HomeInput()) input->UnsubscribeCaptureInput(inputToken);
    inputToken = 0;
}

void GarageFrameLogic::OnDestroy() {
    orn::CoroutineMgr::ClearTimeout(upgradeEndTimer);
    UnsubscribeInput();
    RegisterListHandlers(false);
    SetListListening(false);
    WireWidgets(false);
    for (auto& icon : skillInfos)
        icon->Destroy();
    for (auto& bar : propertyInfos)
        bar->Destroy();
    // Emptying the lists keeps Update and a later BuildItems from touching destroyed rows, and
    // clearing frameInited sends SetGarageData back to its path without drawing.
    skillInfos.clear();
    propertyInfos.clear();
    frameInited = false;
}

void GarageFrameLogic::Update() {
    RatingAnimUpdate();
    for (auto& bar : propertyInfos)
        bar->Update();
}

// ---- view ----

void GarageFrameLogic::UpdateTankList() {
    // Locked cars whose unlock items the player holds move to the front, and both groups keep the
    // garage's order. With A owned, B locked without enough items and C locked with enough, the
    // result is C, A, B.
    const UserGarageModel* garage = seams::FirstModel<UserGarageModel>();
    std::vector<CarInfoPtr> ready, others;
    if (garage != nullptr) {
        for (const CarInfoPtr& car : garage->GarageList()) {
            const bool canUnlock = !car->IsUnlocked && UserInventoryHelper::CheckIsRedeemerEnough(
                                                           GarageUtil::UnlockItems(car->Config));
            (canUnlock ? ready : others).push_back(car);
        }
    }
    sortedGarageList = std::move(ready);
    sortedGarageList.insert(sortedGarageList.end(), others.begin(), others.end());
    // A new list object is made each time, so the one already given to the scroll view is not
    // changed under it.
    carItemDataList = std::make_shared<orn::ScrollElementList>();
    for (const CarInfoPtr& car : sortedGarageList)
        carItemDataList->push_back(std::make_shared<RoomSelectCarItemData>(car));
    // A rebuild may have replaced the record, so the choice is found by id and currentCar takes
    // the new record. The choice itself has not changed, so no event is sent.
    if (currentCar) {
        const std::string id = currentCar->ID;
        const auto it = std::find_if(sortedGarageList.begin(), sortedGarageList.end(),
                                     [&id](const CarInfoPtr& c) { return c->ID == id; });
        if (it != sortedGarageList.end()) {
            currentCar = *it;
            return;
        }
    }
    const CarInfoPtr cur = garage ? garage->CurCarInfo() : nullptr;
    // Reached when nothing was chosen or the chosen id has left the list. With no current car in
    // the model, currentCar stays as it is.
    if (!cur || cur == currentCar) return;
    currentCar = cur;
    // While the widgets are wired this frame hears the event too and runs SelectCar. That method
    // refreshes the details without calling UpdateTankList itself, so it does not lead straight
    // back here. The body must be a std::string, because the handler casts to exactly that type.
    if (orn::EventMgr* bus = GameBus())
        bus->EmitEvent(orn::GeneralEvent(std::string(GGE::GARAGE_CAR_ITEM_CLICKED), std::any(cur->ID)));
}

void GarageFrameLogic::UpdateView() {
    // This runs before the details because it may replace currentCar, which they read.
    UpdateTankList();
    if (orn::OrnDynamicScrollView* list = carScrollView.Get()) {
        list->SetItemData(carItemDataList);
        list->ForceUpdateScrollView();
    }
    UpdateCarDetails();
}

// Steps 2 to 6 of the view update: everything but the list.
void GarageFrameLogic::UpdateCarDetails() {
    if (currentCar && !currentCar->ID.empty()) {
        // An owned car shows the player's own rating, a locked one the base rating of its id.
        // Passing false lets the number count up or down to it.
        SetRating(currentCar->IsUnlocked ? GarageUtil::GetMyCarRating(currentCar->ID)
                                         : GarageUtil::GetCarBaseRating(currentCar->ID),
                  false);
    }
    if (currentCar) {
        const GarageController* ctl = seams::FirstController<GarageController>();
        for (std::size_t i = 0; i < propertyInfos.size() && i < propertyIds.size(); ++i)
            propertyInfos[i]->SetData(
                propertyIds[i], ctl ? ctl->GetCarBasePropertyData(currentCar->ID, propertyIds[i]) : 0.0f);
        for (std::size_t i = 0; i < skillInfos.size(); ++i) {
            skillInfos[i]->SetActive(true);
            // Icons beyond the car's skills get null: with two skills, the icon at index 2 and
            // those after it have no skill to show. The pointer leads into currentCar's record.
            skillInfos[i]->SetData(i < currentCar->Skills.size() ? &currentCar->Skills[i] : nullptr);
        }
    }
    Show(btnOK, currentCar && currentCar->IsUnlocked && canProceedToBattle);
    UpdateUpgradeTankContainer();
}

// Chooses between three displays: an owned car with a cost for its next level, an owned car
// without one, and a locked car with its unlock cost. The buttons, icons and dots common to them
// are set first, and the branches then correct what differs.
void GarageFrameLogic::UpdateUpgradeTankContainer() {
    if (!currentCar) {
        Show(redeemContainer, false);
        return;
    }
    const CarInfo& car = *currentCar;
    const std::string upgradeId = garage::UpgradeDotId(car.ID);
    const std::string unlockId = garage::UnlockDotId(car.ID);
    if (NotificationItem* d = upgradeDot.Get()) d->SetNotificationID(upgradeId);
    if (NotificationItem* d = unlockDot.Get()) d->SetNotificationID(unlockId);
    const bool owned = car.IsUnlocked;
    Show(redeemBtn, !owned);
    // The lock icon appears only while the unlock dot has no count; the upgrade icon below follows
    // its own dot in the same way.
    Show(lockIcon, !owned && garage::DotCount(unlockId) == 0);
    Show(upgradeBtn, owned);
    Show(upgradeIcon, owned && garage::DotCount(upgradeId) == 0);
    Show(handContainer, false);
    Show(redeemContainer, true);
    // Shows how much of a material the player holds. With withMax the required quantity is the
    // bar's maximum; without it the maximum passed is 0, as there is no next level to pay for.
    auto showCost = [this](const RedeemerDataPtr& m, bool withMax) {
        if (orn::BlueProgressBar* bar = blueprintBar.Get())
            bar->SetProgress(HeldQuantity(m->ID), withMax ? m->Quantity : 0, false, true, false);
        if (orn::OrnImage* icon = blueprintIcon.Get()) icon->SetAssetName(IconOf(m));
    };
    if (owned) {
        const TankUpgradeController* ctl = TankUpgradeController::Instance();
        RedeemerDataList resources, materials;
        // A car at level 4 asks for the cost of level 5. At the largest int32 the checked sum is
        // empty, and the car is treated as having no next level.
        const std::optional<std::int32_t> next = orn::CheckedAdd(car.Level, std::int32_t{1});
        if (ctl && next && ctl->GetUpgradeTankCost(car.ID, *next, resources, materials) &&
            !materials.empty() && materials.front()) {
            if (eng::Text* t = upgradeBtnText.Get()) t->SetText(seams::LocString(UPGRADE_CAPTION));
            showCost(materials.front(), true);
            return;
        }
        // With no cost for a next level, the button offers details, and the current level's cost
        // is read just to learn which material to show.
        if (eng::Text* t = upgradeBtnText.Get()) t->SetText(seams::LocString(DETAILS_CAPTION));
        Show(upgradeIcon, false);
        if (ctl) ctl->GetUpgradeTankCost(car.ID, car.Level, resources, materials);
        if (materials.empty() || !materials.front()) {
            orn::Logger::LogError("GDS Error! Please check 'TankLevelUp - {0}_{1}'", car.ID, car.Level);
            return;
        }
        showCost(materials.front(), false);
        return;
    }
    const RedeemerDataList& items = GarageUtil::UnlockItems(car.Config);
    // Only the first unlock item is displayed, and without one the whole panel is hidden again.
    if (items.empty() || !items.front()) {
        Show(redeemContainer, false);
    } else {
        showCost(items.front(), true);
        const ITutorialBridge* tutorial = seams::TutorialBridge();
        // The pointing hand is for players who have finished the unlock tutorial and whose unlock
        // dot is lit for this car.
        Show(handContainer,
             tutorial && tutorial->IsTutorialFinished(UNLOCK_TUTORIAL) && garage::DotCount(unlockId) > 0);
    }
    // The owned branch has returned by now, so the event goes out only while this car is locked,
    // and again at each refresh in that state.
    if (car.ID == TUTORIAL_CAR) {
        if (ITutorialTargets* tut = seams::TutorialTargets()) tut->Emit(UNLOCK_READY_EVENT);
    }
}

void GarageFrameLogic::RatingAnimUpdate() {
    if (!isPlayingAnim) return;
    timePassed += eng::Time::deltaTime();
    std::int32_t value = Interpolate(originNum, targetNum, timePassed / RATING_ANIM_DURATION);
    // The direction decides the comparison. Truncation lets a falling count arrive early: from 201
    // to 200 at t = 0.5 the value 200.5 becomes 200 and the count ends, while from 200 to 201 the
    // text stays at 200 until t reaches 1.
    const bool reached = targetNum >= originNum ? value >= targetNum : value <= targetNum;
    if (reached) {
        value = targetNum;
        // The next count starts from the number now on screen.
        originNum = targetNum;
        timePassed = 0.0f;
        isPlayingAnim = false;
    }
    ShowRating(value);
}

void GarageFrameLogic::ShowRating(std::int32_t value) {
    if (eng::Text* t = ratingText.Get()) t->SetText(std::to_string(value));
}

void GarageFrameLogic::UpdateCarModel() {
    IShowroomCar* showroom = seams::ShowroomCar();
    // With no car chosen, the showroom keeps the model it has.
    if (showroom == nullptr || !currentCar) return;
    CarModelData data;
    data.Skin = currentCar->CurSkin.ID;
    data.Paint = currentCar->CurPaint.ID;
    const ILocalUser* user = seams::LocalUser();
    // No driver in a car the player does not have.
    const std::string avatar = currentCar->IsUnlocked && user ? user->LocalAvatarID() : std::string();
    showroom->UpdateCarModel(data, avatar, "", false);
}

void GarageFrameLogic::SelectCar(const std::string& carId) {
    const UserGarageModel* garage = seams::FirstModel<UserGarageModel>();
    // The choice is set before the controller is told, so a refresh started by that call already
    // sees the new car. An id the model does not know leaves currentCar null, which hides the
    // upgrade panel and skips the model update.
    currentCar = garage ? garage->GetCarInfoById(carId) : nullptr;
    if (GarageController* ctl = seams::FirstController<GarageController>()) ctl->SetCurCar(carId);
    UpdateCarDetails();
    UpdateCarModel();
}

// ---- handlers ----

void GarageFrameLogic::OnCarItemClicked(const orn::Event& e) {
    const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
    // The pointer form of any_cast gives null for a body of another type instead of throwing, so
    // such an event is ignored.
    const auto* id = g ? std::any_cast<std::string>(&g->body) : nullptr;
    if (id == nullptr || id->empty()) return;
    SelectCar(*id);
}

void GarageFrameLogic::OnMyCarListChanged(const orn::Event&) {
    // A changed list can bring a new record for the chosen car, with another skin or paint, so the
    // showroom model is refreshed as well.
    UpdateView();
    UpdateCarModel();
}

void GarageFrameLogic::OnBlueprintChanged(const orn::Event&) {
    // Blueprint counts affect the sorting and the cost panel but not the car's look, so the model
    // is left alone.
    UpdateView();
}

void GarageFrameLogic::OnTopBarBack(const orn::Event& e) {
    const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
    const auto* id = g ? std::any_cast<std::string>(&g->body) : nullptr;
    // The event carries the id of the frame it is meant for, and the back click of another frame
    // must not close this one.
    if (id == nullptr || *id != RES_ID || !CloseCallback) return;
    CloseCallback();
}

void GarageFrameLogic::OnUpgradeSucceeded(const orn::Event&) {
    if (eng::Animator* a = ratingAnimator.Get()) a->SetTrigger("start");
    // A second upgrade within the delay restarts the wait; otherwise the first timer's "end" would
    // cut the second animation short.
    orn::CoroutineMgr::ClearTimeout(upgradeEndTimer);
    upgradeEndTimer = orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this,
                                                                            [this] {
                                                                                orn::GUIFrame* f = Owner();
                                                                                eng::Animator* a =
                                                                                    ratingAnimator.Get();
                                                                                if (f && f->Root() && a)
                                                                                    a->SetTrigger("end");
                                                                            }),
                                                    UPGRADE_END_DELAY_MS);
    if (IShowroom* map = seams::Showroom()) {
        map->PlayAvatarInCarAnim(IShowroom::AvatarAnim::Level_Up);
        map->PlayEffectOnCarPlatform(UPGRADE_EFFECT);
        map->PlayCarUpgradeMat();
    }
}

void GarageFrameLogic::OpenUpgradeFrame() {
    // Used for owned and locked cars alike, as both buttons lead here.
    if (currentCar) TankUpgradeController::OpenTankUpgradeFrame(currentCar->ID);
}

void GarageFrameLogic::CaptureInputAction(const std::shared_ptr<orn::InputAction>& action) {
    const auto* drag = dynamic_cast<const orn::IA_OnePointDrag*>(action.get());
    eng::Transform* turn = carRotateTransform.Get();
    // Drags count only while the rotate button is held, which the two press handlers record in
    // startDetectTouchPos. A null action fails the cast and ends here too.
    if (drag == nullptr || !startDetectTouchPos || turn == nullptr) return;
    // The turn is proportional to the horizontal movement of this one drag step, and world space
    // keeps its axis independent of how far the car has already turned.
    turn->Rotate(ROTATION_RATE * drag->deltaPos.x, eng::Space::World);
}

void GarageFrameLogic::OnClickBtnOK() {
    if (!currentCar || !currentCar->IsUnlocked) return;
    const CounterpartTableModel* table = seams::FirstModel<CounterpartTableModel>();
    // Without a table model the match is treated as a normal one, and the garage controller takes
    // the player on to the room.
    if (table == nullptr || !table->IsPractice) {
        if (GarageController* ctl = seams::FirstController<GarageController>()) ctl->ProceedToRoom();
        return;
    }
    MapScheduleModel* maps = seams::FirstModel<MapScheduleModel>();
    RoomController* rooms = seams::FirstController<RoomController>();
    if (maps == nullptr || rooms == nullptr) return;
    // A practice slot without a map gives no id, and then no request is sent.
    if (const std::optional<std::string> map = maps->MapIdAt(table->PracticeMapSlotNum))
        rooms->PostStartPractice(currentCar->ID, *map);
}

} // namespace skarn
