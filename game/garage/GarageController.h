#pragma once
// Keeps the garage in step with the server ("/car/infos", "/tank/unlock", "/tank/slot/upgrade"), keeps
// the garage's red dots, opens "ui_garage", hands the chosen car to the room or match group and computes
// car property values. ID "GarageController"; main thread only.
// - The controller's own handler runs before the caller's; a handler that fails still lets the other run.
// - One "/tank/unlock" per car is in flight at a time; a second is refused with "car request in flight:" and
//   its caller's handler gets a failed answer at once.
// - A whole "/car/infos" or "/tank/unlock" answer is applied with one garage rebuild.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/core/events/HandlerSet.h"
#include "framework/net/http/HttpRequest.h"
#include "game/garage/RequestGuard.h"
#include "game/rooms/RoomSeams.h"
#include "game/ui/SeamLookup.h"

namespace orn {
class Event;
} // namespace orn

namespace skarn {

class IGarageScreen;

class GarageController : public orn::Controller, public IGarageOpener {
public:
    static constexpr const char* GarageFrameID = "ui_garage";
    static constexpr const char* TANK_TYPE = "tank";
    static constexpr const char* TANK_BLUEPRINT = "tank_blueprint";
    static constexpr const char* RESOURCE = "resource";
    static constexpr const char* CAR_INFOS_PATH = "/car/infos";
    static constexpr const char* UNLOCK_PATH = "/tank/unlock";
    static constexpr const char* SLOT_UPGRADE_PATH = "/tank/slot/upgrade";
    static constexpr std::int32_t WERR_TANK_HAS_OWNED = 1402;

    std::string ID() const override { return "GarageController"; }
    void OnStart() override;
    void OnDestroy() override;

    void GetCarsInfo(const std::vector<std::string>& carIds, orn::HttpHandler handler = {});
    // Re-reads one car ("/car/infos" without a handler of the caller).
    void UpdateCarInfo(const std::string& carId);
    void UnlockTank(const std::string& carId, orn::HttpHandler handler = {});
    void UpgradeTankSlot(const std::string& carId, const std::string& slotId, std::int32_t currentLevel,
                         orn::HttpHandler handler = {});

    void OnGetCarInfoResult(orn::HttpRequest& req, orn::HttpResponse& rsp);
    void OnUnlockTankCallback(orn::HttpRequest& req, orn::HttpResponse& rsp);

    void OpenGarageFrame(bool toBattle) override;
    void EnableSelectCarFrameGarageChangeListener(bool enable);
    // The player's choice of an owned car (an unowned id is ignored); drops a choice waiting for its car.
    void SetCurCar(const std::string& carId);
    // Selects the car now when owned, else once a "/car/infos" answer brings it (a bought car arrives after
    // its purchase's answer); a later choice replaces it.
    void SelectWhenOwned(const std::string& carId);
    void ProceedToRoom();
    void OnCloseCallback();
    void OnRoomLeaveSuccess();

    float GetCarBasePropertyData(const std::string& carId, const std::string& propertyName) const;
    float GetSkillPropertyValue(const std::string& carId, const std::string& skillId, std::int32_t skillLevel,
                                const std::string& propertyName) const;

    // The red-dot passes (public for the benchmark).
    void UpdateParentLinks();
    void UpdateUpgradeCounts();
    void UpdateUnlockCounts();

    void OnMyCarListChanged(const orn::Event& e);
    void OnInventoryChanged(const orn::Event& e);
    void OnRedeemerTankChanged(const orn::Event& e);

private:
    IGarageScreen* GarageFrame() const;
    void Post(const char* path, const google::protobuf::Message& body, orn::HttpHandler own,
              orn::HttpHandler handler);

    RequestGuard unlocks_;
    orn::HandlerSet listening_{&seams::GameBus};
    std::string selectWhenOwned_;
};

} // namespace skarn
