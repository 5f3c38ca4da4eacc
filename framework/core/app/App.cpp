/*
 * Builds one App, publishes it in a function-local slot, starts its managers and drives them
 * through Update and its siblings. The constructor asks the configured factory for each manager
 * and falls back to a default when it gets null. Most instance calls open a CallScope, which
 * counts nesting so that a Destroy made inside them waits until the outermost returns. Shutdown
 * then stops the managers and frees them, after which the static accessors throw instead of
 * returning a dead manager.
 */
#include "framework/core/app/App.h"

#include <optional>

#include "framework/core/app/AppFactory.h"
#include "framework/core/app/AppLife.h"
#include "framework/core/app/DeferredFree.h"
#include "framework/core/app/AppSlots.h"
#include "framework/core/time/Clock.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/core/app/Exception.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/core/input/InputAction.h"

namespace orn {

namespace {

std::unique_ptr<App>& InstanceRef() {
    static std::unique_ptr<App> instance;
    return instance;
}

bool gDestroying = false;

// For makers without arguments; those that take arguments repeat this fallback in the constructor.
// A null product is replaced by the plain AppFactory's.
template <typename T>
std::unique_ptr<T> OrDefault(std::unique_ptr<T> made, std::unique_ptr<T> (AppFactory::*make)()) {
    if (made) return made;
    AppFactory defaults;
    return (defaults.*make)();
}

} // namespace

// Marks an App call; the outermost one runs a shutdown that Destroy asked for meanwhile.
class App::CallScope {
public:
    explicit CallScope(App& app) : app_(app) { ++app_.callDepth_; }
    // Example: Update raises the depth to 1 and a Pause inside it to 2; a Destroy there only sets
    // destroyRequested_. Pause ends at 1 and does nothing more, Update ends at 0 and destroys. The
    // instance check skips an App that is not the published one.
    ~CallScope() {
        call_.reset(); // what the call removed is freed before a requested shutdown runs
        if (--app_.callDepth_ == 0 && app_.destroyRequested_ && InstanceRef().get() == &app_) {
            // Destructors are noexcept by default, so an exception leaving here would terminate
            // the process.
            try {
                App::Destroy(); // frees app_: nothing may touch it after this
            } catch (const std::exception& ex) {
                Logger::LogException(ex, "app destroy exception");
            } catch (...) {
                Logger::LogCurrentException("app destroy exception");
            }
        }
    }

private:
    App& app_;
    std::optional<AppCallScope> call_{std::in_place};
};

App::App(AppConfig conf) : conf_(std::move(conf)) {
    SysUtil::Init(conf_.IsDebug);
    Logger::Init(conf_.LogLevel, conf_.TraceType);
    std::shared_ptr<AppFactory> factory = conf_.Factory ? conf_.Factory : std::make_shared<AppFactory>();
    AppFactory defaults;
    AppFactory& f = *factory;
    clock_ = f.MakeClock();
    if (!clock_) clock_ = defaults.MakeClock();
    db_ = f.MakeDB(conf_.DBPath, conf_.SrcDBPath);
    if (!db_) db_ = defaults.MakeDB(conf_.DBPath, conf_.SrcDBPath);
    dlMgr_ = OrDefault(f.MakeDownloadMgr(), &AppFactory::MakeDownloadMgr);
    cacheMgr_ = f.MakeCacheAssetMgr(*dlMgr_);
    if (!cacheMgr_) cacheMgr_ = defaults.MakeCacheAssetMgr(*dlMgr_);
    resMgr_ = f.MakeResMgr(*dlMgr_);
    if (!resMgr_) resMgr_ = defaults.MakeResMgr(*dlMgr_);
    inputMgr_ = OrDefault(f.MakeInputMgr(), &AppFactory::MakeInputMgr);
    sockMgr_ = OrDefault(f.MakeSockMgr(), &AppFactory::MakeSockMgr);
    httpMgr_ = OrDefault(f.MakeHttpMgr(), &AppFactory::MakeHttpMgr);
    enetMgr_ = f.MakeEnetMgr(conf_.EnableEnet);
    if (!enetMgr_) enetMgr_ = defaults.MakeEnetMgr(conf_.EnableEnet);
    luaMgr_ = f.MakeLuaMgr(conf_.EnableLua);
    if (!luaMgr_) luaMgr_ = defaults.MakeLuaMgr(conf_.EnableLua);
    gameMgr_ = f.MakeGameMgr();
    // This fallback still gets the configured factory, not the defaults.
    if (!gameMgr_) gameMgr_ = std::make_unique<orn::GameMgr>(f);
}

App::~App() = default;

void App::Start(AppConfig conf) {
    if (InstanceRef()) {
        Logger::LogError("app already started: a second start is refused");
        return;
    }
    // Published before its start sequence, so managers and the listener can already use
    // App::Instance() while starting.
    InstanceRef() = std::make_unique<App>(std::move(conf));
    InstanceRef()->Start();
}

bool AppDestroying() {
    return gDestroying;
}

void App::Destroy() {
    App* app = InstanceRef().get();
    // gDestroying stops a second entry from within Shutdown, for example when the listener calls
    // Destroy in OnShutdown.
    if (app == nullptr || gDestroying) return;
    if (app->callDepth_ > 0) {
        app->destroyRequested_ = true;
        return;
    }
    gDestroying = true;
    struct Clear {
        // Runs on return and on a throw from Shutdown. The slot is emptied before dead is
        // destroyed, so Instance() is null while ~App runs.
        ~Clear() {
            // The instance goes even when the shutdown failed part way: a broken one is never left behind.
            std::unique_ptr<App> dead = std::move(InstanceRef());
            InstanceRef().reset();
            gDestroying = false;
        }
    } clear;
    app->Shutdown();
}

App* App::Instance() { return InstanceRef().get(); }

App& App::Require() {
    App* app = InstanceRef().get();
    if (app == nullptr) throw NullReferenceError("no application instance");
    return *app;
}

void App::ThrowMissing(const char* what) { throw NullReferenceError(std::string(what) + " is not installed"); }

const App::AppConfig& App::Conf() { return Require().conf_; }

// Covers the stretch where the instance is still published but Shutdown has already freed its
// managers.
template <typename T>
static T& Live(const std::unique_ptr<T>& p, const char* what) {
    if (!p) throw NullReferenceError(std::string(what) + " is gone");
    return *p;
}

orn::Clock& App::Clock() { return Live(Require().clock_, "clock"); }
orn::GameMgr& App::GameMgr() { return Live(Require().gameMgr_, "game manager"); }
orn::InputMgr& App::InputMgr() { return Live(Require().inputMgr_, "input manager"); }
orn::IScriptSlot& App::LuaMgr() { return Live(Require().luaMgr_, "lua manager"); }

void App::Start() {
    CallScope scope(*this);
    CoroutineMgr::Init();
    clock_->Start();
    db_->Start();
    resMgr_->Start();
    inputMgr_->Start();
    sockMgr_->Start();
    httpMgr_->Start();
    enetMgr_->Start();
    luaMgr_->Start();
    gameMgr_->Start();
    if (conf_.Listener != nullptr) conf_.Listener->OnStart(*this);
}

void App::Update() {
    // Checked once at entry: after a Pause made during the frame, the remaining managers still
    // finish it.
    if (pause_ || shutDown_) return;
    CallScope scope(*this);
    clock_->Update();
    db_->HandleExecResult();
    db_->HandleWriteResult();
    db_->HandleReadResult();
    dlMgr_->UpdateWaitMap();
    dlMgr_->UpdateDownloadMap();
    cacheMgr_->Update();
    resMgr_->Update();
    sockMgr_->Update();
    httpMgr_->Update();
    inputMgr_->Update();
    enetMgr_->Update();
    gameMgr_->Update();
    luaMgr_->Update();
}

void App::LateUpdate() {
    if (pause_ || shutDown_) return;
    CallScope scope(*this);
    gameMgr_->LateUpdate();
}

void App::FixedUpdate() {
    if (pause_ || shutDown_) return;
    CallScope scope(*this);
    gameMgr_->FixedUpdate();
}

void App::OnGUI() {
    if (pause_ || shutDown_) return;
    CallScope scope(*this);
    gameMgr_->OnGUI();
}

void App::Pause() {
    if (pause_ || shutDown_) return;
    CallScope scope(*this);
    pause_ = true;
    if (conf_.Listener != nullptr) conf_.Listener->OnPause(*this);
    clock_->Reset();
}

void App::Resume() {
    if (!pause_ || shutDown_) return;
    CallScope scope(*this);
    pause_ = false;
    clock_->Reset();
    if (conf_.Listener != nullptr) conf_.Listener->OnResume(*this);
}

void App::Restart() {
    CoroutineMgr::NextFrame([self = this] {
        // Only the application that asked, and only while it lives.
        if (App::Instance() != self || self->shutDown_) return;
        if (self->conf_.Listener != nullptr) self->conf_.Listener->OnRestart(*self);
    });
}

void App::Exit() {
    CallScope scope(*this);
    if (conf_.Listener != nullptr) conf_.Listener->OnExit(*this);
}

void App::Shutdown() {
    if (shutDown_) return;
    // Set first, so a nested Shutdown or frame call returns at once; the listener below still
    // finds the managers alive.
    shutDown_ = true;
    if (conf_.Listener != nullptr) conf_.Listener->OnShutdown(*this);
    gameMgr_->Shutdown();
    luaMgr_->Shutdown();
    enetMgr_->Shutdown();
    httpMgr_->Shutdown();
    sockMgr_->Shutdown();
    inputMgr_->Shutdown();
    resMgr_->Shutdown();
    cacheMgr_->SaveIndexFile();
    dlMgr_->Shutdown();
    db_->Shutdown();
    // Freed only after the shutdown calls above, so one manager's Shutdown can still reach
    // another. dlMgr_ and cacheMgr_ stay until ~App, where reverse member order frees the cache
    // manager before the download manager it was built with.
    clock_.reset();
    db_.reset();
    resMgr_.reset();
    inputMgr_.reset();
    sockMgr_.reset();
    httpMgr_.reset();
    enetMgr_.reset();
    luaMgr_.reset();
    gameMgr_.reset();
    CoroutineMgr::DeInit();
}

} // namespace orn
