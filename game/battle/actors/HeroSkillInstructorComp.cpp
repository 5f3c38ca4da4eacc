/*
 * Runs one skill aim at a time. ActiveInstructor loads the skill's rows and parameters and chooses
 * an indicator kind. Each direction then passes through SetInstructorTransform, which places that
 * kind's parts, refills shape_ and moves the camera, and OutputDirParam turns the same direction
 * into the cast. Update follows the actor, counts the charge, replays the last direction on frames
 * that brought none, and tints the result. The template may load before or after the actor's own
 * object, so both completions call PutUnder, and parts are fetched through weak references that
 * may be null.
 */
#include "game/battle/actors/HeroSkillInstructorComp.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/MathUtil.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/render/SectorMesh.h"
#include "game/battle/skills/SkillEvents.h"
#include "game/data/GDSHelper.h"
#include "game/data/KVConfTable.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/render/Mesh.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {
constexpr float DEG2RAD = 0.017453292f;
constexpr float RAD2DEG = 57.29578f;
constexpr float FALL_STEP = 0.1f;
constexpr int MAX_FALL_STEPS = 1000; // 100 s of flight

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

// Skips the SetActive call when the object is already in the wanted state. A null part is ignored,
// so callers can pass Get(...) unchecked.
void Show(eng::SceneObject* o, bool on) {
    if (o != nullptr && o->activeSelf() != on) o->SetActive(on);
}

// Turns NaN and both infinities into 0, so one bad table value or division cannot spread into
// transforms and meshes.
float Finite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// a / b, or 0 when b is 0 or the quotient is not finite.
float Ratio(float a, float b) {
    if (b == 0) return 0;
    return Finite(a / b);
}

eng::Renderer* FirstRenderer(eng::SceneObject* o) {
    return o != nullptr ? o->GetComponentInChildren<eng::Renderer>(true) : nullptr;
}

// Writes through material(), whereas MaterialColor reads through sharedMaterial(). Without a
// renderer it does nothing.
void SetMaterialColor(eng::SceneObject* o, const std::string& prop, eng::Color c) {
    if (eng::Renderer* r = FirstRenderer(o)) r->material()->SetColor(prop, c);
}

// White stands in when the part, its renderer or its material is absent.
eng::Color MaterialColor(eng::SceneObject* o, const std::string& prop) {
    eng::Renderer* r = FirstRenderer(o);
    return r != nullptr && r->sharedMaterial() ? r->sharedMaterial()->GetColor(prop) : eng::Color::white();
}

const std::string TINT = "_TintColor";
const std::string NODE_TINT = "_node_8848";
const std::string MAIN_TEX = "_MainTex";

// The template's part paths, in the order of HeroSkillInstructorComp::Part (the root first).
constexpr const char* kPartPaths[] = {
    "",
    "instructor",
    "instructor/general_ray",
    "instructor/general_ray/fx_msh_arrowcone",
    "instructor/general_ray/fx_msh_arrow",
    "instructor/general_bounce_ray",
    "instructor/general_bounce_ray/fx_msh_arrowcone",
    "instructor/general_bounce_ray/fx_msh_arrow",
    "instructor/flame_ray",
    "instructor/flame_ray/fx_msh_flame_start",
    "instructor/flame_ray/fx_msh_flame_main",
    "instructor/sling_circle",
    "instructor/sling_arrow",
    "instructor/sector",
    "instructor/missile_circle",
    "instructor/missile_arrow",
};
// This checks only the number of paths. Their order must be kept in step with Part by hand,
// because FindParts uses the same index for both.
static_assert(std::size(kPartPaths) == static_cast<std::size_t>(HeroSkillInstructorComp::Part::Count));
} // namespace

HeroSkillInstructorComp::HeroSkillInstructorComp()
    : sectorCheckedBounds_(std::make_shared<std::vector<eng::Bounds>>()) {
    // Room is taken up front for the arc's three control points as well, so refilling them on each
    // missile placement does not grow the vector.
    sectorCheckedBounds_->reserve(MAX_SECTOR_CULL_RECT);
    missileArrowPoints_.reserve(3);
}

// Repeats the unregister and release from OnDestroy, so a component that was never given OnDestroy
// still lets go of both.
HeroSkillInstructorComp::~HeroSkillInstructorComp() {
    Register(false);
    prefab_.Release();
}

void HeroSkillInstructorComp::OnStart() {
    // Must be cleared before the request, because the completion discards its asset while this
    // flag is set.
    destroyed_ = false;
    InstructorPrefab::Request(this, PREFAB, &HeroSkillInstructorComp::OnLoadSkillInstructorPrefabFinish);
    Register(true);
}

void HeroSkillInstructorComp::Register(bool on) {
    if (!on) {
        handlers_.Unregister();
        return;
    }
    // The handlers are bound to this raw pointer, so they have to be unregistered before the
    // component goes away. Both OnDestroy and the destructor do that.
    handlers_.Register(
        {{ChoosingSkillDirEvent::NAME,
          orn::EventMgr::EventHandler::Bind<&HeroSkillInstructorComp::OnChoosingSkillDir>(this)},
         {SkillInstructorCancelFlagEvent::NAME,
          orn::EventMgr::EventHandler::Bind<&HeroSkillInstructorComp::OnCancelFlag>(this)}});
}

