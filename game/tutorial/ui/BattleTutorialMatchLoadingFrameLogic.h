#pragma once
// The tutorial match's loading screen "ui_tutorial_match_loading" (loaded by the match loading view on
// "ui_foreground"): once the local player has loaded (100 %), raises "GameGeneralEvents.ENTER_TUTORIAL" on
// the game manager's bus, once per StartLoading however many frames follow. EndLoading closes it.
// Main thread only.
#include <cstdint>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "game/tutorial/TutorialSeams.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/Component.h"

namespace skarn {

class BattleTutorialMatchLoadingFrameLogic : public orn::GUIFrameLogic, public ITutorialMatchLoading {
public:
    static constexpr const char* ID = ITutorialScreens::MATCH_LOADING_ID;

    void StartLoading() override;
    void EndLoading() override;
    void Update() override;

    bool Checking() const { return checking_; }
    bool LoadingFinish() const { return loadingFinish_; }
    bool HasSendEnterTutorial() const { return hasSendEnterTutorial_; }

private:
    bool checking_ = false;
    bool loadingFinish_ = false;
    bool hasSendEnterTutorial_ = false;
};

// On the loading text: its clip's events "OnInEnd" and "OnOutEnd" raise
// "AnimationEvents.TUTORIAL_MATCH_LOADING_TXT_IN_END" and "…_OUT_END" (no arguments). Holds no state.
class TutorialMatchLoadingAnimatorCompHook : public eng::Behaviour {
public:
    TutorialMatchLoadingAnimatorCompHook();
    TutorialMatchLoadingAnimatorCompHook(const TutorialMatchLoadingAnimatorCompHook& o);

    void OnInEnd();
    void OnOutEnd();
};

} // namespace skarn
