#pragma once
// Keeps the inventory in step with the server and announces each change per redeemer type on the game
// manager's bus ("GameGeneralEvents.REDEEMER_DICT_CHANGED_TYPE_FORMAT_<type>", body: every record of that
// type as a RedeemerChangeBody). ID "InventoryController"; main thread only.
// - Inputs: push 1031 (absolute balances), trade results' after-change balances, "/redeemer/sync", and
//   manual deltas.
// - Each broadcast keeps its own set of touched types, so a listener that changes the inventory from its
//   handler starts a nested broadcast without disturbing the outer one.
// - Operations are virtual so that tests can record calls.
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/core/containers/OrderedMap.h"
#include "framework/core/events/EventMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "game/data/RedeemerData.h"
#include "game/economy/PushHook.h"
#include "game/social/user/UserSeams.h"

namespace orn {
class GameMgr;
class HttpResponse;
} // namespace orn

namespace skarn {

class UserInventoryModel;

class InventoryController : public orn::Controller, public IInventorySink {
public:
    static constexpr const char* SYNC_PATH = "/redeemer/sync";

    std::string ID() const override { return "InventoryController"; }
    void OnStart() override;
    void OnDestroy() override;

    // Absolute balances, then the broadcast; an empty list logs "redeemerList is null or empty.".
    void UpdateInventory(const RedeemerDataList& list) override;
    // The trades' after-change balances (the last value per id) into UpdateInventory; no trades: nothing.
    void OnRedeemerUpdate(const ProtoTradeList& trades) override;
    // Deltas (costs negated), then the broadcast; none or an empty list changes nothing.
    virtual void AddRedeemerManually(const RedeemerDataPtr& delta);
    virtual void AddRedeemerManually(const RedeemerDataList& deltas);
    // Asks the server for the balances of "resource_gold" and "resource_diamond".
    void UpdateGoldAndGemWithServer();
    // Asks "/redeemer/sync" for `ids` without blocking the screen; the controller's handler runs first,
    // then `handler`. No ids: nothing is sent.
    virtual void UpdateInventoryWithServer(const std::vector<std::string>& ids,
                                           orn::HttpHandler handler = {});

    void OnSCPushRedeemerChanged(const orn::StreamMsg& msg);
    // Raises the change event of each type `list` touches, in first-seen order; ids without a table row
    // are skipped. After the first of a type, allocates only the event bodies.
    void Broadcast(const RedeemerDataList& list);

private:
    // One reusable event per type; a nested broadcast of a type whose event is in flight makes its own.
    struct TypeEvent {
        explicit TypeEvent(std::string name) : event(std::move(name)) {}
        orn::GeneralEvent event;
        bool inFlight = false;
    };

    UserInventoryModel* Model() const;
    void Raise(orn::GameMgr& gm, const std::string& type);
    void OnSyncResponse(const orn::HttpResponse& rsp);

    PushHook push_;
    orn::OrderedMap<std::string, std::shared_ptr<TypeEvent>> events_;
};

} // namespace skarn
