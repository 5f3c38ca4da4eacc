// The binding layer's boundaries: destroyed objects, C++ exceptions, deep unwinding, withheld and read-only
// members, delegates, byte buffers.
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/core/events/EventMgr.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/stream/StreamMsg.h"
#include "game/startup/script/LuaApi.h"
#include "game/startup/script/LuaBinding.h"
#include "game/startup/script/LuaDelegate.h"
#include "game/startup/script/OrnLuaDelegateCreator.h"
#include "tests/game/startup/script/LocalHost.h"

using skarn_test::LocalHost;
namespace lua = skarn::lua;

namespace {

// Crosses the border between C++ and Lua in both directions and checks that values, errors and
// object lifetimes survive the trip. The first four tests bind Probe to a LocalHost's raw state,
// publish an instance as the global "probe" through PushWeak, and let scripts call it; the later
// ones use the classes and delegates the host registers itself, and the last one a bare LuaVM.
// Results mostly come back through Eval, which turns a value into text and a failed chunk into
// "ERR:" plus its message. The tests share one global, gMgr, which the shutdown test sets and
// clears.
struct Probe : eng::Tracked {
    int hits = 0;
};

// A lua_CFunction receives nothing but the state, so ProbeShutdown finds the manager through this
// pointer. It owns nothing and is null outside the shutdown test.
skarn::LuaMgr* gMgr = nullptr;

// Counts the hit before it looks at the optional second argument, so a call that ends in the
// exception has still been counted.
int ProbeHit(lua_State* L) {
    auto* p = lua::Check<Probe>(L, 1, "Test.Probe");
    std::string keep = "a string alive while throwing"; // its destructor must run
    ++p->hits;
    // The first five characters of keep are "a str", so the script sees "probe refused: a str".
    if (lua_gettop(L) >= 2 && lua_toboolean(L, 2))
        throw std::runtime_error("probe refused: " + keep.substr(0, 5));
    lua_pushnumber(L, p->hits);
    return 1;
}
int ProbeHits(lua_State* L) {
    lua_pushnumber(L, lua::Check<Probe>(L, 1, "Test.Probe")->hits);
    return 1;
}
// Calls back into the script function given (C++ -> Lua -> C++ -> Lua), protected.
int ProbeCallBack(lua_State* L) {
    // The function is argument 1, with no self before it, so scripts write probe.CallBack(f) with
    // a dot; a colon call would put the probe in that place.
    lua::ArgFunction(L, 1);
    auto fn = std::make_shared<skarn::LuaRef>(L, 1);
    auto r = fn->Call({});
    // Call is protected and reports a script error as a value. Throwing it again passes the error
    // on to the script that called CallBack; without this the outer pcall would see success.
    if (!r.ok) throw lua::LuaError(r.error);
    return 0;
}
int ProbeShutdown(lua_State*) {
    // Reads no argument, so scripts call it as probe.Shutdown() with a dot.
    gMgr->Shutdown();
    return 0;
}

// Hit, CallBack and Shutdown are registered as methods, while Hits is a getter that scripts read
// as probe.Hits without calling it. Each LocalHost has its own machine, so each test binds again
// before it pushes a probe under the same type name.
void BindProbe(lua_State* L) {
    lua::RegisterClass(L, {"Test.Probe",
                           nullptr,
                           {{"Hit", &ProbeHit}, {"CallBack", &ProbeCallBack}, {"Shutdown", &ProbeShutdown}},
                           {{"Hits", &ProbeHits}},
                           {},
                           {}});
}

} // namespace

TEST(LuaBinding, ADestroyedObjectGivesALuaErrorNeverACrash) {
    LocalHost h("x = 1");
    auto* L = h.mgr.VM()->State();
    BindProbe(L);
    auto probe = std::make_unique<Probe>();
    lua::PushWeak(L, "Test.Probe", probe.get());
    lua_setglobal(L, "probe");
    EXPECT_EQ(h.Eval("return probe:Hit()"), "1");
    EXPECT_EQ(h.Eval("return probe.Hits"), "1");
    // The script's global still refers to the probe after the C++ object is gone. A method call
    // and a property read are both tried, since each reaches the object through its own C
    // function.
    probe.reset();
    EXPECT_EQ(h.Eval("local ok, e = pcall(function() return probe:Hit() end) return e"), "object destroyed");
    EXPECT_EQ(h.Eval("local ok, e = pcall(function() return probe.Hits end) return e"), "object destroyed");
}

TEST(LuaBinding, ACppExceptionReachesTheScriptAsALuaError) {
    LocalHost h("x = 1");
    auto* L = h.mgr.VM()->State();
    BindProbe(L);
    Probe probe;
    lua::PushWeak(L, "Test.Probe", &probe);
    lua_setglobal(L, "probe");
    EXPECT_EQ(h.Eval("local ok, e = pcall(probe.Hit, probe, true) return tostring(ok) .. ':' .. e"),
              "false:probe refused: a str");
    // A string in the place of self is refused by lua::Check, before any member of a Probe is
    // touched.
    EXPECT_EQ(h.Eval("local ok, e = pcall(probe.Hit, 'not a probe') return e"),
              "bad argument #1 (Test.Probe expected)");
}

