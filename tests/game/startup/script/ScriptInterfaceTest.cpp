// The script interface: the checked-in list of module, class, member and delegate names is walked in a new
// machine; every name is registered except those withheld on purpose and those of pieces not built yet.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "game/config/AppDef.h"
#include "game/startup/script/LuaApi.h"
#include "game/startup/script/LuaBinding.h"
#include "game/startup/script/LuaVM.h"
#include "game/startup/script/OrnLuaBindler.h"
#include "tests/framework/res/LogCapture.h"

namespace {

// Holds the script binding to a written list of names. ReadList turns the text file into records
// of path, member and settable flag, and the main test looks each one up in a newly bound machine.
// kWithheld, kReadOnly and Pending are the accepted differences between list and binding, so a
// change to the binding has to be matched there or in the list. The remaining tests run small
// scripts to check what assignment does: refused on read-only members, kept on objects the script
// made, and open for one configuration value.
struct Name {
    std::string path, member;
    bool rw = false;
};

std::vector<Name> ReadList() {
    std::ifstream in(std::string(SKARN_SCRIPT_TEST_DIR) + "/script_interface.txt");
    std::vector<Name> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        Name n;
        // The size test keeps the subtraction from wrapping on short lines. The suffix must be cut
        // before the split below, or it would end up in the member name.
        if (line.size() > 3 && line.compare(line.size() - 3, 3, " rw") == 0) {
            n.rw = true;
            line.resize(line.size() - 3);
        }
        // The path has dots of its own, so the split is at the last one.
        const auto dot = line.rfind('.');
        n.path = line.substr(0, dot);
        n.member = line.substr(dot + 1);
        out.push_back(n);
    }
    return out;
}

// Withheld: reading raises "not exposed".
const std::set<std::string> kWithheld = {"Orn.Game.AppDef.Secret", "Orn.HttpMgr.AddCertificates",
                                         "Orn.HttpMgr.AddHostToWhiteList"};
// Marked "rw" in the interface but read-only here: setting raises "read-only property".
const std::set<std::string> kReadOnly = {"Orn.Logger.LogEvent",
                                         "Orn.Logger.LogWithoutStackEvent",
                                         "Orn.HttpMgr.Router",
                                         "Orn.HttpMgr.UseWWW",
                                         "Orn.HttpRouter.ServerUrl",
                                         "Orn.HttpRouter.HttpRequestFactoty",
                                         "Orn.HttpRouter.HttpResponseFactoty"};
// Not built: sprites from textures (the engine stand-in has no sprites).
bool Pending(const Name& n) {
    return n.path == "Orn.Game.LuaProxy" && n.member == "CreateSpriteWithTexture";
}

} // namespace

TEST(ScriptInterface, EveryListedNameIsRegisteredExceptThoseWithheld) {
    orn_test::LogCapture log;
    skarn::LuaVM vm;
    skarn::OrnLuaBindler().Bind(vm.State());
    lua_State* L = vm.State();
    const auto names = ReadList();
    // A list file that can't be opened gives no names, and the loop would then pass without
    // checking anything. This floor stops that.
    ASSERT_GT(names.size(), 400u);
    int pending = 0;
    for (const auto& n : names) {
        const std::string full = n.path + "." + n.member;
        SCOPED_TRACE(full);
        if (Pending(n)) {
            ++pending;
            continue;
        }
        // Withheld names are read by running a script, since the error text matters: 'not exposed'
        // shows that the binding refuses the name on purpose and doesn't merely lack it.
        if (kWithheld.count(full) != 0) {
            auto r = vm.DoString("return " + full);
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find("not exposed: " + n.member), std::string::npos) << r.error;
            continue;
        }
        EXPECT_TRUE(skarn::lua::HasMember(L, n.path, n.member));
        // A setter is demanded only for names marked rw that aren't in kReadOnly. Taking a name
        // out of that set therefore makes its setter compulsory.
        if (n.rw && kReadOnly.count(full) == 0) EXPECT_TRUE(skarn::lua::HasSetter(L, n.path, n.member));
    }
    // The lookups must leave the Lua stack as they found it; one leftover value per name would add
    // up over hundreds of names.
    EXPECT_EQ(lua_gettop(L), 0);
    // The exact count fails if the pending name drops out of the list or Pending starts to match
    // more, so neither can change unnoticed.
    EXPECT_EQ(pending, 1);
}

