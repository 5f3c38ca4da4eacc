#include "game/startup/script/OrnLuaBindler.h"

#include <any>
#include <map>
#include <memory>
#include <mutex>

#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/startup/script/LuaApi.h"
#include "game/startup/script/LuaAssetLoader.h"
#include "game/startup/script/LuaBinding.h"
#include "game/startup/script/LuaDelegate.h"
#include "game/startup/script/LuaEventNames.h"
#include "game/startup/script/LuaGUIFrameLogic.h"
#include "game/startup/script/LuaProxy.h"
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
constexpr const char* kAssetRef = "Orn.AssetRef";

using Dic = std::map<std::string, std::string>;

// ---- delegates

LuaDelegatePtr CheckDelegate(lua_State* L, int idx) {
    Check<LuaDelegate>(L, idx, kDelegate);
    return std::static_pointer_cast<LuaDelegate>(OwnerOf(L, idx));
}

int MakeDelegate(lua_State* L) {
    ArgFunction(L, 1);
    const std::string type = lua_tostring(L, lua_upvalueindex(2));
    auto d = OrnLuaDelegateCreator().CreateDelegate(type, std::make_shared<LuaRef>(L, 1));
    if (!d) throw LuaError("cannot make delegate " + type);
    PushOwned(L, kDelegate, d);
    return 1;
}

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
void Pin(const LuaDelegatePtr& d) {
    auto& e = Pinned()[d.get()];
    e.first++;
    e.second = d;
}
void Unpin(LuaDelegate* d) {
    auto it = Pinned().find(d);
    if (it != Pinned().end() && --it->second.first <= 0) Pinned().erase(it);
}

// ---- System.Collections.Generic.Str2StrDic

