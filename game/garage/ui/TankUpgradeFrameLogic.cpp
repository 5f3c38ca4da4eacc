/*
 * Drives the popup from a car id to a server request and back. SetData stores the id, UpdateView
 * turns it into curTankInfo and fills the widgets, and the click handlers work on that same
 * curTankInfo. The view helpers read it without a null check, so they must run after UpdateView
 * has set it. Click handlers are attached for the time between the transition in and the
 * transition out, and requestInFlight links a click to its answer. Costs come from the upgrade
 * controller, while the unlock price comes from the car's config.
 */
#include "game/garage/ui/TankUpgradeFrameLogic.h"

#include <array>
#include <utility>

#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/text/StringHelper.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/data/HomeStoreSeams.h"
#include "game/garage/GarageController.h"
#include "game/garage/GarageUtil.h"
#include "game/garage/TankUpgradeController.h"
#include "game/garage/UserGarageModel.h"
#include "game/garage/ui/GarageViewHelpers.h"
#include "game/garage/ui/ShowTankFrameLogic.h"
#include "game/services/NotificationItem.h"
#include "game/ui/PriceButton.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/car_chest.pb.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;
using FS = orn::GUIFrame::FrameState;
using garage::Find;
using garage::Show;

// Result of one cost lookup. The popup uses the first entry of each list: resources for the price,
// materials for the blueprints.
struct Costs {
    bool found = false;
    RedeemerDataList resources;
    RedeemerDataList materials;
};

// A level without a value, as when level + 1 does not fit in int32, or a missing controller gives
// empty lists with found false. Callers can therefore pass the result of CheckedAdd straight in.
Costs CostOf(const std::string& carId, std::optional<std::int32_t> level) {
    Costs c;
    const TankUpgradeController* ctl = TankUpgradeController::Instance();
    if (ctl && level) c.found = ctl->GetUpgradeTankCost(carId, *level, c.resources, c.materials);
    return c;
}

// Null stands for "no such cost"; callers must test it before they read an id or a quantity.
RedeemerDataPtr First(const RedeemerDataList& list) {
    return list.empty() ? nullptr : list.front();
}

} // namespace

bool TankUpgradeFrameLogic::IsReady() const {
    orn::GUIFrame* f = Owner();
    return f && f->State() == FS::Ready;
}

void TankUpgradeFrameLogic::SetData(const std::string& carId) {
    // An empty id leaves the previous car in place.
    if (carId.empty()) {
        orn::Logger::LogWarning("tankid is null or empty.");
        return;
    }
    curTankID = carId;
    // Before the frame is ready the id is just stored; OnTransitionInBegin draws it later. When
    // the popup is already open, the new car is drawn at once.
    if (IsReady()) UpdateView();
}

void TankUpgradeFrameLogic::CloseFrame() {
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(RES_ID, nullptr, true);
}

std::function<void()> TankUpgradeFrameLogic::Reopen() const {
    // Captures the id by value and not the popup, so the action still names the same car after
    // this popup has closed or moved on to another one.
    return [id = curTankID] { TankUpgradeController::OpenTankUpgradeFrame(id); };
}

// ---- life cycle ----

void TankUpgradeFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    // A failed load leaves the handles as they were. The other methods test each handle before
    // use, so they also run without widgets.
    if (err != 0 || root == nullptr) return;
    title = Find<eng::Text>(root, "Title/Text");
    closeBtn = Find<eng::Button>(root, "Title/CloseButton");
    tankIcon = Find<orn::OrnPoolImage>(root, "Body/TankIcon");
    rarityBg = Find<eng::Image>(root, "Body/RarityBG");
    upgradeIcon = ui::FindObj(root, "Body/UpgradeIcon");
    lockIcon = ui::FindObj(root, "Body/LockIcon");
    upgradeDot = Find<NotificationItem>(root, "Body/upgrade");
    unlockDot = Find<NotificationItem>(root, "Body/new_tank_available");
    rarityText = Find<eng::Text>(root, "Body/RarityText");
    tankDesc = Find<eng::Text>(root, "Body/TankDesc");
    propertyContainer = ui::FindObj(root, "Body/PropertyContainer");
    priceBtn = Find<PriceButton>(root, "Body/BottomButtons/Purchase");
    unlockBtn = Find<eng::Button>(root, "Body/BottomButtons/Unlock");
    maxLevelText = ui::FindObj(root, "Body/MaxLevelText");
    progressBar = Find<orn::BlueProgressBar>(root, "Body/BlueprintProgressBar");
    // The rows are built anew with each load; without the clear a second load would add six more
    // to the old ones.
    propertyItemList.clear();
    eng::SceneObject* proto = ui::FindObj(root, "Body/PropertyItem");
    if (eng::SceneObject* parent = propertyContainer.Get(); proto != nullptr && parent != nullptr) {
        for (std::size_t i = 0; i < MAX_PROPERTY_ITEM_NUM; ++i) {
            eng::SceneObject* copy = eng::InstantiateObject(*proto, parent->transform(), false);
            // Copies start hidden; UpdatePropertyItem shows them once there is data to spread over
            // them.
            copy->SetActive(false);
            TankUpgradePropertyItem row;
            row.SetRoot(copy);
            propertyItemList.push_back(std::move(row));
        }
    }
    if (ITutorialTargets* tut = seams::TutorialTargets(); tut && unlockBtn.Get())
        tut->RegisterTarget(UNLOCK_TARGET, unlockBtn.Get()->sceneObject());
}

void TankUpgradeFrameLogic::OnTransitionInBegin() {
    RegisterHandlers(true);
    UpdateView();
}

void TankUpgradeFrameLogic::OnTransitionInEnd() {
    if (ITutorialTargets* tut = seams::TutorialTargets()) tut->Emit(TRANSITION_IN_END_EVENT);
}

void TankUpgradeFrameLogic::OnTransitionOutBegin() {
    RegisterHandlers(false);
}

void TankUpgradeFrameLogic::OnDestroy() {
    // Covers a frame destroyed without a transition out. After a normal one the flag is already
    // false and this call changes nothing.
    RegisterHandlers(false);
}

void TankUpgradeFrameLogic::RegisterHandlers(bool on) {
    // Repeated calls with the same value stop here, so the transition and destroy hooks may
    // overlap freely.
    if (on == isHandlersRegistered) return;
    isHandlersRegistered = on;
    // Old callbacks are dropped in both directions, so switching on leaves one handler per button.
    // This also removes click listeners that other code put on the close and unlock buttons.
    if (eng::Button* b = closeBtn.Get()) b->onClick.RemoveAllListeners();
    if (eng::Button* b = unlockBtn.Get()) b->onClick.RemoveAllListeners();
    if (PriceButton* p = priceBtn.Get()) p->SetClickCallback(nullptr);
    if (!on) return;
    if (eng::Button* b = closeBtn.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { CloseFrame(); }));
    if (PriceButton* p = priceBtn.Get())
        p->SetClickCallback(orn::SafeAction::Wrap<>(this, [this] { OnUpgrade(); }));
    if (eng::Button* b = unlockBtn.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnUnlock(); }));
}

// ---- view ----

