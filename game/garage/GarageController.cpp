/*
 * Connects the garage to the server, the rooms and the red dots. Requests go out through Post, and
 * their replies refresh the user's base properties and the garage model before the caller's
 * handler runs. Changes to the garage list or the inventory come back as events, on which the dots
 * for affordable upgrades and unlocks are recounted, or cars not yet in the garage are fetched. A
 * car can also be marked for selection before it is owned; the mark waits in selectWhenOwned_
 * until a car info reply brings that car or another choice clears it.
 */
#include "game/garage/GarageController.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <utility>

#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/economy/UserInventoryModel.h"
#include "game/garage/GarageDotIds.h"
#include "game/garage/GarageSeams.h"
#include "game/garage/GarageUtil.h"
#include "game/garage/UserGarageModel.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/RoomController.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/social/user/UserController.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"
#include "protocol/car_chest.pb.h"

namespace skarn {

namespace {

using GGE = orn::GameGeneralEvents;

using garage::UnlockDotId;
constexpr auto CarDotId = &garage::UpgradeDotId;

// Turns NaN and infinity into 0, so that a bad table number doesn't spread into the values shown.
float Finite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

} // namespace

void GarageController::OnStart() {
    // Blueprints and resources only affect what the player can afford, so they share a handler. A
    // change in tanks may mean a car whose data has to be fetched first, so it has its own.
    listening_.Register({{GGE::GARAGE_MY_GARAGE_LIST_CHANGED, {this, &GarageController::OnMyCarListChanged}},
                         {GGE::RedeemerDictChanged(TANK_BLUEPRINT), {this, &GarageController::OnInventoryChanged}},
                         {GGE::RedeemerDictChanged(RESOURCE), {this, &GarageController::OnInventoryChanged}},
                         {GGE::RedeemerDictChanged(TANK_TYPE), {this, &GarageController::OnRedeemerTankChanged}}});
    // Counted once at start as well, because changes made before the registration above raised no
    // event here.
    UpdateParentLinks();
    UpdateUpgradeCounts();
    UpdateUnlockCounts();
}

void GarageController::OnDestroy() {
    listening_.Unregister();
}

// ---- requests ----

void GarageController::Post(const char* path, const google::protobuf::Message& body, orn::HttpHandler own,
                            orn::HttpHandler handler) {
    // Without a router neither handler runs; a caller that needs an answer in that case must check
    // first, as UnlockTank does.
    orn::HttpRouter* r = seams::HttpRouter();
    if (r == nullptr) {
        orn::Logger::LogError("no http router for:{0}", path);
        return;
    }
    // Only `own` is bound to this controller, since it works on its members. `handler` is passed
    // on as given, so what it captures is the caller's concern.
    if (own) own = orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(this, std::move(own));
    // `own` runs before `handler`, so the caller finds the models already updated. `path` is
    // captured as a bare pointer and must outlive the request, as a constant does.
    r->PostPbMsg(path, body,
                 [own = std::move(own), handler = std::move(handler), path](orn::HttpRequest& q,
                                                                            orn::HttpResponse& rsp) {
                     RequestGuard::RunContained(own, q, rsp, path);
                     RequestGuard::RunContained(handler, q, rsp, path);
                 });
}

void GarageController::GetCarsInfo(const std::vector<std::string>& carIds, orn::HttpHandler handler) {
    proto::CarInfosReq req;
    for (const std::string& id : carIds)
        req.add_carids(id);
    Post(
        CAR_INFOS_PATH, req,
        [this](orn::HttpRequest& q, orn::HttpResponse& rsp) { OnGetCarInfoResult(q, rsp); },
        std::move(handler));
}

void GarageController::UpdateCarInfo(const std::string& carId) {
    GetCarsInfo({carId});
}

void GarageController::UnlockTank(const std::string& carId, orn::HttpHandler handler) {
    // Checked before Begin: Post would return without running the reply handler, End would not be
    // reached, and the car would stay marked as being unlocked.
    if (seams::HttpRouter() == nullptr) {
        orn::Logger::LogError("no http router for:{0}", UNLOCK_PATH);
        RequestGuard::Refuse(handler, UNLOCK_PATH);
        return;
    }
    // Begin marks the car until the reply arrives. When it returns false nothing is sent, and the
    // caller's handler is told through Refuse.
    if (!unlocks_.Begin(carId)) {
        RequestGuard::Refuse(handler, UNLOCK_PATH);
        return;
    }
    proto::CarUnlockReq req;
    req.set_carid(carId);
    Post(
        UNLOCK_PATH, req,
        [this, carId](orn::HttpRequest& q, orn::HttpResponse& rsp) {
            // Comes first because the callback has several early returns; the mark is lifted on
            // failure replies too, so the player can try again.
            unlocks_.End(carId);
            OnUnlockTankCallback(q, rsp);
        },
        std::move(handler));
}

void GarageController::UpgradeTankSlot(const std::string& carId, const std::string& slotId,
                                       std::int32_t currentLevel, orn::HttpHandler handler) {
    proto::CarSlotLevelupReq req;
    req.set_carid(carId);
    req.set_slotid(slotId);
    req.set_currentlevel(currentLevel);
    // No handler of the controller's own: the reply goes to the caller's handler alone, and
    // nothing here refreshes the garage after an upgrade.
    Post(SLOT_UPGRADE_PATH, req, nullptr, std::move(handler));
}

void GarageController::OnGetCarInfoResult(orn::HttpRequest&, orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    std::optional<proto::CarInfosRes> res = rsp.PbMsg<proto::CarInfosRes>();
    if (!res) {
        orn::Logger::LogError("decode car infos failed:{0}", CAR_INFOS_PATH);
        return;
    }
    // Done before the garage lookup, so the base properties are refreshed even when there is no
    // garage model. Null stands for a reply without them.
    UserController::OnRefreshBaseProperty(res->has_base() ? &res->base() : nullptr);
    UserGarageModel* garage = seams::FirstModel<UserGarageModel>();
    if (garage == nullptr) return;
    garage->AddCarsToGarage(res->cars());
    // Checked after the new cars are added, since this reply may bring the awaited one. The
    // exchange empties the mark before the selection runs, so the car is selected once and a later
    // reply doesn't override the player's choice.
    if (!selectWhenOwned_.empty() && garage->GetMyCar(selectWhenOwned_) != nullptr)
        garage->SetCurCarById(std::exchange(selectWhenOwned_, std::string()));
}

void GarageController::OnUnlockTankCallback(orn::HttpRequest& req, orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        // The server already counts the car as owned, so the local garage is behind. The error
        // reply isn't read for car data; the id is taken from the request's own body and that car
        // is fetched. The error code is still handled below.
        if (rsp.ErrorCode == WERR_TANK_HAS_OWNED) {
            proto::CarUnlockReq body;
            if (req.Data && body.ParseFromArray(req.Data->data(), static_cast<int>(req.Data->size()))) {
                UpdateCarInfo(body.carid());
            } else {
                orn::Logger::LogError("decode request body failed:{0}", UNLOCK_PATH);
            }
        }
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    std::optional<proto::CarInfosRes> res = rsp.PbMsg<proto::CarInfosRes>();
    if (!res) {
        orn::Logger::LogError("decode car infos failed:{0}", UNLOCK_PATH);
        return;
    }
    UserController::OnRefreshBaseProperty(res->has_base() ? &res->base() : nullptr);
    UserGarageModel* garage = seams::FirstModel<UserGarageModel>();
    // A reply without cars leaves the selection alone, and the check keeps the index of the last
    // car below from becoming -1.
    if (garage == nullptr || res->cars().empty()) return;
    garage->AddCarsToGarage(res->cars());
    // The last car in the reply becomes the current one, index 2 of three. It is added to the
    // garage first, and SetCurCar also drops any car still waiting to be selected.
    SetCurCar(res->cars(res->cars_size() - 1).carid());
}

// ---- frames and rooms ----

IGarageScreen* GarageController::GarageFrame() const {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm ? fm->GetFrame(GarageFrameID) : nullptr;
    if (f == nullptr) {
        orn::Logger::LogWarning("Can not find ui_garage frameLogic.");
        return nullptr;
    }
    return dynamic_cast<IGarageScreen*>(f->Logic());
}

void GarageController::OpenGarageFrame(bool toBattle) {
    IGarageScreen* logic = GarageFrame();
    if (logic == nullptr) return;
    // Set before Open, so the screen already knows `toBattle` when it is opened.
    logic->SetGarageData(toBattle);
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Open(GarageFrameID);
}

void GarageController::EnableSelectCarFrameGarageChangeListener(bool enable) {
    if (IGarageScreen* logic = GarageFrame()) logic->EnableGarageChangeListener(enable);
}

void GarageController::SetCurCar(const std::string& carId) {
    // A direct choice cancels the waiting one; otherwise the next car info reply could switch the
    // player to another car.
    selectWhenOwned_.clear();
    if (UserGarageModel* garage = seams::FirstModel<UserGarageModel>()) garage->SetCurCarById(carId);
}

void GarageController::SelectWhenOwned(const std::string& carId) {
    UserGarageModel* garage = seams::FirstModel<UserGarageModel>();
    if (garage != nullptr && garage->GetMyCar(carId) != nullptr) {
        SetCurCar(carId);
        return;
    }
    // One id is remembered at a time, so a later call replaces it. OnGetCarInfoResult makes the
    // selection once the car is in the garage.
    selectWhenOwned_ = carId;
}

void GarageController::ProceedToRoom() {
    const UserGarageModel* garage = seams::FirstModel<UserGarageModel>();
    const CarInfoPtr car = garage ? garage->CurCarInfo() : nullptr;
    RoomController* rooms = seams::FirstController<RoomController>();
    const CounterpartTableModel* table = seams::FirstModel<CounterpartTableModel>();
    if (!car || rooms == nullptr || table == nullptr) {
        orn::Logger::LogWarning("cannot proceed to room: no car, room controller or table model");
        return;
    }
    const bool hasTable = !table->CurrentTID().empty();
    // Two questions pick the request: whether the type is "room", and whether the player already
    // sits at a table. With "room" and a table the car is changed in the home room; with "rank"
    // and no table a match group of type "rank" is created. Types other than "room" take the match
    // path.
    if (table->MatchType() == "room") {
        if (hasTable) {
            rooms->ChangeCarInHomeRoom(car->ID);
        } else {
            rooms->PostRoomCreate(car->ID);
        }
    } else if (hasTable) {
        rooms->ChangeCarInMatchRoom(car->ID);
    } else {
        rooms->PostCreateMatchGroup(car->ID, table->MatchType());
    }
}

void GarageController::OnCloseCallback() {
    CounterpartTableModel* table = seams::FirstModel<CounterpartTableModel>();
    RoomController* rooms = seams::FirstController<RoomController>();
    if (table == nullptr || rooms == nullptr) return;
    const std::string type = table->MatchType();
    const bool group = type == "quick" || type == "rank";
    // Match types other than "quick", "rank" and "room" have nothing to leave, so closing does
    // nothing for them.
    if (!group && type != "room") return;
    // Without a table there is no room on the server to leave, so only the chosen type is reset
    // and no request is sent.
    if (table->CurrentTID().empty()) {
        table->SetMatchType("none");
        return;
    }
    // The home frame is opened from the reply, not at once, and the callback is bound to this
    // controller because the reply may come much later.
    auto then = orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
        this, [this](orn::HttpRequest&, orn::HttpResponse&) { OnRoomLeaveSuccess(); });
    if (group) {
        rooms->PostMatchLeaveGroup(std::move(then));
    } else {
        rooms->PostRoomLeave(std::move(then));
    }
}

