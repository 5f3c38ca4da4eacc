#pragma once
// The chest slots' requests: the slot list, the start of an unlock and the open, each answered first by the
// controller's handler, then by the caller's. ID "ChestController"; holds no slot state. Main thread only.
// - One open per chest id is in flight at a time; a second is dropped ("chest open in flight:").
// - On start, the chest-ready reminders follow the log-in setting `OpenChest` ("y": on).
// - SetChest hands over to the chest-opening screen (IChestShow).
// - Operations the match result scripts are virtual.
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/http/HttpRequest.h"
#include "game/data/RedeemerData.h"

namespace skarn {

class ChestController : public orn::Controller {
public:
    static constexpr const char* FRAME_ID = "ui_open_chest";
    static constexpr const char* USERDATA_PATH = "chest/userdata";
    static constexpr const char* UNLOCK_PATH = "chest/unlock";
    static constexpr const char* OPEN_PATH = "chest/open";

    std::string ID() const override { return "ChestController"; }
    void OnStart() override;

    void GetChestList(orn::HttpHandler handler = {});
    void StartToUnlockChest(const std::string& chestId, orn::HttpHandler handler = {});
    // `cost` is sent for a paid open only.
    virtual void OpenChest(const std::string& chestId, std::int32_t openType, std::int32_t unitPrice,
                           std::int32_t cost, orn::HttpHandler handler = {});
    virtual void SetChest(const std::string& boxId, const std::string& purchaseItemId,
                          RedeemerDataList rewards, std::function<void()> closeCb, bool backwardForbidden,
                          bool honorChest);

    void HandleChestUserData(const orn::HttpResponse& rsp);
    void HandleStartToUnlockChestResult(const orn::HttpResponse& rsp);
    void HandleOpenChestResult(const orn::HttpResponse& rsp);

    bool OpenInFlight(const std::string& chestId) const { return opening_.count(chestId) != 0; }

private:
    std::set<std::string> opening_;
};

} // namespace skarn
