/*
 * Binds C++ services to Lua: delegates, a string dictionary, the logger, event buses, HTTP and
 * stream messages, the asset loader and app constants. Bind registers the value pushers, creates
 * the machine's listener store, then installs the class tables, delegate constructors and event
 * names, in that order. A bound function reads its arguments from the Lua stack, works on the C++
 * object behind the userdata, and pushes results whose count it returns; bad input is reported by
 * throwing LuaError. Routers and the app's event buses cross as small tags resolved again on use,
 * while requests, responses and messages handed to scripts through the pushers are copies. The
 * listener store takes script listeners off the surviving managers when the machine closes.
 */
#include "game/startup/script/OrnLuaBindler.h"

#include <any>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include <new>
#include <nlohmann/json.hpp>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/time/Clock.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/config/AppDef.h"
#include "game/config/Cs2LuaEvent.h"
#include "game/startup/script/LuaApi.h"
#include "game/startup/script/LuaAssetLoader.h"
#include "game/startup/script/LuaBinding.h"
#include "game/startup/script/LuaDelegate.h"
#include "game/startup/script/LuaGUIFrameLogic.h"
#include "game/startup/script/LuaProxy.h"
#include "game/startup/script/OrnLuaBindlerParts.h"
#include "game/startup/script/OrnLuaDelegateCreator.h"