void TankUpgradeFrameLogic::UpdateView() {
    if (curTankID.empty()) return;
    const UserGarageModel* garage = seams::FirstModel<UserGarageModel>();
    CarInfoPtr car = garage ? garage->GetCarInfoById(curTankID) : nullptr;
    if (!car) {
        // Keeps what it showed.
        orn::Logger::LogWarning("no car to show:{0}", curTankID);
        return;
    }
    // From here on the helpers below can rely on curTankInfo being set; the early returns above
    // keep them from running without a car.
    curTankInfo = std::move(car);
    const tank::Ptr& row = curTankInfo->Config;
    if (eng::Text* t = title.Get()) {
        const std::string level = seams::LocFormatString(LEVEL_TEXT, curTankInfo->Level);
        // The level text is formatted first and then placed into the title: a title "Viper" and a
        // level text "Lv. 3" give "Viper (Lv. 3)". Without a config row the car id takes the
        // title's place.
        t->SetText(orn::StringHelper::Format(TITLE_FORMAT, row ? row->title : curTankInfo->ID, level));
    }
    if (orn::OrnPoolImage* icon = tankIcon.Get()) icon->SetAssetName(row ? row->icon_large : std::string());
    if (eng::Text* t = tankDesc.Get()) t->SetText(row ? row->long_desc : std::string());
    const rarity::Ptr r = row ? rarity::GetById(row->rarity) : nullptr;
    if (eng::Image* bg = rarityBg.Get(); bg && r) {
        eng::Color c = BattleHelper::ConvertColorString(r->color);
        // The table's colour supplies the hue alone; its alpha is replaced by 180/255, about 0.71,
        // so the background stays partly transparent for each rarity.
        c.a = RARITY_ALPHA;
        bg->SetColor(c);
    }
    if (eng::Text* t = rarityText.Get()) {
        const std::array<std::string, 1> values{r ? r->title : std::string()};
        t->SetText(orn::Localization::GetLocFormatString(RARITY_FORMAT, values));
    }
    UpdateProgressBar();
    UpdatePropertyItem();
    if (NotificationItem* d = upgradeDot.Get()) d->SetNotificationID(garage::UpgradeDotId(curTankInfo->ID));
    if (NotificationItem* d = unlockDot.Get()) d->SetNotificationID(garage::UnlockDotId(curTankInfo->ID));
    UpdateButtons();
}

// Exactly one of three states shows at the bottom: the unlock button for a locked car, the price
// button for an owned car with a priced next level, the maximum-level text for any other owned
// car.
void TankUpgradeFrameLogic::UpdateButtons() {
    const CarInfo& car = *curTankInfo;
    const bool owned = car.IsUnlocked;
    // Costs are stored under the level to be reached: a car at level 4 asks for level 5. A locked
    // car skips the lookup and gets empty costs.
    const Costs next = owned ? CostOf(car.ID, orn::CheckedAdd(car.Level, std::int32_t{1})) : Costs{};
    const RedeemerDataPtr price = First(next.resources);
    // A level that is found but has no first resource counts as no next level, since the button
    // would have no price to show.
    const bool hasNext = owned && next.found && price != nullptr;
    // The upgrade and lock icons give way to the notification dots: each shows only while the
    // count for its dot id is zero.
    Show(upgradeIcon, hasNext && garage::DotCount(garage::UpgradeDotId(car.ID)) == 0);
    Show(lockIcon, !owned && garage::DotCount(garage::UnlockDotId(car.ID)) == 0);
    Show(priceBtn, hasNext);
    Show(maxLevelText, owned && !hasNext);
    Show(unlockBtn, !owned);
    if (PriceButton* p = priceBtn.Get(); p && hasNext) p->SetData(seams::LocString(UPGRADE_CAPTION), price);
}

// Picks the material to count and shows held against needed. With 12 held and 20 needed for the
// next level, the bar gets 12 and 20.
void TankUpgradeFrameLogic::UpdateProgressBar() {
    orn::BlueProgressBar* bar = progressBar.Get();
    if (bar == nullptr) return;
    const CarInfo& car = *curTankInfo;
    RedeemerDataPtr m;
    bool withMax = true;
    if (car.IsUnlocked) {
        const Costs next = CostOf(car.ID, orn::CheckedAdd(car.Level, std::int32_t{1}));
        m = First(next.materials);
        if (m == nullptr) {
            // No material for a next level: the current level's material still tells which
            // blueprint to count, and the maximum is passed as 0. With 12 held the bar gets 12 and
            // 0.
            m = First(CostOf(car.ID, car.Level).materials);
            withMax = false;
        }
    } else {
        m = First(GarageUtil::UnlockItems(car.Config));
    }
    // A locked car without an unlock item hides the bar; an owned car keeps it visible even when
    // no material is found.
    bar->sceneObject()->SetActive(m != nullptr || car.IsUnlocked);
    if (m == nullptr) return;
    bar->SetProgress(garage::HeldQuantity(m->ID), withMax ? m->Quantity : 0, true, true, false);
}

