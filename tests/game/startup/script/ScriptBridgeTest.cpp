// The bridge pieces in a running application: script screens, asset loads with script callbacks, the
// proxy's routers and script lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/time/Clock.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/startup/script/LuaAssetLoader.h"
#include "game/startup/script/LuaGUIFrameLogic.h"
#include "game/startup/script/LuaMgr.h"
#include "game/startup/script/LuaProxy.h"
#include "game/startup/script/LuaValue.h"
#include "game/startup/script/OrnLuaBindler.h"
#include "platform/engine/app/Paths.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/support/resfixtures/ResFixtures.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace {

using FS = orn::GUIFrame::FrameState;

// Runs script machines inside a live application and checks both directions of the bridge: frame
// events, clock ticks, loaded assets and router messages reaching script functions, and script
// calls opening screens or registering handlers. The screen tests write a main.lua such as this
// recorder, launch the host from it, step frames until a state is reached and read script globals
// back as strings. The router tests bind a bare machine to a started application instead. Several
// tests end a machine or clear the loader while callbacks are still registered, so the order of
// those calls and the stepped frames is what they test.
const char* kRecorder = R"(
seen = {}
events = {}
function events.broadcast(name, args)
  local f = args[1]
  local line = name .. ':' .. tostring(f and f.ID)
  if name == 'guiframe_onrootloaded' then line = line .. ':' .. args[2] .. ':' .. args[3] end
  if name == 'guiframe_ongui' then ongui = (ongui or 0) + 1 return end
  if seen[#seen] ~= line then seen[#seen + 1] = line end
end)";

class ScriptBridgeTest : public orn::testing::GuiFixture {
protected:
    ScriptBridgeTest() {
        PrepareTestLayers();
        AddScreen(guikit::FullScreen("ui_s"));
        AddScreen(guikit::FullScreen("ui_t"));
    }
    // The loader's list is static and keeps finished creators, so entries left here would upset
    // the count of one expected in the callback test. This body also runs before the lua member is
    // destroyed, so the list is emptied while the host object still exists.
    ~ScriptBridgeTest() override { skarn::LuaAssetLoader::Clear(); }
    // Writes the given code as core/main.lua under the persistent data path and creates a game
    // folder beside it, then launches from those two paths. The host has to be ready as soon as
    // LaunchLocal returns, because no frame is stepped in between.
    void Launch(skarn::LuaMgr& m, const std::string& main) {
        const std::string root = eng::Paths::persistentDataPath() + "/scripts";
        orn_test::WriteFile(root + "/core/main.lua", main);
        std::filesystem::create_directories(root + "/game");
        orn::ScriptStartParams p;
        p.luaCorePath = root + "/core";
        p.luaGamePath = root + "/game";
        m.LaunchLocal(p);
        ASSERT_TRUE(m.IsReady());
    }
    // Hands back the first returned value only if it is a string. No value, nil, a number or a
    // boolean gives "", which is why scripts here wrap results in tostring or join them with '..'.
    // A failed chunk gives "ERR:" and the message, so expecting "" also proves that the chunk ran
    // without an error.
    std::string Eval(skarn::LuaMgr& m, const std::string& code) {
        auto r = m.VM()->DoString(code);
        if (!r.ok) return "ERR:" + r.error;
        return r.values.empty() || r.values[0].type() != typeid(std::string)
                   ? ""
                   : std::any_cast<std::string>(r.values[0]);
    }
    // The frame is looked up anew on each check and tested for null first, since it may not exist
    // yet or may be gone again.
    bool StepTo(const std::string& id, FS state) {
        return th().StepUntil([&] { return fm().GetFrame(id) && fm().GetFrame(id)->State() == state; }, 20);
    }
    // The resource getter returns null, so this host has no resource manager to load bundles from
    // and depends on the folders that Launch writes.
    skarn::LuaMgr lua{true, skarn::LuaMgr::Env{[] { return nullptr; }, "", nullptr}};
};

TEST_F(ScriptBridgeTest, AScriptScreensLifeCycleReachesBroadcastInOrderWithItsFrame) {
    Launch(lua, kRecorder);
    auto logic = std::make_shared<skarn::LuaGUIFrameLogic>(&lua);
    fm().Open(Info("ui_s", "single", logic, orn::GUIFrameClosedType::Destroy));
    ASSERT_TRUE(StepTo("ui_s", FS::Ready));
    // Extra frames after Ready leave room for guiframe_update, which the expected list places
    // between the two transitions.
    th().Step(2);
    fm().Close("ui_s");
    th().StepUntil([&] { return fm().GetFrame("ui_s") == nullptr; }, 20);
    // The recorder adds a line only when it differs from the last one, so a run of guiframe_update
    // calls shows up once. guiframe_ongui is counted apart, because it would break up that run.
    // For guiframe_onrootloaded the two further arguments are appended, giving 'ui_s.prefab' and
    // 0.
    EXPECT_EQ(
        Eval(lua, "return table.concat(seen, ',')"),
        "guiframe_initialize:ui_s,guiframe_onrootloaded:ui_s:ui_s.prefab:0,"
        "guiframe_transition_in_begin:ui_s,guiframe_transition_in_end:ui_s,guiframe_update:ui_s,"
        "guiframe_transition_out_begin:ui_s,guiframe_transition_out_end:ui_s,guiframe_close_complete:ui_s");
    EXPECT_EQ(Eval(lua, "return tostring(ongui > 0)"), "true");
}

