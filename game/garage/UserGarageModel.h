#pragma once
// The player's garage: the owned cars, the full list (owned plus every enabled car not owned, locked) and
// the car selected for matches, remembered per player under "LAST_SELECT_CAR_ID". ID "UserGarageModel".
// - Records are replaced, never changed: the lists hold shared records and CurCar is one of MyCars'.
// - Every rebuild raises "GameGeneralEvents.GARAGE_MY_GARAGE_LIST_CHANGED" once on the game bus.
// - Cars without a `tank` row sort after every car with one, among themselves by id.
// - Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "game/garage/CarInfo.h"
#include "game/rooms/RoomSeams.h"

namespace google::protobuf {
template <typename T> class RepeatedPtrField;
} // namespace google::protobuf

namespace skarn {

class UserGarageModel : public orn::Model, public IGarageCars {
public:
    static constexpr const char* LAST_SELECT_CAR_ID = "LAST_SELECT_CAR_ID";

    std::string ID() const override { return "UserGarageModel"; }
    void OnStart() override;

    void UpdateGarageList();
    void InitSelectCar();
    // Out of range: ignored.
    void SetCurCar(std::int32_t index) override;
    // Not owned: ignored.
    void SetCurCarById(const std::string& carId);
    void SaveCurSelectCar();
    // Replaces the owned record of that id in place or appends it; then one rebuild.
    void AddCarToGarage(const proto::CarInfo& info);
    // Every car of the list, then one rebuild (one list event for the whole answer).
    void AddCarsToGarage(const google::protobuf::RepeatedPtrField<proto::CarInfo>& cars);
    void UpdateCarInfo(const proto::CarInfo& info);

    CarInfoPtr GetCarInfoById(const std::string& carId) const;
    // The owned record of that id, or null.
    CarInfoPtr GetMyCar(const std::string& carId) const;
    bool IsCarLocked(const std::string& carId) const;
    bool IsCarLockedByAsset(const std::string& appearance) const;

    const std::vector<CarInfoPtr>& MyCars() const { return myCars_; }
    const std::vector<CarInfoPtr>& GarageList() const { return garageList_; }
    const CarInfoPtr& CurCarInfo() const { return curCar_; }

    // IGarageCars: CurCar is valid until the next list change.
    std::int32_t CarCount() const override { return static_cast<std::int32_t>(myCars_.size()); }
    std::int32_t CurCarIndex() const override { return curCarIndex_; }
    std::vector<std::string> GarageListIds() const override;
    const CarRef* CurCar() const override { return curRef_ ? &*curRef_ : nullptr; }

    // The garage order: owned first, then by `display_order`; rowless cars last, by id.
    static bool SortCarFn(const CarInfoPtr& a, const CarInfoPtr& b);

private:
    void AppendOrReplace(const proto::CarInfo& info);
    void Select(std::int32_t index);
    void RefreshRef();

    std::vector<CarInfoPtr> myCars_;
    std::vector<CarInfoPtr> garageList_;
    CarInfoPtr curCar_;
    std::int32_t curCarIndex_ = -1;
    std::optional<CarRef> curRef_;
};

} // namespace skarn