void HeroSkillInstructorComp::OnLoadSkillInstructorPrefabFinish(const std::string& name,
                                                                orn::IAssetHandle* assetRef, int err) {
    (void)name;
    (void)err;
    // Late or repeated answers take nothing.
    if (destroyed_ || assetRef == nullptr || Get(Part::Root) != nullptr) return;
    eng::SceneObject* root = prefab_.Instantiate(assetRef);
    if (root == nullptr) return;
    FindParts(root);
    // If the actor's own object is not there yet this does nothing, and OnResLoaded attaches the
    // root later.
    PutUnder(Go());
    // Stays hidden until the first stick direction of an aim calls SetVisible.
    Show(Get(Part::Instructor), false);
}

void HeroSkillInstructorComp::FindParts(eng::SceneObject* root) {
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        // Index 0 is the root itself and needs no search. A path that is not found leaves an empty
        // reference, which Get returns as null.
        eng::Transform* t = i == 0 ? root->transform() : root->transform()->Find(kPartPaths[i]);
        parts_[i] = eng::Weak<eng::SceneObject>(t != nullptr ? t->sceneObject() : nullptr);
    }
    eng::SceneObject* sector = Get(Part::Sector);
    sectorMesh_ = eng::Weak<SectorMesh>(sector != nullptr ? sector->GetComponent<SectorMesh>() : nullptr);
    // Each projector tints its own copy: the template's material stays shared and untouched.
    auto projector = [](eng::SceneObject* o) -> eng::Projector* {
        eng::Projector* p = o != nullptr ? o->GetComponent<eng::Projector>() : nullptr;
        if (p != nullptr && p->material) p->material = std::make_shared<eng::Material>(*p->material);
        return p;
    };
    slingProjector_ = eng::Weak<eng::Projector>(projector(Get(Part::SlingCircle)));
    missileProjector_ = eng::Weak<eng::Projector>(projector(Get(Part::MissileCircle)));
    auto projectorTint = [](eng::Projector* p) {
        return p != nullptr && p->material ? p->material->GetColor(TINT) : eng::Color::white();
    };
    // The tints have to be read before SetColor first writes, since it overwrites the same
    // properties and later picks its base colours from here. The bounce ray has no entry of its
    // own: it takes the general ray's colours.
    tints_.generalRayMain = MaterialColor(Get(Part::GeneralRayMain), TINT);
    tints_.generalRayEnd = MaterialColor(Get(Part::GeneralRayEnd), TINT);
    tints_.flameRayStart = MaterialColor(Get(Part::FlameRayStart), TINT);
    tints_.flameRayMain = MaterialColor(Get(Part::FlameRayMain), TINT);
    tints_.slingCircle = projectorTint(slingProjector_.Get());
    tints_.sector = MaterialColor(sector, TINT);
    tints_.missileCircle = projectorTint(missileProjector_.Get());
    tints_.slingArrow = MaterialColor(Get(Part::SlingArrow), NODE_TINT);
    tints_.missileArrow = MaterialColor(Get(Part::MissileArrow), NODE_TINT);
}

void HeroSkillInstructorComp::PutUnder(eng::SceneObject* go) {
    eng::SceneObject* root = Get(Part::Root);
    if (root == nullptr || go == nullptr) return;
    // The root becomes a sibling of the actor's object rather than its child, so it does not turn
    // with the actor. Update copies only the position across.
    root->transform()->SetParent(go->transform()->parent(), false);
}

void HeroSkillInstructorComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    PutUnder(go);
}

void HeroSkillInstructorComp::OnDestroy() {
    // Set first, so that a load finishing from here on instantiates nothing.
    destroyed_ = true;
    // The instance is destroyed while parts_ still refers to it and before the prefab reference is
    // released.
    if (eng::SceneObject* root = Get(Part::Root)) eng::Destroy(root);
    for (auto& p : parts_)
        p = {};
    sectorMesh_ = {};
    slingProjector_ = missileProjector_ = {};
    prefab_.Release();
    Register(false);
}

PlayerComp* HeroSkillInstructorComp::Player() const {
    return Owner() != nullptr ? Owner()->CompMgr().GetComp<PlayerComp>() : nullptr;
}

std::string_view HeroSkillInstructorComp::EffectType() const {
    // The view points into the row held by currentSkillLevelUp_, so it must not be kept after that
    // pointer changes. With no row the type is empty.
    return currentSkillLevelUp_ ? std::string_view(currentSkillLevelUp_->effect_type) : std::string_view();
}

// ---- One aim -------------------------------------------------------------------------------------------

