#pragma once
// The engine entry: the behaviour on the root object "main" of the start scene. Its start keeps "main"
// across scene loads, runs AppDef::Init and starts the application; every later engine callback becomes one
// call on the application while an instance exists; quitting and destruction destroy it (once).
// - Main thread only. Nothing escapes an entry: an exception is logged ("app start exception",
//   "app quit exception", "app destroy exception", or the exception alone for the frame passes; anything not
//   a std::exception as "unknown exception") and the next frame calls the entry again.
// - Start takes the application's factory from StartupFactories and gives AppDef a maker of AppDelegate.
#include <cstdint>
#include <string_view>

#include "platform/engine/scene/Component.h"

namespace skarn {

class Main : public eng::Behaviour {
public:
    static constexpr std::string_view START_SCENE = "start";
    static constexpr std::string_view ENTRY_NAME = "main";

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnGUI() override;
    void OnPause(bool paused) override;
    void OnQuit() override;
    void OnDestroy() override;

    // Adds the scene source of the start scene (its one root "main" carrying this entry); the id removes it.
    static std::uint32_t RegisterStartScene();
    // Builds the start scene's roots in the active scene now (the first load).
    static void BuildStartScene();
};

} // namespace skarn
