#pragma once
// The server side of the result screen's buttons: quit (leave the match group for "quick" and "rank", then
// home), match again (ranked only: reuse the server's group or create one, then home with the room screens)
// and, when every chest slot is full, open the won chest at once for diamonds.
// - Main thread only. Models and controllers are looked up through the game manager on each use; responses
//   reach it weakly and do nothing once it is destroyed.
// - A failed request runs the shared error handling once (the room controller's own handler does it for
//   its requests) and changes nothing, so the buttons can be pressed again. While an open-now is in flight,
//   further open-now clicks do nothing.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/http/HttpRequest.h"
#include "platform/engine/scene/Object.h"

namespace skarn {

class PushService;

class MatchResultController : public orn::Controller {
public:
    using Continuation = std::function<void()>;
    using DialogFn = std::function<void(const std::string& frameId)>;

    static constexpr const char* STATUS_PATH = "/match/status";
    static constexpr const char* DIAMOND = "resource_diamond";

    ~MatchResultController() override;
    std::string ID() const override { return "MatchResultController"; }
    void OnStart() override;
    void OnDestroy() override;

    bool InMatchResult() const;
    void OnPushLoggedIn(PushService& service);
    void OnPushLoggedOut(PushService& service);

    void BackHome();
    void DoMatchAgain();
    // `failed` runs once when the match-again stops short (refused, no group, a failed request).
    void MatchAgain(Continuation failed = nullptr);
    void CheckMatchAgain(Continuation next, Continuation failed = nullptr);
    // `failed` runs when the leave fails (the room controller already told the player).
    void DoQuitMatchResult(Continuation failed = nullptr);
    void QuitWithCb(orn::HttpHandler handler);
    void OnQuitSucceeded(orn::HttpRequest& req, orn::HttpResponse& rsp);
    // `failed`: the give-up's leave failed; the dialog can be shown again.
    void DoOpenChestAndQuit(Continuation failed = nullptr);
    void DoOpenChestAndMatchAgain(Continuation failed = nullptr);
    void PopupQuitDialog(DialogFn openNow, DialogFn giveUp);
    void PurchaseChestCb(const std::string& frameId);
    void DoShareMatchResult() {}
    void DoRecordMatchResult() {}

    bool Purchasing() const { return purchasing_; }

private:
    void Unsubscribe();

    eng::Weak<PushService> push_;
    std::uint64_t loggedIn_ = 0;
    std::uint64_t loggedOut_ = 0;
    bool purchasing_ = false;
};

} // namespace skarn
