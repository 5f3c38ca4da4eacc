#pragma once
// The showroom map of the home state: loads the scene "sc_exhibition", finds its two turntables and the
// camera rig, moves the camera between four foci through the rig's animator, and shows on the car turntable
// one car (painted, as a hologram when not owned, with a birth and its effect) with the avatar seated in it;
// on the avatar turntable the standing avatar; on the car platform the chest, the upgrade glow and effects.
// - Every load goes through the resource manager and holds the map weakly: an answer after the map is gone
//   is dropped, its handle never kept. A name the asset index does not know counts as a failed load.
// - A camera callback runs exactly once: on arrival, at once when the camera is already there, or when a
//   newer request replaces it. Requests before the scene's references are cached are refused.
// - Main thread only; the scene manager owns it.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/scene/AnimationEventListener.h"
#include "framework/core/scene/Map.h"
#include "game/garage/GarageSeams.h"
#include "game/rooms/RoomSeams.h"
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/math/Random.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Animator;
class Material;
class Transform;
} // namespace eng
namespace orn {
class IAssetHandle;
class IAssetSource;
class ResMgr;
} // namespace orn

namespace skarn {

class HomeMap : public orn::Map, public IShowroom, public IShowroomCar, public IShowroomScene {
    ORN_ANIM_EVENT_METHODS(HomeMap, orn::Map, (OnCameraAnimationEnd))

public:
    using CarModelData = skarn::CarModelData;
    using CarCallback = std::function<void(eng::SceneObject* car)>;
    using BoolCallback = std::function<void(bool)>;
    using Event = std::function<void(int err)>;

    static constexpr const char* MAP_ID = "HomeMap";
    static constexpr const char* SCENE_NAME = "sc_exhibition";
    static constexpr const char* TO_CAR_MID = "ToCarMid";
    static constexpr const char* TO_CAR_RIGHT = "ToCarRight";
    static constexpr const char* TO_AVATAR = "ToAvatar";
    static constexpr const char* TO_AVATAR_LEFT = "ToAvatarLeft";
    static constexpr const char* TO_CAR_MID_INSTANT = "ToCarMidInstant";
    static constexpr const char* TO_AVATAR_INSTANT = "ToAvatarInstant";
    static constexpr const char* TO_AVATAR_LEFT_INSTANT = "ToAvatarLeftInstant";
    static constexpr const char* STATE_CAR_MID = "CarMid";
    static constexpr const char* STATE_CAR_RIGHT = "CarRight";
    static constexpr const char* STATE_AVATAR = "Avatar";
    static constexpr const char* STATE_AVATAR_LEFT = "AvatarLeft";
    static constexpr float CAR_ROTATE_DURATION = 0.3f;
    static constexpr const char* CAR_LOCKED_MAT_NAME = "fx_m_TankLock.mat";
    static constexpr const char* CAR_LOCKED_MAT_INSTANCE_NAME = "fx_m_TankLock";
    static constexpr float TIME_TO_PLAY_IDLE_ANIM = 4.0f;
    static constexpr const char* CAR_UPGRADE_MAT_NAME = "fx_m_SkillUpGrade_outline.mat";
    static constexpr float END_TIME = 1.5f;
    static constexpr eng::Vector2 START_OFFSET{0.0f, 0.7f};
    static constexpr eng::Vector2 END_OFFSET{0.0f, -0.2f};
    static constexpr eng::Vector3 ROTATION_RATE{0.0f, -0.6f, 0.0f};

    // Resources of the application unless given; idle draws from `random` (seeded from the host's otherwise).
    // Assets come from `assets` when given, else from the resource manager.
    explicit HomeMap(orn::ResMgr* res = nullptr);
    HomeMap(orn::ResMgr* res, eng::RandomGenerator random, orn::IAssetSource* assets = nullptr);
    ~HomeMap() override;

    std::string ID() const override { return MAP_ID; }
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;

    void OnSceneLoaded(const std::string& levelName, int err);
    void OnCameraAnimationEnd();
    // Asks the resource manager for the showroom scene (OnStart does; a retry asks again).
    void LoadScene();

