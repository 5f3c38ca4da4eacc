// Hostile push messages through the room controller's handlers on a real push router: the first byte picks
// one of the nine push opcodes, the rest is the payload. A current room or group is set first, so the kick
// and update paths compare against it; the match activation reaches the battle model. Nothing escapes, and
// what an input leaves (invitations, tables) is cleared, so nothing grows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "fuzz/FuzzApp.h"
#include "game/battle/flow/BattleModel.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/RoomSeams.h"

namespace {

class LocalUser : public orn::Model, public skarn::ILocalUser {
public:
    std::string ID() const override { return "UserModel"; }
    std::string LocalUid() const override { return "u1"; }
    std::string LocalAvatarID() const override { return "avatar_1"; }
};

// Stands for the invitation dialog: invitations are handed out only while something listens.
struct InviteReceiver {
    std::size_t received = 0;
    void OnRoomInvite(const orn::Event&) { ++received; }
};

class Router : public orn::StreamMsgRouter {
public:
    Router() : orn::StreamMsgRouter(nullptr, nullptr, false) {}
};

struct World {
    eng::Host* host = nullptr;
    skarn::CounterpartTableModel* tables = nullptr;
    skarn::BattleModel* battle = nullptr;
    skarn::RoomController* rooms = nullptr;
    Router router;
    InviteReceiver receiver;
    World() {
        host = orn::fuzz::StartFuzzApp("push_room_fuzz");
        auto& gm = orn::App::GameMgr();
        gm.AddModel(std::make_unique<LocalUser>());
        tables = gm.AddModel(std::make_unique<skarn::CounterpartTableModel>());
        battle = gm.AddModel(std::make_unique<skarn::BattleModel>());
        rooms = gm.AddController(std::make_unique<skarn::RoomController>());
        rooms->RegisterRouter(&router);
        gm.EventMgr().RegisterHandler(orn::GameGeneralEvents::ROOM_INVITE,
                                      orn::EventMgr::EventHandler(&receiver, &InviteReceiver::OnRoomInvite));
    }
};

World& TheWorld() {
    static World* w = new World();
    return *w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = TheWorld();
    if (size < 1) return 0;
    const auto& ops = skarn::RoomController::PUSH_OPCODES;
    const std::int32_t op = ops[data[0] % ops.size()];
    // Odd selectors run against a current table the payload may name.
    w.tables->SetCurrentTID((data[0] / ops.size()) % 2 ? "r1" : "");
    const std::size_t received = w.receiver.received;
    w.router.Dispatch(orn::StreamMsg(op, orn::Bytes(data + 1, data + size)));
    // One invitation per push at most, handed straight to the listening receiver; none is kept.
    if (w.receiver.received - received > 1 || w.rooms->PendingInviteCount() != 0) std::abort();
    w.rooms->TriggerHandleInvite();
    // What the lobby screens read of the stored tables, places included.
    for (std::int32_t loc = -1; loc <= skarn::CounterpartTableModel::GameTeamCapacity; ++loc)
        (void)w.tables->GetCurrentTableMember(loc);
    (void)w.tables->GetLocalMember();
    (void)w.tables->IsCurrentTableOwner();
    if (w.tables->TableCount() > 1) std::abort(); // one table per push at most
    orn::App::Instance()->Update();
    w.tables->ClearCurrent();
    w.tables->InitMetadata(); // empties the tables (no metadata service here)
    w.battle->ClearAllianceAndEnemy();
    return 0;
}
