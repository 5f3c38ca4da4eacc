/*
 * Runs Lua code in one state whose memory is counted and capped. Files, strings and named
 * functions all end up in PCall, which adds the traceback handler and leaves the stack either with
 * the results or without the function and its arguments. Collect then turns the results into C++
 * values and restores the earlier stack height. The constructor puts a weak liveness token and the
 * handler in the registry, where held references and PCall find them.
 */
#include "game/startup/script/LuaVM.h"

#include <cstdlib>
#include <filesystem>
#include <new>

#include "game/startup/script/LuaApi.h"
#include "game/startup/script/LuaValue.h"

namespace skarn {

struct LuaVM::Budget {
    std::size_t used = 0;
    std::size_t cap = 0;
};

namespace {

// The traceback handler's registry slot: negative, so luaL_ref (positive keys) never hands it out.
constexpr int kTracebackRef = -0x5ca1;

// Lua passes the old size with each request, so the count needs no header in the blocks. Only
// growth is checked against the cap: with 900 used and a cap of 1000, growing a block from 100 to
// 250 would give 1050 and is refused, while a shrink passes even at the limit.
void* CountingAlloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* b = static_cast<LuaVM::Budget*>(ud);
    const std::size_t old = ptr != nullptr ? osize : 0;
    if (nsize == 0) {
        std::free(ptr);
        b->used -= old;
        return nullptr;
    }
    if (nsize > old && b->used - old + nsize > b->cap) return nullptr; // Lua raises a memory error
    void* p = std::realloc(ptr, nsize);
    if (p == nullptr) return nsize <= old ? ptr : nullptr; // a shrink must not fail: keep the block
    b->used = b->used - old + nsize;
    return p;
}

} // namespace

LuaVM::LuaVM(std::size_t cap) : budget_(std::make_unique<Budget>()) {
    budget_->cap = cap;
    L_ = lua_newstate(&CountingAlloc, budget_.get());
    // The token is made before the null check, so `life_` is set even when the state could not be
    // created; its L is null then.
    life_ = std::make_shared<Life>();
    life_->L = L_;
    life_->vm = this;
    if (L_ == nullptr) return;
    luaL_openlibs(L_);
    // The token held values find their machine's liveness through.
    void* ud = lua_newuserdata(L_, sizeof(std::weak_ptr<Life>));
    // Weak, so the machine does not keep its own token alive. Lua frees userdata as raw memory, so
    // the __gc function below must run the destructor to release the weak count.
    new (ud) std::weak_ptr<Life>(life_);
    lua_createtable(L_, 0, 1);
    lua_pushcfunction(L_, [](lua_State* L) -> int {
        static_cast<std::weak_ptr<Life>*>(lua_touserdata(L, 1))->~weak_ptr();
        return 0;
    });
    lua_setfield(L_, -2, "__gc");
    lua_setmetatable(L_, -2);
    lua_setfield(L_, LUA_REGISTRYINDEX, "skarn.vm");
    lua_pushcfunction(L_, &LuaVM::Traceback);
    lua_rawseti(L_, LUA_REGISTRYINDEX, kTracebackRef);
}

LuaVM::~LuaVM() {
    // Delegates still held see the token gone and do nothing.
    life_.reset();
    // Finalizers run inside lua_close, and references they release must already find the token
    // expired. The blocks are freed through CountingAlloc, whose budget still exists because
    // members are destroyed after this body.
    if (L_ != nullptr) lua_close(L_);
}

std::size_t LuaVM::MemoryBytes() const {
    return budget_->used;
}
std::size_t LuaVM::Cap() const {
    return budget_->cap;
}

int LuaVM::Traceback(lua_State* L) {
    // An error object that is not a string, such as a table, is passed on unchanged.
    if (!lua_isstring(L, 1)) return 1;
    lua_getfield(L, LUA_GLOBALSINDEX, "debug");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 1;
    }
    lua_getfield(L, -1, "traceback");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return 1;
    }
    lua_pushvalue(L, 1);
    // Level 2 leaves this handler itself out of the trace.
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

