#pragma once
// Stands in for the battle flow's process controller until its own work lands: registered under its class
// name; tells whether the log-in must reconnect a match and records the reconnections it is asked for.
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "game/startup/config/StartupSeams.h"
#include "protocol/login.pb.h"
#include "protocol/match_room.pb.h"

namespace skarn {

class BattleProcessController : public orn::Controller, public IBattleResumePolicy {
public:
    std::string ID() const override { return "BattleProcessController"; }
    // A pending match, or the avatar step done while the battle tutorial is not.
    bool GetIfNeedReconn(const proto::AuthUserLoginResult& data) const;
    void HandleReconnectBattle(const proto::MatchStatus& status);
    const std::vector<proto::MatchStatus>& Reconnects() const { return reconnects_; }

    bool IsTutorialMatch() const override { return false; }
    void HandleResumeBattle() override;

private:
    std::vector<proto::MatchStatus> reconnects_;
};

} // namespace skarn