void HeroSkillInstructorComp::ActiveInstructor(std::int32_t skillId) {
    // Clears what the last aim left behind. The charge restarts at 0, and resetting hasSetVisible_
    // makes the next stick direction run SetVisible again for the new skill.
    chargeTimer_ = 0;
    instructorActive_ = true;
    hasSetVisible_ = false;
    warnedGravity_ = false;
    warnedRects_ = false;
    BattleModel* model = BattleHelper::Model();
    // Without a battle model a default SkillData goes through the same lookups, so the fields
    // below are overwritten either way and keep nothing from the previous skill.
    const SkillData data = model != nullptr ? model->LocalPlayerData().GetSkillData(skillId) : SkillData{};
    currentSkillId_ = data.SkillId;
    currentSkillConfId_ = data.SkillConfId.value_or(std::string());
    currentSkillLevel_ = data.SkillLevel;
    currentSkillBasic_ = skill_basic::GetById(currentSkillConfId_);
    currentSkillLevelUp_ = GDSHelper::GetSkillLevelUp(currentSkillConfId_, currentSkillLevel_);
    // Reset before the lookup, because a skill without an entry, or an actor without a PlayerComp,
    // must not inherit the previous skill's parameters.
    aimParam_.reset();
    currentEffectParam_.reset();
    if (PlayerComp* p = Player()) {
        if (auto it = p->AimParams().find(skillId); it != p->AimParams().end()) aimParam_ = it->second;
        if (auto it = p->SkillEffectParams().find(skillId); it != p->SkillEffectParams().end())
            currentEffectParam_ = it->second;
    }
    // Only the sling and missile cases of SetVisible set a ratio, so the other kinds rely on this
    // 0 and have no cancel zone.
    cancelRatio_ = 0;
    // Comes last because ChooseKind reads both the level row and the effect parameters assigned
    // above.
    kind_ = ChooseKind();
    shape_.kind = kind_;
}

void HeroSkillInstructorComp::DeactiveInstructor() {
    // Only a skill with aim parameters moved the camera, so only then is there an offset to take
    // back. A negative or non-finite delay counts as 0.
    if (aimParam_) {
        const float delay = std::max(0.0f, Finite(aimParam_->camera_delay));
        orn::CoroutineMgr::RunCo(DoResetCamOffset(eng::Weak<HeroSkillInstructorComp>(this), delay));
    }
    Show(Get(Part::Instructor), false);
    currentSkillTargets_.reset();
    instructorActive_ = false;
    hasSetVisible_ = false;
    shape_.shown = false;
}

eng::Routine HeroSkillInstructorComp::DoResetCamOffset(eng::Weak<HeroSkillInstructorComp> self, float delay) {
    co_await eng::WaitSeconds(delay);
    HeroSkillInstructorComp* c = self.Get();
    // The component may have gone during the wait, hence the weak reference. If a new aim is
    // running, the camera offset belongs to it and must not be zeroed.
    if (c == nullptr || c->GetActive()) co_return;
    if (orn::GameMgr* gm = Gm()) gm->EventMgr().EmitEvent(SquintCamChangeOffsetEvent(eng::Vector3(), false));
}

bool HeroSkillInstructorComp::GetActive() const {
    // Needs both the loaded template and a started aim. instructorActive_ alone can be true while
    // the template is still loading.
    return Get(Part::Instructor) != nullptr && instructorActive_;
}

void HeroSkillInstructorComp::OnChoosingSkillDir(const orn::Event& e) {
    const auto* ev = dynamic_cast<const ChoosingSkillDirEvent*>(&e);
    BattleModel* model = BattleHelper::Model();
    // Direction events carry an actor id, and those of other actors must not move the local
    // player's guide.
    if (ev == nullptr || model == nullptr || ev->ActorId != model->LocalPlayerId) return;
    SetInstructorDir(ev->Dir);
}

void HeroSkillInstructorComp::OnCancelFlag(const orn::Event& e) {
    const auto* ev = dynamic_cast<const SkillInstructorCancelFlagEvent*>(&e);
    // A flag for a skill other than the one being aimed is ignored.
    if (ev != nullptr && ev->SkillId == currentSkillId_) cancelFlag_ = ev->CancelFlag;
}

void HeroSkillInstructorComp::SetInstructorDir(eng::Vector2 dir) {
    if (GetActive()) SetInstructorTransform(dir, true);
}

void HeroSkillInstructorComp::ResetDir() {
    const PlayerComp* p = Player();
    // The barrel angle is taken from the z axis towards x: 0 degrees gives (0, 1) and 90 gives (1,
    // 0). The length of 0.0001 keeps a direction for atan2 while counting as almost no stick
    // travel.
    const float b = (p != nullptr ? Finite(p->CurrentBarrelDegY()) : 0.0f) * DEG2RAD;
    dirParam_ = eng::Vector2(std::sin(b), std::cos(b)) * 0.0001f;
    SetInstructorTransform(dirParam_, true);
}

eng::Vector2 HeroSkillInstructorComp::OutputDirParam() const {
    // Rescales the stick so that the edge of the cancel zone gives 0 and the rim gives 1. With a
    // ratio of 0.2, a stick length of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and 0.1 gives a zero
    // vector. A length above 1 counts as 1.
    const float len = dirParam_.magnitude();
    const float m = std::clamp(Finite(len), 0.0f, 1.0f);
    if (m < cancelRatio_) return {};
    const eng::Vector2 unit = dirParam_.normalized();
    // A zone as wide as the stick leaves only the rim, which casts at full length.
    if (cancelRatio_ >= 1) return unit;
    return unit * ((m - cancelRatio_) / (1 - cancelRatio_));
}

