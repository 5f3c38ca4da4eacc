#include <any>
#include <memory>
#include <string>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/config/LoginModel.h"
#include "game/placeholders/ChatFrameLogic.h"
#include "game/placeholders/HomeState.h"
#include "game/placeholders/PlayerDetailFrameLogic.h"
#include "game/placeholders/TutorialController.h"
#include "game/placeholders/TutorialManager.h"
#include "game/placeholders/TutorialModel.h"
#include "game/ui/LoadingFrameLogic.h"
#include "game/ui/UiSeams.h"
#include "protocol/user.pb.h"

namespace skarn {
namespace {

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

bool FinishedIn(const proto::AuthUserLoginResult& data, const std::string& key) {
    for (const auto& e : data.tutorial())
        if (e.key() == key) return e.value();
    return false;
}

} // namespace

bool TutorialModel::IsTutorialFinished(const std::string& key) const {
    orn::GameMgr* gm = Gm();
    auto* lm = gm ? dynamic_cast<LoginModel*>(gm->GetModel(LoginModel::MODEL_ID)) : nullptr;
    return lm != nullptr && FinishedIn(lm->LoginData, key);
}

bool TutorialController::IsTutorialFinished(const std::string& key) const {
    orn::GameMgr* gm = Gm();
    auto* m = gm ? gm->GetModel<TutorialModel>() : nullptr;
    return m != nullptr && m->IsTutorialFinished(key);
}

TutorialManager& TutorialManager::GetInstance() {
    static TutorialManager instance;
    return instance;
}

void TutorialManager::Init() {
    ++initCount_;
    orn::Logger::LogMsg("tutorial manager init");
}

void HomeState::EnterHome() {
    ++enterHomeCalls_;
    orn::Logger::LogMsg("enter home");
    // Nothing to preload yet: the preload succeeds at once and the state comes two frames later.
    eng::Weak<const eng::Tracked> self(this);
    orn::CoroutineMgr::NextFrame([self] {
        orn::CoroutineMgr::NextFrame([self] {
            orn::GameMgr* gm = Gm();
            if (self.Get() != nullptr && gm != nullptr) gm->SetActiveState("HomeState");
        });
    });
}

} // namespace skarn

namespace skarn {

void TutorialController::RecordStep(const std::string& step) {
    if (IsAllTutorialFinished()) return;
    orn::HttpRouter* r = seams::HttpRouter();
    if (r == nullptr) {
        orn::Logger::LogError("no http router for:{0}", RECORD_PATH);
        return;
    }
    proto::RecordTutorialStepReq req;
    req.set_name(step);
    req.set_start(step == "avatar_selected");
    req.set_complete(step == "select_btn_clicked");
    auto userData = std::make_shared<orn::HttpUserData>();
    userData->insert_or_assign(std::string(orn::BlockScreenFilter::USER_DATA_KEY),
                               std::any(orn::BlockScreenFilter::BlockScreenConfig{true, true}));
    r->PostPbMsg(
        RECORD_PATH, req,
        [](orn::HttpRequest&, orn::HttpResponse& rsp) {
            if (!rsp.OK()) orn::Logger::LogError("record tutorial step failed:{0}", rsp.ErrorCode);
        },
        false, RECORD_TIMEOUT_MS, std::move(userData));
}

} // namespace skarn

namespace skarn {

void PlayerDetailFrameLogic::Open(const std::string& uid, bool changeSceneAtOnce) {
    orn::Logger::LogWarning("not available: PlayerDetailFrameLogic.Open({0}, {1})", uid,
                            changeSceneAtOnce ? "true" : "false");
}

void ChatFrameLogic::OpenFrame(const std::string& uid) {
    orn::Logger::LogWarning("not available: ChatFrameLogic.OpenFrame({0})", uid);
}

} // namespace skarn
