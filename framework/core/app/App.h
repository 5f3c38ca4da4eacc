#pragma once
// The one application object: owns the clock and every framework manager, builds them in a fixed order,
// starts them, drives them once per engine frame, passes pause and resume on, and shuts them down in reverse.
// The game is known only through the listener (IAppDelegate) in the configuration.
// - Main thread only. Static accessors need a live instance; without one they throw orn::NullReferenceError.
// - The application catches nothing: a manager's exception ends the running sequence (the engine entry logs
//   it); the next frame runs whole again.
// - A second Start while an instance lives is refused with an error line. Destroy called from inside an App
//   call runs the shutdown once that outermost call returns; a second Destroy does nothing.
// - Managers come from AppConfig::Factory (the core's null objects when unset).
#include <memory>
#include <string>

#include "framework/core/log/Logger.h"

namespace orn {

class AppFactory;
class Clock;
class GameMgr;
class InputMgr;
class IDBSlot;
class IDownloadSlot;
class ICacheAssetSlot;
class IResSlot;
class IManagerSlot;
class IScriptSlot;
// Typed managers: their accessors below are defined by the libraries that own these classes.
class DB;
class DownloadMgr;
class CacheAssetMgr;
class ResMgr;
class SockMgr;
class HttpMgr;
class EnetMgr;

class App {
public:
    class IAppDelegate {
    public:
        virtual ~IAppDelegate() = default;
        virtual void OnStart(App& app) = 0;
        virtual void OnShutdown(App& app) = 0;
        virtual void OnExit(App& app) = 0;
        virtual void OnRestart(App& app) = 0;
        virtual void OnPause(App& app) = 0;
        virtual void OnResume(App& app) = 0;
    };

    struct AppConfig {
        bool IsDebug = false;
        std::string Environment;
        bool IsProd() const { return Environment == "production"; }
        bool IsDev() const { return Environment == "development"; }
        bool IsReview() const { return Environment == "review"; }
        Logger::LogLevel LogLevel = Logger::LogLevel::Msg;
        Logger::LogTraceType TraceType = Logger::LogTraceType::ScriptOnly;
        bool EnableEnet = false;
        bool EnableLua = false;
        std::string DBPath;
        std::string SrcDBPath;
        // Not owned; may be null (every notification is skipped). Must outlive the application.
        IAppDelegate* Listener = nullptr;
        // Makes the managers; null uses the core's defaults.
        std::shared_ptr<AppFactory> Factory;
    };

    explicit App(AppConfig conf);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Builds the application from `conf`, publishes it, then runs its start sequence.
    static void Start(AppConfig conf);
    static void Destroy();
    static App* Instance();

    static const AppConfig& Conf();
    static orn::Clock& Clock();
    static orn::GameMgr& GameMgr();
    static orn::InputMgr& InputMgr();
    static orn::IScriptSlot& LuaMgr();
    static orn::DB& DB();
    static orn::DownloadMgr& DLMgr();
    static orn::CacheAssetMgr& CacheAssetMgr();
    static orn::ResMgr& ResMgr();
    static orn::SockMgr& SockMgr();
    static orn::HttpMgr& HttpMgr();
    static orn::EnetMgr& EnetMgr();

    const AppConfig& GetConf() const { return conf_; }
    orn::Clock* GetClock() const { return clock_.get(); }
    IDBSlot* GetDB() const { return db_.get(); }
    IDownloadSlot* GetDLMgr() const { return dlMgr_.get(); }
    ICacheAssetSlot* GetCacheAssetMgr() const { return cacheMgr_.get(); }
    IResSlot* GetResMgr() const { return resMgr_.get(); }
    orn::InputMgr* GetInputMgr() const { return inputMgr_.get(); }
    IManagerSlot* GetSockMgr() const { return sockMgr_.get(); }
    IManagerSlot* GetHttpMgr() const { return httpMgr_.get(); }
    IManagerSlot* GetEnetMgr() const { return enetMgr_.get(); }
    IScriptSlot* GetLuaMgr() const { return luaMgr_.get(); }
    orn::GameMgr* GetGameMgr() const { return gameMgr_.get(); }

    void Start();
    void Shutdown();
    void Update();
    void LateUpdate();
    void FixedUpdate();
    void OnGUI();
    void Pause();
    void Resume();
    bool IsPause() const { return pause_; }
    // OnRestart runs in the next frame.
    void Restart();
    void Exit();

    // For the libraries that define the typed accessors: the live instance or NullReferenceError.
    static App& Require();
    // The slot as its real class, e.g. in framework/net:
    //   orn::HttpMgr& App::HttpMgr() { return SlotAs<orn::HttpMgr>(Require().GetHttpMgr(), "HttpMgr"); }
    // Throws NullReferenceError when the slot is gone or holds another class (a null object).
    template <typename T, typename S>
    static T& SlotAs(S* slot, const char* what) {
        T* typed = dynamic_cast<T*>(slot);
        if (typed == nullptr) ThrowMissing(what);
        return *typed;
    }

private:
    class CallScope;
    [[noreturn]] static void ThrowMissing(const char* what);

    bool pause_ = false;
    bool shutDown_ = false;
    int callDepth_ = 0;
    bool destroyRequested_ = false;
    AppConfig conf_;
    std::unique_ptr<orn::Clock> clock_;
    std::unique_ptr<IDBSlot> db_;
    std::unique_ptr<IDownloadSlot> dlMgr_;
    std::unique_ptr<ICacheAssetSlot> cacheMgr_;
    std::unique_ptr<IResSlot> resMgr_;
    std::unique_ptr<orn::InputMgr> inputMgr_;
    std::unique_ptr<IManagerSlot> sockMgr_;
    std::unique_ptr<IManagerSlot> httpMgr_;
    std::unique_ptr<IManagerSlot> enetMgr_;
    std::unique_ptr<IScriptSlot> luaMgr_;
    std::unique_ptr<orn::GameMgr> gameMgr_;
};

} // namespace orn