void HeroSkillInstructorComp::Update() {
    if (!Active()) return;
    eng::SceneObject* root = Get(Part::Root);
    if (eng::SceneObject* go = Go(); go != nullptr && root != nullptr)
        root->transform()->SetPosition(go->transform()->position());
    if (instructorActive_) {
        IBattleStage* stage = BattleHelper::Stage();
        if (stage != nullptr && !cancelFlag_) {
            // Charge is counted on the match clock, not on frame time. While the cancel flag is
            // raised it pauses and keeps its value, then goes on from there.
            if (MatchClock* clock = stage->Clock()) chargeTimer_ += Finite(clock->DeltaTime());
        }
        // SetVisible sizes the ray only once per aim, but this effect's range is computed from the
        // charge time, so its ray is rescaled on each frame.
        if (EffectType() == EffectDef::SNIPER_CHARGE)
            ScaleRay(Get(Part::GeneralRay), Get(Part::GeneralRayEnd), Finite(skillRange()));
        // If a direction has arrived since the last Update, the placement is already done.
        // Otherwise the last one is replayed so the guide keeps up with a moving actor. Passing
        // false means a replay never makes the guide appear.
        if (!hasSetInstructorTransform_) SetInstructorTransform(lastInstructorTransformParam_, false);
        hasSetInstructorTransform_ = false;
    }
    eng::SceneObject* instructor = Get(Part::Instructor);
    // Uses the same threshold as OutputDirParam, so the cancel colour shows when the stick is too
    // short to give a cast direction.
    if (instructor != nullptr && instructor->activeSelf())
        SetColor(cancelFlag_ || dirParam_.magnitude() < cancelRatio_);
}

// ---- The skill's numbers ------------------------------------------------------------------------------

eng::Vector3 HeroSkillInstructorComp::CastPos() const {
    // Averages the positions of the skill's fire points. Names the hanging point cannot resolve
    // are left out of both sum and count, and with none resolved the result is the zero vector.
    if (!currentSkillBasic_ || currentSkillBasic_->binding_points.empty()) return {};
    PlayerComp* p = Player();
    TankLogicHangingPoint* hp = p != nullptr ? p->HangingPoint() : nullptr;
    if (hp == nullptr) return {};
    eng::Vector3 sum;
    int found = 0;
    for (const std::string& name : currentSkillBasic_->binding_points) {
        if (eng::Transform* t = hp->GetFireTransform(name)) {
            sum += t->position();
            ++found;
        }
    }
    return found > 0 ? sum / static_cast<float>(found) : eng::Vector3();
}

float HeroSkillInstructorComp::GetFireOffsetXZMag(eng::Vector2 dir) const {
    // Gives the ground distance from the actor to the cast point, negative when that point lies
    // behind the aim. An offset of (3, 4) gives 5 for the direction (0, 1) and -5 for (0, -1).
    const eng::SceneObject* go = Go();
    const eng::Vector3 d = CastPos() - (go != nullptr ? go->transform()->position() : eng::Vector3());
    const eng::Vector2 xz(d.x, d.z);
    const float mag = xz.magnitude();
    return eng::Vector2::Dot(xz, dir) < 0 ? -mag : mag;
}

float HeroSkillInstructorComp::SlingGravity() const {
    return EffectParamHelper::GetSlingGravity(Param(), KVConfTable::Conf()->battle_conf.football_gravity);
}

float HeroSkillInstructorComp::SlingBallRadius() const {
    return Finite(
        EffectParamHelper::GetSlingBallRadius(Param(), KVConfTable::Conf()->battle_conf.football_radius));
}

float HeroSkillInstructorComp::skillRange() const {
    // A sling has no range value of its own here: its range is how far a throw at full speed lands
    // from the current cast height. Other effects take theirs from the parameters and the charge
    // time.
    if (EffectParamHelper::IsSlingEffect(EffectType()))
        return GetDistance(ThrowParam().throw_max_velocity, CastPos().y - SlingBallRadius());
    return EffectParamHelper::GetRange(Param(), chargeTimer_);
}

ThrowEffectParam HeroSkillInstructorComp::ThrowParam() const {
    return EffectParamHelper::GetThrowEffectParam(Param());
}
float HeroSkillInstructorComp::skillBulletRadius() const {
    return EffectParamHelper::GetBulletRadius(Param());
}
float HeroSkillInstructorComp::skillAimWidth() const {
    return EffectParamHelper::GetAimWidth(Param());
}
float HeroSkillInstructorComp::skillFanAngle() const {
    return EffectParamHelper::GetFanAngle(Param());
}
float HeroSkillInstructorComp::skillExplodeRadius() const {
    return EffectParamHelper::GetExplodeRadius(Param());
}
float HeroSkillInstructorComp::skillRadius() const {
    return EffectParamHelper::IsSlingEffect(EffectType()) ? SlingBallRadius() : 0.0f;
}

// Const so that the flight queries can call it, which is why the flag is mutable. Those queries
// run on each placement and would otherwise fill the log.
void HeroSkillInstructorComp::BadGravity() const {
    if (warnedGravity_) return;
    warnedGravity_ = true;
    orn::Logger::LogWarning("bad sling gravity:{0}", currentSkillId_);
}

bool HeroSkillInstructorComp::Launch(float speed, float& g, float& vy) const {
    g = SlingGravity();
    // Written as a negated comparison so that NaN is refused as well. On false, vy is left unset
    // and g holds the unusable value, so callers must return without using them.
    if (!(g > 0) || !std::isfinite(g)) {
        BadGravity();
        return false;
    }
    vy = std::sin(ThrowParam().throw_angle * DEG2RAD) * Finite(speed);
    return true;
}