void GarageController::OnRoomLeaveSuccess() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* home = fm ? fm->GetFrame(RoomController::HOME_FRAME_ID) : nullptr;
    if (home == nullptr || home->FrameInfo() == nullptr) {
        orn::Logger::LogWarning("no frame: {0}", RoomController::HOME_FRAME_ID);
        return;
    }
    const orn::GUIFrameInfoPtr info = home->FrameInfo();
    // Set before Open, which receives this same info object.
    info->BackwardForbidden = true;
    fm->Open(info);
}

// ---- properties ----

float GarageController::GetCarBasePropertyData(const std::string& carId,
                                               const std::string& propertyName) const {
    // Empty arguments, an unknown car and an unknown property name give 0 without a log line, so a
    // caller can't tell them from a real 0 in the table.
    if (carId.empty() || propertyName.empty()) return 0.0f;
    const tank::Ptr row = tank::GetById(carId);
    if (!row) return 0.0f;
    if (propertyName == "speed") return Finite(row->speed);
    if (propertyName == "max_hp") return Finite(row->max_hp);
    if (propertyName == "base_dmg") return Finite(row->base_dmg);
    if (propertyName == "fire_rate") return Finite(row->fire_rate);
    if (propertyName == "range") return Finite(row->range);
    return 0.0f;
}

