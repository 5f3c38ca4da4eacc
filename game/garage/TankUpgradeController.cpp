/*
 * Sends car upgrades, applies their answers to the garage and opens the upgrade popup. An upgrade
 * passes the router check and the per-car guard, then its answer runs the controller's own handler
 * before the caller's. A good answer refreshes the user's base properties and the car's record; a
 * level mismatch re-reads the car and refreshes the popup if it still shows that car. Cost lookups
 * go straight to the table and send nothing.
 */
#include "game/garage/TankUpgradeController.h"

#include <utility>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/garage/GarageController.h"
#include "game/garage/GarageSeams.h"
#include "game/garage/GarageUtil.h"
#include "game/garage/UserGarageModel.h"
#include "game/social/user/UserController.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"
#include "protocol/car_chest.pb.h"

namespace skarn {

namespace {

// The slot is weak, so it does not keep the controller alive and reads null once the controller is
// gone, which makes Instance look again.
eng::Weak<TankUpgradeController>& InstanceSlot() {
    static eng::Weak<TankUpgradeController> slot;
    return slot;
}

} // namespace

TankUpgradeController* TankUpgradeController::Instance() {
    eng::Weak<TankUpgradeController>& slot = InstanceSlot();
    if (slot.Get() == nullptr) slot = seams::FirstController<TankUpgradeController>();
    return slot.Get();
}

void TankUpgradeController::OpenTankUpgradeFrame(const std::string& carId) {
    if (TankUpgradeController* c = Instance()) c->OpenUpgradeFrame(carId);
}

void TankUpgradeController::OpenUpgradeFrame(const std::string& carId) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    orn::GUIFrame* f = fm->GetFrame(RES_ID);
    auto* logic = f ? dynamic_cast<ITankUpgradeScreen*>(f->Logic()) : nullptr;
    // A registered frame is reused only if its logic takes a car id and it has a frame info to
    // open with. The car is set before Open, so the screen has its data when it is shown.
    if (logic != nullptr && f->FrameInfo() != nullptr) {
        logic->SetData(carId);
        fm->Open(f->FrameInfo());
        return;
    }
    // The factory may be not installed or may give a logic of another type; either way screen is
    // null and nothing is opened.
    const auto& make = seams::GarageScreens().NewTankUpgradeScreen;
    std::shared_ptr<orn::GUIFrameLogic> fresh = make ? make() : nullptr;
    auto* screen = dynamic_cast<ITankUpgradeScreen*>(fresh.get());
    if (screen == nullptr) {
        orn::Logger::LogWarning("no upgrade screen for:{0}", carId);
        return;
    }
    // This must come before the move below, which gives up ownership of the logic that screen
    // points into.
    screen->SetData(carId);
    fm->Open(seams::DeactiveFrameInfo(RES_ID, LAYER, std::move(fresh)));
}

void TankUpgradeController::OnStart() {
    garageModel_ = seams::FirstModel<UserGarageModel>();
}

UserGarageModel* TankUpgradeController::Garage() const {
    // The model cached in OnStart is weak; once it is gone, or if it was not there at start, each
    // call looks it up afresh.
    if (UserGarageModel* m = garageModel_.Get()) return m;
    return seams::FirstModel<UserGarageModel>();
}

