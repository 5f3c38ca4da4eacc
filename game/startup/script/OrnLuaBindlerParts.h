#pragma once
// Shared pieces of the binder's class tables (internal to the binder's files).
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "game/startup/script/LuaBinding.h"
#include "game/startup/script/LuaDelegate.h"

namespace orn {
class Clock;
class GUIFrameMgr;
class HttpRouter;
class StreamMsgRouter;
} // namespace orn

namespace skarn {

// The listeners one machine set through event properties: setting one again replaces only its own.
struct ScriptListeners {
    std::uint64_t clockUpdate = 0;
    orn::Clock* clock = nullptr;
    std::uint64_t frameState = 0;
    orn::GUIFrameMgr* frameMgr = nullptr;
    std::map<orn::StreamMsgRouter*, std::array<std::uint64_t, 3>> stream; // connect, disconnect, error
    std::map<orn::StreamMsgRouter*, std::set<std::int32_t>> handlers;     // opcodes with a script handler
};
ScriptListeners& ListenersOf(lua_State* L);
std::array<std::uint64_t, 3>& StreamListenerIds(lua_State* L, orn::StreamMsgRouter* r);

// The delegate at idx, of the given type when one is named.
LuaDelegatePtr CheckDelegateAt(lua_State* L, int idx, const char* type);
// The game manager's and the frame manager's buses, resolved on use.
void PushGameBus(lua_State* L);
void PushFrameBus(lua_State* L);
// The application's request router (resolved on use) and the stream router a userdata names.
int PushHttpRouter(lua_State* L);
orn::HttpRouter& LiveHttpRouter(lua_State* L);
orn::StreamMsgRouter* StreamRouterAt(lua_State* L, int idx);
int StreamKeepLive(lua_State* L);
std::vector<lua::Property> HttpRouterProps();
std::vector<lua::Property> LayerTypeStatics();

void AddAppClasses(std::vector<lua::ClassDef>& d);

} // namespace skarn
