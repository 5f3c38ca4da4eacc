#include "game/skarn/app/SkarnAppFactory.h"

#include "framework/core/app/AppSlots.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/net/stream/StreamAppFactory.h"
#include "framework/res/bundles/ResMgrAppFactory.h"
#include "framework/res/db/DBAppFactory.h"
#include "framework/res/files/ResAppFactory.h"
#include "framework/ui/frames/GUIAppFactory.h"
#include "framework/ui/images/ResMgrImgSource.h"
#include "game/config/StartupFactories.h"
#include "game/services/ExceptionReport.h"
#include "game/services/PushNotificationService.h"
#include "game/startup/SetupState.h"
#include "game/startup/delegate/LoginDelegate.h"
#include "game/startup/script/LuaMgr.h"
#include "platform/android/CrashHandlers.h"
#include "platform/sdk/MarloSDKFake.h"
#include "platform/sdk/PushNotificationRecorder.h"

namespace skarn {

std::unique_ptr<orn::IDBSlot> SkarnAppFactory::MakeDB(const std::string& dbPath,
                                                      const std::string& srcDbPath) {
    return orn::MakeDBSlot(dbPath, srcDbPath);
}

std::unique_ptr<orn::IDownloadSlot> SkarnAppFactory::MakeDownloadMgr() {
    return orn::MakeDownloadSlot();
}

std::unique_ptr<orn::ICacheAssetSlot> SkarnAppFactory::MakeCacheAssetMgr(orn::IDownloadSlot& dlMgr) {
    return orn::MakeCacheAssetSlot(dlMgr);
}

std::unique_ptr<orn::IResSlot> SkarnAppFactory::MakeResMgr(orn::IDownloadSlot& dlMgr) {
    // A bundle reads its manifest once, skipping kinds not known then: textures are known before any opens.
    orn::RegisterTextureAssetKind();
    return orn::MakeResSlot(dlMgr);
}

std::unique_ptr<orn::IManagerSlot> SkarnAppFactory::MakeSockMgr() {
    return orn::MakeSockMgrSlot();
}

std::unique_ptr<orn::IManagerSlot> SkarnAppFactory::MakeHttpMgr() {
    return orn::MakeHttpMgrSlot();
}

std::unique_ptr<orn::IManagerSlot> SkarnAppFactory::MakeEnetMgr(bool enableEnet) {
    return orn::MakeEnetMgrSlot(enableEnet);
}

std::unique_ptr<orn::IScriptSlot> SkarnAppFactory::MakeLuaMgr(bool enableLua) {
    // With the switch off the application keeps its null host.
    return enableLua ? MakeLuaMgrSlot(true) : orn::AppFactory::MakeLuaMgr(false);
}

std::unique_ptr<orn::IGUIMgr> SkarnAppFactory::MakeGUIMgr() {
    return orn::MakeGUIMgrSlot();
}

void InstallStartupFactories() {
    StartupFactories::Reset();
    StartupFactories::appFactory = std::make_shared<SkarnAppFactory>();
    InstallLoginDelegateFactory();
    StartupFactories::pushNotificationService = [](PushNotificationProviderType t) -> std::unique_ptr<orn::Service> {
        return PushNotificationService::Create(static_cast<int>(t));
    };
    // No phone here: scheduled notifications go to the recorder.
    eng::sdk::PushNotifications::Install(std::make_shared<eng::sdk::PushNotificationRecorder>());
    InstallExceptionReportFactory();
    // The crash handlers the reporter starts live in the platform layer.
    eng::CrashHandlers::Install();
    InstallSetupStateFactory();
    // No publisher SDK here either: its stand-in answers as the Android singleton.
    eng::sdk::MarloSDKFake::Install();
}

} // namespace skarn
