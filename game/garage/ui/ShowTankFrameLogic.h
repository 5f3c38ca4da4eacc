#pragma once
// The full-screen reveal "ui_show_tank" of a new car or avatar over the showroom: hides the top bar, drops
// the car onto the platform with its birth effect and a sound, and shows the title and the name once the car
// lands (at once for an avatar). Back hides the title and closes the reveal.
// - The landing listener is registered from the transition in until the transition out begins: a landing
//   after that is not heard.
// - A reveal without a `tank` row shows the car id as the name; no `tank_skin` row shows no model.
// - Main thread only.
#include <any>
#include <memory>
#include <string>

#include "framework/core/scene/AnimationEventListener.h"
#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Animator;
class Button;
class SceneObject;
class Text;
} // namespace eng

namespace skarn {

class ShowTankFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
    ORN_ANIM_EVENT_METHODS(ShowTankFrameLogic, eng::Tracked, (OnNewCarAnimLanded))

public:
    static constexpr const char* RES_ID = "ui_show_tank";
    static constexpr const char* LAYER = "ui_panel";
    static constexpr const char* NEW_CAR_EFFECT = "fx_p_NewTankUnlocked.prefab";
    static constexpr const char* SOUND = "afx_ui_get_new_tank";
    static constexpr const char* BACK_TARGET = "show_tank_back_btn";
    static constexpr const char* TRANSITION_IN_END_EVENT = "show_tank_transition_in_end";
    enum class DisplayObjType : std::int32_t { Tank = 0, Avatar = 1 };

    static void Open(const std::string& tankId, const std::string& skin, const std::string& paint);
    static void Open(const std::string& avatarId);

    void SetTankData(const std::string& tankId, const std::string& skin, const std::string& paint);
    void SetAvatarData(const std::string& avatarId);
    // The hook passes the landing car; the title does not need it.
    void OnNewCarAnimLanded(std::any car);

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnTransitionInEnd() override;
    void OnTransitionOutBegin() override;
    void OnDestroy() override;

    DisplayObjType CurType() const { return curType_; }

private:
    static ShowTankFrameLogic* Existing();
    bool IsReady() const;
    void ShowNewTank();
    void ShowNewAvatar();
    void ShowTitle(const std::string& titleId, const std::string& name);
    void OnBack();
    void CloseSelf();

    DisplayObjType curType_ = DisplayObjType::Tank;
    std::string tankID_, tankSkin_, tankPaint_, avatarID_;
    std::shared_ptr<orn::AnimationEventListener> carLandedListener_;
    eng::Weak<eng::Button> share_, back_;
    eng::Weak<eng::SceneObject> titleContainer_;
    eng::Weak<eng::Animator> titleAnimator_;
    eng::Weak<eng::Text> title_, name_;
};

} // namespace skarn
