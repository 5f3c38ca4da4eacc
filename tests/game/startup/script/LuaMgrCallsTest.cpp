// Calls into scripts: readiness, missing functions, events, garbage, errors inside "update".
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/game/startup/script/LocalHost.h"

using skarn_test::LocalHost;

// Checks the manager's calls from C++ into scripts: functions by name, methods of a table,
// broadcast events and the per-frame "update". Apart from the first test, which uses a manager
// that was never launched, each starts a LocalHost, makes its call and then looks at the returned
// values, at script globals through Eval, or at captured log lines. Calls that cannot be made give
// an empty or null result and a log line, not an exception. Further down, the same host is used to
// try the modules open in the machine, such as lpeg, cjson, bit and pb.
TEST(LuaMgrCalls, BeforeReadyEveryCallIsRefused) {
    orn_test::LogCapture log;
    skarn::LuaMgr mgr(true, skarn::LuaMgr::Env{[] { return nullptr; }, "", nullptr});
    EXPECT_TRUE(mgr.CallLuaFunction("start").empty());
    EXPECT_TRUE(mgr.Emit("sys_gamelaunch", {}).empty());
    EXPECT_EQ(mgr.GetLuaFunction("start"), nullptr);
    // CallLuaFunction and Emit log this line once each; GetLuaFunction has its own wording and
    // does not add to the count.
    EXPECT_EQ(log.Count("lua vm is not ready to call func"), 2u);
    EXPECT_TRUE(log.Has("lua vm is not ready to get func:start"));
    mgr.GC(); // no machine: nothing
}

TEST(LuaMgrCalls, MissingFunctionsAndBroadcastAreErrorLines) {
    LocalHost h("x = 1");
    ASSERT_TRUE(h.mgr.IsReady());
    // x exists but is a number, and a value that is not a function is reported as unknown.
    EXPECT_TRUE(h.mgr.CallLuaFunction("x").empty());
    EXPECT_TRUE(h.log.Has("unknown lua func: x"));
    h.mgr.EmitEvent("battle_start", {});
    h.mgr.EmitEvent("battle_quit", {});
    // The script defines no events table, and the line is logged for each event, not just the
    // first.
    EXPECT_EQ(h.log.Count("events.broadcast is null"), 2u);
}

TEST(LuaMgrCalls, BroadcastReceivesTheNameAndOneArgumentArray) {
    LocalHost h(R"(
events = {}
function events.broadcast(...)
  local n = select('#', ...)
  local name, args = ...
  got = n .. '|' .. name .. '|' .. #args .. '|' .. tostring(args[1]) .. '|' .. args[2] .. '|' .. tostring(args[3])
  return 'ok', 7
end
function m_f(a) return a * 2 end
m = { f = function(a) return a + 1 end }
function setjit(v) jit_seen = tostring(v) end)");
    ASSERT_TRUE(h.mgr.IsReady());
    // broadcast gets two arguments, the name and one array with the three values, so got begins
    // with 2 and has 3 as the array's length.
    auto r = h.mgr.Emit("sys_gamelaunch", {true, std::string("two"), 3.5});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(std::any_cast<std::string>(r[0]), "ok");
    EXPECT_EQ(h.Eval("return got"), "2|sys_gamelaunch|3|true|two|3.5");
    // The script also has a global m_f that doubles its argument. The result 42 = 41 + 1 shows
    // that the field f of table m ran; m_f would have given 82.
    auto m = h.mgr.CallLuaMethod("m", "f", {41});
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(std::any_cast<double>(m[0]), 42.0);
    h.mgr.SetJIT(true);
    EXPECT_EQ(h.Eval("return jit_seen"), "true");
    EXPECT_TRUE(h.mgr.DoLuaFile("").empty());
    // A dotted name is followed through the table, so this is the same m.f and 1 + 1 gives 2.
    auto fn = h.mgr.GetLuaFunction("m.f");
    ASSERT_NE(fn, nullptr);
    auto c = fn->Call({1});
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(std::any_cast<double>(c.values[0]), 2.0);
}

TEST(LuaMgrCalls, GCLowersTheMachinesMemory) {
    LocalHost h("x = 1");
    // Dropping t leaves its 20,000 small tables and their strings as garbage, which gives the
    // collection below something to free.
    h.Eval("local t = {} for i = 1, 20000 do t[i] = {i, tostring(i)} end t = nil");
    const auto before = h.mgr.VM()->MemoryBytes();
    h.mgr.GC();
    EXPECT_LT(h.mgr.VM()->MemoryBytes(), before);
}

TEST(LuaMgrCalls, AnErrorInUpdateIsLoggedWithItsTracebackAndTheHostGoesOn) {
    LocalHost h("n = 0 function update() n = n + 1 if n == 1 then error('bad frame') end end");
    h.mgr.Update();
    // n is raised before the error, so the first frame fails with n at 1 and the second completes
    // with n at 2. That value proves "update" is still called after a failure.
    h.mgr.Update();
    EXPECT_TRUE(h.log.Has("bad frame"));
    EXPECT_TRUE(h.log.Has("stack traceback"));
    EXPECT_TRUE(h.mgr.IsReady());
    EXPECT_EQ(h.Eval("return n"), "2");
}

TEST(LuaMgrCalls, UnsupportedArgumentsPassNil) {
    LocalHost h(
        "events = { broadcast = function(name, args) got = tostring(args[1]) .. ',' .. args[2] end }");
    struct Opaque {};
    // Opaque has no script counterpart and becomes nil in its own slot; the 5 keeps index 2, so
    // later arguments do not shift.
    h.mgr.EmitEvent("x", {Opaque{}, 5});
    EXPECT_EQ(h.Eval("return got"), "nil,5");
    EXPECT_TRUE(h.log.Has("unsupported script argument type"));
}

