/*
 * Passes engine callbacks on to the application, each inside Guard so that an exception ends in
 * the log and not in the engine. Start fills the AppDef hooks and creates the application, the
 * frame passes reach it through App::Instance, and OnQuit and OnDestroy both ask for its
 * destruction.
 */
#include "game/startup/Main.h"

#include <exception>
#include <memory>

#include "framework/core/app/App.h"
#include "framework/core/log/Logger.h"
#include "game/config/AppDef.h"
#include "game/config/StartupFactories.h"
#include "game/startup/AppDelegate.h"
#include "platform/engine/scene/SceneLoad.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {

// Runs one application call; what escapes is logged with `msg` (or the exception alone when empty).
template <typename F> void Guard(const char* msg, F&& call) {
    // msg must not be null. The frame passes give an empty one, which selects the log call without
    // a text, or "unknown exception" for a thrown value that is no std::exception.
    try {
        call();
    } catch (const std::exception& ex) {
        if (msg[0] != '\0') {
            orn::Logger::LogException(ex, msg);
        } else {
            orn::Logger::LogException(ex);
        }
    } catch (...) {
        orn::Logger::LogCurrentException(msg[0] != '\0' ? msg : "unknown exception");
    }
}

} // namespace

void Main::Start() {
    // One Guard covers the whole sequence: if AppDef::Init throws, App::Start is not reached. The
    // factory and the delegate maker are set before Init runs.
    Guard("app start exception", [this] {
        sceneObject()->KeepAcrossSceneLoads();
        AppDef::Factory = StartupFactories::appFactory;
        AppDef::DelegateMaker = [](const StartConf& start) { return std::make_unique<AppDelegate>(start); };
        AppDef::Init();
        orn::App::Start(AppDef::AppConf);
    });
}

void Main::Update() {
    // No instance is normal before a successful start and after quitting, so the pass is skipped
    // without a log line.
    if (orn::App::Instance() != nullptr) Guard("", [] { orn::App::Instance()->Update(); });
}

void Main::LateUpdate() {
    if (orn::App::Instance() != nullptr) Guard("", [] { orn::App::Instance()->LateUpdate(); });
}

void Main::FixedUpdate() {
    if (orn::App::Instance() != nullptr) Guard("", [] { orn::App::Instance()->FixedUpdate(); });
}

void Main::OnGUI() {
    if (orn::App::Instance() != nullptr) Guard("", [] { orn::App::Instance()->OnGUI(); });
}

void Main::OnPause(bool paused) {
    if (orn::App::Instance() == nullptr) return;
    Guard("", [paused] {
        if (paused) {
            orn::App::Instance()->Pause();
        } else {
            orn::App::Instance()->Resume();
        }
    });
}

void Main::OnQuit() {
    Guard("app quit exception", [] { orn::App::Destroy(); });
}

void Main::OnDestroy() {
    Guard("app destroy exception", [] { orn::App::Destroy(); });
}

void Main::BuildStartScene() {
    eng::SceneObject* root = eng::SceneObject::Create(ENTRY_NAME);
    root->AddComponent<Main>();
}

std::uint32_t Main::RegisterStartScene() {
    return eng::SceneManager::AddSceneSource([](std::string_view name) -> eng::SceneBuilder {
        // Null means this source does not know the scene. For "start" it returns a builder, so
        // nothing is created until that is called.
        if (name != START_SCENE) return nullptr;
        return [] { BuildStartScene(); };
    });
}

} // namespace skarn
