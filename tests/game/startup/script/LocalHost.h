#pragma once
// A script host launched on scripts written straight into its folders (no bundles), for the call, module
// and binding tests.
#include <any>
#include <filesystem>
#include <string>

#include "game/startup/script/LuaMgr.h"
#include "game/startup/script/LuaValue.h"
#include "platform/engine/app/Paths.h"
#include "tests/framework/res/LogCapture.h"
#include "tests/support/resfixtures/ResFixtures.h"

namespace skarn_test {

struct LocalHost {
    orn_test::LogCapture log;
    std::string root = eng::Paths::persistentDataPath();
    skarn::LuaMgr mgr{true, skarn::LuaMgr::Env{[] { return nullptr; }, root, nullptr}};

    explicit LocalHost(const std::string& main = "") {
        if (!main.empty()) Launch(main);
    }
    void Launch(const std::string& main) {
        orn_test::WriteFile(root + "/core/main.lua", main);
        std::filesystem::create_directories(root + "/game");
        orn::ScriptStartParams p;
        p.luaCorePath = root + "/core";
        p.luaGamePath = root + "/game";
        mgr.LaunchLocal(p);
    }
    // Runs code; the first result as a string ("" when none), or "ERR:" and the message.
    std::string Eval(const std::string& code) {
        auto r = mgr.VM()->DoString(code);
        if (!r.ok) return "ERR:" + r.error;
        if (r.values.empty() || !r.values[0].has_value()) return "";
        if (r.values[0].type() == typeid(std::string)) return std::any_cast<std::string>(r.values[0]);
        if (r.values[0].type() == typeid(double)) {
            const double d = std::any_cast<double>(r.values[0]);
            return d == static_cast<long long>(d) ? std::to_string(static_cast<long long>(d))
                                                  : std::to_string(d);
        }
        if (r.values[0].type() == typeid(bool)) return std::any_cast<bool>(r.values[0]) ? "true" : "false";
        return "?";
    }
};

} // namespace skarn_test
