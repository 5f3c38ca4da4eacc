#pragma once
// The process-wide start-up configuration: built-in defaults, the deployment settings and "config.txt"
// overriding ten of them, the derived folders of the resource system, and the application's start
// configuration (AppConf).
// - Main thread only. Values live once per process; Init assigns the derived ones and the file's keys again
// on
//   every start (restarts included), ResetDefaults puts every value back as at process start (tests).
// - Lines written before the application starts go to the engine's console, never through orn::Logger; the
//   signing secret never reaches any line and is no process-wide value: each reading gives its own StartConf,
//   handed to the delegate made for that start.
// - Init throws when a folder cannot be created (the entry logs "app start exception").
// - AppDef owns the application delegate it makes for AppConf (AppConf.Listener does not own it).
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/app/App.h"
#include "game/config/StartConf.h"

namespace orn {
class AppFactory;
}

namespace skarn {

class AppDef {
public:
    // Identity, environment and server.
    static inline std::string AppId = "skarn";
    static inline std::string Version = "0.0.1.0001";
    static inline std::string Commit;
    static inline std::string Channel = "engine";
    // Fails closed: a package without the key shows no development tools and broadcasts nothing.
    static inline std::string Env = "production";
    static bool IsDev() { return Env == "development"; }
    static bool IsProd() { return Env == "production"; }
    static bool IsReview() { return Env == "review"; }
    static inline bool IsDebug = true;
    static bool IsRelease() { return !IsDebug; }
    static constexpr std::string_view DEFAULT_SERVER_URL = "https://127.0.0.1:8008";
    static inline std::string ServerUrl = std::string(DEFAULT_SERVER_URL);
    static inline bool HttpsCertsPro = true;
    static inline int HeartBeatPeriod = 60;
    static inline std::string Authenticator = "device";

    // Rendering, interface and discovery.
    static constexpr int TargetFps = 30;
    static constexpr int TargetFrameTime = 1000 / TargetFps;
    static inline std::string GlobalShaderVariantsPrefab = "rendermgr/GlobalShaderVariants";
    static constexpr float ShadowDistanceInBattle = 100.0f;
    static constexpr float ShadowDistanceInHome = 10.0f;
    static inline std::string uiLayerConfigPrefab = "config_pfb/gui_layer_config";
    static const std::string& UILayerConfigPrefab() { return uiLayerConfigPrefab; }
    static constexpr int DiscoveryPort = 2048;
    static constexpr int DiscoveryClientPort = 2000;

    // Scripts.
    static std::string LuaDir();
    static std::string BindingLuaDir();
    static inline std::string LuaCoreBundle = "allinone_engine_lua_core.bundle";
    static std::string LuaCoreLocalPath();
    static inline std::string LuaGameBundle = "allinone_engine_lua_game.bundle";
    static std::string LuaGameLocalPath();

    // Resources, downloads and services.
    static inline std::string CacheAssetFolder;
    static inline std::string CacheAssetIndexFile = "cache.md5";
    static inline bool EnableOta = true;
    static inline std::string OtaAssetMapFile = "asset_map.txt";
    static inline std::string StreamAssetMapFile = "asset_map.txt";
    static inline std::string OtaBundleMapFile = "bundle_map.txt";
    static inline std::string StreamBundleMapFile = "bundle_map.txt";
    static inline std::string CheckSumFile = "bundle_info.txt";
    static inline bool AsyncLoadAsset = false;
    static inline bool SkipBundle = false;
    static std::string BundleRootPath();
    static inline std::string CacheFolder;
    static inline bool CacheStreamRes = false;
    static inline std::string StreamResUrl;
    static inline std::string OtaResUrl;
    static inline bool UseWWWDownload = false;
    static inline int MetadataDefaultRefreshPeriod = 300;
    static inline bool EnableExceptionReport = true;
    static constexpr std::string_view JPUSH_PROVIDER = "jpush";
    static inline std::string PushNotificationProvider = std::string(JPUSH_PROVIDER);
    static inline bool UseLogService = false;
    // The joined "certs" texts, kept by the initial state for the download manager's trusted roots.
    static inline std::string CertificatesPem;

    static constexpr std::string_view configFile = "config.txt";
    // The deployment settings, read before "config.txt" in the same format.
    static constexpr std::string_view DEPLOY_SETTINGS = "deploy/settings";
    static inline bool useSysDebug = true;
    // Caps on outside input: a larger file is ignored, a longer line skipped.
    static constexpr std::size_t MAX_CONF_BYTES = 64 * 1024;
    static constexpr std::size_t MAX_LINE_BYTES = 4 * 1024;

    static inline orn::App::AppConfig AppConf;

    // What InitAppConf puts into AppConf.Factory, and how it makes each start's delegate from that start's
    // configuration (none: no listener).
    static inline std::shared_ptr<orn::AppFactory> Factory;
    static inline std::function<std::unique_ptr<orn::App::IAppDelegate>(const StartConf&)> DelegateMaker;

    // Gives this reading's own values (the signing secret), also handed to the delegate it makes.
    static StartConf Init();
    static void LogAppInfo();
    static void InitCacheAssetPath();
    static void InitResPath();
    static void ParseConf(StartConf& startConf);
    // Applies config-format text (one setting per line); used for the deployment settings and "config.txt".
    static void ParseConfText(std::string_view text, StartConf& startConf);
    static void InitAppConf(const StartConf& startConf = {});

    // The engine's debug-build flag ("NDEBUG" not defined), unless a test set one.
    static bool EngineDebugFlag();
    static void SetEngineDebugFlag(std::optional<bool> flag);

    // The delegate made by the last InitAppConf, or null.
    static orn::App::IAppDelegate* Delegate();
    static void ResetDefaults();

private:
    static void ApplyKey(const std::string& key, const std::string& value, StartConf& startConf);
};

} // namespace skarn