float HeroSkillInstructorComp::GetServerT(float speed, float h) const {
    float g = 0, vy = 0;
    if (!Launch(speed, g, vy)) return 0;
    // The time up and back down to launch height, where the downward speed is vy again. The loop
    // then adds whole steps until the fall exceeds h. With vy 5, g 10 and h 1, it starts at 1.0,
    // falls 0.5 and then 0.6, and ends at 1.2, where GetClientT gives about 1.17.
    float t = 2 * vy / g;
    float fallen = 0, v = vy;
    // A height of exactly 0 still takes one step because the test is >=, while a negative height
    // takes none.
    for (int steps = 0; h >= fallen; ++steps) {
        if (steps == MAX_FALL_STEPS) {
            BadGravity();
            break;
        }
        t += FALL_STEP;
        fallen += v * FALL_STEP;
        v += g * FALL_STEP;
    }
    return Finite(t);
}

float HeroSkillInstructorComp::GetDistance(float speed, float h) const {
    // Horizontal speed times the stepped time of GetServerT, so the landing circle sits at this
    // distance and not at the one GetClientT would give.
    return Finite(std::cos(ThrowParam().throw_angle * DEG2RAD) * Finite(speed) * GetServerT(speed, h));
}

float HeroSkillInstructorComp::GetClientT(float speed, float h) const {
    float g = 0, vy = 0;
    if (!Launch(speed, g, vy)) return 0;
    // The closed form of the same flight: time back to launch height, plus the root of the fall
    // equation for h. A negative value under the root, possible when h is below 0, is raised to 0.
    return Finite(2 * vy / g + (std::sqrt(std::max(0.0f, 2 * g * h + vy * vy)) - vy) / g);
}

float HeroSkillInstructorComp::GetT(float speed, float h) const {
    float g = 0, vy = 0;
    if (!Launch(speed, g, vy)) return 0;
    // Algebraically equal to GetClientT: its root is twice as large, and so is the divisor.
    return Finite(2 * vy / g + (std::sqrt(std::max(0.0f, 8 * g * h + 4 * vy * vy)) - 2 * vy) / (2 * g));
}

// ---- Indicators -----------------------------------------------------------------------------------------

AimKind HeroSkillInstructorComp::ChooseKind() const {
    // The order of the tests matters. A machine gun is a ray without a fan angle and a sector with
    // one. A flame thrower with a fan has already returned as a sector when the plain flame test
    // is reached. Unknown types show no indicator.
    const std::string_view type = EffectType();
    const float fan = skillFanAngle();
    const bool gun = EffectParamHelper::IsMachineGunEffect(type);
    if (EffectParamHelper::IsSniperEffect(type) || (gun && !(fan > 0))) return AimKind::Ray;
    if ((type == EffectDef::FLAME_THROWER || gun) && fan > 0) return AimKind::Sector;
    if (type == EffectDef::FLAME_THROWER) return AimKind::FlameRay;
    if (EffectParamHelper::IsSlingEffect(type)) return AimKind::Sling;
    if (type == EffectDef::FLAG_MISSILE || type == EffectDef::AIR_STRIKE) return AimKind::Missile;
    return AimKind::None;
}

void HeroSkillInstructorComp::ScaleRay(eng::SceneObject* ray, eng::SceneObject* end, float range) {
    if (ray != nullptr) {
        const eng::Vector3 s = ray->transform()->localScale();
        ray->transform()->SetLocalScale({range, s.y, s.z});
    }
    // The end piece is a child of the ray, so its scale is divided by the range the parent is
    // stretched by: a range of 8 gives -0.25. At a range of 1 or less it shrinks to nothing, which
    // also avoids dividing by 0.
    if (end != nullptr)
        end->transform()->SetLocalScale(range > 1 ? eng::Vector3(1, 1, -2 / range) : eng::Vector3());
}