namespace skarn {

using namespace lua;

namespace {

constexpr const char* kDelegate = "System.Delegate";
constexpr const char* kDic = "System.Collections.Generic.Str2StrDic";
constexpr const char* kEventMgr = "Orn.EventMgr";
constexpr const char* kResponse = "Orn.HttpResponse";
constexpr const char* kRequest = "Orn.HttpRequest";
constexpr const char* kStreamMsg = "Orn.StreamMsg";
constexpr const char* kHttpRouter = "Orn.HttpRouter";
constexpr const char* kStreamRouter = "Orn.StreamMsgRouter";
constexpr const char* kFrame = "Orn.GUIFrame";
constexpr const char* kFrameLogic = "Orn.GUIFrameLogic";
constexpr const char* kLuaFrameLogic = "Orn.Game.LuaGUIFrameLogic";
constexpr const char* kBus = "Orn.EventMgr.Bus";

using Dic = std::map<std::string, std::string>;

// ---- delegates

LuaDelegatePtr CheckDelegate(lua_State* L, int idx) {
    // The class check has to come first: static_pointer_cast does no checking of its own, so any
    // other userdata would be reinterpreted as a delegate.
    Check<LuaDelegate>(L, idx, kDelegate);
    return std::static_pointer_cast<LuaDelegate>(OwnerOf(L, idx));
}

// One C function serves all delegate types. Bind registers it once per type name, and the name
// comes back here as the second upvalue. The Lua function is held through a LuaRef, so it stays
// alive as long as the delegate does.
int MakeDelegate(lua_State* L) {
    ArgFunction(L, 1);
    const std::string type = lua_tostring(L, lua_upvalueindex(2));
    auto d = OrnLuaDelegateCreator().CreateDelegate(type, std::make_shared<LuaRef>(L, 1));
    if (!d) throw LuaError("cannot make delegate " + type);
    PushOwned(L, kDelegate, d);
    return 1;
}

// Argument 1 is the delegate itself, so the values to pass start at index 2. Whatever the script
// function returns is dropped, and the caller gets no results.
int DelegateInvoke(lua_State* L) {
    auto d = CheckDelegate(L, 1);
    std::vector<std::any> args;
    for (int i = 2; i <= lua_gettop(L); ++i)
        args.push_back(ToAny(L, i));
    d->Invoke(args);
    return 0;
}

int DelegateType(lua_State* L) {
    PushString(L, CheckDelegate(L, 1)->Type());
    return 1;
}

// Delegates handed to APIs that keep a raw context: pinned until unregistered. An unpinned-by-nobody delegate
// of a disposed machine stays inert.
std::map<LuaDelegate*, std::pair<int, LuaDelegatePtr>>& Pinned() {
    static std::map<LuaDelegate*, std::pair<int, LuaDelegatePtr>> m;
    return m;
}
// Counts registrations per delegate. A new entry starts at 0, so the first Pin makes it 1;
// registering one delegate for two events makes it 2, and the first Unpin then leaves 1, which
// keeps the pointer valid for the other event.
void Pin(const LuaDelegatePtr& d) {
    auto& e = Pinned()[d.get()];
    e.first++;
    e.second = d;
}
// A pointer that was never pinned is ignored. Erasing the entry drops the map's shared pointer,
// which may destroy the delegate if no script still holds it.
void Unpin(LuaDelegate* d) {
    auto it = Pinned().find(d);
    if (it != Pinned().end() && --it->second.first <= 0) Pinned().erase(it);
}

// ---- System.Collections.Generic.Str2StrDic

int DicNew(lua_State* L) {
    PushOwned(L, kDic, std::make_shared<Dic>());
    return 1;
}
// Refuses a key that is already present and leaves the old value as it was; DicSet is the form
// that overwrites.
int DicAdd(lua_State* L) {
    auto* d = Check<Dic>(L, 1, kDic);
    std::string k = ArgString(L, 2);
    if (d->count(k) != 0) throw LuaError("An item with the same key has already been added: " + k);
    (*d)[k] = ArgString(L, 3);
    return 0;
}
// A missing key is an error here. Scripts that expect misses use TryGetValue or ContainsKey
// instead.
int DicGet(lua_State* L) {
    auto* d = Check<Dic>(L, 1, kDic);
    auto it = d->find(ArgString(L, 2));
    if (it == d->end()) throw LuaError("key not found");
    PushString(L, it->second);
    return 1;
}
// Inserts or overwrites. The right side of the assignment is evaluated first, so a value that
// ArgString rejects fails before operator[] can add an empty entry for the key.
int DicSet(lua_State* L) {
    (*Check<Dic>(L, 1, kDic))[ArgString(L, 2)] = ArgString(L, 3);
    return 0;
}
int DicCount(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(Check<Dic>(L, 1, kDic)->size()));
    return 1;
}
int DicClear(lua_State* L) {
    Check<Dic>(L, 1, kDic)->clear();
    return 0;
}
int DicContainsKey(lua_State* L) {
    lua_pushboolean(L, Check<Dic>(L, 1, kDic)->count(ArgString(L, 2)) != 0);
    return 1;
}
// A linear scan over the values, as the map is only indexed by key.
int DicContainsValue(lua_State* L) {
    auto* d = Check<Dic>(L, 1, kDic);
    const std::string v = ArgString(L, 2);
    bool found = false;
    for (const auto& [k, x] : *d)
        found = found || x == v;
    lua_pushboolean(L, found);
    return 1;
}
int DicRemove(lua_State* L) {
    lua_pushboolean(L, Check<Dic>(L, 1, kDic)->erase(ArgString(L, 2)) != 0);
    return 1;
}
// Returns two values, the found flag and the value. A miss gives false and nil, so the result
// count is 2 on both paths.
int DicTryGetValue(lua_State* L) {
    auto* d = Check<Dic>(L, 1, kDic);
    auto it = d->find(ArgString(L, 2));
    lua_pushboolean(L, it != d->end());
    if (it != d->end())
        PushString(L, it->second);
    else
        lua_pushnil(L);
    return 2;
}
// Shared by Keys and Values. The map iterates in sorted key order, so both lists line up index by
// index: after adding b=2 and then a=1, Keys is {"a", "b"} and Values is {"1", "2"}. The result is
// a new table, and editing it does not change the dictionary.
int DicList(lua_State* L, bool keys) {
    auto* d = Check<Dic>(L, 1, kDic);
    lua_createtable(L, static_cast<int>(d->size()), 0);
    int i = 0;
    for (const auto& [k, v] : *d) {
        PushString(L, keys ? k : v);
        // ++i runs before the store, so the first element lands in slot 1, where Lua arrays start.
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}
int DicKeys(lua_State* L) {
    return DicList(L, true);
}
int DicValues(lua_State* L) {
    return DicList(L, false);
}
int DicEnumerator(lua_State* L) {
    // A snapshot table {key = value}, for pairs().
    auto* d = Check<Dic>(L, 1, kDic);
    lua_createtable(L, 0, static_cast<int>(d->size()));
    for (const auto& [k, v] : *d) {
        PushString(L, k);
        PushString(L, v);
        // The key and value sit above the table, which is why it is at -3; rawset pops both and
        // leaves the table on top for the next round.
        lua_rawset(L, -3);
    }
    return 1;
}
int DicComparer(lua_State* L) {
    lua_pushliteral(L, "ordinal");
    return 1;
}
// Stands behind GetObjectData and OnDeserialization, so calling them gives a clear error instead
// of an attempt to call nil.
int NotSupported(lua_State*) {
    throw LuaError("not supported");
}

// ---- Orn.Logger

int LogMsg(lua_State* L) {
    // The script's text goes in as an argument and not as the format, so braces in it are not
    // taken for placeholders.
    orn::Logger::LogMsg("{0}", ArgString(L, 1));
    return 0;
}
int LogWarning(lua_State* L) {
    orn::Logger::LogWarning("{0}", ArgString(L, 1));
    return 0;
}
int LogError(lua_State* L) {
    orn::Logger::LogError("{0}", ArgString(L, 1));
    return 0;
}
// Both numbers are range-checked before the casts, since a cast to an enum accepts any integer.
// Levels 0 to 4 and trace types 0 to 2 pass.
int LogInit(lua_State* L) {
    const long long lv = ArgInt(L, 1), ty = ArgInt(L, 2);
    if (lv < 0 || lv > 4 || ty < 0 || ty > 2) throw LuaError("bad log level or trace type");
    orn::Logger::Init(static_cast<orn::Logger::LogLevel>(lv), static_cast<orn::Logger::LogTraceType>(ty));
    return 0;
}
int LogAt(lua_State* L) {
    const long long lv = ArgInt(L, 1);
    // The range is narrower than in LogInit: 4 can be set as the level there, but no message can
    // be logged at it from here.
    if (lv < 0 || lv > 3) throw LuaError("bad log level");
    orn::Logger::Log(static_cast<orn::Logger::LogLevel>(lv), "{0}", ArgString(L, 2));
    return 0;
}
// Script errors are strings: the "exception" forms log the text at their level.
template <orn::Logger::LogLevel Lv> int LogExceptionText(lua_State* L) {
    std::string text = ArgString(L, 1);
    if (lua_isstring(L, 2)) text = ArgString(L, 2) + ": " + text;
    orn::Logger::Log(Lv, "{0}", text);
    return 0;
}
// Only builds the text and returns it, without logging. The optional second argument goes on a
// line of its own above the first: ("boom", "load") gives "load", a line break, then "boom".
int GenExceptionLog(lua_State* L) {
    std::string text = ArgString(L, 1);
    if (lua_isstring(L, 2)) text = ArgString(L, 2) + "\n" + text;
    PushString(L, text);
    return 1;
}
int LogLevel(lua_State* L) {
    lua_pushnumber(L, static_cast<int>(orn::Logger::Level()));
    return 1;
}
int LogTraceType(lua_State* L) {
    lua_pushnumber(L, static_cast<int>(orn::Logger::TraceType()));
    return 1;
}
// Lets a property exist for scripts while showing nothing of the C++ value behind it.
int NilGetter(lua_State* L) {
    lua_pushnil(L);
    return 1;
}

// ---- routers: resolved on every use, so a replaced router is never reached through a stale pointer

enum class RouterKind { Http, Push, Chat };
// The userdata for a router points at one of these variables, so they need static storage. It
// carries only which router is meant, never the router's own address.
RouterKind kHttpKind = RouterKind::Http, kPushKind = RouterKind::Push, kChatKind = RouterKind::Chat;

int RouterServerUrl(lua_State* L) {
    PushString(L, LiveHttpRouter(L).ServerUrl);
    return 1;
}
int RouterScheme(lua_State* L) {
    PushString(L, LiveHttpRouter(L).Scheme());
    return 1;
}
int RouterHost(lua_State* L) {
    PushString(L, LiveHttpRouter(L).Host());
    return 1;
}
int RouterOwner(lua_State* L) {
    // Called for its checks alone: a wrong receiver or a missing router still raises an error
    // before nil is returned.
    LiveHttpRouter(L);
    lua_pushnil(L);
    return 1;
}
int RouterSetOwner(lua_State*) {
    throw LuaError("read-only property: Owner");
}
// Gives nil while there is no push router, so a script can test for it. Otherwise it hands out the
// tag, which StreamRouterAt turns into the current router on each use.
int ProxyPushRouter(lua_State* L) {
    if (LuaProxy::PushRouter() == nullptr) return lua_pushnil(L), 1;
    PushUnchecked(L, kStreamRouter, &kPushKind);
    return 1;
}
int ProxyChatRouter(lua_State* L) {
    if (LuaProxy::ChatRouter() == nullptr) return lua_pushnil(L), 1;
    PushUnchecked(L, kStreamRouter, &kChatKind);
    return 1;
}
int ProxyHttpRouter(lua_State* L) {
    return PushHttpRouter(L);
}

// The game manager's bus and the frame manager's, as EventMgr objects resolved on use.
enum class BusKind { Game, Frames };
BusKind kGameBus = BusKind::Game, kFrameBus = BusKind::Frames;

// Accepts both kinds of event object. A bus tag is looked up through the running app or the GUI
// manager on each call, and an EventMgr made by a script is used directly. The game manager must
// exist even for the frame bus, otherwise the call ends with "object destroyed".
orn::EventMgr& BusAt(lua_State* L, int idx) {
    if (lua::ClassOf(L, idx) == std::string_view(kBus)) {
        const BusKind k = *Check<BusKind>(L, idx, kBus);
        orn::App* app = orn::App::Instance();
        if (app == nullptr || app->GetGameMgr() == nullptr) throw LuaError("object destroyed");
        if (k == BusKind::Game) return app->GetGameMgr()->EventMgr();
        orn::GUIMgr* gui = orn::GUIMgr::Instance();
        if (gui == nullptr) throw LuaError("object destroyed");
        return gui->GUIFrameMgr().EventMgr();
    }
    return *Check<orn::EventMgr>(L, idx, kEventMgr);
}

// ---- Orn.EventMgr

void RunScriptHandler(void* ctx, const orn::Event& e) {
    auto* d = static_cast<LuaDelegate*>(ctx);
    std::any body;
    // Only a GeneralEvent carries a body. For any other event type the cast gives null and the
    // body stays empty, so the script still learns the name.
    if (const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e)) body = g->body;
    d->Invoke({std::any(e.Name()), body});
}

int EventMgrNew(lua_State* L) {
    PushOwned(L, kEventMgr, std::make_shared<orn::EventMgr>());
    return 1;
}
// All arguments are checked before the pin is taken, so a bad one leaves no stray pin behind. The
// delegate type must match because RunScriptHandler always calls with a name and a body.
int EventMgrRegister(lua_State* L) {
    orn::EventMgr* mgr = &BusAt(L, 1);
    const std::string name = ArgString(L, 2);
    auto d = CheckDelegate(L, 3);
    if (d->Type() != "Orn.EventMgr.EventHandler") throw LuaError("Orn.EventMgr.EventHandler expected");
    // Pinned before registering, because the manager keeps only a raw pointer and the script may
    // drop its own reference at any time.
    Pin(d);
    mgr->RegisterHandler(name, orn::EventMgr::EventHandler(d.get(), &RunScriptHandler));
    return 0;
}
int EventMgrUnRegister(lua_State* L) {
    orn::EventMgr* mgr = &BusAt(L, 1);
    const std::string name = ArgString(L, 2);
    auto d = CheckDelegate(L, 3);
    // Rebuilds the same pair of delegate pointer and function that registration used, so the
    // script has to pass the same delegate object; a new delegate around the same Lua function is
    // a different pointer.
    mgr->UnRegisterHandler(name, orn::EventMgr::EventHandler(d.get(), &RunScriptHandler));
    // Comes after the manager has been told to let go, so the pin is not dropped while the raw
    // pointer is still registered.
    Unpin(d.get());
    return 0;
}
// The event lives on this stack frame, so it is valid only until EmitEvent returns. Its body is
// whatever ToAny makes of the third argument; a Lua table, for example, travels as a held
// reference.
int EventMgrEmit(lua_State* L) {
    orn::EventMgr* mgr = &BusAt(L, 1);
    orn::GeneralEvent e(ArgString(L, 2), ToAny(L, 3));
    mgr->EmitEvent(e);
    return 0;
}
// Start and Shutdown end here, so scripts may call them on a bus without affecting the manager
// behind it.
int Noop(lua_State*) {
    return 0;
}

// ---- Orn.HttpResponse (payload as a byte buffer)

int RespOK(lua_State* L) {
    lua_pushboolean(L, Check<orn::HttpResponse>(L, 1, kResponse)->OK());
    return 1;
}
int RespIsHttpError(lua_State* L) {
    lua_pushboolean(L, Check<orn::HttpResponse>(L, 1, kResponse)->IsHttpError());
    return 1;
}
int RespIsNetworkError(lua_State* L) {
    lua_pushboolean(L, Check<orn::HttpResponse>(L, 1, kResponse)->IsNetworkError());
    return 1;
}
int RespIsUnknownError(lua_State* L) {
    lua_pushboolean(L, Check<orn::HttpResponse>(L, 1, kResponse)->IsUnknownError());
    return 1;
}
int RespErrorCode(lua_State* L) {
    lua_pushnumber(L, Check<orn::HttpResponse>(L, 1, kResponse)->ErrorCode);
    return 1;
}
int RespSetErrorCode(lua_State* L) {
    Check<orn::HttpResponse>(L, 1, kResponse)->ErrorCode = static_cast<std::int32_t>(ArgInt(L, 2));
    return 0;
}
int RespHttpCode(lua_State* L) {
    lua_pushnumber(L, Check<orn::HttpResponse>(L, 1, kResponse)->HttpCode);
    return 1;
}
int RespSetHttpCode(lua_State* L) {
    Check<orn::HttpResponse>(L, 1, kResponse)->HttpCode = static_cast<std::int32_t>(ArgInt(L, 2));
    return 0;
}
// Absent data gives nil, while data that is present but empty gives an empty string. The length is
// passed explicitly, so zero bytes inside the payload survive.
int RespData(lua_State* L) {
    const auto& d = Check<orn::HttpResponse>(L, 1, kResponse)->Data;
    if (!d)
        lua_pushnil(L);
    else
        lua_pushlstring(L, reinterpret_cast<const char*>(d->data()), d->size());
    return 1;
}
// The mirror of RespData: nil removes the payload, and an empty string sets a payload of zero
// bytes.
int RespSetData(lua_State* L) {
    auto* r = Check<orn::HttpResponse>(L, 1, kResponse);
    if (lua_isnil(L, 2)) {
        r->Data.reset();
        return 0;
    }
    const std::string s = ArgString(L, 2);
    r->Data = std::vector<std::uint8_t>(s.begin(), s.end());
    return 0;
}
// nil is passed on as "no data" and not as an empty buffer, so Deserialize can tell the two apart.
int RespDeserialize(lua_State* L) {
    auto* r = Check<orn::HttpResponse>(L, 1, kResponse);
    if (lua_isnil(L, 2)) {
        r->Deserialize(std::nullopt);
        return 0;
    }
    const std::string s = ArgString(L, 2);
    r->Deserialize(std::vector<std::uint8_t>(s.begin(), s.end()));
    return 0;
}
int RespStringMsg(lua_State* L) {
    PushString(L, Check<orn::HttpResponse>(L, 1, kResponse)->StringMsg());
    return 1;
}

// ---- Orn.HttpRequest

orn::HttpRequest& Req(lua_State* L) {
    return *Check<orn::HttpRequest>(L, 1, kRequest);
}
// Generates a getter and a setter for one string field, named by pasting the field name: Scheme
// gives ReqSchemeGet and ReqSchemeSet, which the table in Classes refers to. Renaming a field
// therefore changes those function names too.
#define SKARN_REQ_STRING(F)                                                                                  \
    int Req##F##Get(lua_State* L) {                                                                          \
        PushString(L, Req(L).F);                                                                             \
        return 1;                                                                                            \
    }                                                                                                        \
    int Req##F##Set(lua_State* L) {                                                                          \
        Req(L).F = ArgString(L, 2);                                                                          \
        return 0;                                                                                            \
    }
