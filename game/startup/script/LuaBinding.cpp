/*
 * Exposes C++ functions and objects to Lua. RegisterClass builds one info table per class, shared
 * as an upvalue by the metamethods of its instances and of its class table, and keeps the instance
 * metatable in the registry. The Push functions wrap a pointer in a userdata with that metatable,
 * and CheckObject takes it out again after testing class and liveness. A class must therefore be
 * registered in a machine before its objects are pushed there. Declared bases and the log hook are
 * static and shared by all machines.
 */
#include "game/startup/script/LuaBinding.h"

#include <cstring>
#include <map>
#include <new>
#include <set>

#include "framework/core/log/Logger.h"
#include "game/startup/script/LuaApi.h"

namespace skarn::lua {

namespace {

// Lives inside the userdata's memory. Weak objects have a token, owned ones an owner and unchecked
// ones neither. The cls text is not copied, so it must outlive the object.
struct Obj {
    const char* cls;
    void* ptr;
    eng::LivenessToken* token;
    std::shared_ptr<void> owner;
};

// The transparent comparison lets Derives search with a string_view without building a string.
std::map<std::string, std::set<std::string>, std::less<>>& Bases() {
    static std::map<std::string, std::set<std::string>, std::less<>> m;
    return m;
}

int Trampoline(lua_State* L) {
    Fn fn = nullptr;
    std::memcpy(&fn, lua_touserdata(L, lua_upvalueindex(1)), sizeof fn);
    return Guard(L, fn);
}

// The function pointer is stored as bytes in a userdata, which avoids casting it to void*;
// Trampoline copies it back the same way.
void PushBound(lua_State* L, Fn fn) {
    void* ud = lua_newuserdata(L, sizeof fn);
    std::memcpy(ud, &fn, sizeof fn);
    lua_pushcclosure(L, &Trampoline, 1);
}

// The prefix keeps class names apart from other registry keys: "Orn.Logger" becomes
// "skarn.class:Orn.Logger".
std::string ClassKey(std::string_view path) {
    return "skarn.class:" + std::string(path);
}

// Pushes info[field] and info[field][key] (info is upvalue 1, the key is argument 2): two slots.
void PushMember(lua_State* L, const char* field) {
    lua_getfield(L, lua_upvalueindex(1), field);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
}

// Raises "not exposed: <key>" for a withheld key; otherwise leaves the stack as it was.
void CheckWithheld(lua_State* L) {
    PushMember(L, "withheld");
    if (lua_toboolean(L, -1)) luaL_error(L, "not exposed: %s", lua_tostring(L, 2));
    lua_pop(L, 2);
}

// Raises "read-only property: <key>" when `getters` has the key; otherwise leaves the stack as it was.
void CheckReadOnly(lua_State* L, const char* getters) {
    PushMember(L, getters);
    if (!lua_isnil(L, -1)) luaL_error(L, "read-only property: %s", lua_tostring(L, 2));
    lua_pop(L, 2);
}

// __index of instances: upvalue 1 the class info table {methods, getters, withheld}.
int InstanceIndex(lua_State* L) {
    // Looks at getters, then methods, then withheld names; a name found nowhere reads as nil. The
    // metamethods run outside Guard and may raise Lua errors directly, so they must keep no C++
    // object with a destructor alive across a Lua call.
    PushMember(L, "getters");
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        // The getters table is still below the result, but Lua takes just the top value.
        return 1;
    }
    lua_pop(L, 2);
    PushMember(L, "methods");
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 2);
    CheckWithheld(L);
    lua_pushnil(L);
    return 1;
}

int InstanceNewIndex(lua_State* L) {
    // Instances take no plain fields: without a setter the write always raises, and the checks
    // below only choose the message.
    PushMember(L, "setters");
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 0);
        return 0;
    }
    lua_pop(L, 2);
    CheckWithheld(L);
    CheckReadOnly(L, "getters");
    return luaL_error(L, "unknown member: %s", lua_isstring(L, 2) ? lua_tostring(L, 2) : "?");
}

// The class table's statics: upvalue 1 the info table {sgetters, ssetters, withheld}.
int StaticIndex(lua_State* L) {
    // Lua calls __index only for absent keys, so methods and "new", being plain fields of the
    // class table, do not pass through here.
    PushMember(L, "sgetters");
    if (lua_isfunction(L, -1)) {
        lua_call(L, 0, 1);
        return 1;
    }
    lua_pop(L, 2);
    CheckWithheld(L);
    lua_pushnil(L);
    return 1;
}

