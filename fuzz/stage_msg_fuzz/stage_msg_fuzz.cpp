// Hostile stage payloads through the real timestamped router: the first byte picks one of the bound
// opcodes (the log-in and probe answers included), the next four are the server time, the rest is the
// payload. The battle gate is open, so every handler decodes; nothing escapes and nothing leaks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/StageService.h"
#include "platform/engine/host/Host.h"

namespace {

struct World {
    eng::Host* host = nullptr;
    skarn::StageService* stage = nullptr;
    skarn::BattleNetworkController* net = nullptr;
    std::vector<std::int32_t> ops;
    World() {
        orn::Logger::Init(orn::Logger::LogLevel::None, orn::Logger::LogTraceType::None);
        eng::HostConfig c;
        c.rootDir = (std::filesystem::temp_directory_path() / "stage_msg_fuzz").string();
        c.fastClock = true;
        host = new eng::Host(c);
        orn::App::AppConfig conf;
        conf.IsDebug = true;
        orn::App::Start(conf);
        orn::App::GameMgr().AddModel(std::make_unique<skarn::BattleModel>());
        stage = orn::App::GameMgr().AddService(std::make_unique<skarn::StageService>());
        net = orn::App::GameMgr().AddController(std::make_unique<skarn::BattleNetworkController>());
        net->RegisterRouter("stage", &stage->Router());
        net->SetBattleMsgEnable(true);
        ops.assign(skarn::BattleNetworkController::BoundOpcodes().begin(),
                   skarn::BattleNetworkController::BoundOpcodes().end());
        ops.push_back(skarn::StageService::MSG_STAGE_LOGIN_SC);
        ops.push_back(skarn::StageService::MSG_STAGE_RTT_SC);
        ops.push_back(10225); // unbound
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
    const orn::TsStreamMsg msg(op, time, orn::Bytes(data + 5, data + size));
    w.stage->Router().Dispatch(msg);
    // The whole frame through the receive transformer, too.
    orn::Bytes frame(data + 1, data + size);
    w.stage->Router().OnMsg(frame);
    return 0;
}
