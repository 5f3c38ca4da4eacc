/*
 * Brings ranked-battle data into RankBattleModel from two places. The configuration is decoded
 * from the metadata kept in the log-in model, and the player's position is requested over HTTP.
 * Both paths write to the model only after a successful decode, so a failure leaves its earlier
 * data in place.
 */
#include "game/rooms/RankBattleController.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/serial/ProtoBufUtil.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "game/config/LoginModel.h"
#include "game/rooms/RankBattleModel.h"

namespace skarn {

namespace {

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

} // namespace

void RankBattleController::GetRankBattleConfig(orn::HttpHandler) {
    orn::GameMgr* gm = Gm();
    const LoginModel* login = gm ? gm->GetModel<LoginModel>() : nullptr;
    if (login == nullptr) return;
    const std::optional<proto::MetadataInfoResp> info =
        login->GetMetadataInfo(RankBattleModel::RANK_BATTLE_METADATA_NAME);
    // A log-in result without this entry is not treated as an error: nothing is logged and the
    // model is left alone.
    if (!info) return;
    const std::string& data = info->data();
    // The span only views the bytes of info, which stays in scope until decoding is done.
    const auto conf = orn::ProtoBufUtil::Deserialize<proto::RankBattleConfigRes>(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
    if (!conf) {
        orn::Logger::LogError("decode rank battle config failed");
        return;
    }
    // gm cannot be null here, because login was obtained through it.
    if (RankBattleModel* model = gm->GetModel<RankBattleModel>()) model->SetRankBattleConfig(*conf);
}

void RankBattleController::GetUserRankBattleData(orn::HttpHandler handler) {
    orn::App* app = orn::App::Instance();
    auto* mgr = app ? dynamic_cast<orn::HttpMgr*>(app->GetHttpMgr()) : nullptr;
    if (mgr == nullptr) {
        orn::Logger::LogError("no http router for:{0}", USERDATA_PATH);
        return;
    }
    auto own = orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
        this, [this](orn::HttpRequest& req, orn::HttpResponse& rsp) { HandleUserRankBattleData(req, rsp); });
    mgr->Router().Get(
        USERDATA_PATH, nullptr,
        [own = std::move(own), handler = std::move(handler)](orn::HttpRequest& req, orn::HttpResponse& rsp) {
            // An exception from the own handler is logged and stopped here, so the caller's
            // handler still runs and can finish its work. Running the own handler first means the
            // caller finds the model already updated when the answer was good.
            try {
                own(req, rsp);
            } catch (const std::exception& ex) {
                orn::Logger::LogException(ex, "rank battle response handler failed:{0}", req.Uri);
            } catch (...) {
                orn::Logger::LogError("rank battle response handler failed:{0}", req.Uri);
            }
            // The caller may pass an empty handler to have just the model updated. Exceptions
            // thrown by this call are not caught here.
            if (handler) handler(req, rsp);
        });
}

void RankBattleController::HandleUserRankBattleData(orn::HttpRequest&, orn::HttpResponse& rsp) {
    // A failed answer is dropped without a log entry; the caller's handler still receives the same
    // response and can examine it.
    if (!rsp.OK()) return;
    const std::optional<proto::UserRankBattle> data = rsp.PbMsg<proto::UserRankBattle>();
    if (!data) {
        orn::Logger::LogWarning("decode response failed:{0}", USERDATA_PATH);
        return;
    }
    orn::GameMgr* gm = Gm();
    RankBattleModel* model = gm ? gm->GetModel<RankBattleModel>() : nullptr;
    if (model == nullptr) {
        orn::Logger::LogWarning("Warning: Fail to save UserLeague data to UserModel, UserModel is null!!!");
        return;
    }
    model->SetRankBattleData(*data);
}

} // namespace skarn