int StaticNewIndex(lua_State* L) {
    PushMember(L, "ssetters");
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 3);
        lua_call(L, 1, 0);
        return 0;
    }
    lua_pop(L, 2);
    CheckWithheld(L);
    CheckReadOnly(L, "sgetters");
    // After the pops the stack is table, key, value, as rawset needs. A raw write keeps this
    // metamethod from calling itself, and later writes to the same key bypass it while the field
    // exists.
    lua_rawset(L, 1); // plain fields (sub-modules, delegate constructors)
    return 0;
}

int ObjGc(lua_State* L) {
    auto* o = static_cast<Obj*>(lua_touserdata(L, 1));
    if (o != nullptr) {
        // Pairs with the AddRef in PushObj. The destructor then drops the shared owner, and must
        // be called by hand because Lua only frees the memory.
        if (o->token != nullptr) o->token->Release();
        o->~Obj();
    }
    return 0;
}

int ObjToString(lua_State* L) {
    auto* o = static_cast<Obj*>(lua_touserdata(L, 1));
    lua_pushfstring(L, "%s: %p", o != nullptr ? o->cls : "?", o != nullptr ? o->ptr : nullptr);
    return 1;
}

void FillTable(lua_State* L, const char* field, const std::vector<Property>& props, bool setters) {
    lua_newtable(L);
    for (const auto& p : props) {
        Fn fn = setters ? p.set : p.get;
        // A property without a setter is missing from the setters table but present in the
        // getters, which is how CheckReadOnly recognizes it.
        if (fn == nullptr) continue;
        PushBound(L, fn);
        lua_setfield(L, -2, p.name);
    }
    lua_setfield(L, -2, field);
}

// Walks the declared bases depth first: with A declared from B and B from C, asking A for C visits
// A, B, C and succeeds. Declarations must not form a cycle, or the search may not end.
bool Derives(std::string_view cls, std::string_view want) {
    if (cls == want) return true;
    auto it = Bases().find(cls);
    if (it == Bases().end()) return false;
    for (const auto& b : it->second)
        if (Derives(b, want)) return true;
    return false;
}

void PushObj(lua_State* L, const char* cls, void* ptr, eng::LivenessToken* token,
             std::shared_ptr<void> owner) {
    lua_getfield(L, LUA_REGISTRYINDEX, ClassKey(cls).c_str());
    // An object of a class not registered in this machine arrives in the script as nil.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    void* ud = lua_newuserdata(L, sizeof(Obj));
    if (token != nullptr) token->AddRef();
    // Constructed before the metatable is attached, so __gc cannot run on raw memory.
    new (ud) Obj{cls, ptr, token, std::move(owner)};
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
}

// Full userdata of other libraries have no "__skarn" mark and give null, so their memory is never
// read as an Obj. The stack is left as it was.
Obj* ToObj(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA || !lua_getmetatable(L, idx)) return nullptr;
    lua_getfield(L, -1, "__skarn");
    const bool ours = lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    return ours ? static_cast<Obj*>(lua_touserdata(L, idx)) : nullptr;
}

LogHook& Hook() {
    static LogHook hook;
    return hook;
}

} // namespace

void SetLogHook(LogHook hook) {
    Hook() = std::move(hook);
}

// A hook that throws does not lose the line: it falls through to the Logger.
void LogLine(const std::string& msg, int type) {
    if (Hook()) {
        try {
            Hook()(msg, "", type);
            return;
        } catch (...) {
        }
    }
    orn::Logger::LogError("{0}", msg);
}

int Guard(lua_State* L, Fn body) {
    char msg[512];
    std::size_t len = 0;
    {
        try {
            return body(L);
        } catch (const std::exception& e) {
            // Longer texts are cut to the 512 bytes of the buffer. No terminator is needed, since
            // the length goes along.
            len = std::min(std::strlen(e.what()), sizeof msg);
            std::memcpy(msg, e.what(), len);
        } catch (...) {
            static constexpr char unknown[] = "unknown C++ exception";
            len = sizeof unknown - 1;
            std::memcpy(msg, unknown, len);
        }
    }
    // Reached only after a catch block has ended and its exception object is gone. lua_error may
    // leave by a long jump that skips destructors, so nothing that needs one may be added to this
    // scope.
    lua_pushlstring(L, msg, len);
    return lua_error(L);
}

