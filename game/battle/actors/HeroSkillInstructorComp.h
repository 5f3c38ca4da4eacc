#pragma once
// The local player's aiming guide. While a skill button is dragged it turns the drag direction into the
// indicator on the ground (ray, sector, flame ray, sling throw or missile arc from "skill_instructor.prefab",
// cut at the match's static obstacles), the cast direction for the stage server (OutputDirParam), the
// charge time, and the battle camera's forward offset (SquintCamChangeOffsetEvent every aim frame, and the
// zero offset camera_delay seconds after the aim ends unless a new aim has begun).
// - Directions are world ground vectors (x, z as x, y) of length 0 at the stick's centre and 1 at its rim.
// - Before the template has loaded GetActive() is false: directions are ignored and nothing shows. A
//   completion after OnDestroy takes no reference and instantiates nothing.
// - Hostile table values: a zero direction or ratio gives 0, never NaN; a sling gravity <= 0 gives no
//   flight ("bad sling gravity:" once per aim), and a fall is counted for at most 100 s.
// - A steady aim frame allocates nothing. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/events/HandlerSet.h"
#include "framework/core/scene/ActorComp.h"
#include "game/battle/flow/BattleParams.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/battle/skills/AimShape.h"
#include "game/battle/actors/InstructorPrefab.h"
#include "game/battle/skills/params/EffectParams.h"
#include "game/data/Tables.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Matrix4x4.h"
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class Event;
class IAssetHandle;
} // namespace orn

namespace eng {
class SceneObject;
class Renderer;
class Projector;
class Routine;
} // namespace eng

namespace skarn {

class PlayerComp;
class SectorMesh;
class ClientAABBPhxCollider;

class HeroSkillInstructorComp : public orn::ActorComp {
public:
    static constexpr std::string_view PREFAB = "skill_instructor.prefab";
    static constexpr int MAX_SECTOR_CULL_RECT = 5;

    HeroSkillInstructorComp();
    ~HeroSkillInstructorComp() override;
    std::string ID() const override { return "HeroSkillInstructorComp"; }
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;
    void OnLoadSkillInstructorPrefabFinish(const std::string& name, orn::IAssetHandle* assetRef, int err);

    // One aim.
    void ActiveInstructor(std::int32_t skillId);
    void DeactiveInstructor();
    bool GetActive() const;
    void SetInstructorDir(eng::Vector2 dir);
    // Aims along the barrel with a tiny direction (nothing calls it).
    void ResetDir();
    eng::Vector2 OutputDirParam() const;
    float ChargeTimer() const { return chargeTimer_; }
    const std::optional<std::vector<std::string>>& CurrentSkillTargets() const {
        return currentSkillTargets_;
    }

    // The skill being aimed.
    eng::Vector3 CastPos() const;
    float CastHeight() const { return CastPos().y; }
    float GetFireOffsetXZMag(eng::Vector2 dir) const;
    float skillRange() const;
    ThrowEffectParam ThrowParam() const;
    float skillBulletRadius() const;
    float skillAimWidth() const;
    float skillFanAngle() const;
    float skillExplodeRadius() const;
    float skillRadius() const;

    // The throw of a sling weapon at `speed` from `h` above the ground.
    float GetServerT(float speed, float h) const;
    float GetDistance(float speed, float h) const;
    float GetClientT(float speed, float h) const;
    float GetT(float speed, float h) const;

    // Culling against the match's static obstacles (run by the placement; the shader form is not).
    void CheckRayCull(eng::Vector3 dir, bool generalRay);
    void CheckSectorCullByMesh();
    void CheckSectorCullByShader();
    static bool IsPointV2InLine(eng::Vector2 p, eng::Vector2 l1, eng::Vector2 l2);

    // State for the input frame, pictures and tests.
    AimKind Kind() const { return kind_; }
    const AimShape& Shape() const { return shape_; }
    float CancelRatio() const { return cancelRatio_; }
    bool CancelFlag() const { return cancelFlag_; }
    eng::Vector2 DirParam() const { return dirParam_; }
    bool InstructorActive() const { return instructorActive_; }
    std::int32_t CurrentSkillId() const { return currentSkillId_; }
    const std::string& CurrentSkillConfId() const { return currentSkillConfId_; }
    const orn::IAssetHandle* SkillInstructorRef() const { return prefab_.Handle(); }
    const std::shared_ptr<std::vector<eng::Bounds>>& SectorCheckedBounds() const {
        return sectorCheckedBounds_;
    }