float GarageController::GetSkillPropertyValue(const std::string& carId, const std::string& skillId,
                                              std::int32_t skillLevel,
                                              const std::string& propertyName) const {
    const skill_level_up::Ptr row = GarageUtil::GetSkillLevelConfig(skillId, skillLevel);
    if (propertyName.empty() || !row) return 0.0f;
    std::string key;
    if (propertyName == "max_hp") {
        key = "upgrade_property_max_hp";
    } else if (propertyName == "base_dmg") {
        key = "upgrade_property_base_dmg";
    } else {
        // Only these two properties have an upgrade key, so "speed", for example, gets no bonus
        // even though it has a base value.
        return 0.0f;
    }
    float v = 0.0f;
    // The first column whose type matches wins; a second one with the same key is not added. With
    // no match v stays 0, which ends as a bonus of 0.
    if (row->upgrade_property_1_type == key) {
        v = row->upgrade_property_1_value;
    } else if (row->upgrade_property_2_type == key) {
        v = row->upgrade_property_2_value;
    } else if (row->upgrade_property_3_type == key) {
        v = row->upgrade_property_3_value;
    }
    // The table holds a multiplier and the result is the gain alone. With 1.25 and a base max_hp
    // of 400 this gives 0.25 * 400 = 100. Values of 1 or less give 0, not a loss.
    const float bonus = std::isfinite(v) ? std::max(0.0f, v - 1.0f) : 0.0f;
    return Finite(bonus * GetCarBasePropertyData(carId, propertyName));
}