void PushModule(lua_State* L, std::string_view path) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    // For "Orn.EventMgr" the first round takes "Orn" and sets start to 4; the second finds no dot,
    // takes "EventMgr" up to 12 and sets start to 13, which ends the loop.
    while (start <= path.size()) {
        std::size_t dot = path.find('.', start);
        if (dot == std::string_view::npos) dot = path.size();
        const std::string part(path.substr(start, dot - start));
        lua_getfield(L, -1, part.c_str()); // may go through a class table's static __index: plain lookups
        // A value that is not a table is replaced by a new one.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, part.c_str());
        }
        // Drops the parent, so just one table stays on the stack at each level.
        lua_remove(L, -2);
        start = dot + 1;
    }
}

bool RegisterClass(lua_State* L, const ClassDef& def) {
    const std::string key = ClassKey(def.path);
    lua_getfield(L, LUA_REGISTRYINDEX, key.c_str());
    // The instance metatable in the registry doubles as the mark that the class is known.
    const bool known = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (known) return false;

    // Info table shared by the instance and static metamethods.
    lua_newtable(L);
    // An absolute index, because the pushes below move the top.
    const int info = lua_gettop(L);
    lua_newtable(L);
    for (const auto& m : def.methods) {
        PushBound(L, m.fn);
        lua_setfield(L, -2, m.name);
    }
    lua_setfield(L, info, "methods");
    FillTable(L, "getters", def.props, false);
    FillTable(L, "setters", def.props, true);
    FillTable(L, "sgetters", def.statics, false);
    FillTable(L, "ssetters", def.statics, true);
    lua_newtable(L);
    for (const char* w : def.withheld) {
        lua_pushboolean(L, 1);
        lua_setfield(L, -2, w);
    }
    lua_setfield(L, info, "withheld");

    // Instance metatable.
    lua_newtable(L);
    lua_pushvalue(L, info);
    lua_pushcclosure(L, &InstanceIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, info);
    lua_pushcclosure(L, &InstanceNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, &ObjGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &ObjToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, "__skarn");
    lua_pushstring(L, def.path);
    lua_setfield(L, -2, "__cls");
    lua_setfield(L, LUA_REGISTRYINDEX, key.c_str());

    // Class table: methods and "new" as plain fields, statics through its metatable.
    PushModule(L, def.path);
    // The table may already exist with fields, for instance when a class nested under this path
    // was registered earlier; they are kept.
    const int cls = lua_gettop(L);
    for (const auto& m : def.methods) {
        PushBound(L, m.fn);
        lua_setfield(L, cls, m.name);
    }
    if (def.ctor != nullptr) {
        PushBound(L, def.ctor);
        lua_setfield(L, cls, "new");
    }
    lua_newtable(L);
    lua_pushvalue(L, info);
    lua_pushcclosure(L, &StaticIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, info);
    lua_pushcclosure(L, &StaticNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    // Attached after the plain fields are written, so on a new table those writes do not run
    // StaticNewIndex.
    lua_setmetatable(L, cls);
    // Drops the info table and everything above it; the closures keep it alive.
    lua_settop(L, info - 1);
    return true;
}

void RegisterFunction(lua_State* L, const char* path, Fn fn, const char* upvalue) {
    std::string_view p(path);
    // "Orn.EventMgr.EventHandler" is split at its last dot into the module "Orn.EventMgr" and the
    // leaf "EventHandler", which is also the default upvalue.
    const std::size_t dot = p.rfind('.');
    if (dot == std::string_view::npos) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    } else {
        PushModule(L, p.substr(0, dot));
    }
    const std::string leaf(dot == std::string_view::npos ? p : p.substr(dot + 1));
    void* ud = lua_newuserdata(L, sizeof fn);
    std::memcpy(ud, &fn, sizeof fn);
    lua_pushstring(L, upvalue != nullptr ? upvalue : leaf.c_str());
    // Guard calls the body within the same Lua call, so the body can read the string as upvalue 2.
    lua_pushcclosure(
        L,
        [](lua_State* S) -> int {
            Fn f = nullptr;
            std::memcpy(&f, lua_touserdata(S, lua_upvalueindex(1)), sizeof f);
            return Guard(S, f);
        },
        2);
    lua_pushstring(L, leaf.c_str());
    lua_insert(L, -2);
    // A raw write, so a class table's setters and withheld names have no say here.
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

bool HasMember(lua_State* L, std::string_view path, std::string_view name) {
    const int top = lua_gettop(L);
    bool found = false;
    lua_getfield(L, LUA_REGISTRYINDEX, ClassKey(path).c_str());
    if (lua_istable(L, -1)) {
        // The info table is not stored by name; it is reached as the first upvalue of the __index
        // closure.
        lua_getfield(L, -1, "__index");
        lua_getupvalue(L, -1, 1); // the info table
        for (const char* t : {"methods", "getters", "sgetters"}) {
            lua_getfield(L, -1, t);
            lua_pushlstring(L, name.data(), name.size());
            lua_rawget(L, -2);
            found = found || !lua_isnil(L, -1);
            lua_pop(L, 2);
        }
    }
    lua_settop(L, top);
    if (found) return true;
    // The raw lookup finds what the info table lacks: "new", plain functions and sub-modules.
    // Withheld names count as absent.
    PushModule(L, path);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, -2);
    found = !lua_isnil(L, -1);
    lua_settop(L, top);
    return found;
}

