#pragma once
// The binding layer: classes declared by tables (methods, read and "rw" properties, a constructor for "new"
// classes, statics), objects as userdata holding a weak handle (engine objects, checked on every use) or a
// shared owner (objects scripts made), and a guard that turns C++ exceptions into Lua errors.
// - Error boundary: every bound function runs through Guard. Its body may throw (LuaError or any exception);
//   the text is copied to a plain buffer, every C++ object of the body is destroyed, and only then is the
//   Lua error raised. Bodies never call lua_error or luaL_check* themselves and call Lua only through pcall.
// - A withheld member raises "not exposed: <name>", setting a read-only one "read-only property: <name>".
// - Each class is registered once per machine. Main thread only.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/scene/Object.h"

struct lua_State;

namespace skarn::lua {

struct LuaError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A bound function's body: reads its arguments, does its work, pushes its results and returns their count.
using Fn = int (*)(lua_State* L);

struct Member {
    const char* name;
    Fn fn;
};
struct Property {
    const char* name;
    Fn get;
    Fn set = nullptr; // null: read-only
};
struct ClassDef {
    const char* path;  // "Orn.Logger", "System.Collections.Generic.Str2StrDic"
    Fn ctor = nullptr; // "new" classes
    std::vector<Member> methods;
    std::vector<Property> props;   // of instances (self is argument 1; setters get the value as argument 2)
    std::vector<Property> statics; // of the class table (the value is argument 1 of a setter)
    std::vector<const char*> withheld;
};

// The layer's own log lines (failing delegates and callbacks) go to this hook; none installed: to the Logger
// as errors. LuaMgr::Start installs a LuaDebugger. Main thread only.
using LogHook = std::function<void(const std::string& msg, const std::string& stack, int type)>;
void SetLogHook(LogHook hook);
// Type 0 error, 2 warning, 3 plain (the engine's log types).
void LogLine(const std::string& msg, int type = 0);

// Runs `body` under the error boundary (the trampoline of every bound function).
int Guard(lua_State* L, Fn body);
// Registers the class once in this machine; false when it already was.
bool RegisterClass(lua_State* L, const ClassDef& def);
// A plain function at a dotted path ("Orn.EventMgr.EventHandler"), its upvalue the given string.
void RegisterFunction(lua_State* L, const char* path, Fn fn, const char* upvalue = nullptr);
// The table at a dotted path, made when missing, left on the stack.
void PushModule(lua_State* L, std::string_view path);
// Whether `name` is registered under the class or module at `path`.
bool HasMember(lua_State* L, std::string_view path, std::string_view name);

void PushNil(lua_State* L);
// Whether the class at `path` has a setter for `name` (an instance or a static one).
bool HasSetter(lua_State* L, std::string_view path, std::string_view name);
// Objects. `cls` is the ClassDef path the object is shown as.
void PushWeak(lua_State* L, const char* cls, void* ptr, eng::LivenessToken* token);
template <class T> void PushWeak(lua_State* L, const char* cls, T* p) {
    if (p == nullptr) return PushNil(L);
    PushWeak(L, cls, static_cast<void*>(p), static_cast<const eng::Tracked*>(p)->Token());
}
// An object that lives as long as some holder (the script or the application); no liveness check.
void PushUnchecked(lua_State* L, const char* cls, void* ptr);
void PushOwned(lua_State* L, const char* cls, std::shared_ptr<void> owner, void* ptr);
template <class T> void PushOwned(lua_State* L, const char* cls, std::shared_ptr<T> p) {
    void* raw = p.get();
    PushOwned(L, cls, std::static_pointer_cast<void>(std::move(p)), raw);
}
// The object at idx as the class (or one declared to derive from it); throws "object destroyed" for a dead
// engine object and a type error otherwise.
void* CheckObject(lua_State* L, int idx, const char* cls);
template <class T> T* Check(lua_State* L, int idx, const char* cls) {
    return static_cast<T*>(CheckObject(L, idx, cls));
}
// The class an object is shown as ("" when idx holds none of ours).
const char* ClassOf(lua_State* L, int idx);
// The shared owner of a script-made object (null for other objects).
std::shared_ptr<void> OwnerOf(lua_State* L, int idx);
// Declares that objects shown as `derived` may be used where `base` is asked for (same pointer).
void DeclareBase(const char* derived, const char* base);

// Arguments (throwing LuaError with the argument number).
std::string ArgString(lua_State* L, int idx);
double ArgNumber(lua_State* L, int idx);
long long ArgInt(lua_State* L, int idx);
bool ArgBool(lua_State* L, int idx);
void ArgFunction(lua_State* L, int idx);
void PushString(lua_State* L, std::string_view s);

} // namespace skarn::lua
