/*
 * Sends setting changes and performance profile requests to the server and applies the answers to
 * the game. Both requests put the controller's own handler in front of the caller's with
 * ChainHandlers; that first handler checks the status, decodes the message and stores the result.
 * The app, its manager, the model and the render manager may each be absent, so they are looked up
 * at the moment of use and tested for null.
 */
#include "game/social/settings/UserSettingController.h"

#include <memory>
#include <optional>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/render/PerformanceMgr.h"
#include "game/services/HandlerChain.h"
#include "game/social/settings/UserSettingModel.h"
#include "game/ui/UiSeams.h"
#include "protocol/device_report.pb.h"

namespace skarn {
namespace {

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

// Null as soon as one link of the chain is absent: app, game manager, render manager or the
// performance manager itself.
PerformanceMgr* Performance() {
    orn::GameMgr* gm = Gm();
    auto* render = gm ? gm->SceneMgr().GetRenderMgr<GlobalRenderMgr>() : nullptr;
    return render ? render->PerformanceMgr() : nullptr;
}

// Shared failure path of both requests: logs the details first, then passes the error code on to
// the common handling.
void Failed(const char* what, const orn::HttpRequest& req, const orn::HttpResponse& rsp) {
    orn::Logger::LogError("{0} failed: [uri]{1}, [method]{2}, [errcode]{3}, [httpcode]{4}", what, req.Uri,
                          req.Method, rsp.ErrorCode, rsp.HttpCode);
    orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
}

} // namespace

UserSettingController::UserSettingController() {
    orn::Logger::LogMsg("init userSetting controller");
}

void UserSettingController::SetUserSetting(const std::string& key, bool on, orn::HttpHandler handler) {
    // Without a router the call ends with a log line, and the caller's handler is not run.
    orn::HttpRouter* r = seams::HttpRouter();
    if (r == nullptr) {
        orn::Logger::LogError("no http router for:{0}", SET_PATH);
        return;
    }
    proto::UserSettingReq req;
    req.set_key(key);
    req.set_value(on);
    r->PostPbMsg(SET_PATH, req,
                 ChainHandlers(
                     [](orn::HttpRequest& q, orn::HttpResponse& rsp) {
                         if (!rsp.OK()) {
                             Failed("set user setting", q, rsp);
                             return;
                         }
                         // A garbled record must not switch every setting off.
                         std::optional<proto::UserSetting> setting = rsp.PbMsg<proto::UserSetting>();
                         if (!setting) {
                             orn::Logger::LogError("Deserialize failed.");
                             return;
                         }
                         orn::GameMgr* gm = Gm();
                         // With no model present the decoded record is dropped and the caller's
                         // handler still follows.
                         if (auto* m = gm ? gm->GetModel<UserSettingModel>() : nullptr)
                             m->Setting = std::move(*setting);
                     },
                     std::move(handler)));
}

void UserSettingController::GetPerformanceProfile(std::int32_t level, orn::HttpHandler handler) {
    orn::HttpRouter* r = seams::HttpRouter();
    // The level becomes the last path segment: 10 gives "/performance/profile/10".
    const std::string path = std::string(PERFORMANCE_PATH) + std::to_string(level);
    if (r == nullptr) {
        orn::Logger::LogError("no http router for:{0}", path);
        return;
    }
    // Built before the performance manager is checked, because both the early finish and the real
    // request below need it.
    orn::HttpHandler chained = ChainHandlers(
        [](orn::HttpRequest& q, orn::HttpResponse& rsp) {
            if (!rsp.OK()) {
                Failed("get performance profile", q, rsp);
                return;
            }
            const auto profile = rsp.PbMsg<proto::PerformanceProfile>();
            if (!profile) {
                orn::Logger::LogError("Deserialize failed.");
                return;
            }
            // Looked up again instead of capturing the pointer used for sending, since the manager
            // may be gone by the time the answer arrives.
            if (PerformanceMgr* perf = Performance()) perf->SetPerformanceProfile(*profile);
        },
        std::move(handler));
    PerformanceMgr* perf = Performance();
    if (perf == nullptr) {
        // No scene with the game's render manager: end the chain so no screen waits for an answer.
        orn::Logger::LogError("no performance manager");
        // This request is never posted; it carries path, method and handler so that Finish can run
        // the chain as for a real one.
        std::shared_ptr<orn::HttpRequest> req = r->CreateRequest();
        req->Uri = path;
        req->Method = "POST";
        req->Handler = std::move(chained);
        r->Finish(req, orn::HttpResponse::ERR_UNKNOWN);
        return;
    }
    r->PostPbMsg(path, perf->GetDeviceProfile(), std::move(chained));
}

} // namespace skarn
