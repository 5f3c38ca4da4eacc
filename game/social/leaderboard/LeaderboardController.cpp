/*
 * Requests a leaderboard and writes the answer into the leaderboard model, holding quick answers
 * back so that an update does not come too soon after its request. Send stamps the request with
 * its start time; the answer reaches Handle through the user or alliance handler, and Handle
 * stores it at once or by timer. Type and region are read back from the request's queries, not
 * from controller fields, so each answer is stored under the keys it was asked for. The single
 * timer handle is the state both kinds share.
 */
#include "game/social/leaderboard/LeaderboardController.h"

#include <any>
#include <memory>
#include <optional>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "game/services/HandlerChain.h"
#include "game/social/leaderboard/LeaderboardModel.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/time/Clock.h"
#include "protocol/social.pb.h"

namespace skarn {
namespace {

// Send writes the stamp under this key and ElapsedMs reads it; both must use the same key and the
// DateTime type.
constexpr const char* START_AT = "StartAt";

// Looked up at the moment of storing, so a deferred answer finds the model as it is then. If the
// app, its manager or the model is missing, the answer is dropped.
LeaderboardModel* Model() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? gm->GetModel<LeaderboardModel>() : nullptr;
}

// A missing query map, a missing key and a null value all give an empty string, so callers can't
// tell them from a query that was sent empty.
std::string Query(const orn::HttpRequest& req, const char* key) {
    if (!req.Queries) return {};
    auto it = req.Queries->find(std::string_view(key));
    return it != req.Queries->end() && it->second ? *it->second : std::string();
}

// Whole milliseconds since the request left; a missing stamp counts as long ago, a clock set back as none.
std::int64_t ElapsedMs(const orn::HttpRequest& req) {
    const auto* start = req.GetUserDataAs<eng::DateTime>(START_AT);
    // Returning MinTime makes the check in Handle pass, so an unstamped request is stored without
    // delay.
    if (start == nullptr) return LeaderboardController::MinTime;
    // There are 10,000 ticks to a millisecond and the rest is cut off: 1,234,567 ticks give 123.
    const std::int64_t ms = (eng::DateTime::Now().ticks - start->ticks) / 10'000;
    // Without this floor a clock set back by a minute would give -60000 and a wait of 60500 ms
    // instead of 500.
    return ms < 0 ? 0 : ms;
}

} // namespace

LeaderboardController::LeaderboardController() { orn::Logger::LogMsg("init loeaderboard controller"); }

void LeaderboardController::OnDestroy() { CancelPending(); }

void LeaderboardController::CancelPending() {
    if (lastTimeout) orn::CoroutineMgr::ClearTimeout(lastTimeout);
    // Resetting the handle keeps HasPendingUpdate right and stops a later call from clearing the
    // same timer again.
    lastTimeout = {};
}

void LeaderboardController::Send(const char* path, const std::string& type, const std::string& region,
                                 orn::HttpHandler own, orn::HttpHandler handler) {
    orn::HttpRouter* r = seams::HttpRouter();
    if (r == nullptr) {
        orn::Logger::LogError("no http router for:{0}", path);
        return;
    }
    auto queries = std::make_shared<orn::HttpQueries>();
    queries->insert_or_assign("type", type);
    queries->insert_or_assign("region", region);
    auto userData = std::make_shared<orn::HttpUserData>();
    userData->insert_or_assign(std::string(orn::BlockScreenFilter::USER_DATA_KEY),
                               std::any(orn::BlockScreenFilter::BlockScreenConfig{true, true}));
    // Stamped just before the request is handed to the router, so the measured time includes any
    // time it spends there.
    userData->insert_or_assign(std::string(START_AT), std::any(eng::DateTime::Now()));
    r->Get(path, std::move(queries), ChainHandlers(std::move(own), std::move(handler)), false, TIMEOUT_MS,
           std::move(userData));
}

void LeaderboardController::GetUserLeaderboard(const std::string& type, const std::string& region,
                                               orn::HttpHandler handler) {
    Send(USER_PATH, type, region,
         orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
             this, [this](orn::HttpRequest& q, orn::HttpResponse& s) { UserLeaderboardHandler(q, s); }),
         std::move(handler));
}

void LeaderboardController::GetAllianceLeaderboard(const std::string& type, const std::string& region,
                                                   orn::HttpHandler handler) {
    Send(ALLIANCE_PATH, type, region,
         orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
             this, [this](orn::HttpRequest& q, orn::HttpResponse& s) { AllianceLeaderboardHandler(q, s); }),
         std::move(handler));
}

template <typename Answer, typename Apply>
void LeaderboardController::Handle(orn::HttpRequest& req, orn::HttpResponse& rsp, Apply apply) {
    // Comes before the success check, so a failed answer also discards a held one and the older
    // data can't overwrite the newer result afterwards.
    CancelPending();
    std::string type = Query(req, "type");
    std::string region = Query(req, "region");
    if (!rsp.OK()) {
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        apply(type, region, Answer());
        return;
    }
    // A body that can't be parsed becomes an empty answer, but unlike a failed response it still
    // goes through the MinTime wait below.
    std::optional<Answer> answer = rsp.PbMsg<Answer>();
    if (!answer) {
        orn::Logger::LogError("Deserialize failed.");
        answer.emplace();
    }
    const std::int64_t elapsed = ElapsedMs(req);
    // An answer after 500 ms or more is stored now; one after 120 ms waits the remaining 380.
    if (elapsed >= MinTime) {
        apply(type, region, std::move(*answer));
        return;
    }
    // Held by shared pointer so that copies of the closure share one message, and so that the
    // closure, which is not mutable, can still move the message out. The move empties it, so the
    // callback is good for one run.
    auto held = std::make_shared<Answer>(std::move(*answer));
    lastTimeout = orn::CoroutineMgr::SetTimeout(
        orn::SafeAction::Wrap(this, [this, apply, type, region, held] {
            // Cleared before the update, so that code run by the model sees no pending update and
            // does not try to cancel the timer that is just firing.
            lastTimeout = {};
            apply(type, region, std::move(*held));
        }),
        static_cast<int>(MinTime - elapsed));
}

void LeaderboardController::UserLeaderboardHandler(orn::HttpRequest& req, orn::HttpResponse& rsp) {
    Handle<proto::LeaderboardUser>(req, rsp,
                                   [](const std::string& t, const std::string& r, proto::LeaderboardUser a) {
                                       if (LeaderboardModel* m = Model()) m->UpdateUserData(t, r, std::move(a));
                                   });
}

// Differs from the user handler in the message type and the model call; the timing and failure
// rules sit in Handle, so a change there affects both kinds.
void LeaderboardController::AllianceLeaderboardHandler(orn::HttpRequest& req, orn::HttpResponse& rsp) {
    Handle<proto::LeaderboardAlliance>(
        req, rsp, [](const std::string& t, const std::string& r, proto::LeaderboardAlliance a) {
            if (LeaderboardModel* m = Model()) m->UpdateAllianceData(t, r, std::move(a));
        });
}

} // namespace skarn