int DicNew(lua_State* L) {
    PushOwned(L, kDic, std::make_shared<Dic>());
    return 1;
}
int DicAdd(lua_State* L) {
    auto* d = Check<Dic>(L, 1, kDic);
    std::string k = ArgString(L, 2);
    if (d->count(k) != 0) throw LuaError("An item with the same key has already been added: " + k);
    (*d)[k] = ArgString(L, 3);
    return 0;
}
int DicGet(lua_State* L) {
    auto* d = Check<Dic>(L, 1, kDic);
    auto it = d->find(ArgString(L, 2));
    if (it == d->end()) throw LuaError("key not found");
    PushString(L, it->second);
    return 1;
}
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
int DicList(lua_State* L, bool keys) {
    auto* d = Check<Dic>(L, 1, kDic);
    lua_createtable(L, static_cast<int>(d->size()), 0);
    int i = 0;
    for (const auto& [k, v] : *d) {
        PushString(L, keys ? k : v);
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}
int DicKeys(lua_State* L) { return DicList(L, true); }
int DicValues(lua_State* L) { return DicList(L, false); }
int DicEnumerator(lua_State* L) {
    // A snapshot table {key = value}, for pairs().
    auto* d = Check<Dic>(L, 1, kDic);
    lua_createtable(L, 0, static_cast<int>(d->size()));
    for (const auto& [k, v] : *d) {
        PushString(L, k);
        PushString(L, v);
        lua_rawset(L, -3);
    }
    return 1;
}
int DicComparer(lua_State* L) {
    lua_pushliteral(L, "ordinal");
    return 1;
}
int NotSupported(lua_State*) { throw LuaError("not supported"); }

// ---- Orn.Logger

int LogMsg(lua_State* L) {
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
int LogLevel(lua_State* L) {
    lua_pushnumber(L, static_cast<int>(orn::Logger::Level()));
    return 1;
}
int LogTraceType(lua_State* L) {
    lua_pushnumber(L, static_cast<int>(orn::Logger::TraceType()));
    return 1;
}
int NilGetter(lua_State* L) {
    lua_pushnil(L);
    return 1;
}

// ---- Orn.EventMgr

void RunScriptHandler(void* ctx, const orn::Event& e) {
    auto* d = static_cast<LuaDelegate*>(ctx);
    std::any body;
    if (const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e)) body = g->body;
    d->Invoke({std::any(e.Name()), body});
}

int EventMgrNew(lua_State* L) {
    PushOwned(L, kEventMgr, std::make_shared<orn::EventMgr>());
    return 1;
}
int EventMgrRegister(lua_State* L) {
    auto* mgr = Check<orn::EventMgr>(L, 1, kEventMgr);
    const std::string name = ArgString(L, 2);
    auto d = CheckDelegate(L, 3);
    if (d->Type() != "Orn.EventMgr.EventHandler") throw LuaError("Orn.EventMgr.EventHandler expected");
    Pin(d);
    mgr->RegisterHandler(name, orn::EventMgr::EventHandler(d.get(), &RunScriptHandler));
    return 0;
}
int EventMgrUnRegister(lua_State* L) {
    auto* mgr = Check<orn::EventMgr>(L, 1, kEventMgr);
    const std::string name = ArgString(L, 2);
    auto d = CheckDelegate(L, 3);
    mgr->UnRegisterHandler(name, orn::EventMgr::EventHandler(d.get(), &RunScriptHandler));
    Unpin(d.get());
    return 0;
}
int EventMgrEmit(lua_State* L) {
    auto* mgr = Check<orn::EventMgr>(L, 1, kEventMgr);
    orn::GeneralEvent e(ArgString(L, 2), ToAny(L, 3));
    mgr->EmitEvent(e);
    return 0;
}
int Noop(lua_State*) { return 0; }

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
int RespData(lua_State* L) {
    const auto& d = Check<orn::HttpResponse>(L, 1, kResponse)->Data;
    if (!d)
        lua_pushnil(L);
    else
        lua_pushlstring(L, reinterpret_cast<const char*>(d->data()), d->size());
    return 1;
}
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
int RespStringMsg(lua_State* L) {
    PushString(L, Check<orn::HttpResponse>(L, 1, kResponse)->StringMsg());
    return 1;
}

// ---- Orn.HttpRequest (the members scripts read in a handler)

int ReqUri(lua_State* L) {
    PushString(L, Check<orn::HttpRequest>(L, 1, kRequest)->Uri);
    return 1;
}
int ReqMethod(lua_State* L) {
    PushString(L, Check<orn::HttpRequest>(L, 1, kRequest)->Method);
    return 1;
}
int ReqHost(lua_State* L) {
    PushString(L, Check<orn::HttpRequest>(L, 1, kRequest)->Host);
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
int MsgStringValue(lua_State* L) {
    PushString(L, Check<orn::StreamMsg>(L, 1, kStreamMsg)->StringValue());
    return 1;
}

// ---- routers: resolved on every use, so a replaced router is never reached through a stale pointer

enum class RouterKind { Http, Push, Chat };
RouterKind kHttpKind = RouterKind::Http, kPushKind = RouterKind::Push, kChatKind = RouterKind::Chat;

orn::HttpRouter& LiveHttpRouter(lua_State* L) {
    Check<RouterKind>(L, 1, kHttpRouter);
    orn::HttpRouter* r = LuaProxy::HttpRouter();
    if (r == nullptr) throw LuaError("object destroyed");
    return *r;
}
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
int ProxyHttpRouter(lua_State* L) {
    if (LuaProxy::HttpRouter() == nullptr) return lua_pushnil(L), 1;
    PushUnchecked(L, kHttpRouter, &kHttpKind);
    return 1;
}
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
int StreamRouterKeepLive(lua_State* L) {
    const RouterKind k = *Check<RouterKind>(L, 1, kStreamRouter);
    lua_pushboolean(L, (k == RouterKind::Push ? LuaProxy::PushRouter() : LuaProxy::ChatRouter()) != nullptr);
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
int ProxyGameFiles(lua_State* L) { return PushList(L, LuaProxy::GetLuaGameFiles(ArgString(L, 1))); }
int ProxyGameFilesRec(lua_State* L) { return PushList(L, LuaProxy::GetLuaGameFilesRecursively(ArgString(L, 1))); }
int ProxyCoreFiles(lua_State* L) { return PushList(L, LuaProxy::GetLuaCoreFiles(ArgString(L, 1))); }
int ProxyCoreFilesRec(lua_State* L) { return PushList(L, LuaProxy::GetLuaCoreFilesRecursively(ArgString(L, 1))); }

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
int LoaderCount(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(LuaAssetLoader::creatorDic().size()));
    return 1;
}

// ---- frames

int FrameState(lua_State* L) {
    lua_pushnumber(L, static_cast<int>(Check<orn::GUIFrame>(L, 1, kFrame)->State()));
    return 1;
}
int FrameIsRootLoaded(lua_State* L) {
    lua_pushboolean(L, Check<orn::GUIFrame>(L, 1, kFrame)->IsRootLoaded());
    return 1;
}
int FrameId(lua_State* L) {
    const auto& info = Check<orn::GUIFrame>(L, 1, kFrame)->FrameInfo();
    if (info)
        PushString(L, info->ID);
    else
        lua_pushnil(L);
    return 1;
}
int FrameUpdate(lua_State* L) {
    Check<orn::GUIFrame>(L, 1, kFrame)->Update();
    return 0;
}
int LuaLogicNew(lua_State* L) {
    PushOwned(L, kLuaFrameLogic, std::make_shared<LuaGUIFrameLogic>());
    return 1;
}
int LogicOwner(lua_State* L) {
    PushWeak(L, kFrame, Check<orn::GUIFrameLogic>(L, 1, kFrameLogic)->Owner());
    return 1;
}

int AssetRefName(lua_State* L) {
    PushString(L, Check<orn::IAssetHandle>(L, 1, kAssetRef)->Name());
    return 1;
}

// ---- pushers for values handed to scripts

void PushFrame(lua_State* L, const std::any& v) { PushWeak(L, kFrame, std::any_cast<orn::GUIFrame*>(v)); }
void PushResponse(lua_State* L, const std::any& v) {
    const auto* r = std::any_cast<orn::HttpResponse*>(v);
    if (r == nullptr) return lua_pushnil(L);
    PushOwned(L, kResponse, std::make_shared<orn::HttpResponse>(*r)); // a script may keep its copy
}
void PushRequest(lua_State* L, const std::any& v) {
    const auto* r = std::any_cast<orn::HttpRequest*>(v);
    if (r == nullptr) return lua_pushnil(L);
    PushOwned(L, kRequest, std::make_shared<orn::HttpRequest>(*r));
}
void PushStreamMsg(lua_State* L, const std::any& v) {
    const auto* m = std::any_cast<orn::StreamMsg*>(v);
    if (m == nullptr) return lua_pushnil(L);
    PushOwned(L, kStreamMsg, std::make_shared<orn::StreamMsg>(m->Op, m->Value));
}
void PushAssetHandle(lua_State* L, const std::any& v) {
    auto* h = std::any_cast<orn::IAssetHandle*>(v);
    if (h == nullptr) return lua_pushnil(L);
    h->AddRef(); // held while the script holds it
    PushOwned(L, kAssetRef, std::shared_ptr<void>(h, [](void* p) { static_cast<orn::IAssetHandle*>(p)->Release(); }), h);
}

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

const std::vector<ClassDef>& Classes() {
    static const std::vector<ClassDef> defs = [] {
        std::vector<ClassDef> d;
        d.push_back({kDelegate, nullptr, {{"Invoke", &DelegateInvoke}}, {{"Type", &DelegateType}}, {}, {}});
        d.push_back({kDic, &DicNew,
                     {{"Add", &DicAdd}, {"Clear", &DicClear}, {"ContainsKey", &DicContainsKey},
                      {"ContainsValue", &DicContainsValue}, {"Remove", &DicRemove}, {"TryGetValue", &DicTryGetValue},
                      {"GetEnumerator", &DicEnumerator}, {"get_Item", &DicGet}, {"set_Item", &DicSet},
                      {"GetObjectData", &NotSupported}, {"OnDeserialization", &NotSupported}},
                     {{"Count", &DicCount}, {"Comparer", &DicComparer}, {"Keys", &DicKeys}, {"Values", &DicValues}},
                     {}, {}});
        d.push_back({"Orn.Logger", nullptr,
                     {{"LogMsg", &LogMsg}, {"LogWarning", &LogWarning}, {"LogError", &LogError}},
                     {},
                     {{"Level", &LogLevel}, {"TraceType", &LogTraceType},
                      // Read-only: a script could otherwise silence reports.
                      {"LogEvent", &NilGetter}, {"LogWithoutStackEvent", &NilGetter}},
                     {}});
        d.push_back({kEventMgr, &EventMgrNew,
                     {{"Start", &Noop}, {"Shutdown", &Noop}, {"RegisterHandler", &EventMgrRegister},
                      {"UnRegisterHandler", &EventMgrUnRegister}, {"EmitEvent", &EventMgrEmit}},
                     {}, {}, {}});
        d.push_back({kResponse, nullptr, {{"StringMsg", &RespStringMsg}},
                     {{"OK", &RespOK}, {"IsHttpError", &RespIsHttpError}, {"IsNetworkError", &RespIsNetworkError},
                      {"IsUnknownError", &RespIsUnknownError}, {"ErrorCode", &RespErrorCode, &RespSetErrorCode},
                      {"HttpCode", &RespHttpCode, &RespSetHttpCode}, {"Data", &RespData, &RespSetData}},
                     {}, {}});
        d.push_back({kRequest, nullptr, {}, {{"Uri", &ReqUri}, {"Method", &ReqMethod}, {"Host", &ReqHost}}, {}, {}});
        d.push_back({kStreamMsg, &MsgNew, {{"StringValue", &MsgStringValue}},
                     {{"Op", &MsgOp, &MsgSetOp}, {"Value", &MsgValue, &MsgSetValue}}, {}, {}});
        // The router decides where the player's credentials go: read-only for scripts.
        d.push_back({kHttpRouter, nullptr, {},
                     {{"ServerUrl", &RouterServerUrl}, {"Scheme", &RouterScheme}, {"Host", &RouterHost},
                      {"HttpRequestFactoty", &NilGetter}, {"HttpResponseFactoty", &NilGetter}},
                     {}, {}});
        d.push_back({kStreamRouter, nullptr, {}, {{"KeepLive", &StreamRouterKeepLive}}, {}, {}});
        d.push_back({"Orn.HttpMgr", nullptr, {}, {}, {{"Router", &ProxyHttpRouter}, {"UseWWW", &NilGetter}},
                     {"AddCertificates", "AddHostToWhiteList"}});
        d.push_back({kFrame, nullptr, {{"Update", &FrameUpdate}},
                     {{"State", &FrameState}, {"IsRootLoaded", &FrameIsRootLoaded}, {"ID", &FrameId}}, {}, {}});
        d.push_back({kFrameLogic, nullptr, {}, {{"Owner", &LogicOwner}}, {}, {}});
        d.push_back({kLuaFrameLogic, &LuaLogicNew, {}, {{"Owner", &LogicOwner}}, {}, {}});
        d.push_back({kAssetRef, nullptr, {}, {{"Name", &AssetRefName}}, {}, {}});
        d.push_back({"Orn.Game.LuaProxy", nullptr,
                     {{"GetLuaGameFiles", &ProxyGameFiles}, {"GetLuaGameFilesRecursively", &ProxyGameFilesRec},
                      {"GetLuaCoreFiles", &ProxyCoreFiles}, {"GetLuaCoreFilesRecursively", &ProxyCoreFilesRec}},
                     {},
                     {{"HttpRouter", &ProxyHttpRouter}, {"PushRouter", &ProxyPushRouter},
                      {"ChatRouter", &ProxyChatRouter}},
                     {}});
        d.push_back({"Orn.Game.LuaAssetLoader", nullptr, {{"LoadAsset", &LoaderLoad}, {"Clear", &LoaderClear}}, {},
                     {{"Count", &LoaderCount}}, {}});
        d.push_back({"Orn.Game.AppDef", nullptr, {}, {}, {}, {"Secret"}});
        return d;
    }();
    return defs;
}

} // namespace

void OrnLuaBindler::Bind(lua_State* L) const {
    RegisterPushers();
    for (const auto& def : Classes())
        RegisterClass(L, def);
    for (const auto& type : OrnLuaDelegateCreator::Types())
        RegisterFunction(L, type.c_str(), &MakeDelegate, type.c_str());
    PushModule(L, "Orn.Game.Cs2LuaEvent");
    for (const auto& e : luaevt::ALL) {
        lua_pushstring(L, e.name);
        lua_setfield(L, -2, e.constant);
    }
    lua_pop(L, 1);
}

} // namespace skarn