void TankUpgradeController::UpgradeTank(const std::string& carId, std::int32_t currentLevel,
                                        orn::HttpHandler handler) {
    orn::HttpRouter* r = seams::HttpRouter();
    // Checked before Begin, so a request that cannot be sent leaves no mark that would block the
    // car's later upgrades.
    if (r == nullptr) {
        orn::Logger::LogError("no http router for:{0}", UPGRADE_PATH);
        RequestGuard::Refuse(handler, UPGRADE_PATH);
        return;
    }
    if (!upgrades_.Begin(carId)) {
        // Only the caller's handler is answered here. The controller's own is skipped, so the mark
        // of the request still in flight stays.
        RequestGuard::Refuse(handler, UPGRADE_PATH);
        return;
    }
    proto::CarLevelupReq req;
    req.set_carid(carId);
    req.set_currentlevel(currentLevel);
    auto own = orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
        this, [this, carId](orn::HttpRequest& q, orn::HttpResponse& rsp) {
            // The mark goes first, so it is cleared even if the callback throws, and the caller's
            // handler below can start the car's next upgrade at once.
            upgrades_.End(carId);
            OnUpgradeTankCallback(q, rsp);
        });
    r->PostPbMsg(
        UPGRADE_PATH, req,
        [own = std::move(own), handler = std::move(handler)](orn::HttpRequest& q, orn::HttpResponse& rsp) {
            // Running own first lets the caller's handler read the updated garage. Each is
            // contained separately, so a throw in the first does not stop the second.
            RequestGuard::RunContained(own, q, rsp, UPGRADE_PATH);
            RequestGuard::RunContained(handler, q, rsp, UPGRADE_PATH);
        });
}

void TankUpgradeController::OnUpgradeTankCallback(orn::HttpRequest& req, orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        // The server's view of the level differs from the one sent. The car id is read back from
        // the request body, since this method receives only the request and the answer.
        if (rsp.ErrorCode == WERR_TANK_LEVEL_NOT_REACH) {
            proto::CarLevelupReq body;
            GarageController* garage = seams::FirstController<GarageController>();
            if (!req.Data || !body.ParseFromArray(req.Data->data(), static_cast<int>(req.Data->size()))) {
                orn::Logger::LogError("decode request body failed:{0}", UPGRADE_PATH);
            } else if (garage != nullptr) {
                // The popup showing that car shows what the server has, so the next click asks from there.
                garage->GetCarsInfo(
                    {body.carid()}, [carId = body.carid()](orn::HttpRequest&, orn::HttpResponse&) {
                        orn::GUIFrameMgr* fm = seams::FrameMgr();
                        orn::GUIFrame* f = fm != nullptr ? fm->GetFrame(RES_ID) : nullptr;
                        auto* popup = f != nullptr ? dynamic_cast<ITankUpgradeScreen*>(f->Logic()) : nullptr;
                        // The popup may have closed or moved to another car while the request ran,
                        // so it is looked up again and its car compared.
                        if (popup != nullptr && popup->CurTankID() == carId) popup->SetData(carId);
                    });
            }
        }
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    std::optional<proto::CarLevelupRes> res = rsp.PbMsg<proto::CarLevelupRes>();
    if (!res) {
        orn::Logger::LogError("decode car upgrade failed:{0}", UPGRADE_PATH);
        return;
    }
    UserController::OnRefreshBaseProperty(res->has_base() ? &res->base() : nullptr);
    // UpdateCarInfo replaces an owned car's record and rebuilds the list; for a car that is not
    // owned it changes nothing.
    if (UserGarageModel* m = Garage(); m != nullptr && res->has_car()) m->UpdateCarInfo(res->car());
}

bool TankUpgradeController::GetUpgradeTankCost(const std::string& carId, std::int32_t nextLevel,
                                               RedeemerDataList& resourceList,
                                               RedeemerDataList& materialList) const {
    // Both lists are emptied first, so a false result leaves no costs of an earlier call in them.
    resourceList = {};
    materialList = {};
    if (nextLevel < 1 || carId.empty()) {
        orn::Logger::LogWarning("wrong param, tankid :{0}, nextLv :{1}", carId, nextLevel);
        return false;
    }
    const std::string key = GarageUtil::TankLevelKey(carId, nextLevel);
    // The cost of a step is stored in the row of the level it leads to: going from 3 to 4 with car
    // "t1" reads "t1_lv4".
    const tank_level_up::Ptr row = GarageUtil::GetTankLevelConfig(carId, nextLevel);
    if (!row) {
        orn::Logger::LogWarning("Could not find ID:{0} in tank_level_up.", key);
        return false;
    }
    resourceList = GarageUtil::Copy(GarageUtil::UpgradeResources(row));
    materialList = GarageUtil::Copy(GarageUtil::UpgradeMaterials(row));
    return true;
}

} // namespace skarn