TEST(LuaMgrCalls, ModulesAreOpenInEveryMachine) {
    LocalHost h("x = 1");
    // The pattern takes one or more "ab" and stops at the x, so the capture is "abab".
    EXPECT_EQ(h.Eval("return lpeg.match(lpeg.C(lpeg.P('ab')^1), 'ababx')"), "abab");
    EXPECT_EQ(h.Eval("local t = cjson.decode(cjson.encode({a = 1, b = {'x', 'y'}})) return t.a .. t.b[2]"),
              "1y");
    // In binary 12 is 1100 and 10 is 1010: and gives 1000 = 8, or gives 1110 = 14, xor gives 0110
    // = 6.
    EXPECT_EQ(h.Eval("return bit.band(12, 10) .. ',' .. bit.bor(12, 10) .. ',' .. bit.bxor(12, 10)"),
              "8,14,6");
    EXPECT_EQ(h.Eval("return package.loaded.pb == pb and package.loaded.lpeg == lpeg"), "true");
}

TEST(LuaMgrCalls, PbEncodesThroughTheWireRulesAndDecodesBack) {
    LocalHost h("x = 1");
    // 1A is 3 * 8 + 2, that is field 3 with the length-delimited wire type; 01 is the length and
    // 78 is 'x'.
    EXPECT_EQ(h.Eval("local b = pb.encode('proto.BattlePaint', {paint = 'x'}) "
                     "return string.format('%02X %02X %02X', b:byte(1, 3)) .. '/' .. #b"),
              "1A 01 78/3");
    EXPECT_EQ(
        h.Eval("return pb.decode('proto.BattlePaint', pb.encode('proto.BattlePaint', {paint = 'x'})).paint"),
        "x");
    // The Lua escape \26 is the same 1A tag in decimal, but the length claims 5 bytes and only one
    // follows. Truncated input comes back as nil and a message, not as a raised error.
    EXPECT_EQ(
        h.Eval(
            "local t, e = pb.decode('proto.BattlePaint', '\\26\\5x') return tostring(t) .. ',' .. type(e)"),
        "nil,string");
    EXPECT_EQ(h.Eval("local t, e = pb.decode('proto.Nope', '') return tostring(t) .. ',' .. e"),
              "nil,unknown message type");
    EXPECT_EQ(h.Eval("local t, e = pb.encode('proto.Nope', {}) return tostring(t) .. ',' .. e"),
              "nil,unknown message type");
    EXPECT_EQ(
        h.Eval("local t, e = pb.encode('proto.BattlePaint', {nope = 1}) return tostring(t) .. ',' .. e"),
        "nil,unknown field nope in proto.BattlePaint");
    EXPECT_EQ(h.Eval("return tostring(pb.type('proto.BattlePaint')) .. tostring(pb.type('x.Y'))"),
              "truefalse");
    // Repeated fields are arrays.
    EXPECT_EQ(
        h.Eval("local b = pb.encode('proto.CSBattleActorEndCastSkill', {SkillId = 7, Targets = {1, 2, 3}}) "
               "local t = pb.decode('proto.CSBattleActorEndCastSkill', b) return #b .. ':' .. #t.Targets .. "
               "t.Targets[3]"),
        "8:33");
}

TEST(LuaMgrCalls, PbSixtyFourBitValuesBeyondDoublesTravelAsDecimalStrings) {
    LocalHost h("x = 1");
    // This is 2^53 + 1, which a double cannot hold: as a number it would round to
    // 9007199254740992. The string form keeps the last digit in both directions.
    EXPECT_EQ(h.Eval("local b = pb.encode('proto.UserRedeemerInfo', {Quantity = '9007199254740993'}) "
                     "return pb.decode('proto.UserRedeemerInfo', b).Quantity"),
              "9007199254740993");
    // A value that fits a double comes back as an ordinary number, so scripts can meet either type
    // in the same field.
    EXPECT_EQ(h.Eval("local b = pb.encode('proto.UserRedeemerInfo', {Quantity = 42}) "
                     "return type(pb.decode('proto.UserRedeemerInfo', b).Quantity)"),
              "number");
    // The whole string has to be a number; the leading 12 is not accepted on its own.
    EXPECT_EQ(h.Eval("local t, e = pb.encode('proto.UserRedeemerInfo', {Quantity = '12x'}) return e"),
              "bad integer for field Quantity");
}

TEST(LuaMgrCalls, AnErrorCallbackThatThrowsIsContained) {
    // Built without a script, so nothing has been launched yet and the test can do its own launch
    // with an error callback in the parameters.
    LocalHost h;
    orn_test::WriteFile(h.root + "/core/main.lua", "function (");
    orn::ScriptStartParams p;
    p.luaCorePath = h.root + "/core";
    p.luaGamePath = h.root + "/game";
    int calls = 0;
    p.errCb = [&](const std::string&) {
        ++calls;
        throw std::runtime_error("callback broke");
    };
    // The callback's exception must not leave this call; if it did, the checks below would not be
    // reached.
    h.mgr.LaunchLocal(p);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(h.mgr.IsError());
    EXPECT_TRUE(h.log.Has("lua error callback failed"));
    h.mgr.Update(); // nothing runs at ST_ERROR
    EXPECT_TRUE(h.mgr.IsError());
}