    // The template's parts (null before it has loaded).
    enum class Part {
        Root,
        Instructor,
        GeneralRay,
        GeneralRayMain,
        GeneralRayEnd,
        GeneralBounceRay,
        GeneralBounceRayMain,
        GeneralBounceRayEnd,
        FlameRay,
        FlameRayStart,
        FlameRayMain,
        SlingCircle,
        SlingArrow,
        Sector,
        MissileCircle,
        MissileArrow,
        Count
    };
    eng::SceneObject* Get(Part p) const { return parts_[static_cast<std::size_t>(p)].Get(); }

    // The template's own tints, read when it loads.
    struct Tints {
        eng::Color generalRayMain, generalRayEnd, flameRayStart, flameRayMain, slingCircle, sector,
            slingArrow, missileArrow, missileCircle;
    };
    const Tints& TemplateTints() const { return tints_; }
    static constexpr eng::Color canceledColor{1, 0, 0, 0.286f};
    static constexpr eng::Color specialColor{0.16f, 0.58f, 0.97f, 0.6f};
    static constexpr eng::Color chargeStartColor{0.572f, 0.572f, 0.572f, 0.5f};
    static constexpr eng::Color chargeEndColor{0.16f, 0.58f, 0.97f, 0.6f};

private:
    void Register(bool on);
    void OnChoosingSkillDir(const orn::Event& e);
    void OnCancelFlag(const orn::Event& e);
    void PutUnder(eng::SceneObject* go);
    void FindParts(eng::SceneObject* root);
    PlayerComp* Player() const;
    const EffectParam* Param() const { return currentEffectParam_.get(); }
    std::string_view EffectType() const;
    AimKind ChooseKind() const;
    float SlingGravity() const;
    float SlingBallRadius() const;
    void BadGravity() const;
    // The sling gravity and the launch's vertical speed; false (and the warning) without a usable gravity.
    bool Launch(float speed, float& g, float& vy) const;

    void SetInstructorTransform(eng::Vector2 dir, bool setVisible);
    void SetVisible();
    void PlaceRay(eng::SceneObject* ray, float o, float angle, eng::Quaternion yaw, eng::Vector3 c);
    void ScaleRay(eng::SceneObject* ray, eng::SceneObject* end, float range);
    // The target circle `dist` along the aim (its own height kept) and the arrow from the cast point to it.
    eng::SceneObject* PlaceTarget(Part circlePart, const eng::Projector* projector, Part arrowPart,
                                  float dist, float o, float angle, eng::Quaternion yaw, eng::Vector3 c);
    void SetColor(bool canceled);
    void ChangeSlingArrowMesh(float speed, float height);
    void ChangeMissileArrowMesh(const std::vector<eng::Vector3>& controlPoints, float height);
    void FillRim();
    static eng::Routine DoResetCamOffset(eng::Weak<HeroSkillInstructorComp> self, float delay);

    // Obstacles: the static boxes of the client collider world.
    template <typename F> void ForEachObstacle(F&& f) const;

    InstructorPrefab prefab_;
    std::array<eng::Weak<eng::SceneObject>, static_cast<std::size_t>(Part::Count)> parts_;
    eng::Weak<SectorMesh> sectorMesh_;
    eng::Weak<eng::Projector> slingProjector_, missileProjector_;
    Tints tints_{};

    float cancelRatio_ = 0;
    std::shared_ptr<const EffectParam> currentEffectParam_;
    std::int32_t currentSkillId_ = 0;
    std::string currentSkillConfId_;
    std::int32_t currentSkillLevel_ = 0;
    bool cancelFlag_ = false;
    std::optional<BattleAimParams> aimParam_;
    eng::Vector2 dirParam_{};
    float chargeTimer_ = 0;
    std::optional<std::vector<std::string>> currentSkillTargets_;
    skill_level_up::Ptr currentSkillLevelUp_;
    skill_basic::Ptr currentSkillBasic_;
    bool instructorActive_ = false;
    bool hasSetVisible_ = false;
    std::optional<std::array<eng::Matrix4x4, MAX_SECTOR_CULL_RECT>> sectorCheckedMatrixs_;
    std::shared_ptr<std::vector<eng::Bounds>> sectorCheckedBounds_;
    bool hasSetInstructorTransform_ = false;
    eng::Vector2 lastInstructorTransformParam_{};
    std::vector<eng::Vector3> missileArrowPoints_;

    AimKind kind_ = AimKind::None;
    AimShape shape_;
    SquintCamChangeOffsetEvent camEvent_{{}, false}; // re-sent every aim frame
    std::vector<eng::Vector3> meshVerts_;            // reused arrow vertices
    mutable bool warnedGravity_ = false;
    bool warnedRects_ = false;
    orn::HandlerSet handlers_{&seams::GameBus};
    bool destroyed_ = false;
};

} // namespace skarn