TEST(LuaBinding, AnErrorThreeCallbacksDeepUnwindsCleanly) {
    LocalHost h("x = 1");
    auto* L = h.mgr.VM()->State();
    BindProbe(L);
    Probe probe;
    lua::PushWeak(L, "Test.Probe", &probe);
    lua_setglobal(L, "probe");
    // Compared again at the end: an unwinding that left values behind on the stack would show as a
    // higher top.
    const int top = lua_gettop(L);
    // C++ (the host's call) -> Lua -> C++ (CallBack) -> Lua -> C++ (CallBack) -> Lua error().
    const std::string r = h.Eval(R"(
local ok, e = pcall(function()
  probe.CallBack(function() probe.CallBack(function() error('deep') end) end)
end)
return tostring(ok) .. ':' .. tostring(e))");
    // error() puts the chunk position in front of its message, so the start and the word "deep"
    // are checked separately instead of the whole text. rfind with position 0 is a "starts with"
    // test.
    EXPECT_EQ(r.rfind("false:", 0), 0u) << r;
    EXPECT_NE(r.find("deep"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST(LuaBinding, ShutdownAskedFromInsideAScriptCallWaitsForIt) {
    // The assignment after probe.Shutdown() still has to execute on the same machine, which is why
    // the machine cannot be freed inside the call.
    LocalHost h("function update() probe.Shutdown() after = true end");
    gMgr = &h.mgr;
    auto* L = h.mgr.VM()->State();
    BindProbe(L);
    Probe probe;
    lua::PushWeak(L, "Test.Probe", &probe);
    lua_setglobal(L, "probe");
    h.mgr.Update(); // the machine is retired, not freed, while "update" runs on it
    // Seen from outside, the manager has already let go of the machine once Update returns.
    EXPECT_EQ(h.mgr.VM(), nullptr);
    EXPECT_EQ(h.mgr.GetStatus(), skarn::LuaMgr::ST_NONE);
    gMgr = nullptr;
}

TEST(LuaBinding, WithheldAndReadOnlyMembersRaise) {
    LocalHost h("x = 1");
    struct Case {
        const char* code;
        const char* error;
    };
    // Withheld names raise both on reading and on assignment, as the first three rows show; the
    // other rows are members that refuse assignment alone.
    const Case cases[] = {
        {"return Orn.Game.AppDef.Secret", "not exposed: Secret"},
        {"return Orn.HttpMgr.AddCertificates", "not exposed: AddCertificates"},
        {"Orn.HttpMgr.AddHostToWhiteList = 1", "not exposed: AddHostToWhiteList"},
        {"Orn.Logger.LogEvent = 1", "read-only property: LogEvent"},
        {"Orn.Logger.LogWithoutStackEvent = 1", "read-only property: LogWithoutStackEvent"},
        {"Orn.HttpMgr.Router = 1", "read-only property: Router"},
        {"Orn.HttpMgr.UseWWW = true", "read-only property: UseWWW"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Each snippet becomes the body of a function, so a row may be a return expression or a
        // plain assignment.
        const std::string r =
            h.Eval(std::string("local ok, e = pcall(function() ") + c.code + " end) return e");
        EXPECT_NE(r.find(c.error), std::string::npos) << r;
    }
}

TEST(LuaBinding, ScriptEventHandlerReceivesAnEventEmittedFromCpp) {
    LocalHost h(R"(
bus = Orn.EventMgr.new()
handler = Orn.EventMgr.EventHandler(function(name, body) got = name .. ':' .. tostring(body) end)
bus:RegisterHandler('evt_x', handler))");
    ASSERT_TRUE(h.mgr.IsReady());
    auto* L = h.mgr.VM()->State();
    lua_getglobal(L, "bus");
    // The raw pointer stays usable after the pop because the script's global "bus" still holds the
    // object.
    auto* bus = lua::Check<orn::EventMgr>(L, -1, "Orn.EventMgr");
    lua_pop(L, 1);
    bus->EmitEvent(orn::GeneralEvent("evt_x", std::string("payload")));
    EXPECT_EQ(h.Eval("return got"), "evt_x:payload");
    // Unregistering passes the same handler object that was registered. Clearing got makes a
    // second delivery visible, since the handler would set it again.
    h.Eval("bus:UnRegisterHandler('evt_x', handler) got = nil");
    bus->EmitEvent(orn::GeneralEvent("evt_x", 1));
    EXPECT_EQ(h.Eval("return tostring(got)"), "nil");
}

TEST(LuaBinding, DelegatesOfADisposedMachineDoNothing) {
    LocalHost h("cb = System.Action(function() hit = true end)");
    auto* L = h.mgr.VM()->State();
    lua_getglobal(L, "cb");
    // Takes shared ownership of the delegate, so the C++ object outlives the machine and can still
    // be asked after Shutdown.
    auto d = std::static_pointer_cast<skarn::LuaDelegate>(lua::OwnerOf(L, -1));
    lua_pop(L, 1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Type(), "System.Action");
    // Shows that the delegate reaches its function while the machine lives, so the later checks
    // are about the shutdown and not about a delegate that never worked.
    d->Invoke({});
    EXPECT_EQ(h.Eval("return hit"), "true");
    h.mgr.Shutdown();
    EXPECT_FALSE(d->Alive());
    EXPECT_TRUE(d->Invoke({}).empty());
}

TEST(LuaBinding, EveryDelegateConstructorAndNewClassIsThere) {
    LocalHost h("x = 1");
    // The list comes from the creator itself, so a newly added type is covered without editing
    // this test. Each name must work as a path of script globals and come back unchanged from
    // Type.
    for (const auto& type : skarn::OrnLuaDelegateCreator::Types()) {
        SCOPED_TRACE(type);
        EXPECT_EQ(h.Eval("return " + type + "(function() end).Type"), type);
    }
    for (const char* cls : {"System.Collections.Generic.Str2StrDic", "Orn.EventMgr", "Orn.StreamMsg",
                            "Orn.Game.LuaGUIFrameLogic"}) {
        SCOPED_TRACE(cls);
        EXPECT_EQ(h.Eval(std::string("return type(") + cls + ".new())"), "userdata");
    }
    EXPECT_EQ(h.Eval("return Orn.Game.Cs2LuaEvent.GUIFRAME_CLOSE_COMPLETE"), "guiframe_close_complete");
    // Two inserts give Count 2, ContainsKey('a') is true, v is '2', Remove('a') is true and Count
    // is then 1: joined, "2true2true1". The operands run from left to right, so the last Count is
    // read after the removal.
    EXPECT_EQ(h.Eval(R"(local d = System.Collections.Generic.Str2StrDic.new()
d:Add('a', '1') d:set_Item('b', '2') local ok, v = d:TryGetValue('b')
return d.Count .. tostring(d:ContainsKey('a')) .. v .. tostring(d:Remove('a')) .. d.Count)"),
              "2true2true1");
}

TEST(LuaBinding, PayloadsReachScriptsAsByteBuffers) {
    LocalHost h(R"(
got = {}
http = System.Action_Orn_HttpRequest_Orn_HttpResponse(function(req, resp) got.http = resp.Data got.code = resp.HttpCode end)
msg = Orn.StreamMsgRouter.MsgHandler(function(m) got.msg = m.Value got.op = m.Op end))");
    auto* L = h.mgr.VM()->State();
    // The explicit length keeps the zero bytes. Without it the string would end at the first one
    // and hold only "a", and the test would no longer cover binary data.
    const std::string bytes("a\0b\xff\0", 5);
    orn::HttpResponse resp;
    resp.Data = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    orn::StreamMsg m(1021, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    for (const char* g : {"http", "msg"}) {
        lua_getglobal(L, g);
        auto d = std::static_pointer_cast<skarn::LuaDelegate>(lua::OwnerOf(L, -1));
        lua_pop(L, 1);
        ASSERT_NE(d, nullptr);
        // The request is a null pointer, which the handler never reads. The cast gives the
        // std::any the type orn::HttpRequest*; a bare nullptr would be stored as std::nullptr_t.
        if (std::string(g) == "http")
            d->Invoke({std::any(static_cast<orn::HttpRequest*>(nullptr)), std::any(&resp)});
        else
            d->Invoke({std::any(&m)});
    }
    auto r = h.mgr.VM()->DoString("return got.http, got.msg, got.op, got.code");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(std::any_cast<std::string>(r.values[0]), bytes);
    EXPECT_EQ(std::any_cast<std::string>(r.values[1]), bytes);
    EXPECT_EQ(std::any_cast<double>(r.values[2]), 1021.0);
    // No code is set on resp above, so 200 is the value a fresh HttpResponse carries.
    EXPECT_EQ(std::any_cast<double>(r.values[3]), 200.0);
    // "rw" members are settable.
    EXPECT_EQ(
        h.Eval("local s = Orn.StreamMsg.new(1, 'x') s.Op = 9 s.Value = 'a\\0b' return s.Op .. #s.Value"),
        "93");
}

TEST(LuaBinding, AllocationsBeyondTheCapAreLuaMemoryErrors) {
    orn_test::LogCapture log;
    // The cap is 4 * 1,048,576 = 4,194,304 bytes. Each string kept in t has at least 64 bytes, so
    // the loop must hit the cap before 65,536 entries, far short of its 10,000,000.
    skarn::LuaVM vm(4u << 20);
    auto r = vm.DoString("local t = {} for i = 1, 1e7 do t[i] = string.rep('x', 64) .. i end");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("not enough memory"), std::string::npos) << r.error;
    EXPECT_LE(vm.MemoryBytes(), vm.Cap());
    vm.FullGC(); // 5.1 has no emergency collection: the garbage of the failed chunk goes here
    // The failed chunk costs only itself: the same machine can still run code afterwards.
    EXPECT_TRUE(vm.DoString("return 1").ok);
}
