// The application's managers, routers, frames and states as scripts see them.
// - Application-lifetime managers (App, Clock, GameMgr, HttpMgr, ResMgr, the frame manager, the game bus) are
//   resolved again on every use: a script that outlives the application gets "object destroyed".
// - Frames, states and asset handles are weak handles or counted holds.
#include <any>
#include <memory>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/Modules.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/core/time/Clock.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "framework/res/bundles/ResMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "platform/engine/scene/SceneObject.h"

#include "game/startup/script/LuaApi.h"
#include "game/startup/script/LuaBinding.h"
#include "game/startup/script/LuaDelegate.h"
#include "game/startup/script/LuaGUIFrameLogic.h"
#include "game/startup/script/LuaMgr.h"
#include "game/startup/script/LuaProxy.h"
#include "game/startup/script/OrnLuaBindlerParts.h"
#include <nlohmann/json.hpp>

namespace skarn {

using namespace lua;

namespace {

// Resolved-on-use singletons: the userdata only names which one.
enum class Single { App, Clock, GameMgr, HttpMgr, ResMgr, FrameMgr, GameBus, LuaMgr };
// The address of one of these variables is the whole payload of a singleton userdata. Static
// storage keeps that address valid however long a script holds it, and the manager itself is
// looked up again by the Live functions below.
Single kApp = Single::App, kClock = Single::Clock, kGameMgr = Single::GameMgr, kHttpMgr = Single::HttpMgr,
       kResMgr = Single::ResMgr, kFrameMgr = Single::FrameMgr, kLuaMgr = Single::LuaMgr;

// Start of the clock, game, http and resource lookups below, so once the application is gone they
// raise the same error instead of dereferencing null. The reference is meant for the current call;
// nothing here stores it.
orn::App& LiveApp() {
    orn::App* a = orn::App::Instance();
    if (a == nullptr) throw LuaError("object destroyed");
    return *a;
}
orn::Clock& LiveClock() {
    orn::Clock* c = LiveApp().GetClock();
    if (c == nullptr) throw LuaError("object destroyed");
    return *c;
}
orn::GameMgr& LiveGameMgr() {
    orn::GameMgr* g = LiveApp().GetGameMgr();
    if (g == nullptr) throw LuaError("object destroyed");
    return *g;
}
orn::HttpMgr& LiveHttpMgr() {
    // The cast gives null both when there is no manager and when the application holds another
    // implementation of the interface, so the two cases end in the same error.
    auto* m = dynamic_cast<orn::HttpMgr*>(LiveApp().GetHttpMgr());
    if (m == nullptr) throw LuaError("object destroyed");
    return *m;
}
orn::ResMgr& LiveResMgr() {
    auto* m = dynamic_cast<orn::ResMgr*>(LiveApp().GetResMgr());
    if (m == nullptr) throw LuaError("object destroyed");
    return *m;
}
// Goes through the interface manager's own instance and not through LiveApp, so its availability
// follows GUIMgr and not the application object.
orn::GUIFrameMgr& LiveFrameMgr() {
    orn::GUIMgr* g = orn::GUIMgr::Instance();
    if (g == nullptr) throw LuaError("object destroyed");
    return g->GUIFrameMgr();
}

// The Ret overloads push one value and return 1, the result count Lua expects. Integers must be
// cast to double by the caller: an int converts equally well to bool and to double, so an uncast
// call would be ambiguous. A bare char pointer would pick this bool overload.
int Ret(lua_State* L, bool b) {
    lua_pushboolean(L, b ? 1 : 0);
    return 1;
}
// Integer results travel as doubles, which are exact up to 2^53 = 9007199254740992. Larger 64-bit
// values lose their lowest digits.
int Ret(lua_State* L, double d) {
    lua_pushnumber(L, d);
    return 1;
}
int Ret(lua_State* L, const std::string& s) {
    PushString(L, s);
    return 1;
}
// Also registered directly as a property getter, for example for SceneMgr and BundleMgr. Used that
// way it answers nil without checking that the application still exists.
int Nil(lua_State* L) {
    lua_pushnil(L);
    return 1;
}
// Put in the class tables under names that exist but cannot be used, so a script gets this message
// instead of an error about calling a nil field.
int Unsupported(lua_State*) {
    throw LuaError("not supported from scripts");
}
// The class name selects the methods, while the pointer is just a Single tag. Functions of these
// classes must find their object through a Live function and must not cast argument 1 to the
// manager type.
void PushSingle(lua_State* L, const char* cls, Single* s) {
    PushUnchecked(L, cls, s);
}

// ---- Orn.App

int AppNew(lua_State*) {
    // Registered as the constructor of Orn.App so that constructing one fails with a reason.
    throw LuaError("the application is made by the engine entry");
}
// Returns nil instead of raising when there is no application, which lets a script test for it.
// The other getters on Orn.App raise in that case.
int AppInstance(lua_State* L) {
    if (orn::App::Instance() == nullptr) return Nil(L);
    PushSingle(L, "Orn.App", &kApp);
    return 1;
}
int AppStart(lua_State*) {
    LiveApp().Start();
    return 0;
}
int AppDestroy(lua_State*) {
    // LiveApp is not asked first, so calling this without an application does not raise the
    // "object destroyed" error here.
    orn::App::Destroy(); // deferred while inside an application call
    return 0;
}
// Builds a new table from the current settings on every call. Writing to that table changes the
// script's copy and not the application's configuration.
int AppConf(lua_State* L) {
    const auto& c = LiveApp().GetConf();
    // The 6 is a size hint for the hash part, not a limit or a count: four fields are set. Each
    // lua_setfield pops the value just pushed, which leaves the table on top for the next field
    // and for the return.
    lua_createtable(L, 0, 6);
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
int AppClock(lua_State* L) {
    // Called for its check alone. The pushed value is the tag, and the clock is resolved again
    // when a method is used on it.
    LiveClock();
    PushSingle(L, "Orn.Clock", &kClock);
    return 1;
}
int AppGameMgr(lua_State* L) {
    LiveGameMgr();
    PushSingle(L, "Orn.GameMgr", &kGameMgr);
    return 1;
}
int AppHttpMgr(lua_State* L) {
    // Two outcomes for a missing object: without an application LiveApp raises, while an
    // application without this kind of manager gives nil. The resource and Lua manager getters
    // below work the same way.
    if (dynamic_cast<orn::HttpMgr*>(LiveApp().GetHttpMgr()) == nullptr) return Nil(L);
    PushSingle(L, "Orn.HttpMgr", &kHttpMgr);
    return 1;
}
int AppResMgr(lua_State* L) {
    if (dynamic_cast<orn::ResMgr*>(LiveApp().GetResMgr()) == nullptr) return Nil(L);
    PushSingle(L, "Orn.ResMgr", &kResMgr);
    return 1;
}
int AppLuaMgr(lua_State* L) {
    if (dynamic_cast<LuaMgr*>(LiveApp().GetLuaMgr()) == nullptr) return Nil(L);
    PushSingle(L, "Orn.LuaMgr", &kLuaMgr);
    return 1;
}
int AppNoManager(lua_State* L) {
    // The result is dropped; the call keeps the "object destroyed" error for a missing
    // application, so nil here means the manager is not offered to scripts.
    LiveApp();
    return Nil(L); // managers without a script face (input, sockets, ENet, database, downloads, cache)
}
int AppRestart(lua_State*) {
    LiveApp().Restart();
    return 0;
}
int AppExit(lua_State*) {
    LiveApp().Exit();
    return 0;
}
int AppPause(lua_State*) {
    LiveApp().Pause();
    return 0;
}
int AppResume(lua_State*) {
    LiveApp().Resume();
    return 0;
}
int AppIsPause(lua_State* L) {
    return Ret(L, LiveApp().IsPause());
}
// Driving the application's frame belongs to the engine entry, never to a script running inside it.
int AppFramePass(lua_State*) {
    // Shared by the class tables of the application, the game manager, the resource manager and
    // the http router for their start, shutdown and per-frame entries.
    throw LuaError("the application's frame is driven by the engine");
}

// ---- Orn.Clock

int ClockNew(lua_State* L) {
    // A script-made clock gets its own class name because its userdata owns a real Clock, while an
    // Orn.Clock userdata holds a Single tag. ClockOf tells the two apart by this name.
    PushOwned(L, "Orn.Clock.Own", std::make_shared<orn::Clock>());
    return 1;
}
// Picks the clock a method works on. A userdata of class Orn.Clock.Own gives the script's own
// clock; everything else, including the application's clock tag, falls through to LiveClock, which
// raises if the application is gone.
orn::Clock& ClockOf(lua_State* L) {
    if (lua_type(L, 1) == LUA_TUSERDATA) {
        try {
            // A failed check is the normal path for the application's clock, so the LuaError is
            // swallowed here and does not reach the script.
            return *Check<orn::Clock>(L, 1, "Orn.Clock.Own");
        } catch (const LuaError&) {
        }
    }
    return LiveClock();
}
int ClockStart(lua_State* L) {
    ClockOf(L).Start();
    return 0;
}
int ClockReset(lua_State* L) {
    ClockOf(L).Reset();
    return 0;
}
int ClockUpdate(lua_State* L) {
    ClockOf(L).Update();
    return 0;
}
int ClockShutdown(lua_State* L) {
    ClockOf(L).Shutdown();
    return 0;
}
int ClockFrameTime(lua_State* L) {
    return Ret(L, static_cast<double>(ClockOf(L).FrameTime()));
}
int ClockFrameTimeSec(lua_State* L) {
    return Ret(L, ClockOf(L).FrameTimeSec());
}
int ClockDeltaTime(lua_State* L) {
    return Ret(L, static_cast<double>(ClockOf(L).DeltaTime()));
}
int ClockDeltaTimeSec(lua_State* L) {
    return Ret(L, ClockOf(L).DeltaTimeSec());
}
int ClockFrameCount(lua_State* L) {
    return Ret(L, static_cast<double>(ClockOf(L).FrameCount()));
}
int ClockElapsed(lua_State* L) {
    return Ret(L, static_cast<double>(ClockOf(L).ElapsedTime()));
}
int ClockCurrent(lua_State* L) {
    // A static call that needs neither a clock object nor a living application, so it gives the
    // same answer whichever clock it is read from.
    return Ret(L, static_cast<double>(orn::Clock::CurrentTime()));
}

// Event properties: setting one replaces only the listener this machine set before.
int ClockOnUpdate(lua_State* L) {
    // Reading the event gives nil even while a listener is set. The delegate is not handed back,
    // so a script that needs it later has to keep it.
    return Nil(L);
}
int ClockSetOnUpdate(lua_State* L) {
    orn::Clock& clock = LiveClock();
    ScriptListeners& s = ListenersOf(L);
    // A listener id has meaning just for the clock that issued it. Comparing the stored pointer
    // keeps an id from an earlier clock from removing a stranger's listener on a new one; id 0
    // stands for no listener.
    if (s.clock == &clock && s.clockUpdate != 0) clock.RemoveOnUpdate(s.clockUpdate);
    // The id is cleared before the new value is checked. If CheckDelegateAt raises, the old
    // listener is already gone and the record agrees with that, so the next assignment does not
    // remove it twice.
    s.clockUpdate = 0;
    s.clock = &clock;
    // In a setter, index 1 is the object and index 2 the new value. Assigning nil removes the old
    // listener and stops here.
    if (lua_isnil(L, 2)) return 0;
    LuaDelegatePtr d = CheckDelegateAt(L, 2, "System.Action");
    // The lambda copies the shared pointer, so the script function stays referenced for as long as
    // the clock keeps the listener.
    s.clockUpdate = clock.AddOnUpdate([d] { d->Invoke({}); });
    return 0;
}

// ---- Orn.SysUtil

int SysInit(lua_State* L) {
    // The SysUtil functions read their first argument at index 1, so scripts call them with a dot.
    // With a colon the class table would arrive as argument 1.
    orn::SysUtil::Init(ArgBool(L, 1));
    return 0;
}
int SysDebugBreak(lua_State*) {
    return 0;
} // never stops the client from a script
int SysAssert(lua_State* L) {
    // The condition follows Lua truth: nil and false fail, while 0 and an empty string pass. A
    // missing message becomes an empty string instead of an argument error.
    orn::SysUtil::Assert(lua_toboolean(L, 1) != 0, lua_isstring(L, 2) ? ArgString(L, 2) : std::string());
    return 0;
}
int SysGUID(lua_State* L) {
    return Ret(L, orn::SysUtil::CreateGUID());
}
int SysEnsurePath(lua_State* L) {
    return Ret(L, orn::SysUtil::EnsurePath(ArgString(L, 1)));
}
int SysMsToFps(lua_State* L) {
    // The unit conversions that return integers are cast to double to select the number overload
    // of Ret; without the cast the call would not compile.
    return Ret(L, static_cast<double>(orn::SysUtil::MilliSecToFps(ArgInt(L, 1))));
}
int SysFpsToMs(lua_State* L) {
    return Ret(L, static_cast<double>(orn::SysUtil::FpsToMilliSec(static_cast<std::int32_t>(ArgInt(L, 1)))));
}
int SysTickToMs(lua_State* L) {
    return Ret(L, static_cast<double>(orn::SysUtil::TickToMilliSec(ArgInt(L, 1))));
}
int SysMsToTick(lua_State* L) {
    return Ret(L, static_cast<double>(orn::SysUtil::MilliSecToTick(ArgInt(L, 1))));
}
int SysMsToSec(lua_State* L) {
    return Ret(L, static_cast<double>(orn::SysUtil::MilliSecToSec(ArgInt(L, 1))));
}
int SysSecToMs(lua_State* L) {
    // The argument is narrowed from Lua's double to float before the conversion, so a value keeps
    // about seven significant digits.
    return Ret(L, static_cast<double>(orn::SysUtil::SecToMilliSec(static_cast<float>(ArgNumber(L, 1)))));
}
int SysGetAddr(lua_State* L) {
    return Ret(L, orn::SysUtil::GetAddr(ArgString(L, 1), static_cast<int>(ArgInt(L, 2))));
}
int SysMD5(lua_State* L) {
    return Ret(L, orn::SysUtil::GetMD5Str(ArgString(L, 1)));
}
// One function for the four DrawDebug entries. The arguments are not read, so wrong ones raise no
// error either.
int SysNoDebugDraw(lua_State*) {
    return 0;
} // headless: debug drawing draws nothing
int SysKeyToCode(lua_State* L) {
    return Ret(L, static_cast<double>(orn::SysUtil::TransKeyToKeyCode(static_cast<int>(ArgInt(L, 1)))));
}
int SysCodeToKey(lua_State* L) {
    return Ret(L, static_cast<double>(orn::SysUtil::TransKeyCodeToKey(static_cast<int>(ArgInt(L, 1)))));
}
int SysPureStr(lua_State* L) {
    return Ret(L, orn::SysUtil::GetPureStr(ArgString(L, 1)));
}
int SysStrPureEqual(lua_State* L) {
    return Ret(L, orn::SysUtil::StrPureEqual(ArgString(L, 1), ArgString(L, 2)));
}
int SysDetectEnter(lua_State* L) {
    return Ret(L, orn::SysUtil::DetectEnterKeyInStr(ArgString(L, 1)));
}
int SysRmEnter(lua_State* L) {
    return Ret(L, orn::SysUtil::RmEnterKeyInStr(ArgString(L, 1)));
}
int SysClearGui(lua_State*) {
    return 0;
}
int SysIsEqual(lua_State* L) {
    // Both numbers become floats before they are compared. For example 16777216 and 16777217 turn
    // into the same float, so IsEqual sees no difference between them.
    return Ret(
        L, orn::SysUtil::IsEqual(static_cast<float>(ArgNumber(L, 1)), static_cast<float>(ArgNumber(L, 2))));
}
int SysHash(lua_State* L) {
    return Ret(L, static_cast<double>(orn::SysUtil::StringToHash(ArgString(L, 1))));
}
int SysSecToStr(lua_State* L) {
    return Ret(L, orn::SysUtil::SecToStr(static_cast<float>(ArgNumber(L, 1))));
}
int SysNowMs(lua_State* L) {
    return Ret(L, static_cast<double>(orn::SysUtil::currentTimeMillis()));
}
int SysIsUrlLocal(lua_State* L) {
    return Ret(L, orn::SysUtil::IsURLLocal(ArgString(L, 1)));
}
int SysLocalIPv4(lua_State* L) {
    auto ip = orn::SysUtil::GetLocalIPv4Address();
    // A machine without an IPv4 address gives nil, so scripts must test the result before using it
    // as a string.
    return ip ? Ret(L, *ip) : Nil(L);
}
int SysLocalIP(lua_State* L) {
    return Ret(L, orn::SysUtil::GetLocalIP());
}
int SysOnline(lua_State* L) {
    return Ret(L, orn::SysUtil::ConnectedToInternet());
}
int SysWifi(lua_State* L) {
    return Ret(L, orn::SysUtil::IsWifi());
}
int SysDeviceId(lua_State* L) {
    return Ret(L, orn::SysUtil::DeviceId());
}
int SysPlatform(lua_State* L) {
    return Ret(L, orn::SysUtil::Platform());
}
int SysIsEditor(lua_State* L) {
    return Ret(L, orn::SysUtil::IsEditor());
}
int SysLanguage(lua_State* L) {
    return Ret(L, orn::SysUtil::SysLanguage());
}

// ---- Orn.GameMgr

int GameNew(lua_State*) {
    throw LuaError("the game manager is made by the application");
}
int GameEventMgr(lua_State* L) {
    // Checks that the game manager exists before the bus is pushed; the returned reference is not
    // needed.
    LiveGameMgr();
    PushGameBus(L);
    return 1;
}
int GameFrameMgr(lua_State* L) {
    // The tag is pushed only after the lookup succeeds, so a script does not receive a frame
    // manager while the interface manager is missing.
    LiveFrameMgr();
    PushSingle(L, "Orn.GUIFrameMgr", &kFrameMgr);
    return 1;
}
int GameActiveState(lua_State* L) {
    // The script gets a weak handle, which does not keep the state alive. After the state is
    // removed the handle must not be expected to work.
    PushWeak(L, "Orn.State", &LiveGameMgr().GetActiveState());
    return 1;
}
int GameSetActiveState(lua_State* L) {
    // These are called with a colon: index 1 is the manager object and the name is index 2. Index
    // 1 is not read, because LiveGameMgr finds the manager itself.
    LiveGameMgr().SetActiveState(ArgString(L, 2));
    return 0;
}
int GameGetState(lua_State* L) {
    PushWeak(L, "Orn.State", LiveGameMgr().GetState(ArgString(L, 2)));
    return 1;
}
int GameRemoveState(lua_State* L) {
    LiveGameMgr().RemoveState(ArgString(L, 2));
    return 0;
}
// Services, models, views and controllers are not handed to scripts. Their Get functions answer
// true or false for whether one is registered under the name, and this helper is the shared last
// step.
int GameHasModule(lua_State* L, bool present) {
    return Ret(L, present);
}
int GameGetService(lua_State* L) {
    return GameHasModule(L, LiveGameMgr().GetService(ArgString(L, 2)) != nullptr);
}
int GameRemoveService(lua_State* L) {
    LiveGameMgr().RemoveService(ArgString(L, 2));
    return 0;
}
int GameGetModel(lua_State* L) {
    return GameHasModule(L, LiveGameMgr().GetModel(ArgString(L, 2)) != nullptr);
}
int GameRemoveModel(lua_State* L) {
    LiveGameMgr().RemoveModel(ArgString(L, 2));
    return 0;
}
int GameGetView(lua_State* L) {
    return GameHasModule(L, LiveGameMgr().GetView(ArgString(L, 2)) != nullptr);
}
int GameRemoveView(lua_State* L) {
    LiveGameMgr().RemoveView(ArgString(L, 2));
    return 0;
}
int GameGetController(lua_State* L) {
    return GameHasModule(L, LiveGameMgr().GetController(ArgString(L, 2)) != nullptr);
}
int GameRemoveController(lua_State* L) {
    LiveGameMgr().RemoveController(ArgString(L, 2));
    return 0;
}
int GameClear(lua_State*) {
    // Shared by the five Clear entries of the game manager. Single entries can still be removed by
    // name with the Remove functions.
    throw LuaError("not supported from scripts: the registries belong to the log-in");
}

// ---- Orn.ResMgr

int ResNew(lua_State*) {
    throw LuaError("the resource manager is made by the application");
}
int ResIsReady(lua_State* L) {
    return Ret(L, LiveResMgr().IsReady());
}
int ResIsError(lua_State* L) {
    return Ret(L, LiveResMgr().IsError());
}
int ResStatus(lua_State* L) {
    return Ret(L, static_cast<double>(LiveResMgr().Status()));
}
int ResGC(lua_State*) {
    LiveResMgr().GC();
    return 0;
}
// Starts a load and returns at once with no result; the outcome arrives through the callback. Both
// arguments are converted before the request is made, so a bad callback raises without starting a
// load.
int ResGetAssetAsync(lua_State* L) {
    const std::string name = ArgString(L, 2);
    LuaDelegatePtr d;
    // A plain function is wrapped into a delegate here, and everything else must already be one.
    // From this point both forms are invoked in the same way.
    if (lua_type(L, 3) == LUA_TFUNCTION) {
        d = std::make_shared<LuaDelegate>("asset", std::make_shared<LuaRef>(L, 3));
    } else {
        // No delegate type is named here, unlike the other calls in the bindings, which pass the
        // type they expect.
        d = CheckDelegateAt(L, 3, nullptr);
    }
    // The lambda holds the delegate by value because the load can finish after this call has
    // returned and its locals are gone.
    LiveResMgr().AssetSource().GetAssetAsync(name, [d](const std::string& n, orn::IAssetHandle* h, int e) {
        // The script receives name, handle and error code in this order. It should look at the
        // code before it uses the handle.
        d->Invoke({std::any(n), std::any(h), std::any(e)});
    });
    return 0;
}
int ResGetBundle(lua_State* L) {
    const std::string name = ArgString(L, 2);
    // Checked before the reference is taken, so a wrong argument raises here and not later, when
    // the bundle arrives. Delegate objects are not converted as they are in GetAssetAsync.
    ArgFunction(L, 3);
    auto fn = std::make_shared<LuaRef>(L, 3);
    // The same manager reference is used for the request and for the listener, so both belong to
    // one instance even though LiveResMgr resolves anew on each call.
    orn::ResMgr& res = LiveResMgr();
    res.GetBundle(name, orn::BundleLoadListener(&res, [fn](const std::string& n, int e) {
                      auto r = fn->Call({std::any(n), std::any(e)});
                      // When the bundle is ready there is no script caller to raise an error to,
                      // so a failing callback is logged and the load goes on.
                      if (!r.ok) orn::Logger::LogError("lua bundle callback failed: {0}", r.error);
                  }));
    return 0;
}

// ---- Orn.AssetRef (a counted hold on the handle)

orn::IAssetHandle& Handle(lua_State* L) {
    // The result is dereferenced at once, so this relies on Check raising a LuaError for a wrong
    // argument. The other one-line accessors below, such as Frame, Logic and Info, rely on the
    // same rule.
    return *Check<orn::IAssetHandle>(L, 1, "Orn.AssetRef");
}
int RefAddRef(lua_State* L) {
    // Changes the count of the handle itself, the one RefCount reports, and not a count per
    // script. An AddRef made by a script has to be matched by its own Release.
    Handle(L).AddRef();
    return 0;
}
int RefRelease(lua_State* L) {
    Handle(L).Release();
    return 0;
}
int RefIsSame(lua_State* L) {
    auto* a = Check<orn::IAssetHandle>(L, 1, "Orn.AssetRef");
    auto* b = Check<orn::IAssetHandle>(L, 2, "Orn.AssetRef");
    // Sameness goes by asset name and not by address, so two separate handles for one name compare
    // as equal. Both arguments must be asset handles, otherwise Check raises.
    return Ret(L, a->Name() == b->Name());
}
int RefIsAlive(lua_State* L) {
    // A handle can outlast its asset. It counts as alive while the asset pointer is set, and
    // RefAsset gives nil in the other case.
    return Ret(L, Handle(L).Asset() != nullptr);
}
int RefIsPlain(lua_State* L) {
    return Ret(L, orn::AssetRef::IsPlainAsset(Handle(L).Asset()));
}
int RefName(lua_State* L) {
    return Ret(L, Handle(L).Name());
}
int RefAsset(lua_State* L) {
    eng::Object* o = Handle(L).Asset();
    if (o == nullptr) return Nil(L);
    // A weak handle: holding the asset object in a script does not keep it loaded. The counted
    // hold is the AssetRef, so that is what a script should keep.
    PushWeak(L, "Orn.Object", o);
    return 1;
}
int RefBundle(lua_State* L) {
    // The bundle name is known to AssetRef but is not part of the general handle interface. Other
    // kinds of handle give nil here.
    auto* r = dynamic_cast<orn::AssetRef*>(&Handle(L));
    return r != nullptr ? Ret(L, r->BundleName()) : Nil(L);
}
int RefCount(lua_State* L) {
    return Ret(L, static_cast<double>(Handle(L).RefCount()));
}

// ---- Orn.HttpMgr, Orn.HttpRouter

int HttpNew(lua_State*) {
    throw LuaError("the http manager is made by the application");
}
int HttpStart(lua_State*) {
    LiveHttpMgr().Start();
    return 0;
}
int HttpShutdown(lua_State*) {
    LiveHttpMgr().Shutdown();
    return 0;
}
int HttpUpdate(lua_State*) {
    LiveHttpMgr().Update();
    return 0;
}
int HttpRouterOf(lua_State* L) {
    // Registered both on the object and on the class, so it cannot count on an object at index 1
    // and looks the manager up instead. No http manager reads as nil.
    if (dynamic_cast<orn::HttpMgr*>(LiveApp().GetHttpMgr()) == nullptr) return Nil(L);
    return PushHttpRouter(L);
}
int HttpUseWWW(lua_State* L) {
    return Ret(L, LiveHttpMgr().UseWWW);
}

// Turns an optional script argument into an http handler. An omitted or nil argument gives an
// empty handler, which means a request without a callback; other values must be a delegate of the
// named type.
orn::HttpHandler HandlerOf(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return {};
    LuaDelegatePtr d = CheckDelegateAt(L, idx, "Orn.HttpRouter.HttpHandler");
    return [d](orn::HttpRequest& req, orn::HttpResponse& rsp) {
        // Request and response are passed as plain pointers, with no copy and no share in their
        // ownership. A script should take what it needs from them during the call.
        d->Invoke({std::any(&req), std::any(&rsp)});
    };
}
int RouterGet(lua_State* L) {
    orn::HttpRouter& router = LiveHttpRouter(L);
    const std::string path = ArgString(L, 2);
    auto queries = std::make_shared<orn::HttpQueries>();
    // A third argument that is not a table, nil included, leaves the queries empty instead of
    // raising, so a script may pass nil there and still give a handler at index 4.
    if (lua_istable(L, 3)) {
        std::vector<std::pair<std::string, std::string>> items;
        lua_pushnil(L);
        // With the table at the fixed index 3, lua_next puts the key at -2 and the value at -1. A
        // nil key starts the walk, and at the end lua_next pops the last key, leaving the stack as
        // it was.
        while (lua_next(L, 3) != 0) {
            // The key must be a string already, because lua_tostring would convert a number key in
            // place and confuse the next lua_next. The value may be converted, as it is popped
            // anyway. Example: {a = 1, b = "x", [1] = "y"} gives a=1 and b=x; the entry with key 1
            // is skipped.
            if (lua_type(L, -2) == LUA_TSTRING &&
                (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)) {
                std::size_t n = 0;
                const char* v = lua_tolstring(L, -1, &n);
                // Built with the explicit length, so a value that contains zero bytes is kept
                // whole.
                items.emplace_back(lua_tostring(L, -2), std::string(v, n));
            }
            // Pops the value and leaves the key, which lua_next needs to find the following entry.
            // Popping both would break the walk.
            lua_pop(L, 1);
        }
        for (auto& [k, v] : items)
            queries->insert_or_assign(k, v);
    }
    router.Get(path, queries, HandlerOf(L, 4));
    return 0;
}
int RouterPostJsonMsg(lua_State* L) {
    orn::HttpRouter& router = LiveHttpRouter(L);
    // With exceptions turned off, bad text gives a discarded value instead of a C++ exception. The
    // next line turns that into a LuaError before anything is sent.
    const auto j = nlohmann::json::parse(ArgString(L, 3), nullptr, false);
    if (j.is_discarded()) throw LuaError("json text expected");
    router.PostJsonMsg(ArgString(L, 2), j, HandlerOf(L, 4));
    return 0;
}
int RouterGetEmpty(lua_State* L) {
    LiveHttpRouter(L).GetEmpty(ArgString(L, 2), HandlerOf(L, 3));
    return 0;
}
int RouterPostString(lua_State* L) {
    LiveHttpRouter(L).PostString(ArgString(L, 2), ArgString(L, 3), HandlerOf(L, 4));
    return 0;
}
int RouterPostJsonString(lua_State* L) {
    // The text is handed on as it is; unlike PostJsonMsg, nothing here tests whether it parses as
    // JSON.
    LiveHttpRouter(L).PostJsonString(ArgString(L, 2), ArgString(L, 3), HandlerOf(L, 4));
    return 0;
}
int RouterPostBinary(lua_State* L) {
    // A Lua string can hold arbitrary bytes, zeros included, so it serves as the binary buffer and
    // is copied byte for byte into the request body.
    const std::string b = ArgString(L, 3);
    LiveHttpRouter(L).PostBinary(ArgString(L, 2), orn::HttpBytes(b.begin(), b.end()), HandlerOf(L, 4));
    return 0;
}
int RouterPostEmpty(lua_State* L) {
    LiveHttpRouter(L).PostEmpty(ArgString(L, 2), HandlerOf(L, 3));
    return 0;
}
int RouterDispatch(lua_State* L) {
    LiveHttpRouter(L).Dispatch();
    return 0;
}
int RouterCreateResponse(lua_State* L) {
    auto r = LiveHttpRouter(L).CreateResponse();
    // Without an object from the router the script gets nil. Otherwise the userdata shares
    // ownership, so the object lives at least as long as the script holds it.
    if (!r) return Nil(L);
    PushOwned(L, "Orn.HttpResponse", r);
    return 1;
}
int RouterCreateRequest(lua_State* L) {
    auto r = LiveHttpRouter(L).CreateRequest();
    if (!r) return Nil(L);
    PushOwned(L, "Orn.HttpRequest", r);
    return 1;
}
int RouterSendRequest(lua_State* L) {
    orn::HttpRouter& router = LiveHttpRouter(L);
    // The cast has no runtime check of its own, so owner must not be used before the Check on the
    // next line has confirmed the class.
    auto owner = std::static_pointer_cast<orn::HttpRequest>(OwnerOf(L, 2));
    Check<orn::HttpRequest>(L, 2, "Orn.HttpRequest");
    // SendRequest takes a shared pointer. A request that reached the script as a plain pointer,
    // like the one passed to a handler, has no owner to share and is refused.
    if (!owner) throw LuaError("a request made by CreateRequest expected");
    router.SendRequest(owner);
    return 0;
}
int RouterNoFilter(lua_State* L) {
    return Nil(L);
}

// ---- Orn.StreamMsgRouter

orn::StreamMsgRouter& LiveStream(lua_State* L) {
    orn::StreamMsgRouter* r = StreamRouterAt(L, 1);
    if (r == nullptr) throw LuaError("object destroyed");
    return *r;
}
int StreamNew(lua_State*) {
    throw LuaError("stream routers are made by their services");
}
int StreamRegister(lua_State* L) {
    orn::StreamMsgRouter& r = LiveStream(L);
    const auto op = static_cast<std::int32_t>(ArgInt(L, 2));
    LuaDelegatePtr d = CheckDelegateAt(L, 3, "Orn.StreamMsgRouter.MsgHandler");
    // Registered under the machine's listener store: one script handler per opcode.
    ScriptListeners& s = ListenersOf(L);
    // The address of the listener store is the registration key, so StreamUnRegister must pass the
    // same one. It also keeps the handlers of one Lua machine apart from those of another owner.
    r.RegisterMsgHandler(op, &s, [d](orn::StreamMsgRouter&, const orn::StreamMsg& m) {
        // std::any remembers the exact type, and a pointer to const is a different type from a
        // plain pointer. The const is removed so that the message is passed as StreamMsg*, the
        // same type StreamSend checks for.
        d->Invoke({std::any(const_cast<orn::StreamMsg*>(&m))});
    });
    // Records the opcode beside the registration in the router. The two must change together:
    // StreamUnRegister erases the opcode here as well. Repeating an opcode leaves a single entry.
    s.handlers[&r].insert(op);
    return 0;
}
int StreamUnRegister(lua_State* L) {
    orn::StreamMsgRouter& r = LiveStream(L);
    const auto op = static_cast<std::int32_t>(ArgInt(L, 2));
    ScriptListeners& s = ListenersOf(L);
    // Removal goes by opcode and store, so a script can take away handlers of its own machine and
    // leaves those registered under another key in place.
    r.UnRegisterMsgHandler(op, &s);
    s.handlers[&r].erase(op);
    return 0;
}
int StreamSend(lua_State* L) {
    orn::StreamMsgRouter& r = LiveStream(L);
    r.SendMsg(Check<orn::StreamMsg>(L, 2, "Orn.StreamMsg"));
    return 0;
}
int StreamOnConnect(lua_State* L) {
    LiveStream(L).OnConnect(ArgBool(L, 2));
    return 0;
}
int StreamOnDisconnect(lua_State* L) {
    LiveStream(L).OnDisconnect();
    return 0;
}
int StreamOnError(lua_State* L) {
    LiveStream(L).OnError(static_cast<int>(ArgInt(L, 2)));
    return 0;
}
int StreamOnMsg(lua_State* L) {
    const std::string b = ArgString(L, 2);
    // The span borrows the bytes of the local string b, which is why b is a named variable: it has
    // to stay alive until OnMsg returns. A router that wants the bytes later has to copy them.
    LiveStream(L).OnMsg(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
    return 0;
}
int StreamGetFilter(lua_State* L) {
    // Answers whether a filter of that name is present; the filter itself is not handed to the
    // script.
    return Ret(L, LiveStream(L).GetFilter(ArgString(L, 2)) != nullptr);
}
int StreamNoTransformer(lua_State* L) {
    // Keeps the error for a destroyed router, so that nil is the answer of a living one.
    // StreamNoOwner and StreamEventGet do the same.
    LiveStream(L);
    return Nil(L);
}
int StreamNoOwner(lua_State* L) {
    LiveStream(L);
    return Nil(L);
}
int StreamSetOwner(lua_State*) {
    throw LuaError("read-only property: Owner");
}
// Kind selects the event: 0 connect, 1 disconnect, 2 error. Reading an event gives nil whether or
// not a listener is set.
template <int Kind> int StreamEventGet(lua_State* L) {
    LiveStream(L);
    return Nil(L);
}
// Replaces only the listener this machine set on this router before.
template <int Kind> int StreamEventSet(lua_State* L) {
    orn::StreamMsgRouter& r = LiveStream(L);
    // A reference to this machine's id slots for this router, indexed by Kind, so the assignments
    // below are remembered for the next call. A slot of 0 means no listener.
    auto& ids = StreamListenerIds(L, &r);
    if (ids[Kind] != 0) r.RemoveListener(ids[Kind]);
    // Cleared before the new delegate is checked, so a wrong value leaves the event without a
    // listener and the slot in agreement with that.
    ids[Kind] = 0;
    if (lua_isnil(L, 2)) return 0;
    // Chosen at compile time, because the three events differ in delegate type and callback
    // signature. The router argument is dropped: connect passes its flag, disconnect nothing, and
    // an error with code 5 calls the script with 5 alone.
    if constexpr (Kind == 0) {
        LuaDelegatePtr d = CheckDelegateAt(L, 2, "Orn.StreamMsgRouter.ConnectHandler");
        ids[Kind] = r.AddConnectListener([d](orn::StreamMsgRouter&, bool ok) { d->Invoke({ok}); });
    } else if constexpr (Kind == 1) {
        LuaDelegatePtr d = CheckDelegateAt(L, 2, "Orn.StreamMsgRouter.DisconnectHandler");
        ids[Kind] = r.AddDisconnectListener([d](orn::StreamMsgRouter&) { d->Invoke({}); });
    } else {
        LuaDelegatePtr d = CheckDelegateAt(L, 2, "Orn.StreamMsgRouter.ErrorHandler");
        ids[Kind] = r.AddErrorListener([d](orn::StreamMsgRouter&, int code) { d->Invoke({code}); });
    }
    return 0;
}

// ---- frames

orn::GUIFrame& Frame(lua_State* L) {
    return *Check<orn::GUIFrame>(L, 1, "Orn.GUIFrame");
}
int FrameNew(lua_State*) {
    throw LuaError("frames are made by the frame manager (GUIFrameMgr.Open)");
}
int FrameUpdate(lua_State* L) {
    Frame(L).Update();
    return 0;
}
int FrameOnGUI(lua_State* L) {
    Frame(L).OnGUI();
    return 0;
}
int FrameInfo(lua_State* L) {
    const auto& info = Frame(L).FrameInfo();
    if (!info) return Nil(L);
    // The script shares the frame's own record and does not get a copy, so setting a property on
    // it changes what the frame sees. The layer getter of the frame manager, by contrast, hands
    // out a clone.
    PushOwned(L, "Orn.GUIFrameInfo", info);
    return 1;
}
int FrameRoot(lua_State* L) {
    // Cast to the base type so that the handle is stored as eng::Object*, the type RefAsset also
    // uses for the class Orn.Object.
    PushWeak(L, "Orn.Object", static_cast<eng::Object*>(Frame(L).Root()));
    return 1;
}
int FrameOwner(lua_State* L) {
    // Checks that argument 1 is a usable frame. The answer does not depend on it, since there is
    // one frame manager and its tag is pushed.
    Frame(L);
    PushSingle(L, "Orn.GUIFrameMgr", &kFrameMgr);
    return 1;
}
int FrameSetOwner(lua_State*) {
    throw LuaError("read-only property: Owner");
}
int FrameLogic(lua_State* L) {
    const auto& info = Frame(L).FrameInfo();
    // A frame may lack its record, and a record may lack its logic; both cases read as nil. The
    // test order matters, because the second part dereferences the record.
    if (!info || !info->Logic) return Nil(L);
    PushOwned(L, "Orn.GUIFrameLogic", info->Logic);
    return 1;
}
int FrameIsRootLoaded(lua_State* L) {
    return Ret(L, Frame(L).IsRootLoaded());
}
int FrameState(lua_State* L) {
    // Scripts see the state as its enum number, the form in which the state-changed callback of
    // the frame manager passes states as well.
    return Ret(L, static_cast<double>(static_cast<int>(Frame(L).State())));
}
int FrameId(lua_State* L) {
    const auto& info = Frame(L).FrameInfo();
    return info ? Ret(L, info->ID) : Nil(L);
}

orn::GUIFrameLogic& Logic(lua_State* L) {
    // The Lua logic class lists the same methods, so Check has to accept an
    // Orn.Game.LuaGUIFrameLogic object under this base name too.
    return *Check<orn::GUIFrameLogic>(L, 1, "Orn.GUIFrameLogic");
}
int LogicNew(lua_State* L) {
    // Held as the base: every logic object is used through GUIFrameLogic pointers.
    PushOwned(L, "Orn.GUIFrameLogic",
              std::shared_ptr<orn::GUIFrameLogic>(std::make_shared<orn::NullGUIFrameLogic>()));
    return 1;
}
int LuaLogicNew(lua_State* L) {
    // Stored as a pointer to the base for the sake of InfoSetLogic, which casts the owner back to
    // GUIFrameLogic without a runtime check. Storing the derived pointer type would make that cast
    // wrong if the two addresses differed.
    PushOwned(L, "Orn.Game.LuaGUIFrameLogic",
              std::shared_ptr<orn::GUIFrameLogic>(std::make_shared<LuaGUIFrameLogic>()));
    return 1;
}
int LogicOnInitialize(lua_State* L) {
    Logic(L).OnInitialize();
    return 0;
}
int LogicOnRootLoaded(lua_State* L) {
    Logic(L).OnRootLoaded(ArgString(L, 2), static_cast<std::int32_t>(ArgInt(L, 3)));
    return 0;
}
int LogicOnPreShow(lua_State* L) {
    // The hook is called with nullptr; further arguments given by the script are ignored.
    Logic(L).OnPreShow(nullptr);
    return 0;
}
int LogicTInBegin(lua_State* L) {
    Logic(L).OnTransitionInBegin();
    return 0;
}
int LogicTInEnd(lua_State* L) {
    Logic(L).OnTransitionInEnd();
    return 0;
}
int LogicTOutBegin(lua_State* L) {
    Logic(L).OnTransitionOutBegin();
    return 0;
}
int LogicTOutEnd(lua_State* L) {
    Logic(L).OnTransitionOutEnd();
    return 0;
}
int LogicOnDestroy(lua_State* L) {
    Logic(L).OnDestroy();
    return 0;
}
int LogicUpdate(lua_State* L) {
    Logic(L).Update();
    return 0;
}
int LogicOnGUI(lua_State* L) {
    Logic(L).OnGUI();
    return 0;
}
int LogicOwner(lua_State* L) {
    PushWeak(L, "Orn.GUIFrame", Logic(L).Owner());
    return 1;
}
int LogicSetOwner(lua_State* L) {
    orn::GUIFrameLogic& l = Logic(L);
    // Nil detaches the logic from its frame. Otherwise a plain pointer is stored, so this gives
    // the logic no share in the frame's lifetime.
    l.SetOwner(lua_isnil(L, 2) ? nullptr : Check<orn::GUIFrame>(L, 2, "Orn.GUIFrame"));
    return 0;
}

// ---- Orn.GUIFrameInfo

orn::GUIFrameInfo& Info(lua_State* L) {
    return *Check<orn::GUIFrameInfo>(L, 1, "Orn.GUIFrameInfo");
}
int InfoNew(lua_State* L) {
    PushOwned(L, "Orn.GUIFrameInfo", std::make_shared<orn::GUIFrameInfo>());
    return 1;
}
int InfoId(lua_State* L) {
    return Ret(L, Info(L).ID);
}
int InfoSetId(lua_State* L) {
    Info(L).ID = ArgString(L, 2);
    return 0;
}
int InfoLayer(lua_State* L) {
    // A script sees a layer as its name, the same form InfoSetLayer takes, so the value can be
    // read from one record and assigned to another.
    orn::GUIFrameLayer* layer = Info(L).Layer;
    if (layer == nullptr) return Nil(L);
    return Ret(L, layer->Name());
}
int InfoSetLayer(lua_State* L) {
    orn::GUIFrameInfo& info = Info(L);
    if (lua_isnil(L, 2)) {
        info.Layer = nullptr;
        return 0;
    }
    // By name: only layers of the frame manager are valid.
    orn::GUIFrameLayer* layer = LiveFrameMgr().GetGUIFrameLayer(ArgString(L, 2));
    // Raised before the assignment, so an unknown name leaves the previous layer in place.
    if (layer == nullptr) throw LuaError("unknown layer: " + ArgString(L, 2));
    info.Layer = layer;
    return 0;
}
int InfoLogic(lua_State* L) {
    const auto& l = Info(L).Logic;
    if (!l) return Nil(L);
    PushOwned(L, "Orn.GUIFrameLogic", l);
    return 1;
}
int InfoSetLogic(lua_State* L) {
    orn::GUIFrameInfo& info = Info(L);
    if (lua_isnil(L, 2)) {
        info.Logic.reset();
        return 0;
    }
    // The class is confirmed first because the cast on the next line is unchecked. An object
    // without a shared owner is refused, since the record must be able to keep its logic alive.
    Check<orn::GUIFrameLogic>(L, 2, "Orn.GUIFrameLogic");
    auto owner = std::static_pointer_cast<orn::GUIFrameLogic>(OwnerOf(L, 2));
    if (!owner) throw LuaError("a logic made by a script expected");
    info.Logic = owner;
    return 0;
}
int InfoClosedType(lua_State* L) {
    return Ret(L, static_cast<double>(static_cast<int>(Info(L).ClosedType)));
}
int InfoSetClosedType(lua_State* L) {
    const long long v = ArgInt(L, 2);
    // Valid values are 0, 1 and 2; -1 and 3 raise. The test runs on the wide integer before the
    // cast, so a large number cannot wrap into the valid range, and a refused value leaves the
    // record unchanged.
    if (v < 0 || v > 2) throw LuaError("bad closed type");
    Info(L).ClosedType = static_cast<orn::GUIFrameClosedType>(v);
    return 0;
}
// Makes a getter and a setter for one bool field. F serves both as part of the function names and
// as the field name, so it must match the member exactly: Persistent gives InfoPersistent and
// InfoSetPersistent, which work on Info(L).Persistent.
#define SKARN_INFO_BOOL(F)                                                                                   \
    int Info##F(lua_State* L) {                                                                              \
        return Ret(L, Info(L).F);                                                                            \
    }                                                                                                        \
    int InfoSet##F(lua_State* L) {                                                                           \
        Info(L).F = ArgBool(L, 2);                                                                           \
        return 0;                                                                                            \
    }
// The generated functions are named again in the property list of Orn.GUIFrameInfo in
// AddAppClasses, so a new field needs a line in both places.
SKARN_INFO_BOOL(BackwardForbidden)
SKARN_INFO_BOOL(Persistent)
SKARN_INFO_BOOL(InverseLayerGreyBack)
SKARN_INFO_BOOL(InverseLayerBlock)
SKARN_INFO_BOOL(InverseLayerCloseWhenClickOutside)
#undef SKARN_INFO_BOOL
int InfoAsset(lua_State* L) {
    return Ret(L, Info(L).Asset());
}

// ---- Orn.GUIFrameLayer (script-made records; the manager's own layers are reached by name)

orn::GUIFrameLayer& Layer(lua_State* L) {
    return *Check<orn::GUIFrameLayer>(L, 1, "Orn.GUIFrameLayer");
}
int LayerNew(lua_State* L) {
    PushOwned(L, "Orn.GUIFrameLayer", std::make_shared<orn::GUIFrameLayer>());
    return 1;
}
int LayerName(lua_State* L) {
    return Ret(L, Layer(L).Name());
}
int LayerSetName(lua_State* L) {
    Layer(L).SetName(ArgString(L, 2));
    return 0;
}
// The same pattern for the bool fields of a layer: Block gives LayerBlock and LayerSetBlock. The
// separate prefix keeps the names from clashing with those of the frame record.
#define SKARN_LAYER_BOOL(F)                                                                                  \
    int Layer##F(lua_State* L) {                                                                             \
        return Ret(L, Layer(L).F);                                                                           \
    }                                                                                                        \
    int LayerSet##F(lua_State* L) {                                                                          \
        Layer(L).F = ArgBool(L, 2);                                                                          \
        return 0;                                                                                            \
    }