// Flattens the skills into one list of properties, up to three per skill, and lays it over the
// fixed rows.
void TankUpgradeFrameLogic::UpdatePropertyItem() {
    const CarInfo& car = *curTankInfo;
    std::vector<TankUpgradePropertyItem::ItemData> items;
    for (const CarSkillSlot& slot : car.Skills) {
        if (!slot.SkillConfig) continue;
        const std::string& skillId = slot.SkillConfig->id;
        const skill_level_up::Ptr cur = GarageUtil::GetSkillLevelConfig(skillId, slot.Level);
        if (!cur) {
            orn::Logger::LogWarning("missing skill level row:{0}_lv{1}", skillId, slot.Level);
            continue;
        }
        const std::optional<std::int32_t> nextLevel = orn::CheckedAdd(slot.Level, std::int32_t{1});
        // For a locked car the next level is set to the current one, so the difference is zero and
        // the rows show plain values without a gain. For an owned car a missing next row stays
        // null and becomes zeros below.
        const skill_level_up::Ptr next = !car.IsUnlocked ? cur
                                         : nextLevel ? GarageUtil::GetSkillLevelConfig(skillId, *nextLevel)
                                                     : nullptr;
        // The pointers refer to strings inside the row that cur holds, so cur must stay alive
        // while this array is in use.
        const std::array<std::pair<const std::string*, float>, 3> curCols{
            std::pair{&cur->upgrade_property_1_type, cur->upgrade_property_1_value},
            std::pair{&cur->upgrade_property_2_type, cur->upgrade_property_2_value},
            std::pair{&cur->upgrade_property_3_type, cur->upgrade_property_3_value}};
        // Next values are matched by column position, while the property type is read from the
        // current row alone. Both level rows must therefore list their properties in the same
        // order. The 0.0 for a missing row is what the property item reads as "no next level".
        const std::array<float, 3> nextCols{next ? next->upgrade_property_1_value : 0.0f,
                                            next ? next->upgrade_property_2_value : 0.0f,
                                            next ? next->upgrade_property_3_value : 0.0f};
        for (std::size_t n = 0; n < curCols.size(); ++n) {
            if (curCols[n].first->empty()) continue;
            items.push_back({skillId, *curCols[n].first, curCols[n].second, nextCols[n], car.Config});
        }
    }
    // With four properties, rows 0 to 3 get data and rows 4 and 5 get nullopt, which draws them as
    // empty places. Properties beyond the sixth are not shown.
    for (std::size_t i = 0; i < propertyItemList.size(); ++i) {
        propertyItemList[i].SetActive(true);
        propertyItemList[i].SetData(i < items.size() ? std::optional(items[i]) : std::nullopt);
    }
}

// ---- actions ----

void TankUpgradeFrameLogic::SetBusy(bool busy) {
    // The click handlers test this flag themselves, so a second request is held off even if a
    // button could not be found and disabled.
    requestInFlight = busy;
    if (PriceButton* p = priceBtn.Get())
        if (eng::Button* b = p->btnPrice.Get()) b->SetInteractable(!busy);
    if (eng::Button* b = unlockBtn.Get()) b->SetInteractable(!busy);
}

