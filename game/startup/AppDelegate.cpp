/*
 * Runs the application's start, stop, restart, pause and resume steps. Going to the background
 * stamps the time and drops connections; coming back measures the absence and picks between
 * restarting, resuming a battle and refreshing data. Both directions first ask the same exemption
 * test, which leaves some early and login states alone. The connection, refresh and restart
 * helpers are static and look up what they need anew through the running application, skipping
 * what is missing, so they do not depend on this object's lifetime.
 */
#include "game/startup/AppDelegate.h"

#include <exception>
#include <string>

#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/time/SysTimeUtil.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/res/bundles/ResMgr.h"
#include "framework/res/metadata/MetadataService.h"
#include "framework/ui/images/ImgPool.h"
#include "framework/ui/nethooks/UiNetHooks.h"
#include "game/services/ServiceHelper.h"
#include "game/services/LocHooks.h"
#include "game/startup/InitState.h"
#include "game/config/AppDef.h"
#include "game/config/IConnectionService.h"
#include "game/config/LoginEvents.h"
#include "game/config/LoginModel.h"
#include "game/config/StartupSeams.h"
#include "platform/engine/app/Application.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/SceneLoad.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {

constexpr const char* kStartScene = "start";
constexpr const char* kEntryName = "main";

orn::GameMgr* Game() {
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetGameMgr() : nullptr;
}

// Null without a game manager or when the service found is not an IConnectionService; the callers
// test for it.
IConnectionService* Connection(const char* id) {
    orn::GameMgr* gm = Game();
    return gm != nullptr ? dynamic_cast<IConnectionService*>(gm->GetService(id)) : nullptr;
}

std::string ActiveStateId() {
    orn::GameMgr* gm = Game();
    return gm != nullptr ? gm->GetActiveState().ID() : std::string();
}

} // namespace

// Listeners added during a round are first called in the next one: with two handlers, one of which
// adds a third, this call runs two and the next runs three.
void AppDelegate::AppDelegateEvent::Raise(orn::App& app) const {
    const auto copy = handlers; // a handler may subscribe more
    for (const auto& h : copy) {
        try {
            h(app);
        } catch (const std::exception& ex) {
            orn::Logger::LogException(ex, "app delegate listener failed");
        } catch (...) {
            orn::Logger::LogCurrentException("app delegate listener failed");
        }
    }
}

void AppDelegate::OnStart(orn::App& app) {
    orn::Logger::LogMsg("application start");
    // The networking layer's interface slots, filled before any state runs.
    orn::UiNetHooks::Install();
    // The slot gets a pointer to a member of this delegate, so it must be emptied before the
    // delegate is destroyed.
    orn::NetHooks::SetCommonDialog(&commonDialog_);
    // Texts: lookups before the text service exists use the log-in table; the hooks stay for the process.
    LocHooks::Install();
    orn::GameMgr& gm = *app.GetGameMgr();
    // SetActiveState names only the type, so the instance has to be handed to the manager first.
    gm.AddState(std::make_unique<InitState>());
    gm.SetActiveState<InitState>();
    OnAppStart.Raise(app);
}

void AppDelegate::OnShutdown(orn::App& app) {
    // Listeners run first, while the networking slots are still filled.
    OnAppShutdown.Raise(app);
    if (AppDef::IsDebug) {
        if (auto* pool = ServiceHelper::Get<orn::ImgPool>("ImgPool")) {
            orn::Logger::LogMsg("img pool mem snapshot before hutdown:\n{0}", pool->MemSnapshot());
        }
        if (auto* res = dynamic_cast<orn::ResMgr*>(app.GetResMgr())) {
            const auto& abm = res->GetAssetBundleMgr();
            orn::Logger::LogMsg("resources mem snapshot before hutdown:\n{0}\n{1}",
                                abm.GetBundleMemSnapshot(), abm.GetAssetMemSnapshot());
        }
    }
    orn::Logger::LogMsg("application shutdown");
    // Texts: the localisation hooks are removed here.
    orn::NetHooks::SetCommonDialog(nullptr);
    orn::UiNetHooks::Uninstall();
}

