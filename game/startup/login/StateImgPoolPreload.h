#pragma once
// "ImgPoolPreload": loads the home screens' images into the image pool with a measured bar and a
// " <done>/<total>" counter; image errors do not stop the step.
// - Main thread only. The preloader's completion is bound weakly to this sub-state.
#include <string>

#include "game/startup/ImgPoolPreloader.h"
#include "game/startup/login/LoginSubState.h"

namespace skarn {

class StateImgPoolPreload : public LoginSubState {
public:
    static constexpr const char* NAME = "ImgPoolPreload";

    StateImgPoolPreload() : LoginSubState(NAME) {}

    void Start() override;
    void Stop() override;
    void Update() override;

    void UpdateProgress();
    void UpdateStatus();

    ImgPoolPreloader& Preloader() { return preloader; }
    bool Finished() const { return finished; }

private:
    ImgPoolPreloader preloader;
    bool loadStarted = false;
    bool loadEnded = false;
    bool finished = false;
    std::string statusText;
};

} // namespace skarn
