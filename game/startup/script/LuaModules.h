#pragma once
// The four C modules of every machine, in their opening order: pb, lpeg, cjson, bit.
#include <span>

struct lua_State;

namespace skarn {

struct LuaModule {
    const char* name;
    int (*open)(lua_State*);
};
// Resolved once per process.
std::span<const LuaModule> ModuleOpeners();

} // namespace skarn