TEST(ScriptInterface, ReadOnlyByDesignRaisesOnSet) {
    orn_test::LogCapture log;
    skarn::LuaVM vm;
    skarn::OrnLuaBindler().Bind(vm.State());
    for (const auto& full : kReadOnly) {
        SCOPED_TRACE(full);
        const std::string leaf = full.substr(full.rfind('.') + 1);
        const std::string path = full.substr(0, full.rfind('.'));
        // Static faces of classes; instance-only members are covered by the binding tests.
        if (path == "Orn.HttpRouter") continue;
        // The value 1 is used whatever the member's type. The error has to be the read-only one,
        // naming just the last part, such as 'Router' for 'Orn.HttpMgr.Router'.
        auto r = vm.DoString(full + " = 1");
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("read-only property: " + leaf), std::string::npos) << r.error;
    }
}

TEST(ScriptInterface, RwMembersOfScriptMadeObjectsAreSettable) {
    orn_test::LogCapture log;
    skarn::LuaVM vm;
    skarn::OrnLuaBindler().Bind(vm.State());
    auto r = vm.DoString(R"(
local i = Orn.GUIFrameInfo.new()
i.ID = 'ui_x' i.Persistent = true i.ClosedType = 2 i.Logic = Orn.Game.LuaGUIFrameLogic.new()
local l = Orn.GUIFrameLayer.new()
l.Name = 'pop' l.Order = 3 l.Modal = true l.Mode = 1
local c = l.Clone
return i.ID .. tostring(i.Persistent) .. i.ClosedType .. i.Asset .. tostring(i.Logic ~= nil) ..
       c.Name .. c.Order .. tostring(c.Modal) .. c.Mode .. Orn.GUIFrameLayerType.UI_POPUP)");
    ASSERT_TRUE(r.ok) << r.error;
    // The pieces in order: ui_x, true, 2, ui_x.prefab, true, then pop, 3, true, 1 from the clone
    // and ui_popup. Asset was never set, so its value comes from the ID. Clone is read as a
    // property, without a call.
    EXPECT_EQ(std::any_cast<std::string>(r.values[0]), "ui_xtrue2ui_x.prefabtruepop3true1ui_popup");
}

TEST(ScriptInterface, TheConfigurationIsReadOnlyButTheLayoutPrefab) {
    orn_test::LogCapture log;
    skarn::LuaVM vm;
    skarn::OrnLuaBindler().Bind(vm.State());
    // The prefab name is static and shared by the whole process, so it is saved here and put back
    // after the script has changed it.
    const std::string before = skarn::AppDef::uiLayerConfigPrefab;
    // The script writes the name with a small first letter and reads it with capitals; both must
    // reach the same value.
    auto r = vm.DoString(
        "Orn.Game.AppDef.uiLayerConfigPrefab = 'cfg/x' "
        "return Orn.Game.AppDef.UILayerConfigPrefab .. '|' .. Orn.Game.AppDef.LuaCoreBundle .. '|' .. "
        "tostring(Orn.Game.AppDef.IsProd) .. '|' .. Orn.Game.AppDef.TargetFps");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(std::any_cast<std::string>(r.values[0]), "cfg/x|" + skarn::AppDef::LuaCoreBundle + "|" +
                                                           (skarn::AppDef::IsProd() ? "true" : "false") +
                                                           "|30");
    skarn::AppDef::uiLayerConfigPrefab = before;
    for (const char* code :
         {"Orn.Game.AppDef.ServerUrl = 'https://elsewhere.test'", "Orn.Game.AppDef.Env = 'x'"}) {
        SCOPED_TRACE(code);
        auto w = vm.DoString(code);
        EXPECT_FALSE(w.ok);
        EXPECT_NE(w.error.find("read-only property"), std::string::npos) << w.error;
    }
}