SKARN_REQ_STRING(Scheme)
SKARN_REQ_STRING(Host)
SKARN_REQ_STRING(Uri)
SKARN_REQ_STRING(Method)
#undef SKARN_REQ_STRING
int ReqTimeout(lua_State* L) {
    lua_pushnumber(L, Req(L).Timeout);
    return 1;
}
int ReqSetTimeout(lua_State* L) {
    Req(L).Timeout = static_cast<std::int32_t>(ArgInt(L, 2));
    return 0;
}
int ReqGzip(lua_State* L) {
    lua_pushboolean(L, Req(L).Gzip);
    return 1;
}
int ReqSetGzip(lua_State* L) {
    Req(L).Gzip = ArgBool(L, 2);
    return 0;
}
// The body type is optional: nil means none is set, and setting nil clears it again.
int ReqBodyType(lua_State* L) {
    const auto& b = Req(L).BodyType;
    if (b)
        PushString(L, *b);
    else
        lua_pushnil(L);
    return 1;
}
int ReqSetBodyType(lua_State* L) {
    auto& r = Req(L);
    if (lua_isnil(L, 2))
        r.BodyType.reset();
    else
        r.BodyType = ArgString(L, 2);
    return 0;
}
int ReqQueries(lua_State* L) {
    const auto& q = Req(L).Queries;
    lua_newtable(L);
    // A request without queries gives an empty table and not nil, so scripts can loop over the
    // result without a test.
    if (!q) return 1;
    for (const auto& [k, v] : *q) {
        PushString(L, k);
        // A key without a value is stored as false, because storing nil in a Lua table would lose
        // the key.
        if (v)
            PushString(L, *v);
        else
            lua_pushboolean(L, 0);
        lua_rawset(L, -3);
    }
    return 1;
}
// Replaces all queries from a Lua table, and nil removes them. {a = "1", b = false} gives a with
// the value "1" and b with no value, which matches what ReqQueries returns. Entries under keys
// that are not strings, such as array items, are skipped.
int ReqSetQueries(lua_State* L) {
    auto& r = Req(L);
    if (lua_isnil(L, 2)) {
        r.Queries.reset();
        return 0;
    }
    if (!lua_istable(L, 2)) throw LuaError("table expected");
    auto q = std::make_shared<orn::HttpQueries>();
    std::vector<std::pair<std::string, std::optional<std::string>>> items;
    // A nil key starts the traversal. Each lua_next pops the key and pushes the next key and
    // value, so the loop must pop only the value.
    lua_pushnil(L);
    while (lua_next(L, 2) != 0) {
        // The exact type is tested because lua_tostring turns a number into a string in place, and
        // doing that to the key would confuse the next lua_next. Converting the value is harmless,
        // since it is popped right after.
        if (lua_type(L, -2) == LUA_TSTRING) {
            std::optional<std::string> v;
            if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)
                v = std::string(lua_tostring(L, -1));
            items.emplace_back(lua_tostring(L, -2), v);
        }
        lua_pop(L, 1);
    }
    for (auto& [k, v] : items)
        q->insert_or_assign(k, v);
    // Swaps in a new map instead of editing the old one, so another copy of the request that
    // shares the old map does not change.
    r.Queries = q;
    return 0;
}
int ReqUserData(lua_State* L) {
    Req(L);
    lua_pushnil(L); // C++ values of the request's owner stay with it
    return 1;
}
int ReqSetUserData(lua_State*) {
    throw LuaError("read-only property: UserData");
}
// Only string values cross to Lua. A missing key and a value of another C++ type both give nil, so
// a script cannot tell them apart.
int ReqGetUserData(lua_State* L) {
    const std::any* v = Req(L).GetUserData(ArgString(L, 2));
    if (v == nullptr) return lua_pushnil(L), 1;
    if (v->type() == typeid(std::string)) return PushString(L, std::any_cast<const std::string&>(*v)), 1;
    return lua_pushnil(L), 1;
}
int ReqHandler(lua_State* L) {
    Req(L);
    lua_pushnil(L);
    return 1;
}
// nil removes the handler. Otherwise the delegate must be of the HttpHandler type, as it is called
// with a request and a response.
int ReqSetHandler(lua_State* L) {
    auto& r = Req(L);
    if (lua_isnil(L, 2)) {
        r.Handler = nullptr;
        return 0;
    }
    LuaDelegatePtr d = CheckDelegateAt(L, 2, "Orn.HttpRouter.HttpHandler");
    // The lambda holds the delegate by shared pointer, so no pin is needed and it lives as long as
    // the handler. The two addresses go in as raw pointers, which PushRequest and PushResponse
    // turn into copies for the script.
    r.Handler = [d](orn::HttpRequest& q, orn::HttpResponse& s) { d->Invoke({std::any(&q), std::any(&s)}); };
    return 0;
}
int ReqData(lua_State* L) {
    const auto& d = Req(L).Data;
    if (!d) return lua_pushnil(L), 1;
    lua_pushlstring(L, reinterpret_cast<const char*>(d->data()), d->size());
    return 1;
}
int ReqSetData(lua_State* L) {
    auto& r = Req(L);
    if (lua_isnil(L, 2)) {
        r.Data.reset();
        return 0;
    }
    const std::string b = ArgString(L, 2);
    r.Data = orn::HttpBytes(b.begin(), b.end());
    return 0;
}
// Returns the body bytes that the request produces, or nil when it has none.
int ReqSerialize(lua_State* L) {
    const auto& d = Req(L).Serialize();
    if (!d) return lua_pushnil(L), 1;
    lua_pushlstring(L, reinterpret_cast<const char*>(d->data()), d->size());
    return 1;
}
int ReqSetStringMsg(lua_State* L) {
    Req(L).SetStringMsg(ArgString(L, 2));
    return 0;
}
int ReqSetJsonMsg(lua_State* L) {
    auto& r = Req(L);
    // Parsing with exceptions turned off gives a discarded value on bad text, which the next line
    // turns into a script error.
    const auto j = nlohmann::json::parse(ArgString(L, 2), nullptr, false);
    if (j.is_discarded()) throw LuaError("json text expected");
    r.SetJsonMsg(j);
    return 0;
}
int ReqUrl(lua_State* L) {
    PushString(L, Req(L).UrlWithQueries());
    return 1;
}
int ReqEncode(lua_State* L) {
    PushString(L, Req(L).EncodeQueries());
    return 1;
}
// Works without a request object: its three strings start at index 1, so scripts call it with a
// dot and not a colon. ReqNormalize is called the same way.
int ReqCombine(lua_State* L) {
    PushString(L, orn::HttpRequest::CombineUrl(ArgString(L, 1), ArgString(L, 2), ArgString(L, 3)));
    return 1;
}
int ReqNormalize(lua_State* L) {
    PushString(L, orn::HttpRequest::NormaliazeUri(ArgString(L, 1)));
    return 1;
}
int ReqIsHttps(lua_State* L) {
    lua_pushboolean(L, Req(L).IsHttps());
    return 1;
}

