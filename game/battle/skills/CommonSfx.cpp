/*
 * Runs an effect from the arrival of its object to the removal of its actor. The constructors only
 * record where and how to place it; OnResLoaded does the placing and sets placed_, and until then
 * Update does nothing but look for a failed load. After that, Update follows the targets, applies
 * the time limit and decides when the effect is over, with ended_ keeping it from asking for
 * removal twice. The two derived effects call the base OnResLoaded first and then adjust the
 * particles' length or size.
 */
#include "game/battle/skills/CommonSfx.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/actors/ParticleSystemHelper.h"
#include "game/battle/scene/ObjectPoolLoader.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/render/TrailRenderHelper.h"
#include "game/battle/skills/EffectActorUtil.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"

namespace skarn {

namespace {

// All three axes must be near zero, which is how an unset localScale is told from a wanted one:
// (0,0,0) keeps the object's own scale, while (0,1,0) is applied.
bool NearZero(eng::Vector3 v) {
    constexpr float eps = 1e-6f;
    return std::fabs(v.x) < eps && std::fabs(v.y) < eps && std::fabs(v.z) < eps;
}

// The negated comparison also catches NaN. The factor just below 1 lets a value that lost a little
// precision on its way still count as the largest float. So -1 means no limit, while 0 and 5 are
// real limits.
bool NoLimit(float seconds) {
    return !(seconds >= 0) || seconds >= std::numeric_limits<float>::max() * 0.999999f;
}

} // namespace

CommonSfx::CommonSfx(eng::Vector3 p) : pos(p) {}
CommonSfx::CommonSfx(eng::Vector3 p, float d) : pos(p), duration(d) {}
CommonSfx::CommonSfx(eng::Vector3 p, eng::Vector3 scale) : pos(p), localScale(scale) {}
// Only the field that matches the type is filled; with None or Target the rot argument is dropped.
CommonSfx::CommonSfx(eng::Vector3 p, eng::Vector3 rot, RotType type) : rotType(type), pos(p) {
    if (type == RotType::Forward) forward = rot;
    if (type == RotType::Euler) euler = rot;
}
// Leaves pos at its default, so a posTarget that is gone before the object arrives puts the effect
// there. As duration stays 0, the end depends on the particles or, with autoDestroy off, on
// someone else removing the actor.
CommonSfx::CommonSfx(eng::Transform* posTarget, eng::Transform* rotTarget, bool autoDestroyOn, Callback cb)
    : rotType(RotType::Target), autoDestroy(autoDestroyOn), posTarget_(posTarget), rotTarget_(rotTarget),
      destroyCallback_(std::move(cb)) {}
CommonSfx::CommonSfx(eng::Transform* posTarget, eng::Transform* rotTarget, eng::Transform* parent,
                     bool autoDestroyOn)
    : rotType(RotType::Target), autoDestroy(autoDestroyOn), posTarget_(posTarget), rotTarget_(rotTarget),
      parent_(parent) {}

void CommonSfx::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    if (go == nullptr) return;
    eng::Transform* t = go->transform();
    eng::Transform* hang = parent_.Get();
    // Without a living parent the effect goes under the battle map's container; with no stage or
    // map either, it stays where it hangs.
    if (hang == nullptr) {
        IBattleStage* stage = BattleHelper::Stage();
        BattleMap* map = stage ? stage->Map() : nullptr;
        hang = map ? map->GfxContainer() : nullptr;
    }
    if (hang != nullptr) t->SetParent(hang, false);
    eng::Transform* target = posTarget_.Get();
    t->SetPosition(target ? target->position() : pos);
    if (rotType == RotType::Forward) {
        // LookAt takes a point, not a direction: pos (1,0,2) with forward (0,0,1) looks at
        // (1,0,3).
        t->LookAt(pos + forward);
    } else if (rotType == RotType::Euler) {
        t->SetRotation(eng::Quaternion::Euler(euler));
    }
    if (!NearZero(localScale)) t->SetLocalScale(localScale);
    // A pooled object handed out before the actor starts arrives inactive: its systems start on the first
    // update instead (starting skips inactive ones).
    startPending_ = !go->activeInHierarchy();
    if (!startPending_) orn::ParticleSystemHelper::StartParticlesInChildren(go);
    placed_ = true;
}

// A refused value leaves an earlier limit in force; only ResetTimeContraint lifts it. Before
// placement the limit is just stored, and Update applies it later.
void CommonSfx::SetTimeContraint(float seconds) {
    if (NoLimit(seconds)) return;
    timeConstraint_ = seconds;
    if (placed_) orn::ParticleSystemHelper::ConstraintLoopParticlesInChildren(Go(), timeConstraint_);
}

