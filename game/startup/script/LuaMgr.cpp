/*
 * Runs a Lua machine behind a status that Update moves on. StartLua asks for the core bundle; the
 * load callbacks only set a status, and Update then checks and unpacks the bundle, asks for the
 * game bundle, unpacks that and calls Launch. Launch builds the machine and runs the entry scripts
 * under ST_OK, the status that function calls and events demand before they touch vm_. Failures on
 * this path meet in HandleError. A script may ask for a shutdown while it runs, so Launch looks at
 * the status again after each entry script.
 */
#include "game/startup/script/LuaMgr.h"

#include <cassert>
#include <filesystem>
#include <fstream>

#include "framework/core/app/App.h"
#include "framework/core/log/Logger.h"
#include "framework/res/bundles/ResMgr.h"
#include "framework/res/files/ResFiles.h"
#include "game/startup/script/LuaApi.h"
#include "game/startup/script/LuaBinding.h"
#include "game/startup/script/LuaDebugger.h"
#include "game/startup/script/LuaModules.h"
#include "game/startup/script/LuaValue.h"
#include "game/startup/script/OrnLuaBindler.h"
#include "game/startup/script/OrnLuaDelegateCreator.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/assets/bundle/AssetBundle.h"
#include "platform/engine/assets/bundle/BundleAssets.h"

