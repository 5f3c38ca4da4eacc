/*
 * Sends the achievement requests and spreads their answers over the model, the notification count
 * and the reward popups. A count answer goes straight to the notification service, while a list
 * answer goes through AchievementModel, which works the count out again. A claim runs through
 * ClaimHandler, which updates the player's base data and the model before ShowBadge presents the
 * rewards. Handlers look the model up again when an answer arrives, so nothing here holds it
 * between a request and its answer.
 */
#include "game/social/achievements/AchievementController.h"

#include <any>
#include <memory>
#include <optional>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/core/time/SysTimeUtil.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "game/data/Tables.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/HandlerChain.h"
#include "game/services/NotificationCountService.h"
#include "game/services/ServiceHelper.h"
#include "game/social/achievements/AchievementModel.h"
#include "game/social/achievements/AchievementSeams.h"
#include "game/social/user/UserController.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"
#include "protocol/social.pb.h"

namespace skarn {
namespace {

// Null when the app, its game manager or the model is absent, so callers test the result and skip
// the store.
AchievementModel* Model() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? gm->GetModel<AchievementModel>() : nullptr;
}

// The path serves only the log line. Callers return on null, and the handler they were given is
// then never called.
orn::HttpRouter* RouterFor(const char* path) {
    orn::HttpRouter* r = seams::HttpRouter();
    if (r == nullptr) orn::Logger::LogError("no http router for:{0}", path);
    return r;
}

// The filter's settings travel in the request's user data under its own key. std::any keeps the
// exact type, so whoever reads the entry must cast to BlockScreenConfig and nothing else.
std::shared_ptr<orn::HttpUserData> SkipBlock() {
    auto userData = std::make_shared<orn::HttpUserData>();
    userData->insert_or_assign(std::string(orn::BlockScreenFilter::USER_DATA_KEY),
                               std::any(orn::BlockScreenFilter::BlockScreenConfig{true, true}));
    return userData;
}

// The text in what becomes part of the format string, so it must hold no placeholders of its own:
// {0} to {3} belong to the four arguments.
void LogFailure(const char* what, const orn::HttpRequest& req, const orn::HttpResponse& rsp) {
    if (rsp.Cancelled) return; // the client is shutting down
    orn::Logger::LogError(std::string(what) + ": [uri]{0}, [method]{1}, [errcode]{2}, [httpcode]{3}", req.Uri,
                          req.Method, rsp.ErrorCode, rsp.HttpCode);
}

} // namespace

namespace seams {
// Looked up again for each badge, so a view registered after this controller was made is still
// found.
IBadgePopupOpener* BadgePopupOpener() {
    return FirstView<IBadgePopupOpener>();
}
} // namespace seams

AchievementController::AchievementController() { orn::Logger::LogMsg("init AchievementController"); }

void AchievementController::UpdateAchievementCnt() {
    orn::HttpRouter* r = RouterFor(COUNT_PATH);
    if (r == nullptr) return;
    r->GetEmpty(
        COUNT_PATH,
        [](orn::HttpRequest& req, orn::HttpResponse& rsp) {
            if (!rsp.OK()) {
                LogFailure("get achievement count failed", req, rsp);
                return;
            }
            const std::optional<proto::AchievementCntRes> res = rsp.PbMsg<proto::AchievementCntRes>();
            if (!res) {
                orn::Logger::LogError("Deserialize failed.");
                return;
            }
            // Writes the server's number without touching the model. AchievementModel::UpdateCnt
            // sets the same notification id, so whichever runs last decides what is shown.
            if (NotificationCountService* s = ServiceHelper::notificationCountService())
                s->SetNotificationCount(GameNotificationIDs::ACHIEVEMENT_TASK, res->cnt());
        },
        false, TIMEOUT_MS, SkipBlock());
}

