#pragma once
// Fetches one leaderboard at a time (GET "/leaderboard/user" or "/leaderboard/alliance", queries "type" and
// "region", screen not blocked, 5000 ms).
// - An answer is stored no sooner than MinTime after its request: an earlier one waits on the one deferral
//   timer, which every later answer of either kind cancels for good (as does OnDestroy). The deferred update
//   holds its own copy of the answer.
// - A failure shows the shared error toast and stores an empty answer at once.
// - The controller's handler runs before the caller's, so the caller runs before a deferred update.
// - Main thread only. Without a request router it logs "no http router for:<path>" and never answers.
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/net/http/HttpRequest.h"

namespace skarn {

class LeaderboardController : public orn::Controller {
public:
    static constexpr const char* USER_PATH = "/leaderboard/user";
    static constexpr const char* ALLIANCE_PATH = "/leaderboard/alliance";
    static constexpr int MinTime = 500;
    static constexpr int TIMEOUT_MS = 5000;

    LeaderboardController();
    std::string ID() const override { return "LeaderboardController"; }
    void OnDestroy() override;

    void GetUserLeaderboard(const std::string& type, const std::string& region, orn::HttpHandler handler);
    void GetAllianceLeaderboard(const std::string& type, const std::string& region, orn::HttpHandler handler);

    void UserLeaderboardHandler(orn::HttpRequest& req, orn::HttpResponse& rsp);
    void AllianceLeaderboardHandler(orn::HttpRequest& req, orn::HttpResponse& rsp);

    bool HasPendingUpdate() const { return lastTimeout.IsRunning(); }

private:
    template <typename Answer, typename Apply>
    void Handle(orn::HttpRequest& req, orn::HttpResponse& rsp, Apply apply);
    void Send(const char* path, const std::string& type, const std::string& region, orn::HttpHandler own,
              orn::HttpHandler handler);
    void CancelPending();

    orn::CoroutineMgr::TimeoutHandle lastTimeout;
};

} // namespace skarn
