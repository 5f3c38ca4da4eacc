/*
 * Carries values between C++ and Lua. PushAny turns a std::any into one Lua value, and ToAny does
 * the reverse, wrapping what has no plain C++ form in a LuaRef. A LuaRef pins its value in the
 * registry and checks the machine's token before touching it, so it may outlive the machine. Types
 * unknown here go through a table of registered pushers.
 */
#include "game/startup/script/LuaValue.h"

#include <cstdint>
#include <unordered_map>

#include <google/protobuf/message.h>

#include "framework/core/log/Logger.h"
#include "game/startup/script/LuaApi.h"
#include "game/startup/script/LuaPb.h"

namespace skarn {

LuaRef::LuaRef(lua_State* L, int idx) {
    // luaL_ref pops what it stores, so a copy is pushed and the caller's stack stays as it was.
    lua_pushvalue(L, idx);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    // The machine's liveness token is kept in its registry by LuaMgr-created machines.
    lua_getfield(L, LUA_REGISTRYINDEX, "skarn.vm");
    auto* holder = static_cast<std::weak_ptr<LuaVM::Life>*>(lua_touserdata(L, -1));
    // Without a token `life_` stays empty, and the reference then behaves as if its machine were
    // gone.
    if (holder != nullptr) life_ = *holder;
    lua_pop(L, 1);
}

LuaRef::~LuaRef() {
    // The slot is released through the token's state, not the one given to the constructor, which
    // may have been a coroutine that no longer exists.
    if (auto life = life_.lock(); life && life->L != nullptr) luaL_unref(life->L, LUA_REGISTRYINDEX, ref_);
}

lua_State* LuaRef::State() const {
    auto life = life_.lock();
    return life ? life->L : nullptr;
}

// `L` must belong to the machine that made the reference, since the slot number means nothing in
// another registry; this is not checked. On false nothing has been pushed.
bool LuaRef::Push(lua_State* L) const {
    auto life = life_.lock();
    if (!life || life->L == nullptr) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    return true;
}

bool LuaRef::IsFunction() const {
    lua_State* L = State();
    if (L == nullptr || !Push(L)) return false;
    const bool fn = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return fn;
}

LuaVM::CallResult LuaRef::Call(const std::vector<std::any>& args) const {
    auto life = life_.lock();
    if (!life || life->vm == nullptr) {
        LuaVM::CallResult r;
        r.ok = false;
        r.error = "lua vm disposed";
        return r;
    }
    // The function must go on the stack first, because CallTop pushes the arguments above it.
    lua_rawgeti(life->L, LUA_REGISTRYINDEX, ref_);
    return life->vm->CallTop(args);
}

namespace {

// A local static is built on first use, so pushers can be registered even during static
// initialization.
std::unordered_map<std::type_index, AnyPusher>& Pushers() {
    static std::unordered_map<std::type_index, AnyPusher> m;
    return m;
}

void PushBytes(lua_State* L, const std::vector<std::uint8_t>& b) {
    lua_pushlstring(L, reinterpret_cast<const char*>(b.data()), b.size());
}

} // namespace

// A second registration for a type replaces the first. PushAny tests its built-in types earlier,
// so a pusher registered for one of those, such as int, is never reached.
void AddAnyPusher(std::type_index type, AnyPusher pusher) {
    Pushers()[type] = pusher;
}

// Each path must push exactly one value, since CallTop takes the number of arguments from the
// vector's size; registered pushers have to keep to this as well. Types are matched exactly, so a
// shared_ptr to a derived message is not taken for one to Message.
void PushAny(lua_State* L, const std::any& v) {
    if (!v.has_value()) return lua_pushnil(L);
    const std::type_info& t = v.type();
    if (t == typeid(bool)) return lua_pushboolean(L, std::any_cast<bool>(v) ? 1 : 0);
    if (t == typeid(int)) return lua_pushnumber(L, std::any_cast<int>(v));
    if (t == typeid(unsigned)) return lua_pushnumber(L, std::any_cast<unsigned>(v));
    // Lua numbers are doubles by default, so integers beyond 2^53 are rounded: 9007199254740993
    // arrives as 9007199254740992.
    if (t == typeid(long)) return lua_pushnumber(L, static_cast<lua_Number>(std::any_cast<long>(v)));
    if (t == typeid(long long))
        return lua_pushnumber(L, static_cast<lua_Number>(std::any_cast<long long>(v)));
    if (t == typeid(unsigned long))
        return lua_pushnumber(L, static_cast<lua_Number>(std::any_cast<unsigned long>(v)));
    if (t == typeid(short)) return lua_pushnumber(L, std::any_cast<short>(v));
    if (t == typeid(float)) return lua_pushnumber(L, std::any_cast<float>(v));
    if (t == typeid(double)) return lua_pushnumber(L, std::any_cast<double>(v));
    if (t == typeid(std::string)) {
        const auto& s = std::any_cast<const std::string&>(v);
        return lua_pushlstring(L, s.data(), s.size());
    }
    if (t == typeid(const char*)) return lua_pushstring(L, std::any_cast<const char*>(v));
    if (t == typeid(std::vector<std::uint8_t>))
        return PushBytes(L, std::any_cast<const std::vector<std::uint8_t>&>(v));
    if (t == typeid(std::vector<std::any>)) {
        const auto& arr = std::any_cast<const std::vector<std::any>&>(v);
        lua_createtable(L, static_cast<int>(arr.size()), 0);
        for (std::size_t i = 0; i < arr.size(); ++i) {
            PushAny(L, arr[i]);
            // Element 0 goes to key 1, as Lua arrays expect. An empty element becomes nil and
            // leaves a hole, so the length operator is unreliable for such a table.
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return;
    }
    if (t == typeid(LuaRefPtr)) {
        const auto& r = std::any_cast<const LuaRefPtr&>(v);
        // A failed Push leaves the stack untouched, so nil takes the argument's place.
        if (!r || !r->Push(L)) lua_pushnil(L);
        return;
    }
    if (t == typeid(const google::protobuf::Message*) || t == typeid(google::protobuf::Message*)) {
        const google::protobuf::Message* m = t == typeid(google::protobuf::Message*)
                                                 ? std::any_cast<google::protobuf::Message*>(v)
                                                 : std::any_cast<const google::protobuf::Message*>(v);
        if (m == nullptr) return lua_pushnil(L);
        return PushPbTable(L, *m);
    }
    if (t == typeid(std::shared_ptr<google::protobuf::Message>)) {
        const auto& m = std::any_cast<const std::shared_ptr<google::protobuf::Message>&>(v);
        if (!m) return lua_pushnil(L);
        return PushPbTable(L, *m);
    }
    if (auto it = Pushers().find(std::type_index(t)); it != Pushers().end()) return it->second(L, v);
    orn::Logger::LogError("unsupported script argument type");
    // The nil keeps the arguments after it in their positions.
    lua_pushnil(L);
}

std::any ToAny(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
    case LUA_TNIL:
    case LUA_TNONE:
        return {};
    case LUA_TBOOLEAN:
        return lua_toboolean(L, idx) != 0;
    case LUA_TNUMBER:
        // Whole numbers come back as double too, so an int pushed as 5 must be read with
        // any_cast<double>.
        return static_cast<double>(lua_tonumber(L, idx));
    case LUA_TSTRING: {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        // Built with the length, so zero bytes inside the string survive.
        return std::string(s, n);
    }
    default:
        // Tables, functions, userdata and coroutines are kept by reference: later changes made by
        // the script show through.
        return std::make_shared<LuaRef>(L, idx);
    }
}

} // namespace skarn