TEST_F(ScriptBridgeTest, AScriptKeepingADestroyedFrameGetsALuaError) {
    // The script stores the frame in a global, so its handle outlives the frame itself.
    Launch(lua, R"(
events = { broadcast = function(name, args) if name == 'guiframe_initialize' then kept = args[1] end end })");
    auto logic = std::make_shared<skarn::LuaGUIFrameLogic>(&lua);
    fm().Open(Info("ui_s", "single", logic, orn::GUIFrameClosedType::Destroy));
    ASSERT_TRUE(StepTo("ui_s", FS::Ready));
    EXPECT_EQ(Eval(lua, "return kept.ID"), "ui_s");
    fm().Close("ui_s");
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame("ui_s") == nullptr; }, 20));
    th().Step(2);
    // pcall turns the raised error into a plain return value. Without it the chunk would fail and
    // Eval would put "ERR:" in front.
    EXPECT_EQ(Eval(lua, "local ok, e = pcall(function() return kept.State end) return e"),
              "object destroyed");
}

TEST_F(ScriptBridgeTest, AScriptOpensItsOwnScreen) {
    Launch(lua, "x = 1");
    // Open and the layer query run in one chunk with no frame stepped between them. An error in
    // either would come back as "ERR:" and not as the empty string.
    EXPECT_EQ(Eval(lua, R"(
local info = Orn.GUIFrameInfo.new()
info.ID = 'ui_t' info.Layer = 'multi' info.Logic = Orn.Game.LuaGUIFrameLogic.new() info.ClosedType = 2
Orn.App.GameMgr.GUIMgr:Open(info)
return Orn.App.GameMgr.GUIMgr:GetTopLayerName())"),
              "");
    ASSERT_TRUE(StepTo("ui_t", FS::Ready));
    EXPECT_EQ(Eval(lua, "return Orn.App.GameMgr.GUIMgr:GetFrame('ui_t').ID"), "ui_t");
    Eval(lua, "Orn.App.GameMgr.GUIMgr:Close('ui_t')");
    EXPECT_TRUE(th().StepUntil([&] { return fm().GetFrame("ui_t") == nullptr; }, 20));
}

TEST_F(ScriptBridgeTest, EventPropertiesReplaceOnlyTheScriptsOwnListener) {
    Launch(lua, "n = 0 m = 0");
    int framework = 0;
    const auto id = orn::App::Clock().AddOnUpdate([&] { ++framework; });
    Eval(lua, "Orn.App.Clock.OnUpdate = System.Action(function() n = n + 1 end)");
    th().Step(2);
    Eval(lua, "Orn.App.Clock.OnUpdate = System.Action(function() m = m + 1 end)");
    th().Step(3);
    // Two frames ran with the first function and three with the second. If the assignment added a
    // listener instead of replacing it, n would have reached 5. The framework's own listener saw
    // all five frames.
    EXPECT_EQ(Eval(lua, "return n .. ',' .. m"), "2,3");
    EXPECT_EQ(framework, 5);
    Eval(lua, "Orn.App.Clock.OnUpdate = nil");
    th().Step(1);
    EXPECT_EQ(Eval(lua, "return n .. ',' .. m"), "2,3");
    // A machine that goes takes its listener with it.
    Eval(lua, "Orn.App.Clock.OnUpdate = System.Action(function() m = m + 1 end)");
    lua.Shutdown();
    th().Step(2);
    // The framework listener keeps counting through it all: 5 frames, 1 after the property was set
    // to nil and 2 after the shutdown make 8.
    EXPECT_EQ(framework, 8);
    // The listener holds a reference to the local counter, so it has to go before the test
    // returns.
    orn::App::Clock().RemoveOnUpdate(id);
}

