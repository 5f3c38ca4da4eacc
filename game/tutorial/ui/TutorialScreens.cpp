/*
 * Connects the tutorial's screen interface to the concrete frame logics, so that callers of the
 * interface need not know those classes. The chooser, chest and loading screens get a new logic
 * per call, while the overlay calls all reach one shared instance.
 */
#include "game/tutorial/ui/TutorialScreens.h"

#include <memory>

#include "game/tutorial/TutorialSeams.h"
#include "game/tutorial/ui/BattleTutorialMatchLoadingFrameLogic.h"
#include "game/tutorial/ui/OpenChestTutorialFrameLogic.h"
#include "game/tutorial/ui/TutorialChooseAvatarFrameLogic.h"
#include "game/tutorial/ui/TutorialFrameLogic.h"

namespace skarn {
namespace {

class TutorialUi final : public ITutorialScreens {
public:
    std::shared_ptr<orn::GUIFrameLogic> MakeChooseAvatar() override {
        return std::make_shared<TutorialChooseAvatarFrameLogic>();
    }
    std::shared_ptr<orn::GUIFrameLogic> MakeOpenChest() override {
        return std::make_shared<OpenChestTutorialFrameLogic>();
    }
    std::shared_ptr<orn::GUIFrameLogic> MakeMatchLoading() override {
        return std::make_shared<BattleTutorialMatchLoadingFrameLogic>();
    }
    void OpenOverlay(std::function<void()> callback) override {
        TutorialFrameLogic::Open(std::move(callback));
    }
    void CloseOverlay() override { TutorialFrameLogic::Close(); }
    // Wires the target before choosing the hand, the same pair of steps as StartTutorialStep. The
    // overlay must be open, or there is no area to place.
    void PointOverlayAt(eng::SceneObject* target, std::int32_t hand) override {
        TutorialFrameLogic& overlay = TutorialFrameLogic::GetInstance();
        overlay.SetReferSceneObject(target);
        overlay.SetHandPosition(hand);
    }
    void EndOverlayStep() override { TutorialFrameLogic::GetInstance().EndCurrentTutorialStep(); }
};

} // namespace

void InstallTutorialUi() {
    // Static because its address is handed out and must stay valid after this returns; a repeated
    // call installs the same object.
    static TutorialUi ui;
    InstallTutorialScreens(&ui);
}

} // namespace skarn