namespace skarn {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffix = ".lua.bytes";

// The size test comes first because the subtraction would wrap for a text shorter than the suffix.
bool EndsWith(std::string_view s, std::string_view t) {
    return s.size() >= t.size() && s.substr(s.size() - t.size()) == t;
}

// A downloaded script name that may become a relative path.
bool SafeScriptName(std::string_view n) {
    if (n.empty() || n.front() == '/' || n.find('\\') != std::string_view::npos ||
        n.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // The bound is inclusive so that a trailing slash is caught: for "a/" the second round starts
    // at 2, the size, finds an empty part and refuses the name. For "a/b" start ends at 4, past
    // the size of 3, and the name passes.
    while (start <= n.size()) {
        std::size_t slash = n.find('/', start);
        if (slash == std::string_view::npos) slash = n.size();
        const std::string_view part = n.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        // Stricter than the test for a bare "..": a part such as "a..b" is refused as well.
        if (part.find("..") != std::string_view::npos) return false;
        start = slash + 1;
    }
    return true;
}

// Bundle asset names hold no "/": a script's index name is kept in its bundle with "%" and "/" escaped.
std::string BundleAssetName(std::string_view indexName) {
    // Escaping "%" too keeps two names from meeting in one: "a/b" becomes "a%2Fb", while a name
    // that really reads "a%2Fb" becomes "a%252Fb".
    std::string out;
    for (char c : indexName) {
        if (c == '%')
            out += "%25";
        else if (c == '/')
            out += "%2F";
        else
            out += c;
    }
    return out;
}

// Compares whole path components after "." and ".." are folded, so "/data/lua2" does not count as
// inside "/data/lua", which a plain text prefix test would allow. The test is on the text of the
// paths only; the disk is not asked and links are not resolved.
bool Within(const fs::path& child, const fs::path& parent) {
    const fs::path c = child.lexically_normal();
    const fs::path p = parent.lexically_normal();
    auto ci = c.begin();
    for (auto pi = p.begin(); pi != p.end(); ++pi, ++ci) {
        // A parent written as "/data/" ends in an empty component that the child lacks at that
        // place; stopping here lets "/data/lua" match.
        if (pi->empty() && std::next(pi) == p.end()) break; // trailing separator
        if (ci == c.end() || *ci != *pi) return false;
    }
    // The child must go on after the parent's last component; the same path given for both is
    // refused.
    return ci != c.end();
}

} // namespace

std::string LuaMgr::BindingLuaDir(const std::string& configured) {
    // With an error code the directory probes do not throw; a folder that cannot be examined
    // counts as absent and the next choice is tried.
    std::error_code ec;
    if (!configured.empty() && fs::is_directory(configured, ec)) return configured;
    const fs::path installed = fs::path(eng::Paths::dataPath()) / "resources" / "LuaBinding";
    if (!eng::Paths::dataPath().empty() && fs::is_directory(installed, ec)) return installed.string();
    return SKARN_BINDING_LUA_DIR;
}

LuaMgr::LuaMgr(bool enable) : LuaMgr(enable, Env{}) {}

// The constructing thread becomes the main thread for every later check, so the host must be built
// on the thread that will drive it.
LuaMgr::LuaMgr(bool enable, Env env)
    : enable_(enable), env_(std::move(env)), mainThread_(std::this_thread::get_id()) {}

LuaMgr::~LuaMgr() {
    retired_.clear();
    vm_.reset();
}

void LuaMgr::AssertMainThread() const {
    assert(std::this_thread::get_id() == mainThread_);
}

LuaMgr* LuaMgr::Current() {
    orn::App* app = orn::App::Instance();
    return app != nullptr ? dynamic_cast<LuaMgr*>(app->GetLuaMgr()) : nullptr;
}

orn::ResMgr* LuaMgr::Res() const {
    // A resource manager function given in the environment decides alone: when it returns null
    // there is no fall back to the application's.
    if (env_.resMgr) return env_.resMgr();
    orn::App* app = orn::App::Instance();
    return app != nullptr ? dynamic_cast<orn::ResMgr*>(app->GetResMgr()) : nullptr;
}

void LuaMgr::SetStatus(int s) {
    if (status_ == s) return;
    // Stored before the callback runs, so a listener that asks the host sees the new status.
    status_ = s;
    if (env_.statusChanged) env_.statusChanged(s);
}

void LuaMgr::Start() {
    if (!enable_) return;
    AssertMainThread();
    // The hook captures nothing of this host, so it does not depend on the host's lifetime.
    lua::SetLogHook([](const std::string& msg, const std::string& stack, int type) {
        LuaDebugger().Log(msg, stack, static_cast<LuaDebugger::LogType>(type));
    });
}

void LuaMgr::StartLua(const orn::ScriptStartParams& params) {
    if (!enable_) return;
    AssertMainThread();
    // Kept as a member because later frames still need the bundle names, the folders and the error
    // callback.
    args_ = params;
    // Must come before the request: OnCoreLoaded ignores an answer in any other status, so a
    // bundle that is delivered at once would otherwise be lost.
    SetStatus(ST_CORE_LOADING);
    orn::ResMgr* res = Res();
    if (res == nullptr) return HandleError("load lua core error: no resource manager");
    res->GetBundle(args_.luaCoreBundle, orn::BundleLoadListener(this, [this](const std::string& n, int e) {
                       OnCoreLoaded(n, e);
                   }));
}

void LuaMgr::LaunchLocal(const orn::ScriptStartParams& params) {
    if (!enable_) return;
    AssertMainThread();
    args_ = params;
    // Launch gives up after "main.lua" unless the status is ST_OK, and calls made back into the
    // host by the scripts need it too.
    SetStatus(ST_OK);
    Launch();
}

void LuaMgr::OnCoreLoaded(const std::string&, int err) {
    // Drops an answer that arrives after the host has moved on, for example after a shutdown set
    // ST_NONE. A valid answer is only noted here; the unpacking waits for Update.
    if (status_ != ST_CORE_LOADING) return;
    if (err != 0) return HandleError("load lua core error: " + std::to_string(err));
    SetStatus(ST_CORE_LOADED);
}

void LuaMgr::OnGameLoaded(const std::string&, int err) {
    if (status_ != ST_GAME_LOADING) return;
    if (err != 0) return HandleError("load lua game error: " + std::to_string(err));
    SetStatus(ST_GAME_LOADED);
}

void LuaMgr::Update() {
    if (!enable_) return;
    AssertMainThread();
    // A retired machine is freed only once no call is running in it; until then it is kept for a
    // later frame.
    if (!retired_.empty())
        std::erase_if(retired_, [](const std::unique_ptr<LuaVM>& vm) { return !vm->Busy(); });
    if (status_ == ST_CORE_LOADED) {
        if (!WriteLuaCodeToLocalFile(args_.luaCoreBundle, args_.luaCorePath))
            return HandleError("write lua core failed");
        // Set before the request for the same reason as in StartLua: OnGameLoaded accepts an
        // answer in this status only.
        SetStatus(ST_GAME_LOADING);
        if (orn::ResMgr* res = Res())
            res->GetBundle(
                args_.luaGameBundle,
                orn::BundleLoadListener(this, [this](const std::string& n, int e) { OnGameLoaded(n, e); }));
        // Even when the game bundle is there at once, its unpacking is left to the next frame.
        return;
    }
    if (status_ == ST_GAME_LOADED) {
        if (!WriteLuaCodeToLocalFile(args_.luaGameBundle, args_.luaGamePath))
            return HandleError("write lua game failed");
        SetStatus(ST_OK); // before the launch, so that its own calls pass the readiness check
        Launch();
    }
    // Tested afresh, since the launch just above may have failed or been shut down by a script.
    // After a good launch the first "update" runs in the same frame.
    if (status_ == ST_OK) LuaUpdate();
}

void LuaMgr::Launch() {
    // A second launch starts from a fresh machine; nothing of the earlier one's script state is
    // carried over.
    DisposeVM();
    vm_ = std::make_unique<LuaVM>();
    if (vm_->State() == nullptr) return HandleError("cannot create lua vm");
    for (const auto& m : ModuleOpeners()) {
        std::string err;
        if (!vm_->OpenModule(m.name, m.open, &err))
            return HandleError("open lua module " + std::string(m.name) + " failed: " + err);
    }
    // Clears whatever the module openers left, so that the handler slot is reserved on an empty
    // stack.
    lua_settop(vm_->State(), 0);
    vm_->ReserveHandlerSlot();
    // The interned name belongs to this machine and has to be fetched again for each new one.
    updateName_ = vm_->InternName("update");
    // An empty name accepts the built-in binder; any other name than its own stops the launch
    // before a script has run.
    if (!args_.binder.empty() && args_.binder != OrnLuaBindler::NAME)
        return HandleError("unknown lua binder: " + args_.binder);
    if (!args_.delegateCreator.empty() && args_.delegateCreator != OrnLuaDelegateCreator::NAME)
        return HandleError("unknown lua delegate creator: " + args_.delegateCreator);
    OrnLuaBindler().Bind(vm_->State());
    // The search paths must be in place before "main.lua" is run, because it is given by bare
    // name.
    vm_->AddSearchPath(BindingLuaDir(args_.bindingLuaDir));
    vm_->AddSearchPath(args_.luaCorePath);
    vm_->AddSearchPath(args_.luaGamePath);
    LuaVM::CallResult main = vm_->DoFile("main.lua");
    if (!main.ok) return HandleError(main.error);
    // "main.lua" may itself have called Shutdown, which moves the busy machine to retired_ and
    // leaves vm_ null; going on would use a null pointer.
    if (status_ != ST_OK || vm_ == nullptr) return;
    // A missing "start" is logged but does not fail the launch; the status stays ST_OK and updates
    // go on.
    if (!vm_->HasFunction("start")) {
        orn::Logger::LogError("unknown lua func: start");
    } else {
        LuaVM::CallResult start = vm_->Call("start", {});
        if (!start.ok) return HandleError(start.error);
    }
    if (status_ != ST_OK) return;
    orn::Logger::LogMsg("lua launch success");
}

// The function is looked up every frame, so scripts may define or replace "update" later; while
// there is none, the frame passes silently.
void LuaMgr::LuaUpdate() {
    if (vm_ == nullptr || !vm_->PushGlobalFunction(updateName_)) return;
    std::string err;
    if (!vm_->CallPushedNoResults(0, &err)) orn::Logger::LogError("lua update failed: {0}", err);
}

// On both ways out vm_ is null, which is what the other methods test for.
void LuaMgr::DisposeVM() {
    if (vm_ == nullptr) return;
    if (vm_->Busy())
        retired_.push_back(std::move(vm_)); // a script asked for it: the machine goes once its call returns
    else
        vm_.reset();
}

void LuaMgr::Shutdown() {
    if (!enable_) return;
    AssertMainThread();
    // Only a machine in ST_OK gets its "shutdown" call; one whose launch failed is disposed of
    // without it.
    if (vm_ != nullptr && status_ == ST_OK && vm_->HasFunction("shutdown")) {
        LuaVM::CallResult r = vm_->Call("shutdown", {});
        if (!r.ok) orn::Logger::LogError("lua shutdown failed: {0}", r.error);
    }
    DisposeVM();
    // Leaving the loading states also makes the load callbacks ignore an answer that is still on
    // its way.
    SetStatus(ST_NONE);
}

void LuaMgr::GC() {
    if (!enable_ || vm_ == nullptr) return;
    AssertMainThread();
    vm_->FullGC();
}

// An empty result has several meanings: switched off, not ready, unknown function, failed call, or
// a function that returned nothing. Only the log tells some of them apart.
std::vector<std::any> LuaMgr::CallLuaFunction(const std::string& func, const std::vector<std::any>& args) {
    if (!enable_) return {};
    AssertMainThread();
    if (status_ != ST_OK || vm_ == nullptr) {
        orn::Logger::LogMsg("lua vm is not ready to call func");
        return {};
    }
    if (!vm_->PushFunction(func)) {
        orn::Logger::LogError("unknown lua func: {0}", func);
        return {};
    }
    LuaVM::CallResult r = vm_->CallTop(args);
    if (!r.ok) {
        orn::Logger::LogError("lua func {0} failed: {1}", func, r.error);
        return {};
    }
    // The values are a member of r, which a plain return would copy; the move hands them over.
    return std::move(r.values);
}

std::vector<std::any> LuaMgr::CallLuaMethod(const std::string& mod, const std::string& func,
                                            const std::vector<std::any>& args) {
    return CallLuaFunction(mod + "." + func, args);
}

void LuaMgr::EmitEvent(const std::string& name, std::vector<std::any> args) {
    Emit(name, args);
}

std::vector<std::any> LuaMgr::Emit(const std::string& evt, const std::vector<std::any>& args) {
    if (!enable_) return {};
    AssertMainThread();
    if (status_ != ST_OK || vm_ == nullptr) {
        orn::Logger::LogMsg("lua vm is not ready to call func");
        return {};
    }
    if (!vm_->PushFunction("events.broadcast")) {
        orn::Logger::LogError("events.broadcast is null");
        return {};
    }
    // Exactly two values: the name and the arguments as one array.
    lua_State* L = vm_->State();
    lua_pushlstring(L, evt.data(), evt.size());
    // With the arguments {frame, "root", 0} the script receives one table holding them at 1, 2 and
    // 3. Each pushed value lies on top with the table just below it at -2, and lua_rawseti takes
    // the value off again.
    lua_createtable(L, static_cast<int>(args.size()), 0);
    for (std::size_t i = 0; i < args.size(); ++i) {
        PushAny(L, args[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    LuaVM::CallResult r = vm_->CallPushed(2);
    if (!r.ok) {
        orn::Logger::LogError("lua event {0} failed: {1}", evt, r.error);
        return {};
    }
    return std::move(r.values);
}

std::shared_ptr<LuaRef> LuaMgr::GetLuaFunction(const std::string& name) {
    if (!enable_) return nullptr;
    AssertMainThread();
    if (status_ != ST_OK || vm_ == nullptr) {
        orn::Logger::LogMsg("lua vm is not ready to get func:{0}", name);
        return nullptr;
    }
    if (!vm_->PushFunction(name)) return nullptr;
    // The reference is made while the function is on top of the stack; the pop then takes the
    // stack back to its earlier height.
    auto ref = std::make_shared<LuaRef>(vm_->State(), -1);
    lua_pop(vm_->State(), 1);
    return ref;
}

void LuaMgr::SetJIT(bool val) {
    // The host switches nothing itself: this works only if the scripts define a global function
    // "setjit".
    CallLuaFunction("setjit", {val});
}

std::vector<std::any> LuaMgr::DoLuaFile(const std::string& file) {
    // Asks for a machine only, not for ST_OK, unlike the calls by function name.
    if (!enable_ || file.empty() || vm_ == nullptr) return {};
    AssertMainThread();
    LuaVM::CallResult r = vm_->DoFile(file);
    if (!r.ok) {
        orn::Logger::LogError("lua file {0} failed: {1}", file, r.error);
        return {};
    }
    return std::move(r.values);
}

void LuaMgr::HandleError(const std::string& msg) {
    orn::Logger::LogError("lua vm err: {0}", msg);
    // Set before the callback so that it finds IsError true. The machine is not freed here; that
    // is left to the next Launch, to Shutdown or to the destructor.
    SetStatus(ST_ERROR);
    if (args_.errCb) {
        // An exception from the callback ends here, so that it cannot escape through Update or a
        // load callback.
        try {
            args_.errCb(msg);
        } catch (...) {
            orn::Logger::LogCurrentException("lua error callback failed");
        }
    }
}

bool LuaMgr::MayDelete(const std::string& folder) const {
    // The folder must equal one of the two configured texts exactly, and then lie below the
    // persistent folder. With "/data" as that folder, "/data/lua/core" may be cleared if it is
    // configured, but "/data" itself may not. An empty folder or an empty root refuses everything.
    if (folder.empty() || (folder != args_.luaCorePath && folder != args_.luaGamePath)) return false;
    const std::string root =
        env_.persistentPath.empty() ? eng::Paths::persistentDataPath() : env_.persistentPath;
    return !root.empty() && Within(fs::path(folder), fs::path(root));
}

// The bundle, folder and checksum tests all come before the folder is cleared, so a bundle refused
// by them leaves the old scripts in place. After the clearing, false can mean a partly filled
// folder, which must not be launched; Update turns it into an error.
bool LuaMgr::WriteLuaCodeToLocalFile(const std::string& bundle, const std::string& folder) {
    if (!enable_) return false;
    AssertMainThread();
    orn::ResMgr* res = Res();
    if (res == nullptr || !res->IdxMap().HasBundle(bundle)) {
        orn::Logger::LogError("bundle does not exist: {0}", bundle);
        return false;
    }
    if (!MayDelete(folder)) {
        orn::Logger::LogError("lua folder refused: {0}", folder);
        return false;
    }
    const std::string path = res->Loader().GetResPath(bundle);
    std::string bytes;
    if (path.empty() || !orn::ReadWholeFile(path, bytes)) {
        orn::Logger::LogError("create lua code bundle failed: {0}", bundle);
        return false;
    }
    // Checked again here: these bytes become code.
    const std::string sum = res->Loader().FsMgr().FileChecksum(bundle);
    // A malformed or empty checksum is refused before any hashing. The index's digits are put in
    // lower case first, so an index written in capitals matches as well.
    if (!orn::IsMd5Hex(sum) || orn::Md5Hex(bytes) != [&] {
            std::string lower = sum;
            for (auto& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return lower;
        }()) {
        orn::Logger::LogError("lua bundle checksum mismatch: {0}", bundle);
        return false;
    }
    // Opened from the bytes just checked, never from the file again.
    auto ab = eng::AssetBundle::LoadFromMemory(std::move(bytes), bundle);
    if (!ab) {
        orn::Logger::LogError("create lua code bundle failed: {0}", bundle);
        return false;
    }
    // Unloads the bundle on every way out, including the early returns in the loop. It refers to
    // ab, so ab has to be declared before it.
    struct Unload {
        std::shared_ptr<eng::AssetBundle>& b;
        ~Unload() { b->Unload(true); }
    } unload{ab};

    // Two codes, because looking at a folder that does not exist may set an error; it must not be
    // mistaken for a failed removal.
    std::error_code ec, probe;
    const fs::path root(folder);
    if (fs::symlink_status(root, probe).type() != fs::file_type::not_found)
        fs::remove_all(root, ec); // a link is removed itself, never followed
    if (ec) {
        orn::Logger::LogError("clear lua folder failed: {0}", folder);
        return false;
    }
    fs::create_directories(root, ec);
    const auto& idx = res->IdxMap();
    for (const std::string& name : idx.Resources()) {
        // The index lists the resources of all bundles; only script names that belong to this
        // bundle are taken.
        if (!EndsWith(name, kSuffix) || idx.GetBundle(name) != bundle) continue;
        if (!SafeScriptName(name)) {
            orn::Logger::LogError("illegal lua script name: {0}", name);
            return false;
        }
        auto* text = dynamic_cast<eng::TextAsset*>(ab->LoadAsset(BundleAssetName(name)));
        if (text == nullptr || text->kind() != "text") {
            orn::Logger::LogError("load code asset from bundle failed: {0}", name);
            return false;
        }
        // "ui/main.lua.bytes" has 17 characters and the suffix 10, so "ui/main" is kept and the
        // file becomes "ui/main.lua" below the folder.
        const fs::path target = root / (name.substr(0, name.size() - kSuffix.size()) + ".lua");
        fs::create_directories(target.parent_path(), ec);
        // Binary mode keeps line ends and compiled code byte for byte.
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(text->text().data(), static_cast<std::streamsize>(text->text().size()));
        // Also catches a file that could not be opened, for instance because its directory could
        // not be made just above.
        if (!out) {
            orn::Logger::LogError("write lua file failed: {0}", name);
            return false;
        }
    }
    return true;
}

std::unique_ptr<orn::IScriptSlot> MakeLuaMgrSlot(bool enableLua) {
    return std::make_unique<LuaMgr>(enableLua);
}

} // namespace skarn