void AchievementController::GetUserAchievement(orn::HttpHandler callback) {
    orn::HttpRouter* r = RouterFor(LIST_PATH);
    if (r == nullptr) return;
    r->GetEmpty(
        LIST_PATH,
        [callback = std::move(callback)](orn::HttpRequest& req, orn::HttpResponse& rsp) {
            // At this point the model still holds its previous data. A caller that needs the new
            // progress should wait for the event SetUserData emits, or read the answer itself.
            if (callback) callback(req, rsp);
            if (!rsp.OK()) {
                LogFailure("get achievement list failed", req, rsp);
                orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
                return;
            }
            const std::optional<proto::UserAchievement> res = rsp.PbMsg<proto::UserAchievement>();
            if (!res) {
                orn::Logger::LogError("Deserialize failed.");
                return;
            }
            // SetUserData replaces the stored progress and claims as a whole, so an answer that
            // failed to parse must return before this and leave the old data in place.
            if (AchievementModel* m = Model()) m->SetUserData(*res);
        },
        false, TIMEOUT_MS, SkipBlock());
}

// Posts the id and chains ClaimHandler with the caller's handler, so both see the same answer.
// ClaimHandler is wrapped with this because the answer can arrive after the controller is gone.
void AchievementController::Claim(const std::string& id, orn::HttpHandler handler) {
    orn::HttpRouter* r = RouterFor(CLAIM_PATH);
    if (r == nullptr) return;
    proto::AchievementClaimReq req;
    req.set_id(id);
    r->PostPbMsg(CLAIM_PATH, req,
                 ChainHandlers(orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                                   this, [this](orn::HttpRequest& q, orn::HttpResponse& s) { ClaimHandler(q, s); }),
                               std::move(handler)));
}

void AchievementController::ClaimHandler(orn::HttpRequest& req, orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        LogFailure("achievement claim failed", req, rsp);
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    const std::optional<proto::AchievementClaimRes> res = rsp.PbMsg<proto::AchievementClaimRes>();
    if (!res) {
        orn::Logger::LogError("Deserialize failed.");
        return;
    }
    // Base comes first, so the player's properties are already current when the count changes and
    // the popups are requested.
    UserController::OnRefreshBaseProperty(&res->base());
    std::unique_ptr<ProtoRedeemerList> merged = RedeemerDataHelper::MergeObtainedRedeemers(&res->base().trades());
    // The merge may give no list. That counts as 0 in the log and skips ShowBadge, but the claim
    // is still recorded below.
    const int n = merged ? merged->size() : 0;
    orn::Logger::LogMsg("achievement calimed:{0}", n);
    if (AchievementModel* m = Model()) {
        // Any time above 0 marks the task as claimed, and UpdateCnt reads this map, so the entry
        // must be written before the recount. For a chain with targets 10 and 20 and progress 12,
        // claiming the first moves the chain on to 20, which is not complete, and the count drops
        // by one.
        m->UserClaimed[res->id()] = orn::SysTimeUtil::GetCurrentTimestamp();
        m->UpdateCnt();
    }
    if (merged) ShowBadge(*merged);
}

// Handles badges and diamonds and passes over other reward types in silence. A badge that can't be
// shown is logged and the loop goes on, so it doesn't hold back the rewards after it.
void AchievementController::ShowBadge(const ProtoRedeemerList& rewards) {
    for (const proto::Redeemer& r : rewards) {
        if (r.type() == BADGE_TYPE) {
            const auto it = redeemers::dic().find(r.id());
            // An id missing from the table and an id stored with a null row end up the same, so
            // one test below covers both.
            const redeemers::Ptr row = it != redeemers::dic().end() ? it->second : nullptr;
            if (!row) {
                orn::Logger::LogWarning("unknown badge redeemer:{0}", r.id());
                continue;
            }
            if (IBadgePopupOpener* opener = seams::BadgePopupOpener())
                opener->OpenBadgePopup(row->icon_large, row->title);
            else
                orn::Logger::LogWarning("no badge popup for:{0}", r.id());
        } else if (r.type() == DIAMOND_TYPE) {
            orn::GlobalSoundService::PlaySound(DIAMOND_SOUND, orn::PlayMode::PlayAdditively);
        }
    }
}

} // namespace skarn