void HeroSkillInstructorComp::SetVisible() {
    Show(Get(Part::Instructor), true);
    Show(Get(Part::GeneralBounceRay), false);
    // Sizes the parts of the current kind and sets the cancel ratio, then switches the groups. It
    // must run before placement, because PlaceTarget copies the projector's size into shape_.
    const float range = Finite(skillRange());
    switch (kind_) {
    case AimKind::Ray:
        ScaleRay(Get(Part::GeneralRay), Get(Part::GeneralRayEnd), range);
        ScaleRay(Get(Part::GeneralBounceRay), Get(Part::GeneralBounceRayEnd), range);
        break;
    case AimKind::Sector:
        if (SectorMesh* m = sectorMesh_.Get()) {
            m->SetRadius(range);
            // Caps the fan at one full turn.
            m->SetAngle(std::min(skillFanAngle(), 360.0f));
        }
        break;
    case AimKind::FlameRay:
        if (eng::SceneObject* flame = Get(Part::FlameRay)) {
            const eng::Vector3 s = flame->transform()->localScale();
            flame->transform()->SetLocalScale({range, s.y, s.z});
        }
        // Undoes the parent's stretch as for the ray's end: a range of 4 gives a z scale of 0.25.
        // A range of 0 keeps the plain scale instead of dividing by it.
        if (eng::SceneObject* start = Get(Part::FlameRayStart))
            start->transform()->SetLocalScale(range > 0 ? eng::Vector3(1, 1, 1 / range)
                                                        : eng::Vector3(1, 1, 1));
        break;
    case AimKind::Sling: {
        const ThrowEffectParam t = ThrowParam();
        // The slowest allowed throw as a share of the fastest. With speeds of 3 and 12 the ratio
        // is 0.25, and a stick shorter than that cancels.
        cancelRatio_ = Ratio(t.throw_min_velocity, t.throw_max_velocity);
        break;
    }
    case AimKind::Missile: {
        // The two missile parameter types keep the circle's size in different fields: the
        // explosion radius for one, the centre radius for the other. Any other type leaves a size
        // of 0 and no cancel zone.
        float size = 0;
        if (const auto* f = dynamic_cast<const flag_missile*>(Param())) {
            cancelRatio_ = Ratio(f->min_range, f->range);
            size = EffectParamHelper::GetExplodeRadius(Param());
        } else if (const auto* a = dynamic_cast<const air_strike*>(Param())) {
            cancelRatio_ = Ratio(a->min_range, a->range);
            size = a->center_radius;
        }
        if (eng::Projector* p = missileProjector_.Get()) p->orthographicSize = Finite(size);
        break;
    }
    case AimKind::None:
        break;
    }
    // Each group is switched by comparing kinds, so the indicator of the previous skill is hidden
    // by the same calls that show the new one.
    Show(Get(Part::SlingArrow), kind_ == AimKind::Sling);
    Show(Get(Part::SlingCircle), kind_ == AimKind::Sling);
    Show(Get(Part::GeneralRay), kind_ == AimKind::Ray);
    Show(Get(Part::Sector), kind_ == AimKind::Sector);
    Show(Get(Part::MissileCircle), kind_ == AimKind::Missile);
    Show(Get(Part::MissileArrow), kind_ == AimKind::Missile);
    Show(Get(Part::FlameRay), kind_ == AimKind::FlameRay);
}

void HeroSkillInstructorComp::PlaceRay(eng::SceneObject* ray, float o, float angle, eng::Quaternion yaw,
                                       eng::Vector3 c) {
    if (ray == nullptr) return;
    // The rotation is in world space and the offset is relative to the root, which Update keeps at
    // the actor. A negative o puts the ray's start behind the actor.
    ray->transform()->SetRotation(yaw);
    ray->transform()->SetLocalPosition({o * std::cos(angle), c.y, o * std::sin(angle)});
}

eng::SceneObject* HeroSkillInstructorComp::PlaceTarget(Part circlePart, const eng::Projector* projector,
                                                       Part arrowPart, float dist, float o, float angle,
                                                       eng::Quaternion yaw, eng::Vector3 c) {
    eng::SceneObject* circle = Get(circlePart);
    if (circle != nullptr) {
        const float y = circle->transform()->localPosition().y;
        circle->transform()->SetLocalPosition({dist * std::cos(angle), y, dist * std::sin(angle)});
        shape_.circle = true;
        // Read after the move, so shape_ gets the world position of the new target.
        shape_.circleCentre = circle->transform()->position();
        shape_.circleRadius = projector != nullptr ? projector->orthographicSize : 0.0f;
    }
    if (eng::SceneObject* arrow = Get(arrowPart)) {
        arrow->transform()->SetRotation(yaw);
        arrow->transform()->SetPosition(c);
        // Both dist and o are measured from the root, so their difference is the length from cast
        // point to target: 9 and 1 give 8.
        arrow->transform()->SetLocalScale({dist - o, 1, 1});
    }
    return circle;
}