SKARN_LAYER_BOOL(GreyBack)
SKARN_LAYER_BOOL(Block)
SKARN_LAYER_BOOL(StackControl)
SKARN_LAYER_BOOL(AllowMulti)
SKARN_LAYER_BOOL(CloseWhenClickOut)
SKARN_LAYER_BOOL(Modal)
#undef SKARN_LAYER_BOOL
int LayerOrder(lua_State* L) {
    return Ret(L, static_cast<double>(Layer(L).Order));
}
int LayerSetOrder(lua_State* L) {
    Layer(L).Order = static_cast<std::int32_t>(ArgInt(L, 2));
    return 0;
}
// Reads the value argument of a setter, so the index is fixed at 2. Mode and TopMode share it and
// accept 0 to 2; other numbers raise before the field is touched.
orn::GUIRenderMode ModeArg(lua_State* L) {
    const long long v = ArgInt(L, 2);
    if (v < 0 || v > 2) throw LuaError("bad render mode");
    return static_cast<orn::GUIRenderMode>(v);
}
int LayerMode(lua_State* L) {
    return Ret(L, static_cast<double>(static_cast<int>(Layer(L).Mode)));
}
int LayerSetMode(lua_State* L) {
    Layer(L).Mode = ModeArg(L);
    return 0;
}
int LayerTopMode(lua_State* L) {
    return Ret(L, static_cast<double>(static_cast<int>(Layer(L).TopMode)));
}
int LayerSetTopMode(lua_State* L) {
    Layer(L).TopMode = ModeArg(L);
    return 0;
}
int LayerTransform(lua_State* L) {
    // Confirms that argument 1 is a layer, so nil means that the transform is not offered and does
    // not hide a wrong argument.
    Layer(L);
    return Nil(L);
}
int LayerSetTransform(lua_State*) {
    throw LuaError("layer transforms are set by the frame manager");
}
int LayerClone(lua_State* L) {
    // The clone is an independent record owned by the script, so later changes to it do not reach
    // the original.
    PushOwned(L, "Orn.GUIFrameLayer", Layer(L).Clone());
    return 1;
}

