#pragma once
// The first chest's overlay "ui_open_chest_tutorial" on "ui_dock", above the chest-opening screen: the
// hand, its glow and the title show once the chest has dropped in and hide at the burst ("chest1_opened"
// is recorded then); the chest's opened event closes the overlay at the end of that frame.
// - The three chest events (raised with no arguments) are heard from the first transition in until the
//   transition out begins.
// - The hidden skip button works only on a "development" device: its third tap skips every tutorial, once.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/scene/AnimationEventListener.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/tutorial/TutorialSeams.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class Image;
class SceneObject;
} // namespace eng

namespace skarn {

class OpenChestTutorialFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
    ORN_ANIM_EVENT_METHODS(OpenChestTutorialFrameLogic, eng::Tracked,
                           (OnChestDropDownFinished)(OnChestOpened)(OnBlastIn))

public:
    static constexpr const char* ID = ITutorialScreens::OPEN_CHEST_ID;
    static constexpr const char* LAYER = ITutorialScreens::OPEN_CHEST_LAYER;
    static constexpr const char* OPENED_STEP = "chest1_opened";
    static constexpr std::int32_t VAILD_CLICK_COUNT_TO_SKIP_FTE = 3;

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnTransitionOutBegin() override;
    void OnDestroy() override;

    void OnChestDropDownFinished();
    void OnChestOpened();
    void OnBlastIn();
    void OnSkipFTEClicked();

    bool IsSkipped() const { return isSkipped_; }

private:
    void ShowHints(bool show);
    void UnRegisterListeners();

    std::shared_ptr<orn::AnimationEventListener> chestDropDownListener_, chestOpenEventListener_,
        chestBlastInListener_;
    eng::Weak<eng::Image> handImg_;
    eng::Weak<eng::SceneObject> handGlowObj_, titleContainer_;
    eng::Weak<eng::Button> skipFTEBtn_;
    std::int32_t skipClickedCount_ = 0;
    bool isSkipped_ = false;
};

} // namespace skarn
