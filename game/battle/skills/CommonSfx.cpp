#include "game/battle/skills/CommonSfx.h"

#include <cmath>
#include <memory>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/actors/ParticleSystemHelper.h"
#include "game/battle/actors/ObjectPoolLoader.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/IBattleStage.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"

namespace skarn {

namespace {

bool NearZero(eng::Vector3 v) {
    constexpr float eps = 1e-6f;
    return std::fabs(v.x) < eps && std::fabs(v.y) < eps && std::fabs(v.z) < eps;
}

void RemoveOwnActor(const orn::ActorComp& comp) {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    if (gm != nullptr && comp.Owner() != nullptr)
        gm->SceneMgr().RemoveActor(std::string_view(comp.Owner()->ID()));
}

// Every active particle system under the object, rewound and playing (emission on).
void StartParticles(eng::SceneObject& go) {
    for (eng::ParticleSystem* ps : go.GetComponentsInChildren<eng::ParticleSystem>(false)) {
        ps->Simulate(0, false, true);
        ps->Play(false);
    }
}

void StopParticles(eng::SceneObject& go) {
    for (eng::ParticleSystem* ps : go.GetComponentsInChildren<eng::ParticleSystem>(false))
        ps->Stop(false);
}

} // namespace

CommonSfx::CommonSfx(eng::Vector3 p) : pos(p) {}
CommonSfx::CommonSfx(eng::Vector3 p, float d) : pos(p), duration(d) {}
CommonSfx::CommonSfx(eng::Vector3 p, eng::Vector3 scale) : pos(p), localScale(scale) {}
CommonSfx::CommonSfx(eng::Vector3 p, eng::Vector3 rot, RotType type) : rotType(type), pos(p) {
    if (type == RotType::Forward) forward = rot;
    if (type == RotType::Euler) euler = rot;
}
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
    if (hang == nullptr) {
        IBattleStage* stage = BattleHelper::Stage();
        BattleMap* map = stage ? stage->Map() : nullptr;
        hang = map ? map->GfxContainer() : nullptr;
    }
    if (hang != nullptr) t->SetParent(hang, false);
    eng::Transform* target = posTarget_.Get();
    t->SetPosition(target ? target->position() : pos);
    if (rotType == RotType::Forward) {
        t->LookAt(pos + forward);
    } else if (rotType == RotType::Euler) {
        t->SetRotation(eng::Quaternion::Euler(euler));
    }
    if (!NearZero(localScale)) t->SetLocalScale(localScale);
    StartParticles(*go);
    placed_ = true;
}

void CommonSfx::Update() {
    if (!Active() || ended_) return;
    eng::SceneObject* go = Go();
    if (go == nullptr || !placed_) {
        // A timed effect ends on time with or without its object.
        if (duration > 0) timer += eng::Time::deltaTime();
        // The pool could not make the object (and said so): nothing will arrive.
        const auto* loader = Owner() ? dynamic_cast<const ObjectPoolLoader*>(&Owner()->Loader()) : nullptr;
        if ((loader != nullptr && loader->Failed()) || (duration > 0 && timer >= duration)) {
            ended_ = true;
            RemoveOwnActor(*this);
        }
        return;
    }
    eng::Transform* t = go->transform();
    if (eng::Transform* target = posTarget_.Get()) t->SetPosition(target->position());
    if (rotType == RotType::Target) {
        if (eng::Transform* target = rotTarget_.Get()) t->SetRotation(target->rotation());
    }
    bool over = false;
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
    if (eng::SceneObject* go = Go()) StopParticles(*go);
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
    orn::CoroutineMgr::ClearTimeout(fadeTimer_);
    CommonSfx::OnDestroy();
}

void FlameThrowerSFXComp::SetLength(float length) {
    eng::SceneObject* go = Go();
    if (go == nullptr) return;
    length_ = length;
    for (auto* c : go->GetComponentsInChildren<ParticlesLengthController>(false))
        c->SetLength(length);
}

void FlameThrowerSFXComp::Fade(Callback callback) {
    if (eng::SceneObject* go = Go()) {
        for (eng::ParticleSystem* ps : go->GetComponentsInChildren<eng::ParticleSystem>(false))
            ps->Stop(false);
    }
    SetPosTarget(nullptr);
    SetRotTarget(nullptr);
    fading_ = true;
    // Game time since the fade began; the callback comes on the first frame past one second.
    auto elapsed = std::make_shared<float>(eng::Time::deltaTime());
    orn::CoroutineMgr::ClearTimeout(fadeTimer_);
    auto step = [this, elapsed, cb = std::move(callback)] {
        if (*elapsed > 1.0f) {
            orn::CoroutineMgr::ClearTimeout(fadeTimer_);
            if (cb) cb();
            return;
        }
        *elapsed += eng::Time::deltaTime();
    };
    fadeTimer_ = orn::CoroutineMgr::SetFrameInterval(orn::SafeAction::Wrap<>(this, std::move(step)));
}

} // namespace skarn
