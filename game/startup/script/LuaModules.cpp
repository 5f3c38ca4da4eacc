/*
 * Supplies the openers that LuaMgr::Launch runs for each new machine. The table is a
 * function-local static, so the returned span stays valid after the call and can be shared by
 * machines.
 */
#include "game/startup/script/LuaModules.h"

#include <array>

#include "game/startup/script/LuaApi.h"
#include "game/startup/script/LuaPb.h"

extern "C" {
#include <lua-cjson.h>
#include <lua-lpeg.h>
#ifndef SKARN_LUAJIT
#include <lua-bitop.h>
#endif
}

namespace skarn {

std::span<const LuaModule> ModuleOpeners() {
    static const std::array<LuaModule, 4> openers = {{
        {"pb", &OpenPbModule},
        {"lpeg", &luaopen_lpeg},
        {"cjson", &luaopen_cjson},
#ifdef SKARN_LUAJIT
        {"bit", &luaopen_bit}, // LuaJIT's own
#else
        {"bit", &luaopen_bit},
#endif
    }};
    return openers;
}

} // namespace skarn