TEST_F(ScriptBridgeTest, WithTheHostOffAScriptScreenOpensAndClosesSilently) {
    // A host built with false never gets a machine, yet the screen must still reach Ready and
    // close, so its logic can't depend on one.
    skarn::LuaMgr off(false);
    auto logic = std::make_shared<skarn::LuaGUIFrameLogic>(&off);
    fm().Open(Info("ui_s", "single", logic, orn::GUIFrameClosedType::Destroy));
    ASSERT_TRUE(StepTo("ui_s", FS::Ready));
    fm().Close("ui_s");
    EXPECT_TRUE(th().StepUntil([&] { return fm().GetFrame("ui_s") == nullptr; }, 20));
    EXPECT_EQ(off.VM(), nullptr);
    // The application's own host is the null one: the default logic drops its events too.
    auto appLogic = std::make_shared<skarn::LuaGUIFrameLogic>();
    fm().Open(Info("ui_t", "multi", appLogic, orn::GUIFrameClosedType::Destroy));
    EXPECT_TRUE(StepTo("ui_t", FS::Ready));
}

TEST_F(ScriptBridgeTest, AssetLoaderCallsBackWithNameHandleAndErrno) {
    Launch(lua, "got = {}");
    EXPECT_EQ(Eval(lua, R"(Orn.Game.LuaAssetLoader.LoadAsset('ui_s.prefab', function(name, h, e)
        got[#got + 1] = name .. ':' .. h.Name .. ':' .. e end))"),
              "");
    // got[1] is nil until the callback has run, and Eval turns nil into "", so a non-empty result
    // ends the wait.
    EXPECT_TRUE(th().StepUntil([&] { return Eval(lua, "return got[1]") != ""; }, 10));
    EXPECT_EQ(Eval(lua, "return got[1]"), "ui_s.prefab:ui_s.prefab:0");
    EXPECT_EQ(skarn::LuaAssetLoader::creatorDic().size(), 1u); // finished creators stay listed
}

TEST_F(ScriptBridgeTest, ClearWhileALoadIsPendingMeansNoCallAndAWarning) {
    Launch(lua, "got = 'none'");
    Eval(lua, "Orn.Game.LuaAssetLoader.LoadAsset('ui_s.prefab', function() got = 'called' end)");
    // Clear comes before any frame is stepped, while the load is still open. The load then ends
    // without finding its creator, which shows as the warning checked below.
    skarn::LuaAssetLoader::Clear();
    th().Step(5);
    EXPECT_EQ(Eval(lua, "return got"), "none");
    const auto w = Warnings();
    EXPECT_NE(std::find(w.begin(), w.end(), "missing creator: ui_s.prefab"), w.end());
}

TEST_F(ScriptBridgeTest, ACallbackOfADisposedMachineIsNotCalled) {
    Launch(lua, "x = 1");
    Eval(lua, "Orn.Game.LuaAssetLoader.LoadAsset('ui_s.prefab', function() x = 2 end)");
    lua.Shutdown();
    th().Step(5); // the load ends against a machine that is gone: nothing runs, nothing breaks
    EXPECT_EQ(lua.VM(), nullptr);
}

// Stands in for both the push and the chat service; only the id tells them apart. Router() is
// const but hands out a modifiable reference, hence the mutable member.
struct RouterService : orn::Service, skarn::IStreamRouterOwner {
    explicit RouterService(std::string name) { id = std::move(name); }
    orn::StreamMsgRouter& Router() const override { return router; }
    mutable orn::StreamMsgRouter router{nullptr, nullptr, false};
};

class LuaProxyTest : public orn::testing::CoreFixture {
protected:
    // The application starts with the HTTP factory because the router test reads the router of its
    // HttpMgr. Start and Destroy frame each test, so services added in one don't reach the next.
    LuaProxyTest() {
        orn::App::AppConfig c;
        c.Factory = std::make_shared<orn::HttpAppFactory>();
        orn::App::Start(c);
    }
    ~LuaProxyTest() override { orn::App::Destroy(); }
};

TEST_F(LuaProxyTest, RoutersAreTheLiveOnesOrNone) {
    // Addresses are compared, not contents: the proxy must hand out the router in use and not a
    // copy. Before the services are added, the other two give null and no error.
    EXPECT_EQ(skarn::LuaProxy::HttpRouter(), &orn::App::HttpMgr().Router());
    EXPECT_EQ(skarn::LuaProxy::PushRouter(), nullptr);
    EXPECT_EQ(skarn::LuaProxy::ChatRouter(), nullptr);
    auto* push = orn::App::GameMgr().AddService(std::make_unique<RouterService>("PushService"));
    auto* chat = orn::App::GameMgr().AddService(std::make_unique<RouterService>("ChatService"));
    EXPECT_EQ(skarn::LuaProxy::PushRouter(), &push->router);
    EXPECT_EQ(skarn::LuaProxy::ChatRouter(), &chat->router);
    // The router a script reached is resolved again on every use: a replaced one is never used stale.
    orn::App::HttpMgr().Router().ServerUrl = "https://a.test";
    skarn::LuaVM vm;
    skarn::OrnLuaBindler().Bind(vm.State());
    auto r = vm.DoString("local r = Orn.Game.LuaProxy.HttpRouter return r.ServerUrl");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(std::any_cast<std::string>(r.values[0]), "https://a.test");
    EXPECT_TRUE(vm.DoString("return Orn.Game.LuaProxy.PushRouter ~= nil").ok);
}

TEST_F(LuaProxyTest, AScriptHandlerOnThePushRouterGetsTheValueByteExact) {
    auto* push = orn::App::GameMgr().AddService(std::make_unique<RouterService>("PushService"));
    skarn::LuaVM vm;
    skarn::OrnLuaBindler().Bind(vm.State());
    auto r = vm.DoString(R"(
Orn.Game.LuaProxy.PushRouter:RegisterMsgHandler(1021, Orn.StreamMsgRouter.MsgHandler(function(m)
  got = m.Value op = m.Op end))
Orn.Game.LuaProxy.PushRouter.ErrorEvent = Orn.StreamMsgRouter.ErrorHandler(function(code) err = code end))");
    ASSERT_TRUE(r.ok) << r.error;
    // The length is given because the text starts with a zero byte; without it the string would be
    // empty. Zeros and 0xfe in the value show that it is passed to the script as raw bytes,
    // neither cut at a zero nor treated as text.
    const std::string bytes("\0a\0\xfe", 4);
    // Dispatch and OnError are called directly, so the handlers run without any connection.
    push->router.Dispatch(orn::StreamMsg(1021, std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
    push->router.OnError(7);
    auto got = vm.DoString("return got, op, err");
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(std::any_cast<std::string>(got.values[0]), bytes);
    // Lua numbers come back as double, so the cast must name double even for a whole number such
    // as 1021.
    EXPECT_EQ(std::any_cast<double>(got.values[1]), 1021.0);
    EXPECT_EQ(std::any_cast<double>(got.values[2]), 7.0);
    EXPECT_TRUE(vm.DoString("Orn.Game.LuaProxy.PushRouter:UnRegisterMsgHandler(1021)").ok);
    EXPECT_FALSE(push->router.HasHandler(1021));
    // A machine that closes takes its handlers off the live routers.
    {
        // The inner block ends this second machine while the router and the first machine live on.
        skarn::LuaVM other;
        skarn::OrnLuaBindler().Bind(other.State());
        ASSERT_TRUE(other
                        .DoString("Orn.Game.LuaProxy.PushRouter:RegisterMsgHandler(1003, "
                                  "Orn.StreamMsgRouter.MsgHandler(function() end))")
                        .ok);
        EXPECT_TRUE(push->router.HasHandler(1003));
    }
    EXPECT_FALSE(push->router.HasHandler(1003));
}

TEST_F(LuaProxyTest, ScriptListsOfAFolderAndOneLevelBelow) {
    const std::string root = eng::Paths::persistentDataPath() + "/lg";
    // One file for each rule: a.lua is listed, b.txt has another ending, e.LUA fails because the
    // ending is matched by case, dlg/c.lua is one level down and dlg/x/d.lua is a level too deep.
    for (const char* f : {"/a.lua", "/b.txt", "/e.LUA", "/dlg/c.lua", "/dlg/x/d.lua"})
        orn_test::WriteFile(root + f, "x");
    EXPECT_EQ(skarn::LuaProxy::GetLuaFilesList(root), (std::vector<std::string>{"a"}));
    // Entries from a subfolder start with a dot and the folder name, and the ending is cut off:
    // dlg/c.lua becomes '.dlg/c'.
    EXPECT_EQ(skarn::LuaProxy::GetFileListRecursively(root), (std::vector<std::string>{"a", ".dlg/c"}));
    // Back-slashes are slashes.
    std::string back = root;
    std::replace(back.begin(), back.end(), '/', '\\');
    EXPECT_EQ(skarn::LuaProxy::GetFileListRecursively(back), (std::vector<std::string>{"a", ".dlg/c"}));
    const std::string base = eng::Paths::persistentDataPath();
    // The folder is given relative to the base here, and names are relative to the folder listed,
    // so the same file is now plain 'c'.
    EXPECT_EQ(skarn::LuaProxy::ListBelow(base, "lg\\dlg", false), (std::vector<std::string>{"c"}));
    // Three ways to leave the base: climbing at once, an absolute path, and going down one folder
    // before climbing two. Each must give an empty list.
    for (const char* bad : {"../x", "/etc", "lg/../../x"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(skarn::LuaProxy::ListBelow(base, bad, true).empty());
    }
}

} // namespace