// ---- red dots ----

void GarageController::UpdateParentLinks() {
    // Links the upgrade dots of owned cars only; the dots for unlocking are not linked here. Cars
    // that joined the garage since the last call get their link because the list change handler
    // calls this again.
    NotificationCountService* dots = seams::FirstService<NotificationCountService>();
    const UserGarageModel* garage = seams::FirstModel<UserGarageModel>();
    if (dots == nullptr || garage == nullptr) return;
    for (const CarInfoPtr& car : garage->MyCars())
        dots->SetParent(CarDotId(car->ID), GameNotificationIDs::GARAGE_SYSTEM);
}

void GarageController::UpdateUpgradeCounts() {
    // Setting a count may run listeners that destroy this controller. The weak reference is tested
    // after each call, and the loop ends once it is empty.
    const eng::Weak<const eng::Tracked> self(this);
    NotificationCountService* dots = seams::FirstService<NotificationCountService>();
    const UserGarageModel* garage = seams::FirstModel<UserGarageModel>();
    if (dots == nullptr || garage == nullptr) return;
    // A listener may rebuild the garage: walk a copy.
    const std::vector<CarInfoPtr> cars = garage->MyCars();
    for (const CarInfoPtr& car : cars) {
        // The cost of an upgrade stands in the row of the next level, so a car at level 3 is
        // checked against row 4. If the sum would overflow or the row is missing, as at the top
        // level, the car can't be upgraded.
        const std::optional<std::int32_t> next = orn::CheckedAdd(car->Level, std::int32_t{1});
        const tank_level_up::Ptr row = next ? GarageUtil::GetTankLevelConfig(car->ID, *next) : nullptr;
        const bool can = row && UserInventoryHelper::CheckIsRedeemerEnough(GarageUtil::UpgradeMaterials(row));
        // Zero is written too, so that a dot goes out once the materials are spent or the top
        // level is reached.
        dots->SetNotificationCount(CarDotId(car->ID), can ? 1 : 0);
        if (self.Get() == nullptr) return;
    }
}

void GarageController::UpdateUnlockCounts() {
    const eng::Weak<const eng::Tracked> self(this);
    NotificationCountService* dots = seams::FirstService<NotificationCountService>();
    const UserGarageModel* garage = seams::FirstModel<UserGarageModel>();
    if (dots == nullptr || garage == nullptr) return;
    // Takes the whole garage list, not MyCars, because the cars that matter here are those not
    // owned. It is a copy for the same reason as in UpdateUpgradeCounts.
    const std::vector<CarInfoPtr> cars = garage->GarageList();
    for (const CarInfoPtr& car : cars) {
        // An owned car gives false before its unlock items are looked up, and the 0 written below
        // puts out its dot after the unlock.
        const bool can = !car->IsUnlocked &&
                         UserInventoryHelper::CheckIsRedeemerEnough(GarageUtil::UnlockItems(car->Config));
        dots->SetNotificationCount(UnlockDotId(car->ID), can ? 1 : 0);
        if (self.Get() == nullptr) return;
    }
}

void GarageController::OnMyCarListChanged(const orn::Event&) {
    UpdateParentLinks();
    UpdateUpgradeCounts();
    UpdateUnlockCounts();
}

// Balances and blueprints don't change which cars are owned, so the parent links stay as they are.
void GarageController::OnInventoryChanged(const orn::Event&) {
    UpdateUpgradeCounts();
    UpdateUnlockCounts();
}

void GarageController::OnRedeemerTankChanged(const orn::Event& e) {
    const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
    // The pointer form of any_cast gives null for a body of another type instead of throwing, so
    // such an event is ignored.
    const auto* body = g ? std::any_cast<RedeemerChangeBody>(&g->body) : nullptr;
    const UserGarageModel* garage = seams::FirstModel<UserGarageModel>();
    if (body == nullptr || garage == nullptr) return;
    std::vector<std::string> ids;
    for (const auto& r : *body) {
        // The body lists the tanks held, not just the new ones. With A, B and C in the body and A
        // and B in the garage, only C is requested.
        if (r && garage->GetMyCar(r->ID) == nullptr) ids.push_back(r->ID);
    }
    // Without this check an event that brings no new car would still send a request with an empty
    // id list.
    if (ids.empty()) return;
    GetCarsInfo(ids);
}

} // namespace skarn
