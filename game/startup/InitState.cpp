/*
 * Runs the start steps in a fixed order and then switches to the next state. The steps take
 * managers from the application, settings from AppDef and optional modules from StartupFactories;
 * a manager or factory that is not there is logged and its part left out. EnterGame has to stay
 * last, because it activates the next state while OnStart is still running, and that state should
 * find the services and managers already set up.
 */
#include "game/startup/InitState.h"

#include <memory>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/assets/BuiltinText.h"
#include "framework/core/input/InputAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/input/TouchStrategy.h"
#include "game/config/AppDef.h"
#include "game/config/StartupFactories.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/services/ExceptionReporter.h"
#include "platform/engine/host/Host.h"

namespace skarn {

namespace {

orn::GameMgr& Game() {
    return orn::App::GameMgr();
}

// The layer configuration the frame manager reads for the whole run; dropped with the host.
struct LayerConfigHolder : eng::HostExtensionBase {
    std::unique_ptr<orn::GUIFrameLayerConfig> config;
};

// Picks the distance by the state active at the moment a profile is applied; a later change of
// state does not run this by itself.
void OnProfileApplied(PerformanceMgr& perf) {
    const bool inBattle = Game().GetActiveState().ID() == "BattleState";
    perf.SetShadowDistance(inBattle ? AppDef::ShadowDistanceInBattle : AppDef::ShadowDistanceInHome);
}

// A null state, as from an unset factory, is logged and the current state stays active. The same
// holds, without a log line here, when AddState returns null.
void Activate(std::unique_ptr<orn::State> state) {
    if (!state) {
        orn::Logger::LogError("no next state");
        return;
    }
    // Copied before the move, since state is empty afterwards.
    const std::string id = state->ID();
    if (Game().AddState(std::move(state)) == nullptr) return;
    Game().SetActiveState(id);
}

} // namespace

void InitState::OnStart() {
    orn::State::OnStart();
    InitRendering();
    InitInput();
    InitHttpMgr();
    InitExceptionReport();
    InitPushNotification();
    EnterGame();
}

void InitState::InitRendering() {
    auto* gui = dynamic_cast<orn::GUIMgr*>(&Game().GUIMgr());
    // Without the manager just the layers are skipped; the render manager below is still
    // installed.
    if (gui == nullptr) {
        orn::Logger::LogError("gui manager not available");
    } else {
        const std::string& path = AppDef::UILayerConfigPrefab();
        std::unique_ptr<orn::GUIFrameLayerConfig> conf;
        if (orn::TextAsset* text = orn::BuiltinText::Load(path)) {
            // Parsed before Unload, after which the text must not be read.
            conf = orn::GUIFrameLayerConfig::FromJson(text->text);
            orn::BuiltinText::Unload(path);
        }
        // Null both when the text was not found and when FromJson returned nothing.
        if (!conf) {
            orn::Logger::LogError("no ui layer config:{0}", path);
        } else {
            auto& holder = eng::Host::Current().Extension<LayerConfigHolder>();
            // The previous run's frame manager is gone by now: its configuration may go too.
            holder.config = std::move(conf);
            // Uses the holder's object, as conf is empty after the move and would die with this
            // function anyway.
            gui->GUIFrameMgr().Prepare(*holder.config);
        }
    }
    // Ownership goes to the scene manager, so the object is fetched back by type to attach the
    // hooks. They are plain functions and hold no pointer to this state.
    Game().SceneMgr().SetRenderMgr(std::make_unique<GlobalRenderMgr>());
    if (auto* render = Game().SceneMgr().GetRenderMgr<GlobalRenderMgr>()) {
        if (PerformanceMgr* perf = render->PerformanceMgr()) {
            perf->AddProfileAppliedListener(&OnProfileApplied);
            // The log-in user's device id while the log-in state has one, else the engine's.
            perf->SetDeviceIdProvider(&ExceptionReporter::DeviceId);
        }
    }
}

void InitState::InitInput() {
    orn::App::InputMgr().SetStrategy(std::make_shared<orn::TouchStrategy>());
}

void InitState::InitHttpMgr() {
    // The cast also gives null when the application has no http manager at all.
    auto* http = dynamic_cast<orn::HttpMgr*>(orn::App::Require().GetHttpMgr());
    if (http == nullptr) {
        orn::Logger::LogError("http manager not available");
        return;
    }
    http->SetUnsafeMode(false);
    http->UseWWW = false;
    if (AppDef::HttpsCertsPro) http->AddHostToWhiteList(AppDef::ServerUrl);
    const std::vector<std::string> certs = orn::BuiltinText::LoadFolder("certs");
    // AppDef keeps its text between runs, so it is emptied first; otherwise a second start in the
    // same process would append the certificates again.
    AppDef::CertificatesPem.clear();
    for (const auto& c : certs)
        AppDef::CertificatesPem += c + "\n";
    http->AddCertificates(certs);
}

void InitState::InitExceptionReport() {
    // Switched off by configuration this step is silent; switched on without a factory it logs a
    // warning.
    if (!AppDef::EnableExceptionReport) return;
    if (!StartupFactories::exceptionReport) {
        orn::Logger::LogWarning("InitExceptionReport not available");
        return;
    }
    ExceptionReportConfig cfg;
    // Restart and quit are opposites: a debug build takes a screenshot and restarts after a
    // report, any other quits.
    cfg.enableScreenShot = AppDef::IsDebug;
    cfg.restartAfterReport = AppDef::IsDebug;
    cfg.quitAfterReport = !AppDef::IsDebug;
    Game().AddService(StartupFactories::exceptionReport(cfg));
}

void InitState::InitPushNotification() {
    if (!StartupFactories::pushNotificationService) {
        orn::Logger::LogWarning("InitPushNotification not available");
        return;
    }
    // Any other provider string maps to None, and the service is still added.
    const auto type = AppDef::PushNotificationProvider == AppDef::JPUSH_PROVIDER
                          ? PushNotificationProviderType::JPush
                          : PushNotificationProviderType::None;
    Game().AddService(StartupFactories::pushNotificationService(type));
}

void InitState::EnterGame() {
    // Development and "regulation" go through the set-up state; other environments go straight to
    // log-in with the server built below.
    if (AppDef::IsDev() || AppDef::Env == "regulation") {
        Activate(StartupFactories::setupState ? StartupFactories::setupState() : nullptr);
        return;
    }
    // Only the name and the api address are filled in, and the user carries just a device id; the
    // other fields keep their defaults.
    ServerInfo server;
    server.name = "default";
    server.apiurl = AppDef::ServerUrl;
    UserInfo user;
    user.deviceId = orn::SysUtil::DeviceId();
    Activate(StartupFactories::loginState ? StartupFactories::loginState(server, user) : nullptr);
}

} // namespace skarn