    bool IsSceneLoaded() const override { return isSceneLoaded_; }
    void SetIsSceneLoaded(bool v) { isSceneLoaded_ = v; }
    // Raised once the scene has loaded with its error code (-1: the scene has no "/root").
    int SubscribeSceneLoaded(Event e);
    void UnsubscribeSceneLoaded(int token);
    eng::Transform* CarPlatformTransform() const { return carPlatform_.Get(); }
    eng::Transform* CarRotateTransform() const override { return carRotate_.Get(); }
    eng::Transform* AvatarPlatformTransform() const { return avatarPlatform_.Get(); }
    eng::Transform* AvatarRotateTransform() const { return avatarRotate_.Get(); }
    eng::Animator* ExhibitionAnimator() const { return exhibitionAnimator_.Get(); }

    // Camera and car.
    void ChangeCameraFocusPos(CamFocusPos pos, bool instant, std::function<void()> cb) override;
    void UpdateCarModel(const CarModelData& carInfo, const std::string& avatarId,
                        const std::string& birthEffect, bool forceShowAnim) override;
    void PreloadCar(const CarModelData& carInfo, const std::string& avatarId,
                    std::function<void()> cb) override;
    void EnableCarModel(bool enable, bool showAnim, bool forceShowAnim) override;
    void ResetCarRotation();
    void GetCurCarAndAvatarName(std::string& car, std::string& avatar) const;
    // The asset of the avatar's model seated in a car, "" when its row or entry is missing.
    static std::string InTankAvatarAsset(const std::string& avatarId);
    void DestroyCarAndAvatar();
    void GetCarAndAvatarModel(const CarModelData& carInfo, const std::string& avatarId, CarCallback cb);
    eng::SceneObject* CarModel() const { return carModelGo_.Get(); }
    eng::SceneObject* AvatarInCar() const { return avatarObj_.Get(); }
    eng::SceneObject* BirthEffect() const { return birthEffectObj_.Get(); }
    bool HasAvatar() const { return hasAvatar_; }

    // Avatar, chest and effects.
    void UpdateAvatarModel(const std::string& avatarId, std::function<void(bool)> cb) override;
    void EnableAvatarModel(bool enable) override;
    std::string GetCurrentAvatarModel() const override;
    void PlayAvatarAnim(AvatarAnim anim) override;
    void PlayAvatarInCarAnim(AvatarAnim anim) override;
    void OnAvatarAreaPressDown() override;
    void OnAvatarAreaPressUp() override;
    void AddAlphaControlEffect(eng::SceneObject* obj, float alpha, const std::string& field,
                               std::int32_t alphaOffset) override;
    void RemoveAlphaControlEffect(eng::SceneObject* obj) override;
    void PlayCarUpgradeMat() override;
    void PlayEffectOnCarPlatform(const std::string& name) override;
    void PlayEffect(const std::string& name, EffectPos pos) override;
    void LoadEffect(const std::string& name, BoolCallback cb);
    void UpdateChestModel(const std::string& name) override;
    void EnableChestModel(bool enable) override;
    void ChangeChestState(ChestState state) override;
    eng::SceneObject* AvatarModel() const { return avatarModelGo_.Get(); }
    eng::SceneObject* ChestModel() const { return chestModelGo_.Get(); }
    eng::SceneObject* PlatformEffect() const { return carEffectObj_.Get(); }
    eng::SceneObject* FreeEffect() const { return effectGo_.Get(); }
    float IdleTime() const { return idleTime_; }
    bool IsHandlerReady() const { return isHandlerReady_; }

private:
    using Loaded = std::function<void(const std::string& name, orn::IAssetHandle* handle, int err)>;

    orn::ResMgr* Res() const;
    // Asks for `name`; `done` runs only while this map lives.
    void Load(const std::string& name, Loaded done);
    static void Keep(orn::IAssetHandle*& slot, orn::IAssetHandle* h);
    static void Drop(orn::IAssetHandle*& slot);
    static void Kill(eng::Weak<eng::SceneObject>& obj);