// ---- Orn.GUIFrameMgr

int FmNew(lua_State*) {
    throw LuaError("the frame manager is made by the interface manager");
}
int FmSetCanvasesActive(lua_State* L) {
    LiveFrameMgr().SetCanvasesActive(ArgBool(L, 2));
    return 0;
}
int FmDriven(lua_State*) {
    throw LuaError("the frame manager is driven by the interface manager");
}
// Reads a frame record as a shared pointer, which Load and Open take. Check comes first because
// the cast does not test the type by itself.
std::shared_ptr<orn::GUIFrameInfo> InfoArg(lua_State* L, int idx) {
    Check<orn::GUIFrameInfo>(L, idx, "Orn.GUIFrameInfo");
    return std::static_pointer_cast<orn::GUIFrameInfo>(OwnerOf(L, idx));
}
// An omitted or nil argument becomes a null callback, so Load, Open, Close and Destroy can be
// called without one. Other values must be a System.Action delegate.
orn::GUIFrameMgr::Callback CallbackArg(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return nullptr;
    LuaDelegatePtr d = CheckDelegateAt(L, idx, "System.Action");
    return [d] { d->Invoke({}); };
}
int FmLoad(lua_State* L) {
    LiveFrameMgr().Load(InfoArg(L, 2), CallbackArg(L, 3));
    return 0;
}
int FmOpen(lua_State* L) {
    orn::GUIFrameMgr& fm = LiveFrameMgr();
    // Open takes either the id of a frame or a record. The test is for a real Lua string, so a
    // number is treated as a record and fails the check in InfoArg instead of being read as an id.
    if (lua_type(L, 2) == LUA_TSTRING)
        fm.Open(ArgString(L, 2), CallbackArg(L, 3));
    else
        fm.Open(InfoArg(L, 2), CallbackArg(L, 3));
    return 0;
}
int FmClose(lua_State* L) {
    // The last flag follows Lua truth: left out, nil or false counts as false, and other values, 0
    // included, count as true. Destroy reads its flag the same way.
    LiveFrameMgr().Close(ArgString(L, 2), CallbackArg(L, 3), lua_toboolean(L, 4) != 0);
    return 0;
}
int FmDestroy(lua_State* L) {
    LiveFrameMgr().Destroy(ArgString(L, 2), CallbackArg(L, 3), lua_toboolean(L, 4) != 0);
    return 0;
}
// Resolves a layer name for the queries below and raises if it is unknown, so a null layer does
// not reach the frame manager from them.
const orn::GUIFrameLayer* LayerArg(lua_State* L, int idx) {
    const orn::GUIFrameLayer* l = LiveFrameMgr().GetGUIFrameLayer(ArgString(L, idx));
    if (l == nullptr) throw LuaError("unknown layer: " + ArgString(L, idx));
    return l;
}
int FmTopInReady(lua_State* L) {
    PushWeak(L, "Orn.GUIFrame", LiveFrameMgr().GetTopFrameInReady(LayerArg(L, 2)));
    return 1;
}
int FmTopInDisplay(lua_State* L) {
    PushWeak(L, "Orn.GUIFrame", LiveFrameMgr().GetTopFrameInDisplay(LayerArg(L, 2)));
    return 1;
}
int FmTop(lua_State* L) {
    PushWeak(L, "Orn.GUIFrame", LiveFrameMgr().GetTopFrame(LayerArg(L, 2)));
    return 1;
}
int FmHasOpening(lua_State* L) {
    return Ret(L, LiveFrameMgr().HasOpeningFrame(LayerArg(L, 2)));
}
int FmStackCount(lua_State* L) {
    return Ret(L, static_cast<double>(LiveFrameMgr().GetStackCount(LayerArg(L, 2))));
}
int FmLayerInfos(lua_State* L) {
    auto infos = LiveFrameMgr().GetLayerGUIFrameInfos(LayerArg(L, 2));
    lua_createtable(L, static_cast<int>(infos.size()), 0);
    for (std::size_t i = 0; i < infos.size(); ++i) {
        // The records are shared and not copied. Lua arrays start at 1, so infos[0] is stored at
        // key 1; lua_rawseti pops the record and leaves the table at -2 for the next round.
        PushOwned(L, "Orn.GUIFrameInfo", infos[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}
int FmClearStack(lua_State* L) {
    LiveFrameMgr().ClearOpenFrameInfoStack(ArgString(L, 2));
    return 0;
}
int FmGetFrame(lua_State* L) {
    PushWeak(L, "Orn.GUIFrame", LiveFrameMgr().GetFrame(ArgString(L, 2)));
    return 1;
}
int FmGC(lua_State*) {
    LiveFrameMgr().GCFrames();
    return 0;
}
int FmTopLayerName(lua_State* L) {
    return Ret(L, LiveFrameMgr().GetTopLayerName());
}
int FmGetLayer(lua_State* L) {
    orn::GUIFrameLayer* l = LiveFrameMgr().GetGUIFrameLayer(ArgString(L, 2));
    // An unknown name gives nil here, which lets a script probe for a layer. The functions that go
    // through LayerArg raise instead.
    if (l == nullptr) return Nil(L);
    PushOwned(L, "Orn.GUIFrameLayer", l->Clone()); // a copy: the manager's own records stay its own
    return 1;
}
int FmTopModal(lua_State* L) {
    return Ret(L, LiveFrameMgr().GetTopDisplayModalLayerName());
}
int FmEventMgr(lua_State* L) {
    LiveFrameMgr();
    PushFrameBus(L);
    return 1;
}
int FmLayers(lua_State* L) {
    // Returns the names in the manager's order, with the first at key 1. A name from this list can
    // be passed to GetGUIFrameLayer or to the queries that take a layer.
    auto layers = LiveFrameMgr().Layers();
    lua_createtable(L, static_cast<int>(layers.size()), 0);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        PushString(L, layers[i]->Name());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}
int FmNoObject(lua_State* L) {
    LiveFrameMgr();
    return Nil(L);
}
int FmStateChanged(lua_State* L) {
    return Nil(L);
}
int FmSetStateChanged(lua_State* L) {
    orn::GUIFrameMgr& fm = LiveFrameMgr();
    ScriptListeners& s = ListenersOf(L);
    // The stored id is used only if it came from this same frame manager. After the manager has
    // been replaced, the old id could belong to somebody else's handler, so it is forgotten and
    // not removed.
    if (s.frameMgr == &fm && s.frameState != 0) fm.RemoveStateChangedHandler(s.frameState);
    // Cleared before the new value is checked, as in the clock event, so an error in
    // CheckDelegateAt leaves no stale id behind.
    s.frameState = 0;
    s.frameMgr = &fm;
    if (lua_isnil(L, 2)) return 0;
    LuaDelegatePtr d = CheckDelegateAt(L, 2, "Orn.GUIFrameMgr.GUIFrameStateChangedFn");
    s.frameState =
        fm.AddStateChangedHandler([d](const orn::GUIFrameInfoPtr& info, orn::GUIFrame::FrameState st) {
            // The callback gets the frame id and the state number, not the record. If there is no
            // record the id is an empty string, which avoids dereferencing null.
            d->Invoke({std::any(info ? info->ID : std::string()), std::any(static_cast<int>(st))});
        });
    return 0;
}

// ---- Orn.State

orn::State& StateAt(lua_State* L) {
    return *Check<orn::State>(L, 1, "Orn.State");
}
int StateId(lua_State* L) {
    return Ret(L, StateAt(L).ID());
}
int StateAddStart(lua_State* L) {
    orn::State& s = StateAt(L);
    LuaDelegatePtr d = CheckDelegateAt(L, 2, "Orn.State.StateHandler");
    // Returns the listener id, which the script has to keep for RemoveStartListener. Unlike the
    // event properties this adds a listener and replaces none, and nothing is noted in
    // ScriptListeners. The state is not passed on; the callback gets no arguments.
    return Ret(L, static_cast<double>(s.AddStartListener([d](orn::State&) { d->Invoke({}); })));
}
int StateRemoveStart(lua_State* L) {
    StateAt(L).RemoveStartListener(static_cast<orn::State::ListenerId>(ArgInt(L, 2)));
    return 0;
}
int StateAddEnd(lua_State* L) {
    orn::State& s = StateAt(L);
    LuaDelegatePtr d = CheckDelegateAt(L, 2, "Orn.State.StateHandler");
    // Works like the start listener, but the id belongs to RemoveEndListener. Start and end ids
    // must not be mixed up.
    return Ret(L, static_cast<double>(s.AddEndListener([d](orn::State&) { d->Invoke({}); })));
}
int StateRemoveEnd(lua_State* L) {
    StateAt(L).RemoveEndListener(static_cast<orn::State::ListenerId>(ArgInt(L, 2)));
    return 0;
}
int StateDriven(lua_State*) {
    // Registered for the five entries that would run a state by hand. Scripts follow a state
    // through its start and end listeners instead.
    throw LuaError("states are driven by the game manager");
}

} // namespace

// Appends the class definitions of this part to d. The fields go by position: script name,
// constructor or null, methods, properties of an object, properties of the class itself, and a
// list of bare names. A property is a name, a getter and an optional setter; the script-visible
// names are these strings, whatever the C++ functions are called.
void AddAppClasses(std::vector<ClassDef>& d) {
    d.push_back({"Orn.App",
                 &AppNew,
                 {{"Start", &AppStart},           {"Destroy", &AppDestroy},
                  {"GetConf", &AppConf},          {"GetClock", &AppClock},
                  {"GetDLMgr", &AppNoManager},    {"GetCacheAssetMgr", &AppNoManager},
                  {"GetResMgr", &AppResMgr},      {"GetInputMgr", &AppNoManager},
                  {"GetSockMgr", &AppNoManager},  {"GetHttpMgr", &AppHttpMgr},
                  {"GetEnetMgr", &AppNoManager},  {"GetLuaMgr", &AppLuaMgr},
                  {"GetGameMgr", &AppGameMgr},    {"GetDB", &AppNoManager},
                  {"Restart", &AppRestart},       {"Exit", &AppExit},
                  {"Pause", &AppPause},           {"Resume", &AppResume},
                  {"IsPause", &AppIsPause},       {"Shutdown", &AppFramePass},
                  {"Update", &AppFramePass},      {"LateUpdate", &AppFramePass},
                  {"FixedUpdate", &AppFramePass}, {"OnGUI", &AppFramePass}},
                 {},
                 {{"Instance", &AppInstance},
                  {"Conf", &AppConf},
                  {"Clock", &AppClock},
                  {"DLMgr", &AppNoManager},
                  {"CacheAssetMgr", &AppNoManager},
                  {"ResMgr", &AppResMgr},
                  {"InputMgr", &AppNoManager},
                  {"SockMgr", &AppNoManager},
                  {"HttpMgr", &AppHttpMgr},
                  {"EnetMgr", &AppNoManager},
                  {"LuaMgr", &AppLuaMgr},
                  {"GameMgr", &AppGameMgr},
                  {"DB", &AppNoManager}},
                 {}});
    // Shared by both clock classes, so the property functions have to cope with the Single tag and
    // with a script-owned Clock at index 1.
    const std::vector<Property> clockProps = {
        {"FrameTime", &ClockFrameTime},   {"FrameTimeSec", &ClockFrameTimeSec},
        {"DeltaTime", &ClockDeltaTime},   {"DeltaTimeSec", &ClockDeltaTimeSec},
        {"FrameCount", &ClockFrameCount}, {"ElapsedTime", &ClockElapsed},
        {"CurrentTime", &ClockCurrent},   {"OnUpdate", &ClockOnUpdate, &ClockSetOnUpdate}};
    const std::vector<Member> clockMethods = {{"Start", &ClockStart},
                                              {"Shutdown", &ClockShutdown},
                                              {"Reset", &ClockReset},
                                              {"Update", &ClockUpdate}};
    d.push_back({"Orn.Clock", &ClockNew, clockMethods, clockProps, {}, {}});
    // Has no constructor because its objects come from constructing Orn.Clock. The name must stay
    // equal to the string used in ClockNew and ClockOf.
    d.push_back({"Orn.Clock.Own", nullptr, clockMethods, clockProps, {}, {}});
    // A set of plain functions with no constructor. CreateEmptyGameObj is listed just to raise a
    // clear error.
    d.push_back({"Orn.SysUtil",
                 nullptr,
                 {{"Init", &SysInit},
                  {"DebugBreak", &SysDebugBreak},
                  {"Assert", &SysAssert},
                  {"CreateGUID", &SysGUID},
                  {"EnsurePath", &SysEnsurePath},
                  {"MilliSecToFps", &SysMsToFps},
                  {"FpsToMilliSec", &SysFpsToMs},
                  {"TickToMilliSec", &SysTickToMs},
                  {"MilliSecToTick", &SysMsToTick},
                  {"MilliSecToSec", &SysMsToSec},
                  {"SecToMilliSec", &SysSecToMs},
                  {"GetAddr", &SysGetAddr},
                  {"GetMD5Str", &SysMD5},
                  {"DrawDebugRectInXY", &SysNoDebugDraw},
                  {"DrawDebugRectInXZ", &SysNoDebugDraw},
                  {"DrawDebugDimension", &SysNoDebugDraw},
                  {"DrawDebugBounds", &SysNoDebugDraw},
                  {"TransKeyToKeyCode", &SysKeyToCode},
                  {"TransKeyCodeToKey", &SysCodeToKey},
                  {"GetPureStr", &SysPureStr},
                  {"StrPureEqual", &SysStrPureEqual},
                  {"DetectEnterKeyInStr", &SysDetectEnter},
                  {"RmEnterKeyInStr", &SysRmEnter},
                  {"ClearGuiContent", &SysClearGui},
                  {"IsEqual", &SysIsEqual},
                  {"CreateEmptyGameObj", &Unsupported},
                  {"StringToHash", &SysHash},
                  {"SecToStr", &SysSecToStr},
                  {"currentTimeMillis", &SysNowMs},
                  {"IsURLLocal", &SysIsUrlLocal},
                  {"GetLocalIPv4Address", &SysLocalIPv4},
                  {"GetLocalIP", &SysLocalIP}},
                 {},
                 {{"ConnectedToInternet", &SysOnline},
                  {"IsWifi", &SysWifi},
                  {"DeviceId", &SysDeviceId},
                  {"Platform", &SysPlatform},
                  {"IsEditor", &SysIsEditor},
                  {"SysLanguage", &SysLanguage}},
                 {}});
    // Entries can be looked up and removed by name, but adding them from a script raises. The
    // spelling ClearControlleres is the name scripts have to use, so changing it would break their
    // calls.
    d.push_back({"Orn.GameMgr",
                 &GameNew,
                 {{"GetActiveState", &GameActiveState},
                  {"SetActiveState", &GameSetActiveState},
                  {"AddState", &Unsupported},
                  {"RemoveState", &GameRemoveState},
                  {"GetState", &GameGetState},
                  {"ClearStates", &GameClear},
                  {"AddService", &Unsupported},
                  {"RemoveService", &GameRemoveService},
                  {"GetService", &GameGetService},
                  {"ClearServices", &GameClear},
                  {"AddModel", &Unsupported},
                  {"RemoveModel", &GameRemoveModel},
                  {"GetModel", &GameGetModel},
                  {"ClearModels", &GameClear},
                  {"AddView", &Unsupported},
                  {"RemoveView", &GameRemoveView},
                  {"GetView", &GameGetView},
                  {"ClearViews", &GameClear},
                  {"AddController", &Unsupported},
                  {"RemoveController", &GameRemoveController},
                  {"GetController", &GameGetController},
                  {"ClearControlleres", &GameClear},
                  {"Start", &AppFramePass},
                  {"Shutdown", &AppFramePass},
                  {"Update", &AppFramePass},
                  {"LateUpdate", &AppFramePass},
                  {"FixedUpdate", &AppFramePass},
                  {"OnGUI", &AppFramePass}},
                 {{"SceneMgr", &Nil},
                  {"EventMgr", &GameEventMgr},
                  {"GUIMgr", &GameFrameMgr},
                  {"SoundMgr", &Nil},
                  {"MusicMgr", &Nil}},
                 {},
                 {}});
    // Scripts can load bundles and assets, run the GC and read the status. The other methods
    // raise, and the inner managers and maps read as nil.
    d.push_back({"Orn.ResMgr",
                 &ResNew,
                 {{"Start", &AppFramePass},
                  {"Prepare", &AppFramePass},
                  {"Shutdown", &AppFramePass},
                  {"Update", &AppFramePass},
                  {"RefreshFileStatus", &Unsupported},
                  {"FetchFile", &Unsupported},
                  {"GetFile", &Unsupported},
                  {"GetBundle", &ResGetBundle},
                  {"GetAssetAsync", &ResGetAssetAsync},
                  {"GetSceneAsync", &Unsupported},
                  {"GC", &ResGC}},
                 {{"BundleDepMap", &Nil},
                  {"ResIdxMap", &Nil},
                  {"Loader", &Nil},
                  {"FileMgr", &Nil},
                  {"BundleMgr", &Nil},
                  {"AssetBundleMgr", &Nil},
                  {"SceneBundleMgr", &Nil},
                  {"Status", &ResStatus},
                  {"IsReady", &ResIsReady},
                  {"IsError", &ResIsError}},
                 {},
                 {}});
    // No constructor: scripts receive these handles, for example in the GetAssetAsync callback,
    // and cannot make them.
    d.push_back(
        {"Orn.AssetRef",
         nullptr,
         {{"AddRef", &RefAddRef},
          {"Release", &RefRelease},
          {"IsSame", &RefIsSame},
          {"IsAlive", &RefIsAlive},
          {"IsPlainAsset", &RefIsPlain}},
         {{"Name", &RefName}, {"Asset", &RefAsset}, {"BundleName", &RefBundle}, {"RefCount", &RefCount}},
         {},
         {}});
    // An opaque type without members. RefAsset and FrameRoot push handles of this class, so it has
    // to be registered although a script can do little more than hold one and pass it on.
    d.push_back({"Orn.Object", nullptr, {}, {}, {}, {}});
    // Where requests go, and with which credentials, is not the scripts' to change: read-only.
    d.push_back({"Orn.HttpMgr",
                 &HttpNew,
                 {{"Start", &HttpStart},
                  {"Shutdown", &HttpShutdown},
                  {"Update", &HttpUpdate},
                  {"Request", &Unsupported}},
                 {{"Router", &HttpRouterOf}, {"UseWWW", &HttpUseWWW}},
                 {{"Router", &HttpRouterOf}, {"UseWWW", &HttpUseWWW}},
                 {"AddCertificates", "AddHostToWhiteList"}});
    // Has no constructor; scripts reach the router through the Router property of Orn.HttpMgr.
    // Sending is open to them, while changing filters, starting, stopping and feeding in responses
    // raise.
    d.push_back({"Orn.HttpRouter",
                 nullptr,
                 {{"AddFilter", &Unsupported},
                  {"RemoveFilter", &Unsupported},
                  {"GetFilter", &RouterNoFilter},
                  {"Get", &RouterGet},
                  {"GetEmpty", &RouterGetEmpty},
                  {"PostJsonMsg", &RouterPostJsonMsg},
                  {"PostString", &RouterPostString},
                  {"PostJsonString", &RouterPostJsonString},
                  {"PostBinary", &RouterPostBinary},
                  {"PostEmpty", &RouterPostEmpty},
                  {"Start", &AppFramePass},
                  {"Shutdown", &AppFramePass},
                  {"Dispatch", &RouterDispatch},
                  {"SendRequest", &RouterSendRequest},
                  {"RecvResponse", &Unsupported},
                  {"CreateRequest", &RouterCreateRequest},
                  {"CreateResponse", &RouterCreateResponse}},
                 HttpRouterProps(),
                 {},
                 {}});
    // The template numbers tie an event name to its id slot and delegate type in StreamEventSet.
    // Getter and setter of one event must carry the same number.
    d.push_back({"Orn.StreamMsgRouter",
                 &StreamNew,
                 {{"AddFilter", &Unsupported},
                  {"RemoveFilter", &Unsupported},
                  {"GetFilter", &StreamGetFilter},
                  {"RegisterMsgHandler", &StreamRegister},
                  {"UnRegisterMsgHandler", &StreamUnRegister},
                  {"SendMsg", &StreamSend},
                  {"OnConnect", &StreamOnConnect},
                  {"OnDisconnect", &StreamOnDisconnect},
                  {"OnError", &StreamOnError},
                  {"OnMsg", &StreamOnMsg}},
                 {{"KeepLive", &StreamKeepLive},
                  {"Owner", &StreamNoOwner, &StreamSetOwner},
                  {"RecvTransformer", &StreamNoTransformer},
                  {"SendTransformer", &StreamNoTransformer},
                  {"ConnectEvent", &StreamEventGet<0>, &StreamEventSet<0>},
                  {"DisconnectEvent", &StreamEventGet<1>, &StreamEventSet<1>},
                  {"ErrorEvent", &StreamEventGet<2>, &StreamEventSet<2>}},
                 {},
                 {}});
    // Opening, closing and querying frames is offered, while the entries that drive the manager
    // raise through FmDriven. Just one property, GUIFrameStateChangedEvent, has a setter.
    d.push_back({"Orn.GUIFrameMgr",
                 &FmNew,
                 {{"SetCanvasesActive", &FmSetCanvasesActive},
                  {"Start", &FmDriven},
                  {"Shutdown", &FmDriven},
                  {"Prepare", &FmDriven},
                  {"Update", &FmDriven},
                  {"OnGUI", &FmDriven},
                  {"Load", &FmLoad},
                  {"Open", &FmOpen},
                  {"GetTopFrameInReady", &FmTopInReady},
                  {"GetTopFrameInDisplay", &FmTopInDisplay},
                  {"GetTopFrame", &FmTop},
                  {"HasOpeningFrame", &FmHasOpening},
                  {"GetStackCount", &FmStackCount},
                  {"GetLayerGUIFrameInfos", &FmLayerInfos},
                  {"ClearOpenFrameInfoStack", &FmClearStack},
                  {"Close", &FmClose},
                  {"Destroy", &FmDestroy},
                  {"GetFrame", &FmGetFrame},
                  {"GCFrames", &FmGC},
                  {"GetTopLayerName", &FmTopLayerName},
                  {"GetGUIFrameLayer", &FmGetLayer},
                  {"GetTopDisplayModalLayerName", &FmTopModal}},
                 {{"GUIFrameStateChangedEvent", &FmStateChanged, &FmSetStateChanged},
                  {"EventMgr", &FmEventMgr},
                  {"Layers", &FmLayers},
                  {"EventSystem", &FmNoObject},
                  {"ScreenOverlayRoot", &FmNoObject},
                  {"ScreenCamRoot", &FmNoObject}},
                 {},
                 {}});
    // Owner has a setter whose sole job is to raise a message of its own. The other properties are
    // listed without a setter.
    d.push_back({"Orn.GUIFrame",
                 &FrameNew,
                 {{"Update", &FrameUpdate}, {"OnGUI", &FrameOnGUI}},
                 {{"FrameInfo", &FrameInfo},
                  {"Root", &FrameRoot},
                  {"Owner", &FrameOwner, &FrameSetOwner},
                  {"Logic", &FrameLogic},
                  {"IsRootLoaded", &FrameIsRootLoaded},
                  {"State", &FrameState},
                  {"ID", &FrameId}},
                 {},
                 {}});
    // One list for both logic classes. The functions reach the object through Logic, so a call on
    // a Lua-made logic ends in its own virtual methods.
    const std::vector<Member> logicMethods = {{"OnInitialize", &LogicOnInitialize},
                                              {"OnRootLoaded", &LogicOnRootLoaded},
                                              {"OnPreShow", &LogicOnPreShow},
                                              {"OnTransitionInBegin", &LogicTInBegin},
                                              {"OnTransitionInEnd", &LogicTInEnd},
                                              {"OnTransitionOutBegin", &LogicTOutBegin},
                                              {"OnTransitionOutEnd", &LogicTOutEnd},
                                              {"OnDestroy", &LogicOnDestroy},
                                              {"Update", &LogicUpdate},
                                              {"OnGUI", &LogicOnGUI}};
    d.push_back(
        {"Orn.GUIFrameLogic", &LogicNew, logicMethods, {{"Owner", &LogicOwner, &LogicSetOwner}}, {}, {}});
    // Differs from the class above in name and constructor alone; its objects are LuaGUIFrameLogic
    // instances behind the same base pointer.
    d.push_back({"Orn.Game.LuaGUIFrameLogic",
                 &LuaLogicNew,
                 logicMethods,
                 {{"Owner", &LogicOwner, &LogicSetOwner}},
                 {},
                 {}});
    // Holds class-level values and nothing else, so there is no constructor and no object of this
    // class.
    d.push_back({"Orn.GUIFrameLayerType", nullptr, {}, {}, LayerTypeStatics(), {}});
    // A plain record for scripts: they construct it, set its properties and pass it to Load or
    // Open. Asset has no setter and can just be read.
    d.push_back({"Orn.GUIFrameInfo",
                 &InfoNew,
                 {},
                 {{"ID", &InfoId, &InfoSetId},
                  {"Layer", &InfoLayer, &InfoSetLayer},
                  {"Logic", &InfoLogic, &InfoSetLogic},
                  {"ClosedType", &InfoClosedType, &InfoSetClosedType},
                  {"BackwardForbidden", &InfoBackwardForbidden, &InfoSetBackwardForbidden},
                  {"Persistent", &InfoPersistent, &InfoSetPersistent},
                  {"InverseLayerGreyBack", &InfoInverseLayerGreyBack, &InfoSetInverseLayerGreyBack},
                  {"InverseLayerBlock", &InfoInverseLayerBlock, &InfoSetInverseLayerBlock},
                  {"InverseLayerCloseWhenClickOutside", &InfoInverseLayerCloseWhenClickOutside,
                   &InfoSetInverseLayerCloseWhenClickOutside},
                  {"Asset", &InfoAsset}},
                 {},
                 {}});
    // Objects of this class are script-owned records or clones. To place a frame on a layer,
    // scripts assign the layer's name to the record's Layer property, not one of these objects.
    d.push_back({"Orn.GUIFrameLayer",
                 &LayerNew,
                 {},
                 {{"Name", &LayerName, &LayerSetName},
                  {"GreyBack", &LayerGreyBack, &LayerSetGreyBack},
                  {"Block", &LayerBlock, &LayerSetBlock},
                  {"Order", &LayerOrder, &LayerSetOrder},
                  {"StackControl", &LayerStackControl, &LayerSetStackControl},
                  {"Mode", &LayerMode, &LayerSetMode},
                  {"AllowMulti", &LayerAllowMulti, &LayerSetAllowMulti},
                  {"CloseWhenClickOut", &LayerCloseWhenClickOut, &LayerSetCloseWhenClickOut},
                  {"TopMode", &LayerTopMode, &LayerSetTopMode},
                  {"LayerTransform", &LayerTransform, &LayerSetTransform},
                  {"Modal", &LayerModal, &LayerSetModal},
                  {"Clone", &LayerClone}},
                 {},
                 {}});
    // States come from the game manager, so there is no constructor. Scripts can read the id and
    // add or remove listeners; the entries that run a state raise.
    d.push_back({"Orn.State",
                 nullptr,
                 {{"AddStartListener", &StateAddStart},
                  {"RemoveStartListener", &StateRemoveStart},
                  {"AddEndListener", &StateAddEnd},
                  {"RemoveEndListener", &StateRemoveEnd},
                  {"Preload", &StateDriven},
                  {"OnStart", &StateDriven},
                  {"OnEnd", &StateDriven},
                  {"Update", &StateDriven},
                  {"OnGUI", &StateDriven}},
                 {{"ID", &StateId}},
                 {},
                 {}});
}

} // namespace skarn
