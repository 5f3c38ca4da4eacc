#pragma once
// The tutorial's screens as its controller and its walkthrough reach them. The screens' library installs
// them at set-up (InstallTutorialUi); a test may install its own. Without them nothing is shown: the asker
// logs "no tutorial screens for:" with the frame's id and goes on. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

namespace eng {
class SceneObject;
} // namespace eng
namespace orn {
class GUIFrameLogic;
} // namespace orn

namespace skarn {

class ITutorialScreens {
public:
    static constexpr const char* OVERLAY_ID = "ui_tutorial";
    static constexpr const char* CHOOSE_AVATAR_ID = "ui_tutorial_choose_avatar";
    static constexpr const char* CHOOSE_AVATAR_LAYER = "ui_panel";
    static constexpr const char* OPEN_CHEST_ID = "ui_open_chest_tutorial";
    static constexpr const char* OPEN_CHEST_LAYER = "ui_dock";
    static constexpr const char* MATCH_LOADING_ID = "ui_tutorial_match_loading";

    virtual ~ITutorialScreens() = default;
    // A new logic for the avatar choice, the first chest's overlay and the tutorial match's loading screen
    // (that one also implements ITutorialMatchLoading).
    virtual std::shared_ptr<orn::GUIFrameLogic> MakeChooseAvatar() = 0;
    virtual std::shared_ptr<orn::GUIFrameLogic> MakeOpenChest() = 0;
    virtual std::shared_ptr<orn::GUIFrameLogic> MakeMatchLoading() = 0;
    // The walkthrough's overlay: `callback` runs once it is open.
    virtual void OpenOverlay(std::function<void()> callback) = 0;
    virtual void CloseOverlay() = 0;
    // Fits the tap area over `target` and shows the hand `hand`.
    virtual void PointOverlayAt(eng::SceneObject* target, std::int32_t hand) = 0;
    virtual void EndOverlayStep() = 0;
};

// Non-owning; null uninstalls.
void InstallTutorialScreens(ITutorialScreens* screens);
ITutorialScreens* InstalledTutorialScreens();
// The installed screens, or null after logging "no tutorial screens for:<frameId>".
ITutorialScreens* TutorialScreensFor(const char* frameId);

} // namespace skarn