// ---- Orn.StreamMsg (value as a byte buffer)

int MsgNew(lua_State* L) {
    auto m = std::make_shared<orn::StreamMsg>();
    if (lua_gettop(L) >= 1) m->Op = static_cast<std::int32_t>(ArgInt(L, 1));
    if (lua_gettop(L) >= 2) {
        const std::string v = ArgString(L, 2);
        m->Value.assign(v.begin(), v.end());
    }
    PushOwned(L, kStreamMsg, m);
    return 1;
}
int MsgOp(lua_State* L) {
    lua_pushnumber(L, Check<orn::StreamMsg>(L, 1, kStreamMsg)->Op);
    return 1;
}
int MsgSetOp(lua_State* L) {
    Check<orn::StreamMsg>(L, 1, kStreamMsg)->Op = static_cast<std::int32_t>(ArgInt(L, 2));
    return 0;
}
int MsgValue(lua_State* L) {
    const auto& v = Check<orn::StreamMsg>(L, 1, kStreamMsg)->Value;
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    return 1;
}
int MsgSetValue(lua_State* L) {
    auto* m = Check<orn::StreamMsg>(L, 1, kStreamMsg);
    const std::string v = ArgString(L, 2);
    m->Value.assign(v.begin(), v.end());
    return 0;
}
// A static call with the op at index 1 and the text at index 2. A nil text is passed as "no
// value", which differs from an empty string. If no message comes back, the script gets nil.
int MsgFromString(lua_State* L) {
    auto m = orn::StreamMsg::FromStringValue(static_cast<std::int32_t>(ArgInt(L, 1)),
                                             lua_isnil(L, 2) ? std::nullopt
                                                             : std::optional<std::string>(ArgString(L, 2)));
    if (!m) return lua_pushnil(L), 1;
    PushOwned(L, kStreamMsg, std::shared_ptr<orn::StreamMsg>(std::move(m)));
    return 1;
}
// The JSON arrives as text in argument 2 and is parsed before the op in argument 1 is read. Bad
// JSON is an error, while a message that could not be made gives nil.
int MsgFromJson(lua_State* L) {
    const auto j = nlohmann::json::parse(ArgString(L, 2), nullptr, false);
    if (j.is_discarded()) throw LuaError("json text expected");
    auto m = orn::StreamMsg::FromJsonValue(static_cast<std::int32_t>(ArgInt(L, 1)), j);
    if (!m) return lua_pushnil(L), 1;
    PushOwned(L, kStreamMsg, std::shared_ptr<orn::StreamMsg>(std::move(m)));
    return 1;
}
// Fills an existing message from bytes and returns the success flag instead of raising an error.
// The span only views the local string, which is why the string is named and outlives the call.
int MsgDeserialize(lua_State* L) {
    auto* m = Check<orn::StreamMsg>(L, 1, kStreamMsg);
    const std::string b = ArgString(L, 2);
    lua_pushboolean(L, m->Deserialize(std::span<const std::uint8_t>(
                           reinterpret_cast<const std::uint8_t*>(b.data()), b.size())));
    return 1;
}
int MsgSerialize(lua_State* L) {
    const auto b = Check<orn::StreamMsg>(L, 1, kStreamMsg)->Serialize();
    lua_pushlstring(L, reinterpret_cast<const char*>(b.data()), b.size());
    return 1;
}
int MsgStringValue(lua_State* L) {
    PushString(L, Check<orn::StreamMsg>(L, 1, kStreamMsg)->StringValue());
    return 1;
}

