/*
 * Sets up the HTTP router and the services the log-in relies on, and supplies the delegate that
 * does so for a log-in state. Start installs them, IsReady reports the metadata service's flag,
 * and OnAuthInit passes the server's time on and runs the exception reporter. The remaining hooks
 * only log. The delegate keeps no state of its own: it looks the services up in the game manager
 * on each use.
 */
#include "game/startup/login/CoreLoginDelegate.h"

#include <memory>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/AuthFilter.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/InspectFilter.h"
#include "framework/net/http/MaintenanceFilter.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/res/metadata/MetadataService.h"
#include "game/config/AppDef.h"
#include "game/config/StartConf.h"
#include "game/config/StartupFactories.h"
#include "game/services/ExceptionReport.h"
#include "game/services/ServiceHelper.h"
#include "game/startup/login/LoginState.h"
#include "game/startup/login/LoginTemplates.h"
#include "game/ui/UiTemplates.h"

namespace skarn {

// The application's HTTP and game managers must exist by now, and the state must already know its
// server, because the API address is read here.
void InstallLoginCore(LoginState& st, const std::string& secret) {
    auto router = std::make_shared<orn::DefaultHttpRouter>();
    router->ServerUrl = st.Server().apiurl;
    router->SetHttpRequestFactoty(std::make_shared<orn::DefaultHttpRequestFactory>());
    router->SetHttpResponseFactoty(std::make_shared<orn::DefaultHttpResponseFactory>());
    // The debug flag decides only whether the inspect filter joins; the other three are added in
    // every case.
    if (AppDef::IsDebug) router->AddFilter(std::make_shared<orn::InspectFilter>());
    router->AddFilter(std::make_shared<orn::BlockScreenFilter>());
    router->AddFilter(std::make_shared<orn::AuthFilter>(AppDef::Version, secret));
    router->AddFilter(std::make_shared<orn::MaintenanceFilter>());
    // The router is handed over once its address, factories and filters are set, so no request can
    // pass through a half-built one.
    orn::App::HttpMgr().SetRouter(router);
    orn::GameMgr& gm = orn::App::GameMgr();
    gm.AddService(std::make_unique<orn::ServerTimeService>());
    orn::MetadataServiceConfig cfg;
    cfg.AppId = AppDef::AppId;
    cfg.Version = AppDef::Version;
    cfg.DefaultPeriod = AppDef::MetadataDefaultRefreshPeriod;
    gm.AddService(std::make_unique<orn::MetadataService>(std::move(cfg)));
}

void InstallLoginCore(LoginState& st) {
    // Takes the secret from the running start configuration; the other overload lets a caller pass
    // its own.
    InstallLoginCore(st, RunningStartConf().Secret);
}

void InstallLoginStateFactory() {
    // The function captures nothing and does its work when a state is requested, so the templates
    // are registered again for each new state.
    StartupFactories::loginState = [](const ServerInfo& server, const UserInfo& user) -> std::unique_ptr<orn::State> {
        // The log-in's screens ship with the client: the current host's catalogue gets them before the first
        // step loads them.
        LoginTemplates::Register();
        UiTemplates::Register();
        // Each state gets a fresh delegate and takes over its ownership.
        return std::make_unique<LoginState>(server, user, std::make_unique<CoreLoginDelegate>());
    };
}

void CoreLoginDelegate::Start(LoginState& st) {
    orn::Logger::LogMsg("start login delegate");
    InstallLoginCore(st);
}

bool CoreLoginDelegate::IsReady() {
    orn::App* app = orn::App::Instance();
    // A missing application, game manager or service reads as not ready, so this may be asked
    // before Start has added the service.
    auto* ms = app && app->GetGameMgr() ? app->GetGameMgr()->GetService<orn::MetadataService>() : nullptr;
    return ms != nullptr && ms->Ready;
}

void CoreLoginDelegate::OnPreLogin() { orn::Logger::LogMsg("login delegate pre login event"); }

void CoreLoginDelegate::OnAuthInit(const proto::AuthInitResult& msg) {
    orn::Logger::LogMsg("login delegate auth init event");
    orn::App* app = orn::App::Instance();
    auto* ts = app && app->GetGameMgr() ? app->GetGameMgr()->GetService<orn::ServerTimeService>() : nullptr;
    // Without the time service the reply's time is dropped and the log-in goes on.
    if (ts != nullptr) ts->Reset(msg.time());
    // The reporter exists only when the configuration enables it: then crash files are scanned and the queue
    // opens.
    if (ExceptionReport* reporter = ServiceHelper::ExceptionReport()) reporter->Run();
}

void CoreLoginDelegate::OnOrnMgrsFinish() { orn::Logger::LogMsg("login delegate orn managers finish event"); }

void CoreLoginDelegate::OnAccountLogin(const proto::AuthAccountLoginResult&) {
    orn::Logger::LogMsg("login delegate account login event");
}

void CoreLoginDelegate::OnUserLogin(const proto::AuthUserLoginResult&) {
    orn::Logger::LogMsg("login delegate user login event");
}

void CoreLoginDelegate::OnPostLogin() { orn::Logger::LogMsg("login delegate post login event"); }

void CoreLoginDelegate::OnFailedLogin() { orn::Logger::LogError("login delegate failed login event"); }

// Removes nothing: the services were handed to the game manager and the router to the HTTP
// manager.
void CoreLoginDelegate::Destroy() { orn::Logger::LogMsg("destroy login delegate"); }

} // namespace skarn
