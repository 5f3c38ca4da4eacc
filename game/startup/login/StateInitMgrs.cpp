/*
 * Configures the download, cache and resource managers, then waits for the resource manager alone.
 * Start fills the configurations and passes them on in that order, using the address and
 * performance profile StateAuthInit stored in the shared properties. Update then either advances
 * the chain or shows the fatal panel once.
 */
#include "game/startup/login/StateInitMgrs.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/config/AppDef.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/startup/login/ILoginDelegate.h"
#include "game/startup/login/LoginStatus.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"
#include "game/ui/UiFind.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"

namespace skarn {
namespace {

orn::ResMgr* AppResMgr() {
    orn::App* app = orn::App::Instance();
    return app ? dynamic_cast<orn::ResMgr*>(app->GetResMgr()) : nullptr;
}

} // namespace

// Builds a fresh value from constants and touches no manager, so the configuration can be examined
// without an application running.
orn::DownloadMgrConfig StateInitMgrs::DownloadConfig() {
    orn::DownloadMgrConfig c;
    c.useWWW = AppDef::UseWWWDownload;
    c.trusted_certificates_pem = AppDef::CertificatesPem;
    return c;
}

orn::CacheAssetMgrConfig StateInitMgrs::CacheAssetConfig() {
    orn::CacheAssetMgrConfig c;
    c.cache_folder = AppDef::CacheAssetFolder;
    c.cache_index_file = AppDef::CacheAssetIndexFile;
    return c;
}

// The first non-empty address wins: with an empty OtaURL and a filled Server.otaurl the second is
// taken. Null props go straight to the built-in address.
std::string StateInitMgrs::OtaResServerUrl(const LoginSubStateSharedProps* props) {
    if (props != nullptr && !props->OtaURL.empty()) return props->OtaURL;
    if (props != nullptr && !props->Server.otaurl.empty()) return props->Server.otaurl;
    return AppDef::OtaResUrl;
}

orn::ResMgrConfig StateInitMgrs::ResConfig(const LoginSubStateSharedProps* props) {
    orn::ResMgrConfig c;
    c.asset_map_ota_file = AppDef::OtaAssetMapFile;
    c.bundle_map_ota_file = AppDef::OtaBundleMapFile;
    c.asset_map_stream_file = AppDef::StreamAssetMapFile;
    c.bundle_map_stream_file = AppDef::StreamBundleMapFile;
    c.asyncLoadAsset = AppDef::AsyncLoadAsset;
    c.skipBundle = AppDef::SkipBundle;
    c.bundleRootPath = AppDef::BundleRootPath();
    orn::ResLoaderConfig& l = c.loaderConf;
    l.cache_folder = AppDef::CacheFolder;
    l.config_index_file = AppDef::CheckSumFile;
    l.cache_stream_res = AppDef::CacheStreamRes;
    l.stream_res_url = AppDef::StreamResUrl;
    l.ota_res_server_url = OtaResServerUrl(props);
    // Needs the address set on the line before: updates stay off when the resolved address is
    // empty, even with EnableOta on.
    l.enable_ota = AppDef::EnableOta && !l.ota_res_server_url.empty();
    return c;
}

void StateInitMgrs::InitDowndloadMgr() {
    orn::App* app = orn::App::Instance();
    auto* dl = app ? dynamic_cast<orn::DownloadMgr*>(app->GetDLMgr()) : nullptr;
    if (dl == nullptr) return;
    // Kept in a member because Prepare receives its address; a local would be gone as soon as this
    // method returns.
    dlConf_ = DownloadConfig();
    dl->Prepare(&dlConf_);
}

void StateInitMgrs::InitCacheAssetMgr() {
    orn::App* app = orn::App::Instance();
    auto* cache = app ? dynamic_cast<orn::CacheAssetMgr*>(app->GetCacheAssetMgr()) : nullptr;
    if (cache == nullptr) return;
    cacheConf_ = CacheAssetConfig();
    cache->Prepare(cacheConf_);
}

void StateInitMgrs::InitResMgr() {
    orn::ResMgr* res = AppResMgr();
    if (res == nullptr) return;
    // Read at this point and not in the constructor, since the update address is known only after
    // the auth-init reply. As with the download settings, a pointer is passed on, so the member
    // must not be replaced while the manager may use it.
    resConf_ = ResConfig(Props());
    res->Prepare(&resConf_);
}

void StateInitMgrs::Start() {
    LoginSubState::Start();
    LoginSubStateSharedProps* p = Props();
    eng::SceneObject* bottom = ui::FindObj(p ? p->Loading.Get() : nullptr, "bottom");
    ui::SetActive(ui::FindObj(bottom, "Progress"), true);
    ui::SetActive(ui::FindObj(bottom, "Status"), true);
    if (auto* t = ui::FindComp<eng::Text>(bottom, "Status/Text"))
        t->SetText(loginstatus::Loc("ID_LOGIN_STATUS_INIT_MANAGERS"));
    InitDowndloadMgr();
    InitCacheAssetMgr();
    InitResMgr();
    orn::App* app = orn::App::Instance();
    if (app != nullptr && app->GetGameMgr() != nullptr && p != nullptr) {
        // The cast gives null for another kind of render manager, and the server's profile is then
        // skipped without stopping the step.
        auto* rm = dynamic_cast<GlobalRenderMgr*>(&app->GetGameMgr()->SceneMgr().RenderMgr());
        if (PerformanceMgr* pm = rm ? rm->PerformanceMgr() : nullptr)
            pm->SetPerformanceProfile(p->PerformanceProfile);
    }
}

void StateInitMgrs::Update() {
    orn::ResMgr* res = AppResMgr();
    if (res != nullptr && res->IsReady()) {
        // The delegate is told before the chain moves, so its work on the finished managers
        // precedes the next step's start.
        if (ILoginDelegate* d = LoginDelegate()) d->OnOrnMgrsFinish();
        if (LoginSubStateManager* m = Manager()) m->NextState();
        return;
    }
    // A client without a resource manager cannot go on either.
    if ((res == nullptr || res->IsError()) && !showErrorDialog) {
        orn::Logger::LogError("state init mgrs error");
        LoginSubStateSharedProps* p = Props();
        // Uses the panel on the start-up screen, which is still up at this step; StateAuthInit
        // wired its Confirm button to leave the application.
        ui::SetActive(ui::FindObj(p ? p->Loading.Get() : nullptr, "Fatal"), true);
        showErrorDialog = true;
    }
}

} // namespace skarn