// ---- Orn.Game.LuaProxy

int PushList(lua_State* L, const std::vector<std::string>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (std::size_t i = 0; i < v.size(); ++i) {
        PushString(L, v[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}
int ProxyGameFiles(lua_State* L) {
    return PushList(L, LuaProxy::GetLuaGameFiles(ArgString(L, 1)));
}
int ProxyGameFilesRec(lua_State* L) {
    return PushList(L, LuaProxy::GetLuaGameFilesRecursively(ArgString(L, 1)));
}
int ProxyCoreFiles(lua_State* L) {
    return PushList(L, LuaProxy::GetLuaCoreFiles(ArgString(L, 1)));
}
int ProxyCoreFilesRec(lua_State* L) {
    return PushList(L, LuaProxy::GetLuaCoreFilesRecursively(ArgString(L, 1)));
}

// ---- Orn.Game.LuaAssetLoader

int LoaderLoad(lua_State* L) {
    const std::string name = ArgString(L, 1);
    ArgFunction(L, 2);
    LuaAssetLoader::LoadAsset(name, std::make_shared<LuaRef>(L, 2));
    return 0;
}
int LoaderClear(lua_State*) {
    LuaAssetLoader::Clear();
    return 0;
}
// Gives only the record names, in list order, as a new table; editing that table does not affect
// the loader.
int LoaderDic(lua_State* L) {
    const auto& dic = LuaAssetLoader::creatorDic();
    lua_createtable(L, static_cast<int>(dic.size()), 0);
    for (std::size_t i = 0; i < dic.size(); ++i) {
        PushString(L, dic[i]->Name);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}
// The new value is at index 1, because a static property has no object in front of it; setters on
// objects read theirs from index 2.
int LoaderSetDic(lua_State* L) {
    // Only emptying: the list's records are made by LoadAsset.
    if (!lua_isnil(L, 1) && !(lua_istable(L, 1) && lua_objlen(L, 1) == 0))
        throw LuaError("creatorDic can only be emptied");
    LuaAssetLoader::Clear();
    return 0;
}
int LoaderCount(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(LuaAssetLoader::creatorDic().size()));
    return 1;
}

// ---- pushers for values handed to scripts

void PushFrame(lua_State* L, const std::any& v) {
    PushWeak(L, kFrame, std::any_cast<orn::GUIFrame*>(v));
}
void PushResponse(lua_State* L, const std::any& v) {
    const auto* r = std::any_cast<orn::HttpResponse*>(v);
    if (r == nullptr) return lua_pushnil(L);
    PushOwned(L, kResponse, std::make_shared<orn::HttpResponse>(*r)); // a script may keep its copy
}
// Copies the request, so fields a script sets on the pushed object do not reach the request that
// C++ is working on. A null pointer gives nil.
void PushRequest(lua_State* L, const std::any& v) {
    const auto* r = std::any_cast<orn::HttpRequest*>(v);
    if (r == nullptr) return lua_pushnil(L);
    PushOwned(L, kRequest, std::make_shared<orn::HttpRequest>(*r));
}
// Builds a separate message from the op and the value, so a script may keep it after the caller's
// message is gone.
void PushStreamMsg(lua_State* L, const std::any& v) {
    const auto* m = std::any_cast<orn::StreamMsg*>(v);
    if (m == nullptr) return lua_pushnil(L);
    PushOwned(L, kStreamMsg, std::make_shared<orn::StreamMsg>(m->Op, m->Value));
}
void PushAssetHandle(lua_State* L, const std::any& v) {
    auto* h = std::any_cast<orn::IAssetHandle*>(v);
    if (h == nullptr) return lua_pushnil(L);
    // Must come before the shared pointer is built, because its deleter calls Release once when
    // the last owner goes. Without this call that Release would give back a reference held by
    // someone else.
    h->AddRef(); // held while the script holds it
    PushOwned(L, "Orn.AssetRef",
              std::shared_ptr<void>(h, [](void* p) { static_cast<orn::IAssetHandle*>(p)->Release(); }), h);
}

// Pushers are stored per process and not per machine, while Bind runs for each machine, hence the
// once flag.
void RegisterPushers() {
    static std::once_flag once;
    std::call_once(once, [] {
        AddAnyPusher<orn::GUIFrame*>(&PushFrame);
        AddAnyPusher<orn::HttpResponse*>(&PushResponse);
        AddAnyPusher<orn::HttpRequest*>(&PushRequest);
        AddAnyPusher<orn::StreamMsg*>(&PushStreamMsg);
        AddAnyPusher<orn::IAssetHandle*>(&PushAssetHandle);
        DeclareBase(kLuaFrameLogic, kFrameLogic);
    });
}

// The layer names of GUIFrameLayerType.
template <int I> int LayerName(lua_State* L) {
    static constexpr const char* names[] = {
        orn::GUIFrameLayerType::UI_BACKGROUND, orn::GUIFrameLayerType::UI_PANEL,
        orn::GUIFrameLayerType::UI_DOCK,       orn::GUIFrameLayerType::UI_FLOATING_PANEL,
        orn::GUIFrameLayerType::UI_SCENE,      orn::GUIFrameLayerType::UI_POPUP,
        orn::GUIFrameLayerType::UI_GAME_CORE,  orn::GUIFrameLayerType::UI_DIALOG,
        orn::GUIFrameLayerType::UI_GLOBAL,     orn::GUIFrameLayerType::UI_FOREGROUND};
    lua_pushstring(L, names[I]);
    return 1;
}

// The machine closes: the listeners it set on managers that still live are taken off.
int DropListeners(lua_State* L) {
    auto* s = static_cast<ScriptListeners*>(lua_touserdata(L, 1));
    if (s == nullptr) return 0;
    orn::App* app = orn::App::Instance();
    // An id of 0 means no listener was set. The clock pointer is compared before it is used, so a
    // clock that was replaced is left alone.
    if (app != nullptr && s->clock != nullptr && s->clock == app->GetClock() && s->clockUpdate != 0)
        s->clock->RemoveOnUpdate(s->clockUpdate);
    orn::GUIMgr* gui = orn::GUIMgr::Instance();
    if (gui != nullptr && s->frameMgr == &gui->GUIFrameMgr() && s->frameState != 0)
        s->frameMgr->RemoveStateChangedHandler(s->frameState);
    for (auto& [router, ids] : s->stream) {
        // A router that is neither the current push router nor the current chat router may already
        // be destroyed, so its entry is skipped without touching it.
        if (router != LuaProxy::PushRouter() && router != LuaProxy::ChatRouter()) continue;
        for (auto id : ids)
            if (id != 0) router->RemoveListener(id);
    }
    for (auto& [router, ops] : s->handlers) {
        if (router != LuaProxy::PushRouter() && router != LuaProxy::ChatRouter()) continue;
        // Handlers are removed by op together with the store's address, so s must still be the
        // same object at this point.
        for (auto op : ops)
            router->UnRegisterMsgHandler(op, s);
    }
    // The store was built with placement new inside Lua's memory. Lua frees only the raw block, so
    // the destructor has to be called by hand, and last, because the loops above still read its
    // members.
    s->~ScriptListeners();
    return 0;
}

// ---- Orn.Game.AppDef (read-only, but the interface layout prefab; the signing secret is not exposed)

template <auto Ptr> int DefString(lua_State* L) {
    PushString(L, *Ptr);
    return 1;
}
template <auto Ptr> int DefBool(lua_State* L) {
    lua_pushboolean(L, *Ptr ? 1 : 0);
    return 1;
}
template <auto Ptr> int DefInt(lua_State* L) {
    lua_pushnumber(L, *Ptr);
    return 1;
}
// For values that are computed: the function runs on each read, so nothing is cached. DefTest does
// the same for yes-or-no functions.
template <auto Fn> int DefCall(lua_State* L) {
    PushString(L, Fn());
    return 1;
}
template <auto Fn> int DefTest(lua_State* L) {
    lua_pushboolean(L, Fn() ? 1 : 0);
    return 1;
}
// The value itself is the template argument, so it is fixed at compile time and suits only
// constants.
template <auto V> int DefConst(lua_State* L) {
    lua_pushnumber(L, V);
    return 1;
}
int DefShadowBattle(lua_State* L) {
    lua_pushnumber(L, AppDef::ShadowDistanceInBattle);
    return 1;
}
int DefShadowHome(lua_State* L) {
    lua_pushnumber(L, AppDef::ShadowDistanceInHome);
    return 1;
}
int DefUiPrefab(lua_State* L) {
    PushString(L, AppDef::uiLayerConfigPrefab);
    return 1;
}
// The only setter in this group. It reads index 1, since the property is static and has no object
// in front of the value.
int DefSetUiPrefab(lua_State* L) {
    AppDef::uiLayerConfigPrefab = ArgString(L, 1);
    return 0;
}
// Builds a new table on each read, so a script that writes to it changes only its own copy and not
// AppConf. The four fields are copied one by one, and a field added to AppConf stays hidden from
// scripts until it is added here.
int DefAppConf(lua_State* L) {
    const auto& c = AppDef::AppConf;
    lua_createtable(L, 0, 4);
    lua_pushboolean(L, c.IsDebug);
    lua_setfield(L, -2, "IsDebug");
    PushString(L, c.Environment);
    lua_setfield(L, -2, "Environment");
    lua_pushboolean(L, c.EnableEnet);
    lua_setfield(L, -2, "EnableEnet");
    lua_pushboolean(L, c.EnableLua);
    lua_setfield(L, -2, "EnableLua");
    return 1;
}
int DefInit(lua_State*) {
    AppDef::Init();
    return 0;
}
int DefPushProvider(lua_State* L) {
    PushString(L, AppDef::PushNotificationProvider);
    return 1;
}

// An entry without a third element has no setter, which makes it read-only. The layout prefab
// appears under two spellings over one getter: uiLayerConfigPrefab can be written,
// UILayerConfigPrefab cannot.
std::vector<Property> AppDefStatics() {
    return {
        {"uiLayerConfigPrefab", &DefUiPrefab, &DefSetUiPrefab},
        {"AppId", &DefString<&AppDef::AppId>},
        {"AppConf", &DefAppConf},
        {"Version", &DefString<&AppDef::Version>},
        {"Commit", &DefString<&AppDef::Commit>},
        {"Channel", &DefString<&AppDef::Channel>},
        {"Env", &DefString<&AppDef::Env>},
        {"IsProd", &DefTest<&AppDef::IsProd>},
        {"IsDev", &DefTest<&AppDef::IsDev>},
        {"IsReview", &DefTest<&AppDef::IsReview>},
        {"TargetFps", &DefConst<AppDef::TargetFps>},
        {"TargetFrameTime", &DefConst<AppDef::TargetFrameTime>},
        {"IsDebug", &DefBool<&AppDef::IsDebug>},
        {"IsRelease", &DefTest<&AppDef::IsRelease>},
        {"ServerUrl", &DefString<&AppDef::ServerUrl>},
        {"HttpsCertsPro", &DefBool<&AppDef::HttpsCertsPro>},
        {"HeartBeatPeriod", &DefInt<&AppDef::HeartBeatPeriod>},
        {"Authenticator", &DefString<&AppDef::Authenticator>},
        {"GlobalShaderVariantsPrefab", &DefString<&AppDef::GlobalShaderVariantsPrefab>},
        {"ShadowDistanceInBattle", &DefShadowBattle},
        {"ShadowDistanceInHome", &DefShadowHome},
        {"UILayerConfigPrefab", &DefUiPrefab},
        {"DiscoveryPort", &DefConst<AppDef::DiscoveryPort>},
        {"DiscoveryClientPort", &DefConst<AppDef::DiscoveryClientPort>},
        {"LuaDir", &DefCall<&AppDef::LuaDir>},
        {"BindingLuaDir", &DefCall<&AppDef::BindingLuaDir>},
        {"LuaCoreBundle", &DefString<&AppDef::LuaCoreBundle>},
        {"LuaCoreLocalPath", &DefCall<&AppDef::LuaCoreLocalPath>},
        {"LuaGameBundle", &DefString<&AppDef::LuaGameBundle>},
        {"LuaGameLocalPath", &DefCall<&AppDef::LuaGameLocalPath>},
        {"CacheAssetFolder", &DefString<&AppDef::CacheAssetFolder>},
        {"CacheAssetIndexFile", &DefString<&AppDef::CacheAssetIndexFile>},
        {"EnableOta", &DefBool<&AppDef::EnableOta>},
        {"OtaAssetMapFile", &DefString<&AppDef::OtaAssetMapFile>},
        {"OtaBundleMapFile", &DefString<&AppDef::OtaBundleMapFile>},
        {"StreamAssetMapFile", &DefString<&AppDef::StreamAssetMapFile>},
        {"StreamBundleMapFile", &DefString<&AppDef::StreamBundleMapFile>},
        {"CheckSumFile", &DefString<&AppDef::CheckSumFile>},
        {"AsyncLoadAsset", &DefBool<&AppDef::AsyncLoadAsset>},
        {"SkipBundle", &DefBool<&AppDef::SkipBundle>},
        {"BundleRootPath", &DefCall<&AppDef::BundleRootPath>},
        {"CacheFolder", &DefString<&AppDef::CacheFolder>},
        {"CacheStreamRes", &DefBool<&AppDef::CacheStreamRes>},
        {"StreamResUrl", &DefString<&AppDef::StreamResUrl>},
        {"OtaResUrl", &DefString<&AppDef::OtaResUrl>},
        {"UseWWWDownload", &DefBool<&AppDef::UseWWWDownload>},
        {"MetadataDefaultRefreshPeriod", &DefInt<&AppDef::MetadataDefaultRefreshPeriod>},
        {"EnableExceptionReport", &DefBool<&AppDef::EnableExceptionReport>},
        {"PushNotificationProvider", &DefPushProvider},
        {"UseLogService", &DefBool<&AppDef::UseLogService>},
    };
}

// Built on the first call and reused for later machines. Each entry gives the class name, the
// constructor or null when scripts cannot create one, the methods, the object properties and the
// static properties, in that order; a swapped pair of lists can still compile, so keep empty
// braces in place.
const std::vector<ClassDef>& Classes() {
    static const std::vector<ClassDef> defs = [] {
        std::vector<ClassDef> d;
        d.push_back({kDelegate, nullptr, {{"Invoke", &DelegateInvoke}}, {{"Type", &DelegateType}}, {}, {}});
        d.push_back(
            {kDic,
             &DicNew,
             {{"Add", &DicAdd},
              {"Clear", &DicClear},
              {"ContainsKey", &DicContainsKey},
              {"ContainsValue", &DicContainsValue},
              {"Remove", &DicRemove},
              {"TryGetValue", &DicTryGetValue},
              {"GetEnumerator", &DicEnumerator},
              {"get_Item", &DicGet},
              {"set_Item", &DicSet},
              {"GetObjectData", &NotSupported},
              {"OnDeserialization", &NotSupported}},
             {{"Count", &DicCount}, {"Comparer", &DicComparer}, {"Keys", &DicKeys}, {"Values", &DicValues}},
             {},
             {}});
        d.push_back({"Orn.Logger",
                     nullptr,
                     {{"Init", &LogInit},
                      {"LogMsg", &LogMsg},
                      {"LogWarning", &LogWarning},
                      {"LogError", &LogError},
                      {"LogException", &LogExceptionText<orn::Logger::LogLevel::Exception>},
                      {"LogExceptionAsError", &LogExceptionText<orn::Logger::LogLevel::Error>},
                      {"LogExceptionAsWarning", &LogExceptionText<orn::Logger::LogLevel::Warning>},
                      {"LogExceptionAsMsg", &LogExceptionText<orn::Logger::LogLevel::Msg>},
                      {"Log", &LogAt},
                      {"GenExceptionLog", &GenExceptionLog}},
                     {},
                     {{"Level", &LogLevel},
                      {"TraceType", &LogTraceType},
                      // Read-only: a script could otherwise silence reports.
                      {"LogEvent", &NilGetter},
                      {"LogWithoutStackEvent", &NilGetter}},
                     {}});
        // Shared by the EventMgr class and the bus tag, which works because these methods reach
        // their manager through BusAt, and that accepts either class.
        const std::vector<Member> busMethods = {{"Start", &Noop},
                                                {"Shutdown", &Noop},
                                                {"RegisterHandler", &EventMgrRegister},
                                                {"UnRegisterHandler", &EventMgrUnRegister},
                                                {"EmitEvent", &EventMgrEmit}};
        d.push_back({kEventMgr, &EventMgrNew, busMethods, {}, {}, {}});
        d.push_back({kBus, nullptr, busMethods, {}, {}, {}});
        d.push_back({kResponse,
                     nullptr,
                     {{"Deserialize", &RespDeserialize}, {"StringMsg", &RespStringMsg}},
                     {{"OK", &RespOK},
                      {"IsHttpError", &RespIsHttpError},
                      {"IsNetworkError", &RespIsNetworkError},
                      {"IsUnknownError", &RespIsUnknownError},
                      {"ErrorCode", &RespErrorCode, &RespSetErrorCode},
                      {"HttpCode", &RespHttpCode, &RespSetHttpCode},
                      {"Data", &RespData, &RespSetData}},
                     {},
                     {}});
        d.push_back({kRequest,
                     nullptr,
                     {{"GetUserData", &ReqGetUserData},
                      {"Serialize", &ReqSerialize},
                      {"SetStringMsg", &ReqSetStringMsg},
                      {"SetJsonMsg", &ReqSetJsonMsg},
                      {"UrlWithQueries", &ReqUrl},
                      {"EncodeQueries", &ReqEncode},
                      {"CombineUrl", &ReqCombine},
                      {"NormaliazeUri", &ReqNormalize}},
                     {{"IsHttps", &ReqIsHttps},
                      {"Scheme", &ReqSchemeGet, &ReqSchemeSet},
                      {"Host", &ReqHostGet, &ReqHostSet},
                      {"Uri", &ReqUriGet, &ReqUriSet},
                      {"Method", &ReqMethodGet, &ReqMethodSet},
                      {"Timeout", &ReqTimeout, &ReqSetTimeout},
                      {"Gzip", &ReqGzip, &ReqSetGzip},
                      {"BodyType", &ReqBodyType, &ReqSetBodyType},
                      {"Queries", &ReqQueries, &ReqSetQueries},
                      {"UserData", &ReqUserData, &ReqSetUserData},
                      {"Handler", &ReqHandler, &ReqSetHandler},
                      {"Data", &ReqData, &ReqSetData}},
                     {},
                     {}});
        d.push_back({kStreamMsg,
                     &MsgNew,
                     {{"StringValue", &MsgStringValue},
                      {"FromJsonValue", &MsgFromJson},
                      {"FromStringValue", &MsgFromString},
                      {"Deserialize", &MsgDeserialize},
                      {"Serialize", &MsgSerialize}},
                     {{"Op", &MsgOp, &MsgSetOp}, {"Value", &MsgValue, &MsgSetValue}},
                     {},
                     {}});
        d.push_back({"Orn.Game.LuaProxy",
                     nullptr,
                     {{"GetLuaGameFiles", &ProxyGameFiles},
                      {"GetLuaGameFilesRecursively", &ProxyGameFilesRec},
                      {"GetLuaCoreFiles", &ProxyCoreFiles},
                      {"GetLuaCoreFilesRecursively", &ProxyCoreFilesRec}},
                     {},
                     {{"HttpRouter", &ProxyHttpRouter},
                      {"PushRouter", &ProxyPushRouter},
                      {"ChatRouter", &ProxyChatRouter}},
                     {}});
        // Appends further classes to the same list, so they are registered in the same loop in
        // Bind.
        AddAppClasses(d);
        d.push_back({"Orn.Game.LuaAssetLoader",
                     nullptr,
                     {{"LoadAsset", &LoaderLoad}, {"Clear", &LoaderClear}},
                     {},
                     {{"Count", &LoaderCount}, {"creatorDic", &LoaderDic, &LoaderSetDic}},
                     {}});
        d.push_back({"Orn.Game.AppDef", nullptr, {{"Init", &DefInit}}, {}, AppDefStatics(), {"Secret"}});
        return d;
    }();
    return defs;
}

} // namespace

// Bind must have run on this machine first, otherwise there is no store and this throws. The
// userdata is popped before it is used, but the registry still holds it, so the returned reference
// stays valid until the machine closes.
ScriptListeners& ListenersOf(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, "skarn.listeners");
    auto* s = static_cast<ScriptListeners*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (s == nullptr) throw LuaError("no listener store");
    return *s;
}

// The first use for a router creates its entry with three zeros. Zero means "no listener", which
// is what DropListeners tests before removing one. The result is a reference, so ids written to it
// are stored directly.
std::array<std::uint64_t, 3>& StreamListenerIds(lua_State* L, orn::StreamMsgRouter* r) {
    return ListenersOf(L).stream[r];
}

// A null type accepts any delegate; otherwise the delegate's type name must match exactly. The
// result is a shared owner, so the caller can keep the delegate after the Lua value is collected.
LuaDelegatePtr CheckDelegateAt(lua_State* L, int idx, const char* type) {
    Check<LuaDelegate>(L, idx, kDelegate);
    auto d = std::static_pointer_cast<LuaDelegate>(OwnerOf(L, idx));
    if (!d) throw LuaError("delegate expected");
    if (type != nullptr && d->Type() != type) throw LuaError(std::string(type) + " expected");
    return d;
}

// Pushes only the tag and looks nothing up, so it succeeds even with no game manager. The error
// then comes from BusAt, when the bus is used.
void PushGameBus(lua_State* L) {
    PushUnchecked(L, kBus, &kGameBus);
}
void PushFrameBus(lua_State* L) {
    PushUnchecked(L, kBus, &kFrameBus);
}

int PushHttpRouter(lua_State* L) {
    if (LuaProxy::HttpRouter() == nullptr) return lua_pushnil(L), 1;
    PushUnchecked(L, kHttpRouter, &kHttpKind);
    return 1;
}

// Checks that argument 1 is a router object but ignores the tag's value, as there is only one HTTP
// router. The reference is valid for the current call and should not be stored, since the router
// may be replaced later.
orn::HttpRouter& LiveHttpRouter(lua_State* L) {
    Check<RouterKind>(L, 1, kHttpRouter);
    orn::HttpRouter* r = LuaProxy::HttpRouter();
    if (r == nullptr) throw LuaError("object destroyed");
    return *r;
}

// May return null when the router does not exist at the moment. It does not throw for that, so
// callers must test the result, as StreamKeepLive does.
orn::StreamMsgRouter* StreamRouterAt(lua_State* L, int idx) {
    const RouterKind k = *Check<RouterKind>(L, idx, kStreamRouter);
    return k == RouterKind::Push ? LuaProxy::PushRouter() : LuaProxy::ChatRouter();
}

int StreamKeepLive(lua_State* L) {
    orn::StreamMsgRouter* r = StreamRouterAt(L, 1);
    if (r == nullptr) throw LuaError("object destroyed");
    lua_pushboolean(L, r->KeepLive ? 1 : 0);
    return 1;
}

std::vector<Property> HttpRouterProps() {
    // Where requests go, and with which credentials, is not the scripts' to change: read-only.
    return {{"Owner", &RouterOwner, &RouterSetOwner},
            {"ServerUrl", &RouterServerUrl},
            {"Scheme", &RouterScheme},
            {"Host", &RouterHost},
            {"HttpRequestFactoty", &NilGetter},
            {"HttpResponseFactoty", &NilGetter}};
}

std::vector<Property> LayerTypeStatics() {
    return {{"UI_BACKGROUND", &LayerName<0>},     {"UI_PANEL", &LayerName<1>},  {"UI_DOCK", &LayerName<2>},
            {"UI_FLOATING_PANEL", &LayerName<3>}, {"UI_SCENE", &LayerName<4>},  {"UI_POPUP", &LayerName<5>},
            {"UI_GAME_CORE", &LayerName<6>},      {"UI_DIALOG", &LayerName<7>}, {"UI_GLOBAL", &LayerName<8>},
            {"UI_FOREGROUND", &LayerName<9>}};
}

void OrnLuaBindler::Bind(lua_State* L) const {
    RegisterPushers();
    lua_getfield(L, LUA_REGISTRYINDEX, "skarn.listeners");
    // A second Bind on the same machine keeps the existing store. Replacing it would lose the ids
    // needed to take the earlier listeners off.
    const bool hasStore = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!hasStore) {
        void* ud = lua_newuserdata(L, sizeof(ScriptListeners));
        // The object is constructed before the metatable with __gc is attached, so DropListeners
        // never sees raw memory.
        new (ud) ScriptListeners();
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, &DropListeners);
        lua_setfield(L, -2, "__gc");
        lua_setmetatable(L, -2);
        // Storing it in the registry keeps the collector away from it until the machine closes,
        // and pops it from the stack.
        lua_setfield(L, LUA_REGISTRYINDEX, "skarn.listeners");
    }
    for (const auto& def : Classes())
        RegisterClass(L, def);
    // The type name is passed twice, as the name scripts call and as the extra value that
    // MakeDelegate reads back to know which delegate to build.
    for (const auto& type : OrnLuaDelegateCreator::Types())
        RegisterFunction(L, type.c_str(), &MakeDelegate, type.c_str());
    // Leaves the module table on the stack while the loop fills it with name and value pairs; the
    // pop after the loop restores the stack to where it was.
    PushModule(L, "Orn.Game.Cs2LuaEvent");
    for (const Cs2LuaEvent::Entry& e : Cs2LuaEvent::ALL) {
        lua_pushstring(L, e.value);
        lua_setfield(L, -2, e.name);
    }
    lua_pop(L, 1);
}

} // namespace skarn
