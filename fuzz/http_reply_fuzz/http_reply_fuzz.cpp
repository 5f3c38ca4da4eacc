// Hostile bodies of the log-in and match replies, read as their handlers read them: the first byte picks the
// reply, the rest is the body (error-code prefix, then the payload). The log-in reply fills the log-in and
// user models and, under maintenance, the maintenance dialog's end time; the match result goes to the battle
// network controller and model, the match status to the battle and room models. Nothing escapes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/net/http/HttpResponse.h"
#include "fuzz/FuzzApp.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/config/LoginModel.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/social/user/UserModel.h"
#include "game/startup/login/LoginDialogs.h"
#include "protocol/login.pb.h"
#include "protocol/match_room.pb.h"
#include "protocol/stage_setup.pb.h"

namespace {

struct World {
    eng::Host* host = nullptr;
    skarn::LoginModel* login = nullptr;
    skarn::UserModel* user = nullptr;
    skarn::BattleModel* battle = nullptr;
    skarn::BattleNetworkController* net = nullptr;
    skarn::CounterpartTableModel* tables = nullptr;
    skarn::LoginMaintenanceFrameLogic maintenance;
    World() {
        host = orn::fuzz::StartFuzzApp("http_reply_fuzz");
        auto& gm = orn::App::GameMgr();
        login = gm.AddModel(std::make_unique<skarn::LoginModel>());
        user = gm.AddModel(std::make_unique<skarn::UserModel>());
        battle = gm.AddModel(std::make_unique<skarn::BattleModel>());
        tables = gm.AddModel(std::make_unique<skarn::CounterpartTableModel>());
        net = gm.AddController(std::make_unique<skarn::BattleNetworkController>());
    }

    void LogIn(const orn::HttpResponse& rsp) {
        const auto reply = rsp.PbMsg<proto::AuthUserLoginResult>();
        if (!reply) return;
        login->SetLoginData(*reply);
        user->SetData(*reply);
        if (reply->maintenance()) maintenance.SetMessage(reply->maintenancemsg(), reply->maintenanceendat());
    }

    void MatchResult(const orn::HttpResponse& rsp) {
        const auto result = rsp.PbMsg<proto::MatchRtAndRdResult>();
        if (!result) return;
        net->HandleMatchResult(*result);
        (void)battle->GetCampIndexCount(1);
        (void)battle->GetCampIndexCount(2);
    }

    // What the room controller does with "/match/status" (its handler is private to it).
    void MatchStatus(const orn::HttpResponse& rsp) {
        const auto status = rsp.PbMsg<proto::MatchStatus>();
        if (!status) return;
        if (status->has_match()) battle->UpdateMatchInfo(status->match());
        if (status->has_group() && !status->group().gid().empty())
            tables->UpdateTableByMatchGroupInfo(status->group());
        if (status->has_room() && !status->room().rid().empty())
            tables->UpdateTableByRoomInfo(status->room());
        (void)tables->GetLocalMember();
        tables->InitMetadata(); // empties the tables (no metadata service here)
        battle->ClearAllianceAndEnemy();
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
    orn::DefaultHttpResponse rsp;
    rsp.Deserialize(std::vector<std::uint8_t>(data + 1, data + size));
    if (!rsp.OK()) return 0;
    switch (data[0] % 3) {
    case 0:
        w.LogIn(rsp);
        break;
    case 1:
        w.MatchResult(rsp);
        break;
    default:
        w.MatchStatus(rsp);
        break;
    }
    return 0;
}
