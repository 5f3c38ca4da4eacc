// The script host's start-up over fixture bundles served by the real resource manager.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/res/files/ResFiles.h"
#include "tests/game/startup/script/ScriptEnv.h"

using skarn::LuaMgr;
using skarn_test::ScriptEnv;

namespace {

// Runs the script host's whole launch: bundles are served by the resource manager, their scripts
// are written to the core and game folders, and the machine then runs main. Most tests add bundles
// to a ScriptEnv, call Ready, and let RunStartup carry the launch through, after which they check
// the status, the files on disk, the log and the error callback. This script appends a word to the
// global "calls" at each entry point, and Calls joins them with commas, so the order of execution
// can be compared as one string. The table is created only if absent, so running main again would
// extend it.
const char* kMain = R"(
calls = calls or {}
function start() calls[#calls + 1] = "start" end
function update() calls[#calls + 1] = "update" end
function shutdown() calls[#calls + 1] = "shutdown" end
calls[#calls + 1] = "main"
)";

// Goes straight through VM(), so it may be used only while a machine exists. A failed chunk gives
// "", which cannot be mistaken for a recorded call.
std::string Calls(LuaMgr& m) {
    auto r = m.VM()->DoString("return table.concat(calls, ',')");
    return r.ok && !r.values.empty() ? std::any_cast<std::string>(r.values[0]) : "";
}

} // namespace

TEST(LuaMgrStartup, StatusRunsThroughEveryStepAndScriptsRunInOrder) {
    ScriptEnv s;
    s.AddBundle("luacore", {{"main.lua.bytes", kMain}});
    s.AddBundle("luagame", {{"ui/login.lua.bytes", "return 'login'"}});
    ASSERT_TRUE(s.Ready());
    // A stale file from an earlier run goes.
    std::filesystem::create_directories(s.gamePath + "/old");
    orn_test::WriteFile(s.gamePath + "/old/stale.lua", "x");

    const auto seen = s.RunStartup(s.Params());
    // Comparing the whole list fixes the order as well: the core scripts are finished before
    // loading of the game scripts begins.
    EXPECT_EQ(seen, (std::vector<int>{LuaMgr::ST_NONE, LuaMgr::ST_CORE_LOADING, LuaMgr::ST_CORE_LOADED,
                                      LuaMgr::ST_GAME_LOADING, LuaMgr::ST_GAME_LOADED, LuaMgr::ST_OK}))
        << s.Dump();
    ASSERT_TRUE(s.mgr.IsReady());
    // Files land in the folder of their own bundle, keep their subfolder and lose the ".bytes"
    // ending.
    EXPECT_EQ(skarn_test::ReadText(s.gamePath + "/ui/login.lua"), "return 'login'");
    EXPECT_EQ(skarn_test::ReadText(s.corePath + "/main.lua"), kMain);
    EXPECT_FALSE(std::filesystem::exists(s.gamePath + "/old/stale.lua"));
    EXPECT_TRUE(s.Log().Has("lua launch success"));
    // "update" ran in the launching Update, and runs in every later one.
    EXPECT_EQ(Calls(s.mgr), "main,start,update");
    s.Frame();
    s.Frame();
    // Two more frames add exactly two more "update" entries; main and start are not run again.
    EXPECT_EQ(Calls(s.mgr), "main,start,update,update,update");
    EXPECT_TRUE(s.errors.empty());
    // The machine reaches the game folder's modules.
    auto r = s.mgr.VM()->DoString("return require('ui.login')");
    // require turns the dot into a folder separator, so 'ui.login' finds ui/login.lua, the file
    // checked above.
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(std::any_cast<std::string>(r.values[0]), "login");
}

TEST(LuaMgrStartup, BundleWithoutScriptsSucceedsAndEmptiesItsFolder) {
    ScriptEnv s;
    s.AddBundle("luacore", {{"main.lua.bytes", kMain}});
    // A raw bundle is not entered in the index by this call, so MapAsset adds the entry by hand.
    // Its only asset is not a script, so there is nothing to write for the game.
    s.AddRawBundle("luagame", skarn_test::MakeBundle({{"other.txt", "x"}}));
    s.MapAsset("other.txt", "luagame");
    ASSERT_TRUE(s.Ready());
    orn_test::WriteFile(s.gamePath + "/stale.lua", "x");
    s.RunStartup(s.Params());
    EXPECT_TRUE(s.mgr.IsReady());
    EXPECT_TRUE(std::filesystem::is_directory(s.gamePath));
    // The old file has to go even though no new one replaces it, while the folder itself stays.
    EXPECT_TRUE(std::filesystem::is_empty(s.gamePath));
}

TEST(LuaMgrStartup, FailuresEndAtErrorWithTheirLinesAndOneCallback) {
    // The text in what also selects the setup further down by comparison, so renaming a case means
    // changing both places; a name that matches no branch would get the ordinary bundles. Each
    // entry of lines must appear in the log.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"core bundle error", {"lua vm err: load lua core error: "}},
        {"bundle unknown to the index",
         {"bundle does not exist: luacore", "lua vm err: write lua core failed"}},
        {"non-text script",
         {"load code asset from bundle failed: ui/login.lua.bytes", "lua vm err: write lua game failed"}},
        {"checksum mismatch", {"lua bundle checksum mismatch: luagame", "lua vm err: write lua game failed"}},
        {"syntax error in main", {"lua vm err: ", "main.lua:1:"}},
        {"error in start", {"lua vm err: ", "boom in start"}},
        {"bad script name",
         {"illegal lua script name: ../evil.lua.bytes", "lua vm err: write lua game failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string w = c.what;
        ScriptEnv s;
        // Chooses the core bundle. The unknown-bundle case has the file but no index entry, and
        // "core bundle error" gets no file here; its index entry follows further down.
        if (w == "syntax error in main")
            s.AddBundle("luacore", {{"main.lua.bytes", "function ("}});
        else if (w == "error in start")
            s.AddBundle("luacore", {{"main.lua.bytes", "function start() error('boom in start') end"}});
        else if (w == "bundle unknown to the index")
            s.AddRawBundle("luacore", skarn_test::MakeBundle({{"main.lua.bytes", kMain}}));
        else if (w != "core bundle error")
            s.AddBundle("luacore", {{"main.lua.bytes", kMain}});
        if (w == "non-text script")
            s.AddBundle("luagame", {{"ui/login.lua.bytes", "x"}}, "bytes");
        else if (w == "checksum mismatch") {
            // The bundle is still valid at this point; its file is replaced after Ready.
            s.AddBundle("luagame", {{"ui/login.lua.bytes", "x"}});
        } else if (w == "bad script name") {
            // The content is ordinary. The name that climbs out of the folder comes in through the
            // index alone, so it is the index name that must be refused.
            s.AddRawBundle("luagame", skarn_test::MakeBundle({{"ok.lua.bytes", "x"}}));
            s.MapAsset("../evil.lua.bytes", "luagame");
        } else {
            s.AddBundle("luagame", {{"ui/login.lua.bytes", "x"}});
        }
        if (w == "core bundle error") s.MapAsset("x.lua.bytes", "luacore"); // known to the index, file absent
        ASSERT_TRUE(s.Ready());
        if (w == "checksum mismatch") // the cached file changes after its index line was written
            orn_test::WriteFile(s.e.cacheDir + "/luagame",
                                skarn_test::MakeBundle({{"ui/login.lua.bytes", "y"}}));
        s.RunStartup(s.Params());
        EXPECT_EQ(s.mgr.GetStatus(), LuaMgr::ST_ERROR);
        // Some cases log two lines for one failure, yet the callback may run only once.
        EXPECT_EQ(s.errors.size(), 1u);
        for (const auto& l : c.lines)
            EXPECT_TRUE(s.Log().Has(l)) << l;
        EXPECT_FALSE(s.Log().Has("lua launch success"));
        // The checksum has to be compared before anything is written, so no script from the
        // changed bundle may be on disk.
        if (w == "checksum mismatch") EXPECT_FALSE(std::filesystem::exists(s.gamePath + "/ui/login.lua"));
    }
}

TEST(LuaMgrStartup, HostOffChangesNothingAndLogsNothing) {
    ScriptEnv s;
    ASSERT_TRUE(s.Ready());
    // It gets a working resource manager and a real root, so the silence below comes from the
    // false flag and not from missing resources.
    LuaMgr off(false, LuaMgr::Env{[&] { return s.e.res.get(); }, s.root, nullptr});
    // Counted after the setup, whose own lines therefore do not matter; a single line from any of
    // the calls below would break the comparison.
    const auto before = s.Log().Lines().size();
    off.Start();
    off.StartLua(s.Params());
    off.Update();
    off.EmitEvent("sys_gamelaunch", {});
    off.GC();
    EXPECT_TRUE(off.CallLuaFunction("x").empty());
    off.Shutdown();
    EXPECT_EQ(off.GetStatus(), LuaMgr::ST_NONE);
    EXPECT_FALSE(off.IsReady());
    EXPECT_EQ(off.VM(), nullptr);
    EXPECT_EQ(s.Log().Lines().size(), before);
    // StartLua received real parameters, so a host that ignored its flag could have created this
    // folder.
    EXPECT_FALSE(std::filesystem::exists(s.corePath));
}

TEST(LuaMgrStartup, ShutdownCallsScriptsDisposesAndAllowsASecondStart) {
    ScriptEnv s;
    // This main defines neither start nor update, and the launch must still reach ready: both are
    // optional. marker is looked up only when shutdown runs, so it can be defined after the
    // launch.
    s.AddBundle("luacore", {{"main.lua.bytes", "function shutdown() marker.write('bye') end"}});
    s.AddBundle("luagame", {{"g.lua.bytes", "return 1"}});
    ASSERT_TRUE(s.Ready());
    s.RunStartup(s.Params());
    ASSERT_TRUE(s.mgr.IsReady()) << (s.errors.empty() ? "" : s.errors[0]);
    // The script reports through a log line.
    s.mgr.VM()->DoString("marker = { write = function(t) Orn.Logger.LogMsg('marker:' .. t) end }");
    s.mgr.Shutdown();
    // The line can come only from the script's shutdown function, so that function ran before the
    // machine was given up.
    EXPECT_TRUE(s.Log().Has("marker:bye"));
    EXPECT_EQ(s.mgr.GetStatus(), LuaMgr::ST_NONE);
    EXPECT_EQ(s.mgr.VM(), nullptr);
    // Uses the same manager and the same bundles, so nothing left over from the first run may
    // block a new launch.
    s.RunStartup(s.Params());
    EXPECT_TRUE(s.mgr.IsReady());
    EXPECT_NE(s.mgr.VM(), nullptr);
}