void AppDelegate::OnExit(orn::App&) {
    orn::Logger::LogMsg("application exit");
    eng::Application::Quit();
}

void AppDelegate::OnRestart(orn::App&) {
    orn::Logger::LogMsg("application restart");
    eng::SceneObject* entry = eng::SceneObject::Find(std::string("/") + kEntryName);
    for (eng::SceneObject* root : eng::Host::Current().ActiveScene().GetRootObjects()) {
        // The entry object is passed over here and destroyed after the other roots.
        if (root->name() != kEntryName) eng::Destroy(root);
    }
    // Freed in this frame's destroy phase: the application is destroyed there, never inside this step.
    if (entry != nullptr) eng::Destroy(entry);
    eng::SceneManager::LoadScene(kStartScene);
}

void AppDelegate::OnPause(orn::App& app) {
    orn::Logger::LogMsg("application become pause");
    OnAppPause.Raise(app);
    // Stamped after the listeners, so the time they take does not count as absence.
    pauseTime = orn::SysTimeUtil::GetCurrentTimestamp();
    HandlePause();
}

void AppDelegate::OnResume(orn::App& app) {
    orn::Logger::LogMsg("application become resume");
    // Needs pauseTime, so it runs before the reset. Listeners therefore find 0 there, and a
    // restart may already have been asked for when they run.
    HandleResume();
    pauseTime = 0;
    OnAppResume.Raise(app);
}

// True makes pause and resume leave connections and data alone. Without a game manager there is
// nothing to act on, which counts as exempt.
bool AppDelegate::IsExempt() {
    orn::GameMgr* gm = Game();
    if (gm == nullptr) return true;
    orn::State& active = gm->GetActiveState();
    const std::string id = active.ID();
    if (id == "InitState" || id == "SetupState") return true;
    if (id == ILoginStateView::STATE_ID) {
        // Without this exception, coming back in the external account sub-state would reach the
        // login branch of HandleResume and restart the application. Other login sub-states are not
        // exempt.
        auto* login = dynamic_cast<ILoginStateView*>(&active);
        return login != nullptr && login->CurrentSubStateName() == ILoginStateView::EXTERNAL_ACCOUNT_SUBSTATE;
    }
    return false;
}

void AppDelegate::HandlePause() {
    if (IsExempt()) return;
    DisconnectChatAndPush();
    TryDisconnectStage();
}

void AppDelegate::HandleResume() {
    if (IsExempt()) return;
    const std::string id = ActiveStateId();
    // A login state that gets past IsExempt restarts however short the absence was.
    if (id == ILoginStateView::STATE_ID) {
        RestartApp();
        return;
    }
    // Signed: a clock set back gives a negative absence, which counts as short.
    const std::int64_t absence = orn::SysTimeUtil::GetCurrentTimestamp() - pauseTime;
    // Both limits are inclusive: outside a battle, an absence of 86400 restarts, 86399 does not,
    // 300 refreshes the data and 299 stops after the server time and the connections.
    if (absence >= RestartInternal) {
        RestartApp();
        return;
    }
    RefreshServerTime();
    ReconnectChatAndPush();
    // A battle ends here in either case: after an absence of 5000 it is resumed, or the
    // application restarts for a tutorial match, without the data refresh that other states get.
    if (id == "BattleState") {
        orn::GameMgr* gm = Game();
        auto* battle =
            gm != nullptr
                ? dynamic_cast<IBattleResumePolicy*>(gm->GetController(IBattleResumePolicy::CONTROLLER_ID))
                : nullptr;
        if (battle != nullptr && battle->IsTutorialMatch()) {
            RestartApp();
        } else {
            RefreshBattle();
        }
        return;
    }
    if (absence < RefreshInterval) return;
    RefreshData();
}

