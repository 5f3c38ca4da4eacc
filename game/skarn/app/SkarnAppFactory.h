#pragma once
// The composition root: the application's manager slots filled with the libraries' real managers, and the
// start-up's factories of later modules set from what this build links.
// - Main thread only; install before the engine entry starts.
#include <memory>
#include <string>

#include "framework/core/app/AppFactory.h"

namespace skarn {

class SkarnAppFactory : public orn::AppFactory {
public:
    std::unique_ptr<orn::IDBSlot> MakeDB(const std::string& dbPath, const std::string& srcDbPath) override;
    std::unique_ptr<orn::IDownloadSlot> MakeDownloadMgr() override;
    std::unique_ptr<orn::ICacheAssetSlot> MakeCacheAssetMgr(orn::IDownloadSlot& dlMgr) override;
    std::unique_ptr<orn::IResSlot> MakeResMgr(orn::IDownloadSlot& dlMgr) override;
    std::unique_ptr<orn::IManagerSlot> MakeSockMgr() override;
    std::unique_ptr<orn::IManagerSlot> MakeHttpMgr() override;
    std::unique_ptr<orn::IManagerSlot> MakeEnetMgr(bool enableEnet) override;
    std::unique_ptr<orn::IScriptSlot> MakeLuaMgr(bool enableLua) override;
    std::unique_ptr<orn::IGUIMgr> MakeGUIMgr() override;
};

// Sets StartupFactories: the application factory above and every module factory this build has.
void InstallStartupFactories();

} // namespace skarn
