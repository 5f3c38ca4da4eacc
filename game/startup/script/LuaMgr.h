#pragma once
// The script host: copies the scripts of a core and a game bundle into their local folders over several
// frames, starts a machine with the pb, lpeg, cjson and bit modules and the bound classes, runs "main.lua"
// and "start", then calls "update" every frame, "shutdown" at the end and "events.broadcast" per event.
// - Switched off (the built-in configuration) every operation returns at once, logging nothing.
// - A script bundle runs only when its file's MD5 equals the index checksum (32 hex digits).
// - Downloaded names become paths only below the two script folders; names that are absolute or hold "..",
//   "\\", NUL or an empty component are refused. Only those two folders are ever deleted, and only when they
//   lie under the persistent folder; links are never followed.
// - Every call into scripts is protected: a failed launch ends at ST_ERROR through HandleError; a failing
//   "update" or event is logged and the host goes on. A shutdown asked for from inside a script call waits
//   for that call to return.
// - Main thread only (asserted in debug builds at every entry).
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/AppSlots.h"
#include "game/startup/script/LuaVM.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class ResMgr;
}

namespace skarn {

class LuaMgr : public orn::IScriptSlot, public eng::Tracked {
public:
    enum Status {
        ST_NONE = 0,
        ST_CORE_LOADING = 1,
        ST_CORE_LOADED = 2,
        ST_GAME_LOADING = 3,
        ST_GAME_LOADED = 4,
        ST_OK = 5,
        ST_ERROR = -1
    };
    using ErrorCallback = std::function<void(const std::string&)>;
    // Where the host finds the resource manager and the persistent folder (the application's by default).
    struct Env {
        std::function<orn::ResMgr*()> resMgr;
        std::string persistentPath;
        std::function<void(int)> statusChanged; // every change, for tools and tests
    };

    explicit LuaMgr(bool enable);
    LuaMgr(bool enable, Env env);
    ~LuaMgr() override;

    // IScriptSlot
    void Start() override;
    void Update() override;
    void Shutdown() override;
    bool Enable() const override { return enable_; }
    void StartLua(const orn::ScriptStartParams& params) override;
    bool IsReady() const override { return status_ == ST_OK; }
    bool IsError() const override { return status_ < 0; }
    void GC() override;
    void EmitEvent(const std::string& name, std::vector<std::any> args) override;

    // Results, or none (empty) when refused or failed.
    std::vector<std::any> CallLuaFunction(const std::string& func, const std::vector<std::any>& args = {});
    std::vector<std::any> CallLuaMethod(const std::string& mod, const std::string& func,
                                        const std::vector<std::any>& args = {});
    std::vector<std::any> Emit(const std::string& evt, const std::vector<std::any>& args);
    // The function of that dotted name when ready, else null.
    std::shared_ptr<class LuaRef> GetLuaFunction(const std::string& name);
    void SetJIT(bool val);
    std::vector<std::any> DoLuaFile(const std::string& file);
    // Starts a machine on scripts already in the two folders (no bundles): tools and tests.
    void LaunchLocal(const orn::ScriptStartParams& params);
    bool WriteLuaCodeToLocalFile(const std::string& bundle, const std::string& folder);
    void HandleError(const std::string& msg);

    int GetStatus() const { return status_; }
    LuaVM* VM() const { return vm_.get(); }
    const orn::ScriptStartParams& Args() const { return args_; }
    void SetEnable(bool e) { enable_ = e; }

    // The binding layer's own scripts: the configured folder when present, else
    // "<dataPath>/resources/LuaBinding", else the repository's copy.
    static std::string BindingLuaDir(const std::string& configured);
    // The application's script host when it is a LuaMgr, else null.
    static LuaMgr* Current();

private:
    void OnCoreLoaded(const std::string& name, int err);
    void OnGameLoaded(const std::string& name, int err);
    void Launch();
    void LuaUpdate();
    void DisposeVM();
    bool MayDelete(const std::string& folder) const;
    orn::ResMgr* Res() const;
    void AssertMainThread() const;
    void SetStatus(int s);

    bool enable_;
    Env env_;
    orn::ScriptStartParams args_;
    int status_ = ST_NONE;
    std::unique_ptr<LuaVM> vm_;
    int updateName_ = 0;                          // "update", interned in vm_
    std::vector<std::unique_ptr<LuaVM>> retired_; // disposed while busy; freed once idle
    std::thread::id mainThread_;
};

// The application's script slot: the real host (created with the flag).
std::unique_ptr<orn::IScriptSlot> MakeLuaMgrSlot(bool enableLua);

} // namespace skarn