// False for read-only and unknown names alike.
bool HasSetter(lua_State* L, std::string_view path, std::string_view name) {
    const int top = lua_gettop(L);
    bool found = false;
    lua_getfield(L, LUA_REGISTRYINDEX, ClassKey(path).c_str());
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "__index");
        lua_getupvalue(L, -1, 1);
        for (const char* t : {"setters", "ssetters"}) {
            lua_getfield(L, -1, t);
            lua_pushlstring(L, name.data(), name.size());
            lua_rawget(L, -2);
            found = found || !lua_isnil(L, -1);
            lua_pop(L, 2);
        }
    }
    lua_settop(L, top);
    return found;
}

void PushWeak(lua_State* L, const char* cls, void* ptr, eng::LivenessToken* token) {
    if (ptr == nullptr) return lua_pushnil(L);
    PushObj(L, cls, ptr, token, nullptr);
}

void PushUnchecked(lua_State* L, const char* cls, void* ptr) {
    if (ptr == nullptr) return lua_pushnil(L);
    PushObj(L, cls, ptr, nullptr, nullptr);
}

// The pointer handed to scripts is separate from the owner, so it may point into the owned object.
void PushOwned(lua_State* L, const char* cls, std::shared_ptr<void> owner, void* ptr) {
    if (ptr == nullptr) return lua_pushnil(L);
    PushObj(L, cls, ptr, nullptr, std::move(owner));
}

void PushNil(lua_State* L) {
    lua_pushnil(L);
}

void* CheckObject(lua_State* L, int idx, const char* cls) {
    Obj* o = ToObj(L, idx);
    // Class before liveness: a dead object of the wrong class gives the type error.
    if (o == nullptr || !Derives(o->cls, cls))
        throw LuaError("bad argument #" + std::to_string(idx) + " (" + cls + " expected)");
    if (o->token != nullptr && !o->token->Alive()) throw LuaError("object destroyed");
    return o->ptr;
}

const char* ClassOf(lua_State* L, int idx) {
    Obj* o = ToObj(L, idx);
    return o != nullptr ? o->cls : "";
}

std::shared_ptr<void> OwnerOf(lua_State* L, int idx) {
    Obj* o = ToObj(L, idx);
    return o != nullptr ? o->owner : nullptr;
}

void DeclareBase(const char* derived, const char* base) {
    // Repeating a declaration changes nothing, as the bases form a set.
    Bases()[derived].insert(base);
}

std::string ArgString(lua_State* L, int idx) {
    // Numbers are accepted, and lua_tolstring turns the stack slot itself into a string: 5 becomes
    // "5".
    if (lua_type(L, idx) != LUA_TSTRING && lua_type(L, idx) != LUA_TNUMBER)
        throw LuaError("bad argument #" + std::to_string(idx) + " (string expected)");
    std::size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    return std::string(s, n);
}

double ArgNumber(lua_State* L, int idx) {
    // Stricter than lua_tonumber, which would also convert the string "5".
    if (lua_type(L, idx) != LUA_TNUMBER)
        throw LuaError("bad argument #" + std::to_string(idx) + " (number expected)");
    return lua_tonumber(L, idx);
}

long long ArgInt(lua_State* L, int idx) {
    // The fraction is cut towards zero: 3.9 gives 3 and -3.9 gives -3. The value must fit a long
    // long.
    return static_cast<long long>(ArgNumber(L, idx));
}

bool ArgBool(lua_State* L, int idx) {
    // Nil is refused and not read as false.
    if (lua_type(L, idx) != LUA_TBOOLEAN)
        throw LuaError("bad argument #" + std::to_string(idx) + " (boolean expected)");
    return lua_toboolean(L, idx) != 0;
}

void ArgFunction(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TFUNCTION)
        throw LuaError("bad argument #" + std::to_string(idx) + " (function expected)");
}

void PushString(lua_State* L, std::string_view s) {
    lua_pushlstring(L, s.data(), s.size());
}

} // namespace skarn::lua
