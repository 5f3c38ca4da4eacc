/*
 * Connects the application to the libraries' managers: each Make method passes its arguments
 * straight to a library function and hands the resulting object to the caller, who owns it.
 * InstallStartupFactories publishes one shared SkarnAppFactory through StartupFactories and then
 * runs the installers for log-in, exception reports, crash handlers and the set-up state.
 */
#include "game/skarn/SkarnAppFactory.h"

#include "framework/core/app/AppSlots.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/net/stream/StreamAppFactory.h"
#include "framework/res/bundles/ResMgrAppFactory.h"
#include "framework/res/db/DBAppFactory.h"
#include "framework/res/files/ResAppFactory.h"
#include "framework/ui/frames/GUIAppFactory.h"
#include "platform/android/CrashHandlers.h"
#include "game/services/ExceptionReport.h"
#include "game/startup/SetupState.h"
#include "game/startup/StartupFactories.h"
#include "game/startup/login/CoreLoginDelegate.h"

namespace skarn {

std::unique_ptr<orn::IDBSlot> SkarnAppFactory::MakeDB(const std::string& dbPath, const std::string& srcDbPath) {
    return orn::MakeDBSlot(dbPath, srcDbPath);
}

std::unique_ptr<orn::IDownloadSlot> SkarnAppFactory::MakeDownloadMgr() { return orn::MakeDownloadSlot(); }

// The download manager is borrowed by reference and stays the caller's, here and in MakeResMgr.
std::unique_ptr<orn::ICacheAssetSlot> SkarnAppFactory::MakeCacheAssetMgr(orn::IDownloadSlot& dlMgr) {
    return orn::MakeCacheAssetSlot(dlMgr);
}

std::unique_ptr<orn::IResSlot> SkarnAppFactory::MakeResMgr(orn::IDownloadSlot& dlMgr) {
    return orn::MakeResSlot(dlMgr);
}

std::unique_ptr<orn::IManagerSlot> SkarnAppFactory::MakeSockMgr() { return orn::MakeSockMgrSlot(); }

std::unique_ptr<orn::IManagerSlot> SkarnAppFactory::MakeHttpMgr() { return orn::MakeHttpMgrSlot(); }

// The switch is passed on unchanged: a false still reaches MakeEnetMgrSlot, which decides what to
// build for it.
std::unique_ptr<orn::IManagerSlot> SkarnAppFactory::MakeEnetMgr(bool enableEnet) {
    return orn::MakeEnetMgrSlot(enableEnet);
}

// The script host's slot (MakeLuaMgr) joins here with its library.

std::unique_ptr<orn::IGUIMgr> SkarnAppFactory::MakeGUIMgr() { return orn::MakeGUIMgrSlot(); }

void InstallStartupFactories() {
    // The reset has to stay first, since running it later could wipe the factories set below.
    StartupFactories::Reset();
    StartupFactories::appFactory = std::make_shared<SkarnAppFactory>();
    InstallLoginStateFactory();
    InstallExceptionReportFactory();
    // The crash handlers the reporter starts live in the platform layer.
    eng::CrashHandlers::Install();
    InstallSetupStateFactory();
    // Push notifications join here with their library.
}

} // namespace skarn