    void SetTriggerAndBools(CamFocusPos pos, bool instant);
    void RunCameraCallback();
    void OnCarModelLoaded(const std::string& name, orn::IAssetHandle* h);
    void OnAvatarInCarLoaded(const std::string& name, orn::IAssetHandle* h);
    void OnCarBirthEffectLoaded(const std::string& name, orn::IAssetHandle* h);
    void PutAvatarInCar(CarCallback cb);
    void PlaceCarModelOnStage();
    void SetCarModelActive(bool v);
    void DoBirth();
    bool CarLocked() const;
    void ApplyHologram();
    void OnCarLockedMatLoaded(const std::string& name, orn::IAssetHandle* h, int err);
    void AddLockedMaterial();
    void RemoveHologram();
    void StepTurnBack(float dt);
    void StepIdle(eng::Animator* anim, float& idle, float dt, bool standing);
    void StepGlow(float dt);
    void PutGlowOnCar();
    void TakeGlowOffCar();
    void OnAvatarLoaded(const std::string& name, orn::IAssetHandle* h);
    void OnDrag(float dx);
    void UnregisterAvatarRotateHandler();
    void ReportEffect(bool ok);
    void DoPlayEffect(const std::string& name, EffectPos pos);
    void PlaceChest();
    void OnChestLoaded(orn::IAssetHandle* h);
    void OnCarEffectLoaded(const std::string& name, orn::IAssetHandle* h);
    void OnEffectLoaded(const std::string& name, orn::IAssetHandle* h, int err);
    void ReleaseAll();

    orn::ResMgr* res_;
    eng::RandomGenerator random_;
    orn::IAssetSource* assets_;
    std::string sceneName_ = SCENE_NAME;
    bool isSceneLoaded_ = false;
    std::vector<std::pair<int, Event>> sceneLoadedEvt_;
    int nextEvtToken_ = 0;
    eng::Weak<eng::Transform> carPlatform_, carRotate_, avatarPlatform_, avatarRotate_;
    eng::Weak<eng::Animator> exhibitionAnimator_;
    eng::Weak<eng::Transform> camTarget_;
    bool isSceneCached_ = false;
    std::shared_ptr<orn::AnimationEventListener> cameraAnimationEndListener_;
    std::function<void()> cameraAnimationEndCallback_;

    orn::IAssetHandle* carModelAssetRef_ = nullptr;
    eng::Weak<eng::SceneObject> carModelGo_;
    eng::Quaternion presetCarRotation_ = eng::Quaternion::identity();
    float resetCarRotationTimePassed_ = 0.0f;
    bool rotateStarted_ = false;
    eng::Quaternion beforeRotationLocalRotation_ = eng::Quaternion::identity();
    eng::Quaternion origionPlatformLocalRotation_ = eng::Quaternion::identity();
    eng::Weak<eng::Animator> avatarInCarAnimator_;
    float avatarInCarIdleTime_ = 0.0f;
    std::string birthEffectRes_;
    orn::IAssetHandle* birthEffectAsset_ = nullptr;
    eng::Weak<eng::SceneObject> birthEffectObj_;
    bool shouldPlayBirthEffect_ = false;
    std::string carEffectName_;
    orn::IAssetHandle* carEffectAsset_ = nullptr;
    eng::Weak<eng::SceneObject> carEffectObj_;
    orn::IAssetHandle* avatarAsset_ = nullptr;
    eng::Weak<eng::SceneObject> avatarObj_;
    CarModelData carModelInfo_;
    bool hasAvatar_ = false;
    CarCallback loadFinishCallback_;
    orn::IAssetHandle* carUpgradeMatAssetRef_ = nullptr;
    std::shared_ptr<eng::Material> carUpgradeMat_;
    orn::IAssetHandle* carLockedAssetRef_ = nullptr;
    std::shared_ptr<eng::Material> carLockedMat_;
    float carGlowTimePassed_ = 0.0f;
    bool carUpgradeStarted_ = false;
    orn::IAssetHandle* avatarModelAssetRef_ = nullptr;
    eng::Weak<eng::SceneObject> avatarModelGo_;
    eng::Weak<eng::Animator> avatarAnimator_;
    float idleTime_ = 0.0f;
    BoolCallback avatarLoadFinishCallback_;
    orn::IAssetHandle* chestModelAssetRef_ = nullptr;
    eng::Weak<eng::SceneObject> chestModelGo_;
    eng::Weak<eng::Animator> chestAnimator_;
    orn::IAssetHandle* effectAssetRef_ = nullptr;
    eng::Weak<eng::SceneObject> effectGo_;
    BoolCallback effectLoadFinishCB_;
    bool startDetectAvatarTouchPos_ = false;
    bool isHandlerReady_ = false;
    std::uint64_t handlerToken_ = 0;
    bool destroyed_ = false;
};

} // namespace skarn