void HeroSkillInstructorComp::SetInstructorTransform(eng::Vector2 dir, bool setVisible) {
    // Kept so that Update can repeat the placement on frames without stick input.
    lastInstructorTransformParam_ = dir;
    if (setVisible && !hasSetVisible_) {
        hasSetVisible_ = true;
        SetVisible();
    }
    const float m = dir.magnitude();
    // Only speed and distance use this limited length. The raw direction is what dirParam_ stores
    // below.
    const float clamped = std::clamp(Finite(m), 0.0f, 1.0f);
    // A zero direction gives angle 0, which points along x.
    const float angle = Finite(std::atan2(dir.y, dir.x));
    const eng::Vector3 D(std::cos(angle), 0, std::sin(angle));
    // The angle runs from x towards z, while a positive turn about y carries x away from z, hence
    // the minus sign. An aim of (0, 1) has angle 90 and yaw -90.
    const eng::Quaternion yaw = eng::Quaternion::Euler(0, -angle * RAD2DEG, 0);
    if (Get(Part::Root) != nullptr) {
        const float o = GetFireOffsetXZMag(dir);
        const eng::Vector3 c = CastPos();
        // Cleared on each placement because one kind fills only some of these, and leftovers would
        // describe an indicator that is no longer there.
        shape_.ray.shown = shape_.bounce.shown = shape_.circle = false;
        shape_.rim.clear();
        switch (kind_) {
        case AimKind::Ray:
            PlaceRay(Get(Part::GeneralRay), o, angle, yaw, c);
            CheckRayCull(D, true);
            break;
        case AimKind::Sector:
            if (eng::SceneObject* sector = Get(Part::Sector)) {
                sector->transform()->SetRotation(yaw);
                const eng::Vector3 at = sector->transform()->position();
                // Only the height changes: the sector stays centred on the actor and is raised to
                // the cast point.
                sector->transform()->SetPosition({at.x, c.y, at.z});
                CheckSectorCullByMesh();
                // Has to follow the cull, since it copies the mesh's vertices as they stand at
                // that moment.
                FillRim();
            }
            break;
        case AimKind::FlameRay:
            PlaceRay(Get(Part::FlameRay), o, angle, yaw, c);
            CheckRayCull(D, false);
            break;
        case AimKind::Sling: {
            // The stick scales the launch speed, not the distance: half travel with a top speed of
            // 10 throws at 5.
            const float v = Finite(ThrowParam().throw_max_velocity) * clamped;
            // The ball lands when its centre is one radius above the ground, so the drop is the
            // cast height less the radius: 1.5 and 0.25 give 1.25.
            const float h = c.y - SlingBallRadius();
            // GetDistance counts from the cast point, so o is added to measure from the root.
            // PlaceTarget subtracts it again for the arrow's length.
            PlaceTarget(Part::SlingCircle, slingProjector_.Get(), Part::SlingArrow, GetDistance(v, h) + o, o,
                        angle, yaw, c);
            ChangeSlingArrowMesh(v, h);
            break;
        }
        case AimKind::Missile: {
            // Here the stick scales the range itself, so distance grows evenly with travel, unlike
            // the sling.
            const float R = Finite(EffectParamHelper::GetRange(Param(), chargeTimer_)) * clamped + o;
            eng::SceneObject* circle = PlaceTarget(Part::MissileCircle, missileProjector_.Get(),
                                                   Part::MissileArrow, R, o, angle, yaw, c);
            const float F = Finite(EffectParamHelper::GetFlyingHeight(Param()));
            eng::Vector3 target = circle != nullptr ? circle->transform()->position() : c;
            // The arc ends on the plane y = 0, whatever height the circle keeps.
            target.y = 0;
            missileArrowPoints_.clear();
            missileArrowPoints_.push_back(c);
            // The middle point stands straight above the cast point, and ChangeMissileArrowMesh
            // depends on that for its s squared formula.
            missileArrowPoints_.push_back(c + eng::Vector3(0, F, 0));
            missileArrowPoints_.push_back(target);
            ChangeMissileArrowMesh(missileArrowPoints_, F);
            break;
        }
        case AimKind::None:
            break;
        }
        const eng::SceneObject* instructor = Get(Part::Instructor);
        // Takes the whole parent chain into account, so a hidden parent makes the shape count as
        // not shown.
        shape_.shown = instructor != nullptr && instructor->activeInHierarchy();
    }
    dirParam_ = dir;
    if (aimParam_) {
        // Only the angle enters, so the camera leads by the full distance however short the stick
        // is. A forward value of 4 with the aim at (0, 1) gives (0, camera_lift, 4).
        const float forward = Finite(aimParam_->camera_forward);
        camEvent_.offset = eng::Vector3(forward * std::cos(angle), Finite(aimParam_->camera_lift),
                                        forward * std::sin(angle));
        camEvent_.smooth = !eng::Mathf::Approximately(forward, 0);
        if (orn::GameMgr* gm = Gm()) gm->EventMgr().EmitEvent(camEvent_);
    }
    hasSetInstructorTransform_ = true;
}

void HeroSkillInstructorComp::FillRim() {
    const SectorMesh* m = sectorMesh_.Get();
    const eng::MeshFilter* f = m != nullptr ? m->Mesh.Get() : nullptr;
    const std::shared_ptr<eng::Mesh>& mesh = f != nullptr ? f->sharedMesh() : nullptr;
    if (!mesh) return;
    const eng::Transform* t = m->transform();
    const auto& v = mesh->vertices();
    // Starts at 1 to keep vertex 0 out of the rim. The points are stored in world space.
    for (std::size_t i = 1; i < v.size(); ++i)
        shape_.rim.push_back(t->TransformPoint(v[i]));
}

void HeroSkillInstructorComp::ChangeSlingArrowMesh(float speed, float height) {
    eng::SceneObject* arrow = Get(Part::SlingArrow);
    eng::MeshFilter* f = arrow != nullptr ? arrow->GetComponent<eng::MeshFilter>() : nullptr;
    if (f == nullptr) return;
    const std::shared_ptr<eng::Mesh> mesh = f->mesh();
    if (!mesh) return;
    mesh->GetVertices(meshVerts_);
    const std::size_t n = meshVerts_.size();
    if (n >= 2) {
        // The vertices are treated as two rows of k, and both rows get the same height at the same
        // index. Only y is written, so the length still comes from the arrow's scale. With an odd
        // count the last vertex is left alone.
        const std::size_t k = n / 2;
        const float vy = std::sin(ThrowParam().throw_angle * DEG2RAD) * Finite(speed);
        // An unusable gravity becomes 0 here, and GetClientT returns 0 as well, so the arrow lies
        // flat.
        const float g = std::max(0.0f, Finite(SlingGravity()));
        const float T = GetClientT(speed, height);
        for (std::size_t i = 0; i < k; ++i) {
            // The last sample is at (k - 1) / k of the flight, not at its end. With vy 5, g 10 and
            // height 0 the flight lasts 1, and the middle sample gives 2.5 - 1.25 = 1.25.
            const float t = T * static_cast<float>(i) / static_cast<float>(k);
            const float y = vy * t - (g * 0.5f * t) * t;
            meshVerts_[i].y = y;
            meshVerts_[i + k].y = y;
        }
        mesh->AssignVertices(meshVerts_);
    }
    // The texture repeats in steps as the throw lengthens: a distance of 7.2 rounds up to 8 and
    // gives 2.4.
    if (eng::Renderer* r = FirstRenderer(arrow))
        r->material()->SetTextureScale(MAIN_TEX, {1, std::ceil(GetDistance(speed, height)) * 0.3f});
}

