#pragma once
// The walkthrough's overlay "ui_tutorial" on "ui_foreground": the tap area "ClickArea", fitted over the
// current target with a 20 % margin, and its hands "HandUp", "HandRight", "HandBottom", "HandLeft". A tap
// on the area ends the current step and reaches the target's button as a direct tap would.
// - One logic for the process: every open builds a new frame around it, whose OnRootLoaded re-caches the
//   area and the hands (all held weakly, as is the target).
// - A root that fails to load ends the active walkthrough ("tutorial overlay failed to load").
// - A close asked while the frame is still opening happens once it is ready.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "game/tutorial/TutorialSeams.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Camera;
class SceneObject;
} // namespace eng
namespace orn {
class TutorialButton;
}

namespace skarn {

class TutorialFrameLogic : public orn::GUIFrameLogic {
public:
    static constexpr const char* ID = ITutorialScreens::OVERLAY_ID;
    static constexpr const char* LAYER = "ui_foreground";
    static constexpr std::int32_t HAND_NONE = 0;
    static constexpr std::int32_t HAND_UP = 1;
    static constexpr std::int32_t HAND_RIGHT = 2;
    static constexpr std::int32_t HAND_BOTTOM = 3;
    static constexpr std::int32_t HAND_LEFT = 4;
    static constexpr float clickAreaScaleFactor = 1.2f;

    static TutorialFrameLogic& GetInstance();
    static const std::shared_ptr<TutorialFrameLogic>& Shared();
    // `callback` runs once the frame is open.
    static void Open(std::function<void()> callback);
    static void Close();

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnDestroy() override;
    void Update() override;

    void SetReferSceneObject(eng::SceneObject* target);
    void SetHandPosition(std::int32_t hand);
    void StartTutorialStep(eng::SceneObject* target, std::int32_t hand);
    void EndCurrentTutorialStep();
    void StopTutorialStep();
    void RegisterHandler();
    void UnRegisterHandler();
    // The world camera of the canvas at the root of the target's hierarchy, or null.
    static eng::Camera* GetCamera(const eng::SceneObject& target);

    orn::TutorialButton* ClickArea() const { return clickAreaButton_.Get(); }
    eng::SceneObject* ReferSceneObject() const { return referSceneObject_.Get(); }

private:
    void CacheReferences(eng::SceneObject* root);

    eng::Weak<orn::TutorialButton> clickAreaButton_;
    eng::Weak<eng::SceneObject> handUp_;
    eng::Weak<eng::SceneObject> handRight_;
    eng::Weak<eng::SceneObject> handBottom_;
    eng::Weak<eng::SceneObject> handLeft_;
    eng::Weak<eng::SceneObject> referSceneObject_;
    bool pendingClose_ = false;
};

} // namespace skarn