int LuaVM::PCall(lua_State* L, int nargs, int nresults, std::string* error) {
    // The height test matters: with exactly nargs + 1 values, slot 1 holds the function being
    // called and not a reserved handler.
    if (lua_gettop(L) > nargs + 1 && lua_tocfunction(L, 1) == &LuaVM::Traceback) {
        // The handler waits in the reserved bottom slot (the per-frame calls).
        const int rc = lua_pcall(L, nargs, nresults, 1);
        if (rc != 0) {
            if (error != nullptr) {
                std::size_t n = 0;
                const char* s = lua_tolstring(L, -1, &n);
                *error = s != nullptr ? std::string(s, n) : std::string("(error object is not a string)");
            }
            lua_pop(L, 1);
        }
        return rc;
    }
    // With 5 values and 2 arguments the function is in slot 3. The handler goes in there and moves
    // the function to 4; once it is removed, the results start at 3.
    const int base = lua_gettop(L) - nargs; // the function's slot
    // The handler is made once per machine (a C closure pushed afresh would be garbage on every call).
    lua_rawgeti(L, LUA_REGISTRYINDEX, kTracebackRef);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, &LuaVM::Traceback);
    }
    lua_insert(L, base);
    const int rc = lua_pcall(L, nargs, nresults, base);
    lua_remove(L, base);
    if (rc != 0) {
        if (error != nullptr) {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, -1, &n);
            *error = s != nullptr ? std::string(s, n) : std::string("(error object is not a string)");
        }
        lua_pop(L, 1);
    }
    return rc;
}

// The opener gets the module name as its argument, as `require` would pass it. Storing the result
// in package.loaded lets a later `require` of that name return it without searching for a file.
bool LuaVM::OpenModule(const char* name, int (*opener)(lua_State*), std::string* error) {
    lua_pushcfunction(L_, opener);
    lua_pushstring(L_, name);
    if (PCall(L_, 1, 1, error) != 0) return false;
    if (lua_isnil(L_, -1)) { // openers that only registered their global
        lua_pop(L_, 1);
        lua_getfield(L_, LUA_GLOBALSINDEX, name);
    }
    lua_getfield(L_, LUA_GLOBALSINDEX, "package");
    if (lua_istable(L_, -1)) {
        lua_getfield(L_, -1, "loaded");
        if (lua_istable(L_, -1)) {
            // The stack holds module, package and loaded here, so -3 is the module.
            lua_pushvalue(L_, -3);
            lua_setfield(L_, -2, name);
        }
        lua_pop(L_, 1);
    }
    lua_pop(L_, 1);
    lua_setfield(L_, LUA_GLOBALSINDEX, name);
    return true;
}

void LuaVM::AddSearchPath(const std::string& dir) {
    searchPaths_.push_back(dir);
    lua_getfield(L_, LUA_GLOBALSINDEX, "package");
    if (!lua_istable(L_, -1)) {
        lua_pop(L_, 1);
        return;
    }
    lua_getfield(L_, -1, "path");
    std::string path = lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "";
    lua_pop(L_, 1);
    // The newest folder comes first for `require`: adding "a" and then "b" gives
    // "b/?.lua;a/?.lua;" before the earlier path. DoFile walks `searchPaths_` in the order of
    // adding instead.
    path = dir + "/?.lua;" + path;
    lua_pushlstring(L_, path.data(), path.size());
    lua_setfield(L_, -2, "path");
    lua_pop(L_, 1);
}

namespace {

// `base` is the height before the function was pushed, so everything above it is a result. Values
// are converted before lua_settop drops them from the stack.
LuaVM::CallResult Collect(lua_State* L, int base, int rc, std::string error) {
    LuaVM::CallResult r;
    if (rc != 0) {
        r.ok = false;
        r.error = std::move(error);
        lua_settop(L, base);
        return r;
    }
    const int top = lua_gettop(L);
    for (int i = base + 1; i <= top; ++i)
        r.values.push_back(ToAny(L, i));
    lua_settop(L, base);
    return r;
}

} // namespace

LuaVM::CallResult LuaVM::DoFile(const std::string& path) {
    std::string file = path;
    std::error_code ec;
    // The first folder that has the file wins. If none has it, the path is opened as given,
    // relative to the working directory.
    if (!std::filesystem::path(path).is_absolute()) {
        for (const auto& dir : searchPaths_) {
            std::string candidate = dir + "/" + path;
            if (std::filesystem::is_regular_file(candidate, ec)) {
                file = candidate;
                break;
            }
        }
    }
    const int base = lua_gettop(L_);
    if (luaL_loadfile(L_, file.c_str()) != 0) {
        CallResult r;
        r.ok = false;
        r.error = lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "cannot load " + path;
        lua_settop(L_, base);
        return r;
    }
    std::string err;
    // A counter and not a flag, because script code can call back into C++ that calls the machine
    // again; Busy stays true until the outermost call returns.
    ++depth_;
    const int rc = PCall(L_, 0, LUA_MULTRET, &err);
    --depth_;
    return Collect(L_, base, rc, std::move(err));
}

