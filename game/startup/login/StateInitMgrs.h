#pragma once
// "init_mgrs": prepares the download manager, the URL cache and the resource manager from the configuration
// and the auth-init reply, hands the server's performance profile to the render manager, and waits for the
// resource manager: ready gives OnOrnMgrsFinish and the next step, an error the start-up screen's "Fatal"
// panel (shown once).
// - Main thread only. Downloads trust the same certificates as the HTTPS requests (AppDef::CertificatesPem).
#include <string>

#include "framework/res/bundles/ResMgr.h"
#include "framework/res/files/CacheAssetMgr.h"
#include "framework/res/files/DownloadMgr.h"
#include "game/startup/login/LoginSubState.h"

namespace skarn {

class StateInitMgrs : public LoginSubState {
public:
    static constexpr const char* NAME = "init_mgrs";

    StateInitMgrs() : LoginSubState(NAME) {}

    void Start() override;
    void Update() override;

    void InitDowndloadMgr();
    void InitCacheAssetMgr();
    void InitResMgr();

    // The configurations built from AppDef (and, for the update server, the shared properties).
    static orn::DownloadMgrConfig DownloadConfig();
    static orn::CacheAssetMgrConfig CacheAssetConfig();
    static orn::ResMgrConfig ResConfig(const LoginSubStateSharedProps* props);
    // The auth-init reply's OtaURL, else the server record's otaurl, else AppDef::OtaResUrl (even when
    // empty).
    static std::string OtaResServerUrl(const LoginSubStateSharedProps* props);

    bool ShowErrorDialog() const { return showErrorDialog; }

private:
    bool showErrorDialog = false;
    orn::DownloadMgrConfig dlConf_;
    orn::CacheAssetMgrConfig cacheConf_;
    orn::ResMgrConfig resConf_;
};

} // namespace skarn
