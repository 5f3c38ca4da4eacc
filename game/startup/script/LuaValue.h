#pragma once
// Values crossing between C++ (std::any) and Lua.
// - To Lua: bool, integers, float, double, strings and byte vectors (Lua strings, byte-exact), nested
//   std::vector<std::any> (arrays), protocol messages (pb tables), held Lua values, and every type a library
//   registered with AddAnyPusher (engine and framework objects as weak-handle userdata). Anything else logs
//   "unsupported script argument type" and passes nil.
// - From Lua: nil (empty), bool, number (double), string, anything else as a held LuaRef.
// - Main thread only.
#include <any>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "game/startup/script/LuaVM.h"

struct lua_State;

namespace skarn {

// A Lua value kept alive through a registry reference, released when the last holder lets go (when the
// machine still lives). Calling it after its machine is gone does nothing.
class LuaRef {
public:
    // Takes the value at `idx` (not popped).
    LuaRef(lua_State* L, int idx);
    ~LuaRef();
    LuaRef(const LuaRef&) = delete;
    LuaRef& operator=(const LuaRef&) = delete;

    bool Alive() const { return !life_.expired(); }
    bool IsFunction() const;
    // Pushes the value; false (nothing pushed) once the machine is gone.
    bool Push(lua_State* L) const;
    lua_State* State() const;
    // A protected call with the arguments; not ok with "lua vm disposed" once the machine is gone.
    LuaVM::CallResult Call(const std::vector<std::any>& args) const;

private:
    std::weak_ptr<LuaVM::Life> life_;
    int ref_ = -2; // LUA_NOREF
};
using LuaRefPtr = std::shared_ptr<LuaRef>;

using AnyPusher = void (*)(lua_State* L, const std::any& value);
void AddAnyPusher(std::type_index type, AnyPusher pusher);
template <typename T> void AddAnyPusher(AnyPusher pusher) {
    AddAnyPusher(std::type_index(typeid(T)), pusher);
}

void PushAny(lua_State* L, const std::any& value);
std::any ToAny(lua_State* L, int idx);

} // namespace skarn
