#pragma once
// The achievement requests: the claimable count ("/achievement/count") and the list ("/achievement/list"),
// both without blocking the screen (5000 ms), and a claim ("/achievement/claim", blocking).
// - A count answer sets "GameNotificationIDs.ACHIEVEMENT_TASK"; a failed count is only logged.
// - The list's callback runs first, success or failure; then success stores the answer, failure logs and
//   shows the shared error toast.
// - A successful claim applies Base, stores the claim time (now), recounts and shows what it brought: one
//   popup per badge reward (closed after 3000 ms or by a tap) with "afx_ui_get_badge", and
//   "afx_ui_get_diamond" per diamond reward. A badge missing from `redeemers` opens nothing and warns; so
//   does one while no view opens badge popups ("no badge popup for:<id>").
// - Main thread only. Without a request router it logs "no http router for:<path>" and never answers.
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/http/HttpRequest.h"
#include "game/data/RedeemerData.h"

namespace skarn {

class AchievementController : public orn::Controller {
public:
    static constexpr const char* COUNT_PATH = "/achievement/count";
    static constexpr const char* LIST_PATH = "/achievement/list";
    static constexpr const char* CLAIM_PATH = "/achievement/claim";
    static constexpr int TIMEOUT_MS = 5000;
    static constexpr int BADGE_POPUP_MS = 3000;
    static constexpr const char* BADGE_SOUND = "afx_ui_get_badge";
    static constexpr const char* DIAMOND_SOUND = "afx_ui_get_diamond";
    static constexpr const char* BADGE_TYPE = "badge";
    static constexpr const char* DIAMOND_TYPE = "resource_diamond";

    AchievementController();
    std::string ID() const override { return "AchievementController"; }

    void UpdateAchievementCnt();
    void GetUserAchievement(orn::HttpHandler callback);
    void Claim(const std::string& id, orn::HttpHandler handler);
    void ShowBadge(const ProtoRedeemerList& rewards);

private:
    void ClaimHandler(orn::HttpRequest& req, orn::HttpResponse& rsp);
};

} // namespace skarn
