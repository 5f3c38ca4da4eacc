/*
 * Keeps the player's owned cars, the full garage list and the selected car in step. Changes go
 * into the owned list first, then UpdateGarageList rebuilds the full list, sorts both, points the
 * selection at the current record and announces the change. The selection is held as a record, an
 * index into the owned list and a small copy of ids, so these must change together. The player's
 * choice is saved in the user cache and restored by InitSelectCar.
 */
#include "game/garage/UserGarageModel.h"

#include <algorithm>
#include <memory>

#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/config/LoginModel.h"
#include "game/social/user/UserCache.h"
#include "game/ui/SeamLookup.h"
#include "protocol/car_chest.pb.h"

namespace skarn {

void UserGarageModel::OnStart() {
    myCars_.clear();
    garageList_.clear();
    if (const LoginModel* login = seams::FirstModel<LoginModel>()) {
        for (const proto::CarInfo& c : login->LoginData.cars()) {
            auto rec = std::make_shared<CarInfo>();
            rec->SetData(c);
            myCars_.push_back(std::move(rec));
        }
    }
    UpdateGarageList();
    // Chosen again after the sort, so without a saved id the selection is the first car in garage
    // order, not in login order.
    InitSelectCar();
}

// Orders null records last, then unlocked before locked, configured before unconfigured, and
// finally by display_order, or by id when both lack a config. Two nulls compare equal, as the
// sort's strict ordering needs.
bool UserGarageModel::SortCarFn(const CarInfoPtr& a, const CarInfoPtr& b) {
    if (!a || !b) return a && !b;
    if (a->IsUnlocked != b->IsUnlocked) return a->IsUnlocked;
    if (!a->Config || !b->Config) {
        if (a->Config || b->Config) return a->Config != nullptr;
        return a->ID < b->ID;
    }
    return a->Config->display_order < b->Config->display_order;
}

std::vector<std::string> UserGarageModel::GarageListIds() const {
    std::vector<std::string> ids;
    ids.reserve(garageList_.size());
    for (const CarInfoPtr& car : garageList_)
        if (car) ids.push_back(car->ID);
    return ids;
}

void UserGarageModel::UpdateGarageList() {
    // The owned records are shared between both lists, not copied. An owned car stays listed even
    // when its table row is disabled.
    garageList_ = myCars_;
    if (!curCar_ && !myCars_.empty()) InitSelectCar();
    for (const auto& entry : tank::dic()) {
        const tank::Ptr& row = entry.second;
        if (!row || !row->enabled) continue;
        const bool owned = std::any_of(myCars_.begin(), myCars_.end(),
                                       [&](const CarInfoPtr& c) { return c->ID == row->id; });
        if (owned) continue;
        // An enabled car that is not owned gets a record built from its table row: owning 2 of 5
        // enabled cars gives a list of 5.
        auto rec = std::make_shared<CarInfo>();
        rec->SetData(row);
        garageList_.push_back(std::move(rec));
    }
    std::stable_sort(garageList_.begin(), garageList_.end(), SortCarFn);
    std::stable_sort(myCars_.begin(), myCars_.end(), SortCarFn);
    // Sorting moves cars and an update may have replaced the record, so the selection is found
    // again by id and its index corrected.
    if (curCar_) {
        const std::string id = curCar_->ID;
        for (std::size_t i = 0; i < myCars_.size(); ++i) {
            if (myCars_[i]->ID == id) {
                curCar_ = myCars_[i];
                curCarIndex_ = static_cast<std::int32_t>(i);
                break;
            }
        }
    }
    RefreshRef();
    // Sent last, so a listener that reads the model finds the lists, selection and reference
    // already in agreement.
    if (orn::GameMgr* gm = seams::Gm())
        gm->EventMgr().EmitEvent(
            orn::GeneralEvent(std::string(orn::GameGeneralEvents::GARAGE_MY_GARAGE_LIST_CHANGED)));
}

// The index is not checked, so callers must pass one inside myCars_. Nothing is saved here, which
// keeps the default choice at start from overwriting the saved one.
void UserGarageModel::Select(std::int32_t index) {
    curCarIndex_ = index;
    curCar_ = myCars_[static_cast<std::size_t>(index)];
    RefreshRef();
}

void UserGarageModel::RefreshRef() {
    if (!curCar_) {
        curRef_.reset();
        return;
    }
    // These ids are copies, so this must run again after the current car's record is replaced.
    curRef_ = CarRef{curCar_->ID, curCar_->CurPaint.ID, curCar_->CurSkin.ID};
}

void UserGarageModel::InitSelectCar() {
    curCarIndex_ = -1;
    if (myCars_.empty()) return;
    // The first car is the fallback; it stays selected when no id is saved or the saved car is no
    // longer owned.
    Select(0);
    if (!UserCache::HasKey(LAST_SELECT_CAR_ID)) return;
    const std::string last = UserCache::GetString(LAST_SELECT_CAR_ID);
    for (std::size_t i = 0; i < myCars_.size(); ++i) {
        if (myCars_[i]->ID == last) {
            Select(static_cast<std::int32_t>(i));
            return;
        }
    }
}

void UserGarageModel::SetCurCar(std::int32_t index) {
    if (index < 0 || index >= CarCount()) return;
    Select(index);
    SaveCurSelectCar();
}

void UserGarageModel::SetCurCarById(const std::string& carId) {
    for (std::size_t i = 0; i < myCars_.size(); ++i) {
        if (myCars_[i]->ID == carId) {
            SetCurCar(static_cast<std::int32_t>(i));
            return;
        }
    }
}

void UserGarageModel::SaveCurSelectCar() {
    if (curCar_) UserCache::SetString(LAST_SELECT_CAR_ID, curCar_->ID);
}

// Changes only the owned list. The caller must run UpdateGarageList afterwards, since the full
// list still holds the old record and the new one is unsorted.
void UserGarageModel::AppendOrReplace(const proto::CarInfo& info) {
    auto rec = std::make_shared<CarInfo>();
    rec->SetData(info);
    for (CarInfoPtr& c : myCars_) {
        if (c->ID == rec->ID) {
            // Compared before the assignment, because afterwards c no longer points to the record
            // that curCar_ holds.
            const bool wasCur = c == curCar_;
            c = std::move(rec);
            if (wasCur) curCar_ = c;
            return;
        }
    }
    myCars_.push_back(std::move(rec));
}

void UserGarageModel::AddCarToGarage(const proto::CarInfo& info) {
    AppendOrReplace(info);
    UpdateGarageList();
}

void UserGarageModel::AddCarsToGarage(const google::protobuf::RepeatedPtrField<proto::CarInfo>& cars) {
    if (cars.empty()) return;
    for (const proto::CarInfo& c : cars)
        AppendOrReplace(c);
    // One rebuild and one event cover the whole batch; an empty batch causes neither.
    UpdateGarageList();
}

void UserGarageModel::UpdateCarInfo(const proto::CarInfo& info) {
    const auto removed = std::erase_if(myCars_, [&](const CarInfoPtr& c) { return c->ID == info.carid(); });
    // A car that is not owned is not added here; AddCarToGarage does that.
    if (removed == 0) {
        orn::Logger::LogWarning("Could not find the car you want to update.");
        return;
    }
    auto rec = std::make_shared<CarInfo>();
    rec->SetData(info);
    // The selection follows the car, not the removed record.
    if (curCar_ && curCar_->ID == rec->ID) curCar_ = rec;
    myCars_.push_back(std::move(rec));
    UpdateGarageList();
}

// Searches the full list, so the record may be of a car that is not owned; GetMyCar searches owned
// cars only.
CarInfoPtr UserGarageModel::GetCarInfoById(const std::string& carId) const {
    if (carId.empty()) {
        orn::Logger::LogWarning("Fail to find carinfo in garage. carid : {0}", carId);
        return nullptr;
    }
    for (const CarInfoPtr& c : garageList_)
        if (c->ID == carId) return c;
    return nullptr;
}

CarInfoPtr UserGarageModel::GetMyCar(const std::string& carId) const {
    for (const CarInfoPtr& c : myCars_)
        if (c->ID == carId) return c;
    return nullptr;
}

bool UserGarageModel::IsCarLocked(const std::string& carId) const {
    return GetMyCar(carId) == nullptr;
}

// Looks at the skin each owned car wears now, so it is true when none has this appearance, and
// also when no car is owned.
bool UserGarageModel::IsCarLockedByAsset(const std::string& appearance) const {
    return std::none_of(myCars_.begin(), myCars_.end(), [&](const CarInfoPtr& c) {
        return c->CurSkin.Config && c->CurSkin.Config->appearance == appearance;
    });
}

} // namespace skarn
