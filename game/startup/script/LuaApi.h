#pragma once
// The Lua 5.1 C API (and the Debian modules' openers), which are C headers without C++ linkage guards.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