void HeroSkillInstructorComp::ChangeMissileArrowMesh(const std::vector<eng::Vector3>& controlPoints,
                                                     float height) {
    eng::SceneObject* arrow = Get(Part::MissileArrow);
    eng::MeshFilter* f = arrow != nullptr ? arrow->GetComponent<eng::MeshFilter>() : nullptr;
    if (f == nullptr || controlPoints.empty()) return;
    const std::shared_ptr<eng::Mesh> mesh = f->mesh();
    if (!mesh) return;
    mesh->GetVertices(meshVerts_);
    const std::size_t n = meshVerts_.size();
    if (n >= 2) {
        const std::size_t k = n / 2;
        for (std::size_t i = 0; i < k; ++i) {
            const float s = static_cast<float>(i) / static_cast<float>(k);
            const eng::Vector3 b = orn::MathUtil::GetBezierPoint(controlPoints, s);
            // The horizontal share covered: s squared, since the second point stands straight above the
            // first.
            const float u = s * s;
            // x is a share between 0 and 1 because PlaceTarget already stretches the arrow to its
            // full length. Halfway along the curve parameter, s = 0.5, the share is 0.25.
            meshVerts_[i].x = meshVerts_[i + k].x = u;
            meshVerts_[i].y = meshVerts_[i + k].y = b.y;
        }
        mesh->AssignVertices(meshVerts_);
    }
    // The straight line between the end points plus twice the flying height stands in for the
    // arc's length: a height of 5 and a span of 12.3 give 22.3, rounded up to 23.
    const float span = eng::Vector3::Distance(controlPoints.back(), controlPoints.front());
    if (eng::Renderer* r = FirstRenderer(arrow))
        r->material()->SetTextureScale(MAIN_TEX, {1, std::ceil(Finite(height * 2 + span))});
}

void HeroSkillInstructorComp::SetColor(bool canceled) {
    const bool special = currentSkillBasic_ && currentSkillBasic_->category == SkillCategoryDef::SPECIAL;
    // Cancelling wins over everything, then the special category, and only then the base colour.
    // The base is the saved template tint, not the material's current colour, so a cancelled tint
    // is fully undone.
    auto pick = [&](eng::Color base) { return canceled ? canceledColor : (special ? specialColor : base); };
    switch (kind_) {
    case AimKind::Sector:
        SetMaterialColor(Get(Part::Sector), TINT, pick(tints_.sector));
        break;
    case AimKind::FlameRay:
        SetMaterialColor(Get(Part::FlameRayMain), TINT, pick(tints_.flameRayMain));
        SetMaterialColor(Get(Part::FlameRayStart), TINT, pick(tints_.flameRayStart));
        break;
    case AimKind::Sling:
        if (eng::Projector* p = slingProjector_.Get(); p != nullptr && p->material)
            p->material->SetColor(TINT, pick(tints_.slingCircle));
        SetMaterialColor(Get(Part::SlingArrow), NODE_TINT, pick(tints_.slingArrow));
        break;
    case AimKind::Missile:
        if (eng::Projector* p = missileProjector_.Get(); p != nullptr && p->material)
            p->material->SetColor(TINT, pick(tints_.missileCircle));
        SetMaterialColor(Get(Part::MissileArrow), NODE_TINT, pick(tints_.missileArrow));
        break;
    case AimKind::Ray: {
        eng::Color main = tints_.generalRayMain, end = tints_.generalRayEnd;
        if (EffectType() == EffectDef::SNIPER_CHARGE) {
            const auto* c = dynamic_cast<const sniper_charge*>(Param());
            // Parameters of another type count as having no charge time, which leads to the
            // full-charge colour below.
            const float full = c != nullptr ? c->charge_time : 0.0f;
            // As the range: no charge time means charged at once.
            const float ratio = full > 0 ? std::clamp(Ratio(chargeTimer_, full), 0.0f, 1.0f) : 1.0f;
            // There is no blend: with a charge time of 2, a timer at 1.9 still shows the start
            // colour, and the end colour comes only when the charge is full.
            main = end = eng::Mathf::Approximately(ratio, 1) ? chargeEndColor : chargeStartColor;
        }
        SetMaterialColor(Get(Part::GeneralRayMain), TINT, pick(main));
        // The bounce ray is tinted along with the main ray so that the two match whenever it is
        // shown.
        SetMaterialColor(Get(Part::GeneralBounceRayMain), TINT, pick(main));
        SetMaterialColor(Get(Part::GeneralRayEnd), TINT, pick(end));
        SetMaterialColor(Get(Part::GeneralBounceRayEnd), TINT, pick(end));
        break;
    }
    case AimKind::None:
        break;
    }
}

} // namespace skarn
