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
#include "framework/core/time/CoroutineMgr.h"
#include "framework/core/time/SysTimeUtil.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/data/Tables.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/HandlerChain.h"
#include "game/services/NotificationCountService.h"
#include "game/services/ServiceHelper.h"
#include "game/social/achievements/AchievementBadgePopupLogic.h"
#include "game/social/achievements/AchievementModel.h"
#include "game/social/user/UserController.h"
#include "game/ui/FrameOpenQueue.h"
#include "game/ui/UiSeams.h"
#include "protocol/social.pb.h"

namespace skarn {
namespace {

AchievementModel* Model() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? gm->GetModel<AchievementModel>() : nullptr;
}

orn::HttpRouter* RouterFor(const char* path) {
    orn::HttpRouter* r = seams::HttpRouter();
    if (r == nullptr) orn::Logger::LogError("no http router for:{0}", path);
    return r;
}

std::shared_ptr<orn::HttpUserData> SkipBlock() {
    auto userData = std::make_shared<orn::HttpUserData>();
    userData->insert_or_assign(std::string(orn::BlockScreenFilter::USER_DATA_KEY),
                               std::any(orn::BlockScreenFilter::BlockScreenConfig{true, true}));
    return userData;
}

void LogFailure(const char* what, const orn::HttpRequest& req, const orn::HttpResponse& rsp) {
    if (rsp.Cancelled) return; // the client is shutting down
    orn::Logger::LogError(std::string(what) + ": [uri]{0}, [method]{1}, [errcode]{2}, [httpcode]{3}", req.Uri,
                          req.Method, rsp.ErrorCode, rsp.HttpCode);
}

void OpenBadgePopup(const redeemers& row) {
    orn::GUIMgr* gui = orn::GUIMgr::Instance();
    if (gui == nullptr) return;
    auto logic = std::make_shared<AchievementBadgePopupLogic>();
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = AchievementBadgePopupLogic::RES_ID;
    info->Layer = gui->GUIFrameMgr().GetGUIFrameLayer(AchievementBadgePopupLogic::LAYER);
    info->Logic = logic;
    info->ClosedType = orn::GUIFrameClosedType::Destroy;
    info->BackwardForbidden = true;
    const std::string icon = row.icon_large;
    const std::string title = row.title;
    eng::Weak<const eng::Tracked> weak(logic.get());
    // A claim may yield several badges: each popup waits for the one before it.
    frames::OpenWhenFree(info, [logic = logic.get(), weak, icon, title] {
        if (weak.Get() == nullptr) return;
        logic->SetData(icon, title);
        // The timer closes this popup only while it lives: a popup tapped away, or another one by then,
        // is left alone.
        orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap(logic, [] { AchievementBadgePopupLogic::Close(); }),
                                      AchievementController::BADGE_POPUP_MS);
        orn::GlobalSoundService::PlaySound(AchievementController::BADGE_SOUND, orn::PlayMode::PlayAdditively);
    });
}

} // namespace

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
            if (AchievementModel* m = Model()) m->SetUserData(*res);
        },
        false, TIMEOUT_MS, SkipBlock());
}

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
    UserController::OnRefreshBaseProperty(&res->base());
    std::unique_ptr<ProtoRedeemerList> merged = RedeemerDataHelper::MergeObtainedRedeemers(&res->base().trades());
    const int n = merged ? merged->size() : 0;
    orn::Logger::LogMsg("achievement calimed:{0}", n);
    if (AchievementModel* m = Model()) {
        m->UserClaimed[res->id()] = orn::SysTimeUtil::GetCurrentTimestamp();
        m->UpdateCnt();
    }
    if (merged) ShowBadge(*merged);
}

void AchievementController::ShowBadge(const ProtoRedeemerList& rewards) {
    for (const proto::Redeemer& r : rewards) {
        if (r.type() == BADGE_TYPE) {
            const auto it = redeemers::dic().find(r.id());
            const redeemers::Ptr row = it != redeemers::dic().end() ? it->second : nullptr;
            if (!row) {
                orn::Logger::LogWarning("unknown badge redeemer:{0}", r.id());
                continue;
            }
            OpenBadgePopup(*row);
        } else if (r.type() == DIAMOND_TYPE) {
            orn::GlobalSoundService::PlaySound(DIAMOND_SOUND, orn::PlayMode::PlayAdditively);
        }
    }
}

} // namespace skarn