void AppDelegate::DisconnectChatAndPush() {
    orn::Logger::LogMsg("disconnect chat and push due to enter background...");
    if (auto* push = Connection("PushService")) push->Disconnect();
    if (auto* chat = Connection("ChatService")) chat->Disconnect();
}

// Disconnects the stage only at status 1; ReconnectChatAndPush does not bring it back.
void AppDelegate::TryDisconnectStage() {
    orn::Logger::LogMsg("try disconnect stage due to enter background...");
    auto* stage = Connection("StageService");
    if (stage != nullptr && stage->StatusCode() == 1) stage->Disconnect();
}

void AppDelegate::RestartApp() {
    orn::Logger::LogMsg("restart app back from background...");
    if (orn::App* app = orn::App::Instance()) app->Restart();
}

void AppDelegate::RefreshServerTime() {
    orn::Logger::LogMsg("refresh server time due to back from background...");
    if (auto* st = ServiceHelper::serverTimeService()) {
        st->Refresh([](orn::ServerTimeService&, std::int32_t err) {
            orn::Logger::LogMsg("refresh servertime finished:{0}", err);
        });
    }
}

void AppDelegate::ReconnectChatAndPush() {
    orn::Logger::LogMsg("reconnect chat and push due to back from background...");
    if (auto* push = Connection("PushService")) push->Connect();
    if (auto* chat = Connection("ChatService")) chat->Connect();
}

void AppDelegate::RefreshBattle() {
    orn::Logger::LogMsg("refresh battle due to back from background...");
    orn::GameMgr* gm = Game();
    if (gm == nullptr) return;
    if (auto* battle =
            dynamic_cast<IBattleResumePolicy*>(gm->GetController(IBattleResumePolicy::CONTROLLER_ID))) {
        battle->HandleResumeBattle();
    }
}

void AppDelegate::RefreshData() {
    orn::Logger::LogMsg("refresh app data back from background...");
    orn::GameMgr* gm = Game();
    if (gm == nullptr) return;
    auto* model = dynamic_cast<LoginModel*>(gm->GetModel(LoginModel::MODEL_ID));
    orn::MetadataService* mds = ServiceHelper::MetadataService();
    // The instance can be used without a test: Game() gave a manager, so the application exists.
    auto* http = dynamic_cast<orn::HttpMgr*>(orn::App::Instance()->GetHttpMgr());
    if (model == nullptr || mds == nullptr || http == nullptr) return;
    proto::AuthUserLogin req = model->LoginReqData;
    proto::MetadataInfoAllReq* info = req.mutable_metadatainfo();
    // The rest of the last login request is reused. Its metadata list is rebuilt from empty, or
    // the previous entries would be sent again beside the new ones.
    info->Clear();
    for (const auto& md : mds->Metadatas()) {
        proto::MetadataInfoReq* e = info->add_metadatalist();
        e->set_name(md->Name());
        if (md->Hash()) e->set_hash(*md->Hash());
    }
    model->SetLoginReqData(req);
    // Only statics in the handler: the delegate may be gone (restart) when the answer comes.
    http->Router().PostPbMsg(
        LOGINDATA_PATH, req,
        [](orn::HttpRequest&, orn::HttpResponse& rsp) {
            // A failed or unreadable answer restarts the application instead of going on with the
            // old data.
            if (!rsp.OK()) {
                RestartApp();
                return;
            }
            auto result = rsp.PbMsg<proto::AuthUserLoginResult>();
            if (!result) {
                RestartApp();
                return;
            }
            // The metadata service gets the new list before the event goes out, so the event's
            // listeners run after that call.
            if (auto* service = ServiceHelper::MetadataService()) {
                service->InitWithServerMetadataList(result->metadatainfo());
            }
            if (orn::GameMgr* g = Game()) g->EventMgr().EmitEvent(UserLoginDataEvt(*result));
            orn::Logger::LogMsg("refresh app data success!");
        },
        true);
}

} // namespace skarn
