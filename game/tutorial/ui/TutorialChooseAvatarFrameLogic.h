#pragma once
// The avatar choice "ui_tutorial_choose_avatar" on "ui_panel": the boy and the girl stand back to back on
// the showroom's turntable "/root/002_taizi_top" (the boy on "front", the girl on "back"); left and right
// turn the table by half a turn in 0.2 s of game time, then the facing avatar plays "select_roles"; OK
// sends the facing avatar's id.
// - Turns wait until every avatar's animator is known: a model that fails to load ("fail to load Avatar.")
//   means turns never animate, and presses during a turn are ignored.
// - A missing "/root" leaves the turntable unset (presses only change the choice).
// - Every model asset is held once from its load to OnDestroy; a load answered after OnDestroy is not kept.
// - Each model goes onto the stand of the avatar it was asked for, also when both share one model.
// Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/ui/frames/GUIFrame.h"
#include "game/tutorial/TutorialSeams.h"
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Animator;
class Button;
class SceneObject;
class Transform;
} // namespace eng
namespace orn {
class IAssetHandle;
class OrnButton;
} // namespace orn

namespace skarn {

class TutorialChooseAvatarFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* ID = ITutorialScreens::CHOOSE_AVATAR_ID;
    static constexpr const char* LAYER = ITutorialScreens::CHOOSE_AVATAR_LAYER;
    static constexpr const char* TOP_BAR_STYLE_ID = "ui_tutorial_choose_gender";
    static constexpr const char* MUSIC = "bgm_main.mp3";
    static constexpr float MUSIC_VOLUME = 0.6f;
    static constexpr const char* SELECT_ROLES = "select_roles";
    static constexpr float AVATAR_ROTATE_TIME = 0.2f;
    static constexpr const char* AVATAR_BOY = "avatar_boy_default";
    static constexpr const char* AVATAR_GIRL = "avatar_girl_default";

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnTransitionOutEnd() override;
    void OnDestroy() override;
    void Update() override;

    void OnLeftBtnClicked();
    void OnRightBtnClicked();
    void OnOkBtnClicked();

    std::int32_t CurAvatarIndex() const { return curAvatarIndex_; }
    const std::vector<std::string>& AvatarsToChoose() const { return avatarsToChoose_; }
    bool IsRotating() const { return rotateStarted_; }
    eng::Transform* AvatarPlatform() const { return avatarPlatform_.Get(); }
    // The live instantiated models, in load order.
    std::vector<eng::SceneObject*> AvatarModels() const;
    eng::Animator* AnimatorOf(const std::string& avatarId) const;

private:
    void InitData();
    void CacheReferences(eng::SceneObject* root);
    void RegisterHandlers();
    void PrepareAvatarModel();
    // `index`: the avatar whose model was asked for (two avatars may share one model).
    void OnAvatarLoaded(std::int32_t index, orn::IAssetHandle* handle, std::int32_t err);
    // False when avatar `index` has no stand (the instance is then destroyed).
    bool PlaceAvatarOnStage(eng::SceneObject* instance, std::int32_t index);
    void PlaySelectRoles();
    void StartTurn(float degrees);
    void OnAvatarUpdate();
    bool AllAnimatorsKnown() const;

    std::vector<std::string> avatarsToChoose_;
    std::int32_t curAvatarIndex_ = 0;
    std::vector<orn::IAssetHandle*> avatarAssetRefList_;
    std::vector<eng::Weak<eng::SceneObject>> avatarModelList_;
    std::map<std::string, eng::Weak<eng::Animator>> avatarAnimatorDict_;
    eng::Weak<orn::OrnButton> leftBtn_, rightBtn_;
    eng::Weak<eng::Button> okBtn_;
    eng::Weak<eng::Transform> avatarPlatform_;
    std::vector<eng::Weak<eng::Transform>> avatarPlatformList_;
    eng::Quaternion avatarPlatformOriginLocalRotation_ = eng::Quaternion::identity();
    float timePassed_ = 0.0f;
    bool rotateStarted_ = false;
    bool modelsRequested_ = false;
    bool destroyed_ = false;
    eng::Quaternion originQuaternion_ = eng::Quaternion::identity();
    eng::Quaternion targetQuaternion_ = eng::Quaternion::identity();
};

} // namespace skarn
