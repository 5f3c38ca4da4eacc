#pragma once
// The start-up test world: a fresh test host, AppDef and the start-up factories reset around each test, the
// engine debug flag injected, "config.txt" and the deployment settings written into the host's data folder,
// and the start scene loaded so that its entry starts the application.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/net/NetHooks.h"
#include "game/config/AppDef.h"
#include "game/config/StartupFactories.h"
#include "game/startup/AppDelegate.h"
#include "game/startup/Main.h"
#include "platform/engine/scene/SceneLoad.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/support/startup/StartupDoubles.h"

namespace skarn::test {

class StartupTest : public orn::testing::CoreFixture {
protected:
    StartupTest() {
        AppDef::ResetDefaults();
        AppDef::SetEngineDebugFlag(true);
        StartupFactories::Reset();
        orn::NetHooks::Reset();
        sceneSource_ = Main::RegisterStartScene();
    }
    ~StartupTest() override {
        orn::App::Destroy();
        eng::SceneManager::RemoveSceneSource(sceneSource_);
        StartupFactories::Reset();
        AppDef::ResetDefaults();
        orn::NetHooks::Reset();
    }

    std::string Resources() { return th().root() + "/data/resources"; }
    void WriteResource(const std::string& rel, const std::string& text) {
        const std::filesystem::path p = std::filesystem::path(Resources()) / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    void WriteConfig(const std::string& text) { WriteResource("config.txt", text); }

    // Loads the start scene and steps until its entry has started the application (or tried to).
    void Boot() {
        eng::SceneManager::LoadScene(Main::START_SCENE);
        th().Step(2);
    }
    // Recording factories, a development-free configuration, then Boot.
    void BootRecorded(const std::string& config = "environment=production\n") {
        InstallRecordingFactories(calls);
        WriteConfig(config);
        Boot();
    }

    orn::App& app() { return *orn::App::Instance(); }
    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    AppDelegate& delegate() { return *dynamic_cast<AppDelegate*>(AppDef::Delegate()); }
    std::string ActiveState() { return gm().GetActiveState().ID(); }

    // Engine lines of `kind` with the logger's prefix ("msg:\n", "warning:\n", ...) taken off.
    std::vector<std::string> Lines(eng::LogKind kind) {
        std::vector<std::string> out;
        for (std::string l : th().Lines(kind)) {
            for (const char* prefix : {"msg:\n", "warning:\n", "error:\n", "exception:\n"}) {
                if (l.rfind(prefix, 0) == 0) {
                    l = l.substr(std::string(prefix).size());
                    break;
                }
            }
            out.push_back(l);
        }
        return out;
    }
    bool Has(eng::LogKind kind, const std::string& line) {
        for (const auto& l : Lines(kind))
            if (l == line) return true;
        return false;
    }
    bool AnyLineContains(const std::string& text) {
        for (const auto& l : th().Lines())
            if (l.text.find(text) != std::string::npos || l.stackTrace.find(text) != std::string::npos)
                return true;
        return false;
    }

    FactoryCalls calls;

private:
    std::uint32_t sceneSource_ = 0;
};

} // namespace skarn::test