LuaVM::CallResult LuaVM::DoString(const std::string& code, const std::string& chunkName) {
    const int base = lua_gettop(L_);
    if (luaL_loadbuffer(L_, code.data(), code.size(), chunkName.c_str()) != 0) {
        CallResult r;
        r.ok = false;
        r.error = lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "cannot load chunk";
        lua_settop(L_, base);
        return r;
    }
    std::string err;
    ++depth_;
    const int rc = PCall(L_, 0, LUA_MULTRET, &err);
    --depth_;
    return Collect(L_, base, rc, std::move(err));
}

// For "events.broadcast" it replaces the globals table with `events`, then `events` with its
// field, so one value is on the stack throughout. Names supplied only through an __index
// metamethod are not found, and an empty part, as in "a..b", fails.
bool LuaVM::PushFunction(std::string_view dotted) const {
    // Plain table walks (rawget): a lookup never runs script code.
    if (dotted.find('.') == std::string_view::npos) {
        if (dotted.empty()) return false;
        lua_pushlstring(L_, dotted.data(), dotted.size());
        lua_rawget(L_, LUA_GLOBALSINDEX);
        if (lua_isfunction(L_, -1)) return true;
        lua_pop(L_, 1);
        return false;
    }
    lua_pushvalue(L_, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = dotted.find('.', start);
        const std::string_view part =
            dotted.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!lua_istable(L_, -1) || part.empty()) {
            lua_pop(L_, 1);
            return false;
        }
        lua_pushlstring(L_, part.data(), part.size());
        lua_rawget(L_, -2);
        lua_remove(L_, -2);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (!lua_isfunction(L_, -1)) {
        lua_pop(L_, 1);
        return false;
    }
    return true;
}

// Each call takes a new registry slot, even for a name already interned, so callers should intern
// once and keep the number.
int LuaVM::InternName(std::string_view name) {
    lua_pushlstring(L_, name.data(), name.size());
    return luaL_ref(L_, LUA_REGISTRYINDEX);
}

// The name is one key and is not split at dots.
bool LuaVM::PushGlobalFunction(int nameRef) const {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, nameRef);
    lua_rawget(L_, LUA_GLOBALSINDEX);
    if (lua_isfunction(L_, -1)) return true;
    lua_pop(L_, 1);
    return false;
}

bool LuaVM::HasFunction(const std::string& dotted) const {
    if (!PushFunction(dotted)) return false;
    lua_pop(L_, 1);
    return true;
}

LuaVM::CallResult LuaVM::CallTop(const std::vector<std::any>& args, int nresults) {
    for (const auto& a : args)
        PushAny(L_, a);
    return CallPushed(static_cast<int>(args.size()), nresults);
}

LuaVM::CallResult LuaVM::CallPushed(int nargs, int nresults) {
    // With 4 values on the stack and 2 arguments, the function is in slot 3 and `base` is 1.
    const int base = lua_gettop(L_) - nargs - 1;
    ++depth_;
    std::string err;
    const int rc = PCall(L_, nargs, nresults < 0 ? LUA_MULTRET : nresults, &err);
    --depth_;
    return Collect(L_, base, rc, std::move(err));
}

// Skips Collect, so no result vector is built; PCall leaves the stack below the function in both
// outcomes.
bool LuaVM::CallPushedNoResults(int nargs, std::string* error) {
    ++depth_;
    const int rc = PCall(L_, nargs, 0, error);
    --depth_;
    return rc == 0;
}

LuaVM::CallResult LuaVM::Call(const std::string& dotted, const std::vector<std::any>& args) {
    if (!PushFunction(dotted)) {
        CallResult r;
        r.ok = false;
        r.error = "unknown lua func: " + dotted;
        return r;
    }
    return CallTop(args);
}

void LuaVM::ReserveHandlerSlot() {
    // PCall recognises the handler by finding it in slot 1, so it can only be placed while the
    // stack is empty.
    if (lua_gettop(L_) == 0) lua_pushcfunction(L_, &LuaVM::Traceback);
}

void LuaVM::FullGC() {
    // A full cycle can run __gc finalizers, and so C++ destructors, before it returns.
    lua_gc(L_, LUA_GCCOLLECT, 0);
}

} // namespace skarn