void TankUpgradeFrameLogic::OnUpgrade() {
    if (requestInFlight || !curTankInfo || !curTankInfo->IsUnlocked) return;
    // Keeps the car as it was at the click, so the checks and the request speak of the same one
    // even if curTankInfo is replaced in between.
    const CarInfoPtr car = curTankInfo;
    const Costs costs = CostOf(car->ID, orn::CheckedAdd(car->Level, std::int32_t{1}));
    const RedeemerDataPtr gold = First(costs.resources);
    if (gold == nullptr) {
        CloseFrame();
        return;
    }
    // Gold is checked before blueprints, and a failure stops here, so the second check does not
    // run on top of the first one's dialog.
    if (!seams::CheckCurrency(*gold, Reopen(), Reopen())) {
        CloseFrame();
        return;
    }
    const RedeemerDataPtr blueprints = First(costs.materials);
    if (blueprints == nullptr || !seams::CheckCurrency(*blueprints, Reopen(), Reopen())) {
        CloseFrame();
        return;
    }
    TankUpgradeController* ctl = TankUpgradeController::Instance();
    if (ctl == nullptr) return;
    // Set before the request goes out: an answer that arrived inside the call would otherwise
    // clear the flag first and leave the buttons disabled.
    SetBusy(true);
    // Sends the level the car has now, not the one to reach: a car at level 4 sends 4, although
    // its costs were looked up for 5.
    ctl->UpgradeTank(car->ID, car->Level,
                     orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                         this, [this, carId = car->ID](orn::HttpRequest&, orn::HttpResponse& rsp) {
                             // Comes before the result test so that a failed request frees the
                             // buttons too; the popup then stays open for another try.
                             SetBusy(false);
                             if (!rsp.OK()) return;
                             orn::GlobalSoundService::PlaySound(UPGRADE_SOUND, orn::PlayMode::PlayAdditively);
                             if (orn::GUIFrameMgr* fm = seams::FrameMgr())
                                 fm->EventMgr().EmitEvent(
                                     orn::GeneralEvent(std::string(GGE::GARAGE_TANK_UPGRAGE_SUCCEEDED)));
                             // Reopened for another car meanwhile: that car's popup stays.
                             if (curTankID == carId) CloseFrame();
                         }));
}

void TankUpgradeFrameLogic::OnUnlock() {
    if (requestInFlight || !curTankInfo || curTankInfo->IsUnlocked) return;
    const CarInfoPtr car = curTankInfo;
    const RedeemerDataPtr item = First(GarageUtil::UnlockItems(car->Config));
    if (item == nullptr || !seams::CheckCurrency(*item, Reopen(), Reopen())) {
        CloseFrame();
        return;
    }
    GarageController* garage = seams::FirstController<GarageController>();
    // Must stay ahead of the listener switch below: once the listener is off, the answer is what
    // turns it on again, so no return may come between the switch and the request.
    if (garage == nullptr) return;
    garage->EnableSelectCarFrameGarageChangeListener(false);
    SetBusy(true);
    const eng::Weak<GarageController> ctl(garage);
    // The answer can arrive after the controller or the popup is gone. Each has its own weak
    // handle, because the steps for one must still run without the other.
    const eng::Weak<TankUpgradeFrameLogic> self(this);
    garage->UnlockTank(car->ID, [ctl, self](orn::HttpRequest&, orn::HttpResponse& rsp) {
        // The list listener comes back whatever the answer, also when this popup is gone.
        if (GarageController* g = ctl.Get()) g->EnableSelectCarFrameGarageChangeListener(true);
        TankUpgradeFrameLogic* me = self.Get();
        if (me != nullptr) me->SetBusy(false);
        if (!rsp.OK()) return;
        if (me != nullptr) me->CloseFrame();
        // The popup is closed by now, even if the body cannot be read or lists no cars; in that
        // case no reveal follows.
        const std::optional<proto::CarInfosRes> res = rsp.PbMsg<proto::CarInfosRes>();
        if (!res || res->cars().empty()) return;
        const proto::CarInfo& first = res->cars(0);
        // The reveal takes the car, skin and paint from the answer and not from the popup, so it
        // opens even when the popup no longer exists.
        ShowTankFrameLogic::Open(first.carid(), first.skininuse(), first.paintinuse());
    });
}

} // namespace skarn
