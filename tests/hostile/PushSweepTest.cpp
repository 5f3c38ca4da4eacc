// The hostile-message sweep over the push messages the room controller handles, at home: each opcode of
// RoomController::PUSH_OPCODES has a valid sample (the push fuzz target's seeds); each one-field mutant goes
// through the push router into the room controller, the room table model and the battle model, then a room
// update must still be stored and the application frame must run.
#include <gtest/gtest.h>

#include <google/protobuf/message.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/codes/Opcode.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/battle/flow/BattleModel.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/RoomSeams.h"
#include "protocol/match_room.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "tests/support/hostile/MessageMutator.h"
#include "tests/support/hostile/QuietApp.h"

namespace skarn::test {
namespace {

using Op = orn::Opcode;

// Reads one push seed as raw bytes. A file that cannot be opened gives an empty string and no
// error of its own; the failure shows up later, when Parsed returns null.
std::string PushSeed(const std::string& name) {
    std::ifstream in(std::string(ORN_SOURCE_DIR) + "/fuzz/push_room_fuzz/corpus/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The empty case needs its own branch because substr(1) throws on an empty string. A file of
    // one byte also ends up empty here.
    return bytes.empty() ? bytes : bytes.substr(1); // the selector byte
}

// Null stands for a seed that is missing, empty or malformed. The emptiness check is separate
// because protobuf can parse zero bytes successfully, as a message with no fields set, so a lost
// file would otherwise pass as a sample.
template <typename T> std::unique_ptr<google::protobuf::Message> Parsed(const std::string& name) {
    auto m = std::make_unique<T>();
    const std::string bytes = PushSeed(name);
    if (!m->ParseFromString(bytes) || bytes.empty()) return nullptr;
    return m;
}

std::map<std::int32_t, std::unique_ptr<google::protobuf::Message>> Samples() {
    std::map<std::int32_t, std::unique_ptr<google::protobuf::Message>> s;
    s[Op::SCPushRoomUpdate] = Parsed<proto::SCRoomUpdate>("room_update");
    s[Op::SCPushRoomInvite] = Parsed<proto::SCRoomInvite>("room_invite");
    s[Op::SCPushRoomKicked] = Parsed<proto::SCRoomKicked>("room_kicked");
    s[Op::SCPushMatchGroupUpdate] = Parsed<proto::SCBattleMatchGroupUpdate>("group_update");
    s[Op::SCPushMatchActivate] = Parsed<proto::SCBattleMatchingActivate>("match_activate");
    s[Op::SCPushMatchInvite] = Parsed<proto::SCBattleMatchingInvite>("match_invite");
    s[Op::SCPushMatchFail] = Parsed<proto::SCBattleMatchingFail>("match_fail");
    // Built in place with no fields set; Parsed could not supply it, since it turns empty bytes
    // into null.
    s[Op::SCPushMatchStop] = std::make_unique<proto::SCBattleMatchingStop>();
    s[Op::SCPushMatchKicked] = Parsed<proto::SCBattleMatchKicked>("match_kicked");
    return s;
}

class LocalUser : public orn::Model, public ILocalUser {
public:
    std::string ID() const override { return "UserModel"; }
    std::string LocalUid() const override { return "u1"; }
    std::string LocalAvatarID() const override { return "avatar_1"; }
};

class PushRouter : public orn::StreamMsgRouter {
public:
    PushRouter() : orn::StreamMsgRouter(nullptr, nullptr, false) {}
};

class PushSweepTest : public QuietAppTest {
protected:
    // The base class constructor has already run here. The unique_ptrs are handed to the game
    // manager, and the fixture keeps plain pointers that it must not delete.
    PushSweepTest() {
        auto& gm = orn::App::GameMgr();
        gm.AddModel(std::make_unique<LocalUser>());
        tables = gm.AddModel(std::make_unique<CounterpartTableModel>());
        battle = gm.AddModel(std::make_unique<BattleModel>());
        rooms = gm.AddController(std::make_unique<RoomController>());
        rooms->RegisterRouter(&router);
    }
    // This body runs before the router member and the base class are destroyed, so the controller
    // lets go of the router while both still exist.
    ~PushSweepTest() override { rooms->UnregisterRouter(); }

    // Dispatches one message and runs one application update, so callers can check the result as
    // soon as it returns.
    void Deliver(std::int32_t op, const std::string& bytes) {
        router.Dispatch(orn::StreamMsg(op, orn::Bytes(bytes.begin(), bytes.end())));
        orn::App::Instance()->Update();
    }

    // A room update for a fresh room is still stored.
    ::testing::AssertionResult StillHandles() {
        proto::SCRoomUpdate u;
        u.mutable_room()->set_rid("probe");
        u.mutable_room()->set_leader("u1");
        Deliver(Op::SCPushRoomUpdate, u.SerializeAsString());
        // The lookup proves something only if "probe" was not stored before, so Clear has to run
        // between two calls.
        if (tables->GetTableInfo("probe") == nullptr)
            return ::testing::AssertionFailure() << "a room update is lost";
        return ::testing::AssertionSuccess();
    }

    // Gives each mutant the same starting state. The current table is set last, after the calls
    // that clear.
    void Clear() {
        rooms->TriggerHandleInvite();
        tables->ClearCurrent();
        tables->InitMetadata(); // empties the tables (no metadata service here)
        battle->ClearAllianceAndEnemy();
        tables->SetCurrentTID("r1");
    }

    PushRouter router;
    CounterpartTableModel* tables = nullptr;
    BattleModel* battle = nullptr;
    RoomController* rooms = nullptr;
};

TEST_F(PushSweepTest, EveryPushOpcodeHasASample) {
    const auto samples = Samples();
    // Walks the controller's own list, so an opcode added there without a usable sample fails
    // here. A null entry counts as missing.
    for (std::int32_t op : RoomController::PUSH_OPCODES) {
        const auto it = samples.find(op);
        EXPECT_TRUE(it != samples.end() && it->second != nullptr) << "no sample for opcode " << op;
    }
}

TEST_F(PushSweepTest, MutantsLeaveTheRoomsHandlingPushes) {
    int ran = 0;
    int visited = 0;
    Clear();
    for (const auto& [op, sample] : Samples()) {
        if (sample == nullptr) continue; // the sample test names it
        const std::string normal = sample->SerializeAsString();
        const auto stats = ForEachMutant(
            *sample,
            [&, op = op](const Mutant& m) {
                SCOPED_TRACE(std::to_string(op) + " " + m.field + " = " + m.value);
                Deliver(op, m.msg.SerializeAsString());
                // The valid message follows its mutant so that state left behind by the mutant
                // meets normal handling before the probe.
                Deliver(op, normal);
                EXPECT_TRUE(StillHandles());
                Clear();
            },
            HostileShare());
        ran += stats.kept;
        visited += stats.visited;
    }
    std::printf("push sweep: %d of %d (opcode, field, value) mutants\n", ran, visited);
    // Keeps the sweep from passing without testing: if all samples are null or the share keeps no
    // mutant, ran stays 0.
    EXPECT_GT(ran, 0);
}

} // namespace
} // namespace skarn::test
