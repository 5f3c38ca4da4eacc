#pragma once
// "preload": when the resource loader caches package files, copies every package file into the cache with
// a measured bar and a byte counter; otherwise hands on inside Start, showing nothing. A failed file opens
// the fatal dialog (once).
// - Main thread only.
#include "game/startup/login/AssetPreLoader.h"
#include "game/startup/login/LoginSubState.h"
#include "game/startup/login/TrackedAssetStep.h"

namespace skarn {

class StatePreload : public LoginSubState {
public:
    static constexpr const char* NAME = "preload";
    static constexpr float KB = 1024.0f;
    static constexpr float MB = 1048576.0f;

    StatePreload() : LoginSubState(NAME) {}

    void Start() override;
    void Stop() override;
    void Update() override;

    void UpdateProgress();
    void UpdateStatus();

    AssetPreLoader& Preloader() { return preloader; }
    bool LoadStarted() const { return step.Started(); }
    bool LoadEnded() const { return step.Ended(); }

private:
    AssetPreLoader preloader;
    TrackedAssetStep step;
};

} // namespace skarn
