// Hostile world messages (gems, balls, goals, loading, match over, fetched match info) through the stage
// router's gate and dispatch into the actor manager of a loaded six-tank match with its ball: the first byte
// picks a bound opcode other than the server update (battle_update_fuzz has that one), the next four are the
// server time, the rest is the payload. The tanks survive, and what an input leaves is cleared.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/net/codes/Opcode.h"
#include "framework/net/stream/StreamMsg.h"
#include "fuzz/FuzzApp.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "tests/support/battle/LoadedMatch.h"

namespace {

struct World {
    eng::Host* host = nullptr;
    skarn::test::LoadedMatch* match = nullptr;
    std::vector<std::int32_t> ops;
    World() {
        host = orn::fuzz::StartFuzzApp("world_msg_fuzz");
        match = new skarn::test::LoadedMatch(true);
        for (std::int32_t op : skarn::BattleNetworkController::BoundOpcodes())
            if (op != orn::Opcode::SC_SERVER_UPDATE) ops.push_back(op);
    }
};

World& TheWorld() {
    static World* w = new World();
    return *w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = TheWorld();
    if (size < 5) return 0;
    const std::int32_t op = w.ops[data[0] % w.ops.size()];
    float time = 0;
    std::memcpy(&time, data + 1, sizeof time);
    w.match->router.Dispatch(orn::TsStreamMsg(op, time, orn::Bytes(data + 5, data + size)));
    w.match->Settle();
    if (!w.match->Intact()) std::abort();
    w.match->Clear();
    return 0;
}
