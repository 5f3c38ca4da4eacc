// The adapters and the application slot.
#include <gtest/gtest.h>

#include "framework/core/app/App.h"
#include "framework/core/app/AppFactory.h"
#include "game/startup/script/LuaApi.h"
#include "game/startup/script/LuaDebugger.h"
#include "game/startup/script/LuaMgr.h"
#include "game/startup/script/OrnLuaDelegateCreator.h"
#include "tests/game/startup/script/LocalHost.h"

// Exercises the debugger, the delegate creator and the application's host slot directly and checks
// what a caller gets back. The debugger test reads the captured log after each call. The delegate
// test takes a function off a running machine's stack and wraps it. The last two tests set a
// freshly made slot, which isn't ready, beside a LocalHost that can already run scripts.
TEST(LuaDebugger, LinesGoToTheLoggerByLogType) {
    orn_test::LogCapture log;
    using T = skarn::LuaDebugger::LogType;
    struct Case {
        T type;
        const char* msg;
        const char* line;
    };
    const Case cases[] = {
        {T::Warning, "w", "warning:\nw"}, {T::Exception, "x", "error:\nx\nstack"},
        {T::Error, "e", "error:\ne"},     {T::Log, "l", "msg:\nl"},
        {T::Assert, "a", "msg:\na"},
    };
    skarn::LuaDebugger d;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The same stack text goes in with every type, yet only the exception line is expected to
        // carry it.
        d.Log(c.msg, "stack", c.type);
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_EQ(log.Lines().back(), c.line);
    }
}

TEST(OrnLuaDelegateCreator, MakesOnlyKnownTypesAndRemovesTheSameDelegate) {
    skarn_test::LocalHost h("f = function() end");
    auto* L = h.mgr.VM()->State();
    lua_getglobal(L, "f");
    // The reference reads stack index -1, so it must be made before the pop takes the function
    // away.
    auto fn = std::make_shared<skarn::LuaRef>(L, -1);
    lua_pop(L, 1);
    skarn::OrnLuaDelegateCreator c;
    EXPECT_EQ(c.CreateDelegate("System.Func", fn), nullptr);
    auto a = c.CreateDelegate("System.Action", fn);
    auto b = c.CreateDelegate("System.Action_int", fn);
    ASSERT_NE(a, nullptr);
    // The second argument is what gets taken out: a without a leaves null, and a without null
    // stays a.
    EXPECT_EQ(c.RemoveDelegate(a, a), nullptr);
    EXPECT_EQ(c.RemoveDelegate(a, nullptr), a);
    lua_pushnumber(L, 1);
    // The type name is known, but the reference holds a number instead of a function, so null is
    // expected.
    EXPECT_EQ(c.CreateDelegate("System.Action", std::make_shared<skarn::LuaRef>(L, -1)), nullptr);
    lua_pop(L, 1);
    (void)b;
}

TEST(LuaMgrSlot, TheSlotIsTheRealHostWithTheFlag) {
    for (bool flag : {true, false}) {
        auto slot = skarn::MakeLuaMgrSlot(flag);
        auto* mgr = dynamic_cast<skarn::LuaMgr*>(slot.get());
        ASSERT_NE(mgr, nullptr);
        EXPECT_EQ(slot->Enable(), flag);
        EXPECT_FALSE(slot->IsReady());
    }
}

TEST(LuaMgrSlot, BindingScriptsAreFoundAsBuiltInsAre) {
    skarn_test::LocalHost h("x = 1");
    // The keys go in as b, a and must come out as a, b, so insertion order would fail here.
    EXPECT_EQ(h.Eval(R"(local b = require('binding')
local d = System.Collections.Generic.Str2StrDic.new() d:Add('b', '2') d:Add('a', '1')
local out = '' for k, v in b.pairs(d) do out = out .. k .. v end return out)"),
              "a1b2");
    EXPECT_EQ(skarn::LuaMgr::BindingLuaDir(h.root), h.root);
}
