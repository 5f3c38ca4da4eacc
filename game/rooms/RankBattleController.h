#pragma once
// The ranked-battle requests (registry id "RankBattleController"): the player's ranking position, and the
// configuration copy that came with the log-in result. Holds no state. Main thread only.
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/http/HttpRequest.h"

namespace skarn {

class RankBattleController : public orn::Controller {
public:
    static constexpr const char* USERDATA_PATH = "/rank_battle/userdata";

    std::string ID() const override { return "RankBattleController"; }

    // Applies the log-in result's "rank_battle" entry; sends nothing and ignores the handler.
    void GetRankBattleConfig(orn::HttpHandler handler);
    // GET "/rank_battle/userdata"; the own handler runs before `handler`.
    void GetUserRankBattleData(orn::HttpHandler handler);
    void HandleUserRankBattleData(orn::HttpRequest& req, orn::HttpResponse& rsp);
};

} // namespace skarn
