/*
 * Prepares the process-wide settings for an application start and the AppConfig the application is
 * started with. Init runs the steps in a fixed order: debug flag, folders, configuration texts,
 * then InitAppConf, which reads what the earlier steps stored. Text settings pass from ParseConf
 * through ParseConfText to ApplyKey, which writes the static members, except for the secret, which
 * goes into the StartConf of this start. The delegate made from that StartConf is owned here and
 * outlives any application that still listens through it.
 */
#include "game/config/AppDef.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "framework/core/app/AppFactory.h"
#include "framework/core/assets/BuiltinText.h"
#include "framework/core/log/TextUtil.h"
#include "framework/core/serial/ReadStream.h"
#include "platform/engine/app/Application.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/debug/Debug.h"
#include "platform/engine/text/Ascii.h"

namespace skarn {

namespace {

// Empty means the build's own flag applies; a value overrides it until it is cleared or
// ResetDefaults runs.
std::optional<bool> gDebugFlag;
std::unique_ptr<orn::App::IAppDelegate> gDelegate;
// Delegates replaced while an application still listened to them; freed once none runs.
std::vector<std::unique_ptr<orn::App::IAppDelegate>> gRetired;

// The platform's path join: "/" unless the first part already ends with one.
std::string Join(const std::string& a, std::string_view b) {
    // An empty first part gets no "/", so a relative path does not turn into an absolute one: ""
    // and "db" give "db", "a" and "db" give "a/db".
    if (a.empty() || a.back() == '/') return a + std::string(b);
    return a + "/" + std::string(b);
}

// Creates a missing folder; a file in its place (or any other failure) ends the start-up.
void EnsureDir(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return;
    if (std::filesystem::exists(path, ec)) throw std::runtime_error("not a directory: " + path);
    std::filesystem::create_directories(path, ec);
    // Checked again after creation, so success means that the folder really exists and not just
    // that no error was reported.
    if (ec || !std::filesystem::is_directory(path))
        throw std::runtime_error("cannot create directory: " + path);
}

// Contains "\r", so files with Windows line ends give the same keys and values as files with plain
// "\n".
constexpr std::string_view kLineTrim = " \n\t\r";

using orn::Trim;

// Sanitizing changes only invalid sequences, so a text that comes out identical was valid UTF-8
// from the start.
bool IsUtf8(std::string_view text) {
    std::string clean;
    orn::AppendUtf8Sanitized(clean, text);
    return clean == text;
}

void Console(const std::string& line) {
    eng::Debug::Log(line);
}

} // namespace

std::string AppDef::LuaDir() {
    return Join(eng::Paths::dataPath(), "Lua");
}
std::string AppDef::BindingLuaDir() {
    return Join(eng::Paths::dataPath(), "LuaBinding");
}
std::string AppDef::LuaCoreLocalPath() {
    return Join(eng::Paths::persistentDataPath(), "LuaCore");
}
std::string AppDef::LuaGameLocalPath() {
    return Join(eng::Paths::persistentDataPath(), "LuaGame");
}
std::string AppDef::BundleRootPath() {
    return Join(eng::Paths::dataPath(), "Bundles");
}

bool AppDef::EngineDebugFlag() {
    if (gDebugFlag) return *gDebugFlag;
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

void AppDef::SetEngineDebugFlag(std::optional<bool> flag) {
    gDebugFlag = flag;
}

orn::App::IAppDelegate* AppDef::Delegate() {
    return gDelegate.get();
}

// IsDebug must be settled and the texts parsed before InitAppConf, which derives the log level and
// the environment from them. Members are not reset first: a key that neither text contains keeps
// its present value, also across a restart.
StartConf AppDef::Init() {
    StartConf start;
    LogAppInfo();
    eng::Application::SetRunInBackground(false);
    eng::Application::SetTargetFrameRate(TargetFps);
    SkipBundle = false;
    UseWWWDownload = true;
    // With `useSysDebug` off, IsDebug keeps whatever was assigned before the start.
    if (useSysDebug) IsDebug = EngineDebugFlag();
    InitCacheAssetPath();
    InitResPath();
    ParseConf(start);
    InitAppConf(start);
    return start;
}

void AppDef::LogAppInfo() {
    // Runs before the configuration is read, so this version is the engine application's own and
    // not AppDef::Version.
    Console("start game:company:,product:" + eng::Application::productName() +
            ",installer:,identifier:" + eng::Application::identifier() +
            ",engine version:headless,version:" + eng::Application::version());
}

void AppDef::InitCacheAssetPath() {
    CacheAssetFolder = Join(eng::Paths::persistentDataPath(), "cache");
    EnsureDir(CacheAssetFolder);
}

void AppDef::InitResPath() {
    StreamResUrl = eng::Paths::streamingAssetsPath() + "/res";
    CacheStreamRes = true;
    CacheFolder = Join(eng::Paths::persistentDataPath(), "res");
    EnsureDir(CacheFolder);
    // Cleared on each start, so a restart does not go on with the download address of the previous
    // run.
    OtaResUrl.clear();
}

// Both texts go into the same StartConf and the same members, so for a key in both the later one
// wins. With "channel=a" in the deployment settings and "channel=b" in "config.txt", Channel ends
// as "b".
void AppDef::ParseConf(StartConf& startConf) {
    // The deployment's own values first; "config.txt" overrides them.
    orn::TextAsset* deploy =
        orn::BuiltinText::Exists(DEPLOY_SETTINGS) ? orn::BuiltinText::Load(DEPLOY_SETTINGS) : nullptr;
    if (deploy != nullptr) {
        // The text is copied before Unload, since the asset must not be used after it.
        const std::string text = deploy->text;
        orn::BuiltinText::Unload(DEPLOY_SETTINGS);
        ParseConfText(text, startConf);
    }
    const std::string_view file = configFile;
    // Text assets are named without their extension: "config.txt" has 10 characters, and dropping
    // the last 4 leaves "config".
    const std::string name(file.substr(0, file.size() - 4));
    orn::TextAsset* conf = orn::BuiltinText::Exists(name) ? orn::BuiltinText::Load(name) : nullptr;
    if (conf == nullptr) {
        Console("no config file found!");
        // The deployment values applied above stay in force; a missing "config.txt" is no error.
        return;
    }
    const std::string text = conf->text;
    orn::BuiltinText::Unload(name);
    ParseConfText(text, startConf);
}

void AppDef::ParseConfText(std::string_view text, StartConf& startConf) {
    // Exactly 65536 bytes are still accepted. The size and encoding checks reject the text as a
    // whole before any key is applied, so a rejected text leaves no half-applied settings.
    if (text.size() > MAX_CONF_BYTES) {
        eng::Debug::LogWarning("config file too large, ignored: " + std::to_string(text.size()) + " bytes");
        return;
    }
    if (!IsUtf8(text)) {
        eng::Debug::LogWarning("config file is not utf-8, ignored");
        return;
    }
    std::size_t start = 0;
    // For "a=1\nb=2", 7 bytes long, the first line ends at 3 and the next starts at 4; the second
    // finds no "\n", ends at 7 and moves the start to 8, which ends the loop. After a final "\n"
    // the start equals the size, and one empty piece is read and skipped.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        // Measured before trimming, so surrounding blanks and a "\r" count towards the limit. Just
        // this line is dropped; the ones after it are still read.
        if (piece.size() > MAX_LINE_BYTES) {
            eng::Debug::LogWarning("config line too long, skipped: " + std::to_string(piece.size()) +
                                   " bytes");
            continue;
        }
        std::string_view line = Trim(piece, kLineTrim);
        if (line.empty() || line.front() == '#') continue;
        // Needs exactly one "=", so a value cannot contain that character; such a line is passed
        // over without a warning, like a comment.
        if (std::count(line.begin(), line.end(), '=') != 1) continue;
        const std::size_t eq = line.find('=');
        // Keys ignore case and surrounding blanks, values keep their case: " Channel = Beta "
        // gives the key "channel" and the value "Beta".
        const std::string key = eng::ToLowerAscii(std::string(orn::TrimSpace(line.substr(0, eq))));
        std::string value(Trim(line.substr(eq + 1), kLineTrim));
        // An empty value does not clear a setting: "commit=" leaves Commit as it was.
        if (key.empty() || value.empty()) continue;
        ApplyKey(key, value, startConf);
    }
}

// Expects a key already in lower case and a value that is not empty, as ParseConfText delivers
// them.
void AppDef::ApplyKey(const std::string& key, const std::string& value, StartConf& startConf) {
    if (key == "version") {
        Version = value;
        Console("set version: " + value);
    } else if (key == "http_server") {
        ServerUrl = value;
        Console("set http server:" + value);
    } else if (key == "https_certs_pro") {
        // Only the exact text "true" switches this on; "True" or "1" switch it off. The "ota" key
        // below works the same way.
        HttpsCertsPro = value == "true";
        Console("set http cets pro:" + value);
    } else if (key == "environment") {
        Env = value;
        Console("set environment:" + value);
    } else if (key == "secret") {
        startConf.Secret = value;
        // Logs that the secret changed but not its value, unlike the other known keys.
        Console("update secret");
    } else if (key == "channel") {
        Channel = value;
        Console("set channel:" + value);
    } else if (key == "app_id") {
        AppId = value;
        Console("set app id:" + value);
    } else if (key == "ota") {
        EnableOta = value == "true";
        Console("set ota:" + value);
    } else if (key == "commit") {
        Commit = value;
        Console("set commit:" + value);
    } else if (key == "authenticator") {
        Authenticator = value;
        Console("set authenticator:" + value);
    } else {
        eng::Debug::LogWarning("unknown config:" + key + "=" + value);
    }
}

void AppDef::InitAppConf(const StartConf& startConf) {
    orn::App::AppConfig conf;
    conf.IsDebug = IsDebug;
    conf.Environment = Env;
    // Release keeps warnings: the run's log counts them, and a problem short of an error shows only there.
    conf.LogLevel = IsDebug ? orn::Logger::LogLevel::Msg : orn::Logger::LogLevel::Warning;
    conf.EnableEnet = false;
    conf.EnableLua = false;
    // EnableLua is false just above, so IsDebug decides: full traces in debug, script traces
    // otherwise.
    conf.TraceType =
        conf.EnableLua ? orn::Logger::LogTraceType::None
                       : (IsDebug ? orn::Logger::LogTraceType::Full : orn::Logger::LogTraceType::ScriptOnly);
    const std::string dbDir = Join(eng::Paths::persistentDataPath(), "db");
    EnsureDir(dbDir);
    conf.DBPath = Join(dbDir, "orn.db");
    conf.SrcDBPath = eng::Paths::streamingAssetsPath() + "/orn.db";
    conf.Factory = Factory;

    // The previous delegate may still be the listener of a running application.
    if (gDelegate) {
        const orn::App* app = orn::App::Instance();
        // The application's configuration holds a plain pointer to its listener. If that is the
        // present delegate, it is moved to the retired ones instead of being destroyed by the
        // assignment below, which would leave the running application with a dangling pointer.
        if (app != nullptr && app->GetConf().Listener == gDelegate.get()) {
            gRetired.push_back(std::move(gDelegate));
        }
    }
    // With no application there is no listener left to protect, so the delegates kept from earlier
    // starts can go.
    if (orn::App::Instance() == nullptr) gRetired.clear();
    // Destroys a previous delegate that was not retired above. Without a DelegateMaker the result
    // is null and the application gets no listener.
    gDelegate = DelegateMaker ? DelegateMaker(startConf) : nullptr;
    conf.Listener = gDelegate.get();
    AppConf = std::move(conf);
}

// Repeats the initial values from the class declaration, so a default changed there must be
// changed here too, or a reset no longer matches a fresh process.
void AppDef::ResetDefaults() {
    AppId = "skarn";
    Version = "0.0.1.0001";
    Commit.clear();
    Channel = "engine";
    Env = "production";
    IsDebug = true;
    ServerUrl = std::string(DEFAULT_SERVER_URL);
    HttpsCertsPro = true;
    HeartBeatPeriod = 60;
    Authenticator = "device";
    GlobalShaderVariantsPrefab = "rendermgr/GlobalShaderVariants";
    uiLayerConfigPrefab = "config_pfb/gui_layer_config";
    LuaCoreBundle = "allinone_engine_lua_core.bundle";
    LuaGameBundle = "allinone_engine_lua_game.bundle";
    CacheAssetFolder.clear();
    CacheAssetIndexFile = "cache.md5";
    EnableOta = true;
    OtaAssetMapFile = StreamAssetMapFile = "asset_map.txt";
    OtaBundleMapFile = StreamBundleMapFile = "bundle_map.txt";
    CheckSumFile = "bundle_info.txt";
    AsyncLoadAsset = false;
    SkipBundle = false;
    CacheFolder.clear();
    CacheStreamRes = false;
    StreamResUrl.clear();
    OtaResUrl.clear();
    UseWWWDownload = false;
    MetadataDefaultRefreshPeriod = 300;
    EnableExceptionReport = true;
    PushNotificationProvider = std::string(JPUSH_PROVIDER);
    UseLogService = false;
    CertificatesPem.clear();
    useSysDebug = true;
    // Drops the plain listener pointer before the delegate behind it may be freed below.
    AppConf = {};
    Factory.reset();
    DelegateMaker = nullptr;
    gDebugFlag.reset();
    if (orn::App::Instance() == nullptr) {
        gRetired.clear();
        gDelegate.reset();
    } else if (gDelegate) {
        // While an application exists its delegate is kept alive without checking whether it is
        // the listener; a later InitAppConf or reset with no application frees it.
        gRetired.push_back(std::move(gDelegate));
    }
}

} // namespace skarn