void CommonSfx::Update() {
    if (!Active() || ended_) return;
    eng::SceneObject* go = Go();
    if (go == nullptr || !placed_) {
        // The pool could not make the object (its loader said so): nothing will arrive, so the actor would
        // stay.
        const auto* loader = Owner() ? dynamic_cast<const ObjectPoolLoader*>(&Owner()->Loader()) : nullptr;
        // Only an ObjectPoolLoader can report failure here; with any other loader the actor goes
        // on waiting.
        if (loader != nullptr && loader->Failed()) {
            ended_ = true;
            RemoveOwnActor(*this);
        }
        return;
    }
    // Has to come before the end check below: systems that have not started count as stopped, so
    // an autoDestroy effect would end at once.
    if (startPending_ && go->activeInHierarchy()) {
        startPending_ = false;
        orn::ParticleSystemHelper::StartParticlesInChildren(go);
    }
    eng::Transform* t = go->transform();
    if (eng::Transform* target = posTarget_.Get()) t->SetPosition(target->position());
    if (rotType == RotType::Target) {
        if (eng::Transform* target = rotTarget_.Get()) t->SetRotation(target->rotation());
    }
    if (!NoLimit(timeConstraint_))
        orn::ParticleSystemHelper::ConstraintLoopParticlesInChildren(go, timeConstraint_);
    bool over = false;
    // Counts from the first update after placement. With duration 0.5 and frames of 0.2 s the
    // timer reads 0.2, 0.4, 0.6, so the third update ends the effect.
    if (duration > 0) {
        timer += eng::Time::deltaTime();
        over = timer >= duration;
    } else {
        over = autoDestroy && orn::ParticleSystemHelper::AreParticlesAllStopInChildren(go);
    }
    if (over) {
        ended_ = true;
        RemoveOwnActor(*this);
    }
}

void CommonSfx::OnDestroy() {
    if (eng::SceneObject* go = Go()) {
        orn::ParticleSystemHelper::StopParticlesInChildren(go);
        TrailRenderHelper::ClearTrailRender(go);
    }
    // The callback is moved out and the member emptied before the call, so a callback that leads
    // back here cannot run twice. It also runs when the object never arrived.
    if (destroyCallback_) {
        Callback cb = std::move(destroyCallback_);
        destroyCallback_ = nullptr;
        cb();
    }
}

// ---- flame jet ----

void FlameThrowerSFXComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    CommonSfx::OnResLoaded(loader, go, err);
    if (go != nullptr) SetLength(0);
}

void FlameThrowerSFXComp::OnDestroy() {
    for (const auto& h : fadeTimers_)
        orn::CoroutineMgr::ClearTimeout(h);
    fadeTimers_.clear();
    CommonSfx::OnDestroy();
}

// A call before the object arrives is lost, not kept for later: length_ changes only when there is
// an object to apply it to.
void FlameThrowerSFXComp::SetLength(float length) {
    eng::SceneObject* go = Go();
    if (go == nullptr) return;
    length_ = length;
    for (auto* c : go->GetComponentsInChildren<ParticlesLengthController>(false))
        c->SetLength(length);
}

void FlameThrowerSFXComp::Fade(Callback callback) {
    orn::ParticleSystemHelper::StopParticlesEmitInChildren(Go());
    SetPosTarget(nullptr);
    SetRotTarget(nullptr);
    fading_ = true;
    // Game time since the fade began; the callback comes on the first frame past one second.
    auto elapsed = std::make_shared<float>(eng::Time::deltaTime());
    // The step has to cancel its own routine, but the handle exists only once SetFrameInterval has
    // returned. Sharing it lets the step read the value filled in afterwards.
    auto handle = std::make_shared<orn::CoroutineMgr::TimeoutHandle>();
    auto step = [elapsed, handle, cb = std::move(callback)] {
        // The test comes before the addition. With frames of 0.25 s elapsed starts at 0.25, is
        // exactly 1.0 on the fourth run, which is not enough, and the fifth run calls back.
        if (*elapsed > 1.0f) {
            orn::CoroutineMgr::ClearTimeout(*handle);
            if (cb) cb();
            return;
        }
        *elapsed += eng::Time::deltaTime();
    };
    *handle = orn::CoroutineMgr::SetFrameInterval(orn::SafeAction::Wrap<>(this, std::move(step)));
    // Drops the handles of finished fades so that repeated calls do not grow the list.
    std::erase_if(fadeTimers_, [](const auto& h) { return !h.IsRunning(); });
    fadeTimers_.push_back(*handle);
}

// ---- air-strike warning ----

void AirStrikeWarnningSfx::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    CommonSfx::OnResLoaded(loader, go, err);
    if (go == nullptr) return;
    // Disabled systems are passed over, and the break leaves later ones at their own size. A
    // radius of 3 gives 6 on both X and Y.
    for (eng::ParticleSystem* ps : go->GetComponentsInChildren<eng::ParticleSystem>(false)) {
        if (!ps->isActiveAndEnabled()) continue;
        ps->main.startSizeX = radius * 2;
        ps->main.startSizeY = radius * 2;
        break;
    }
}

} // namespace skarn
