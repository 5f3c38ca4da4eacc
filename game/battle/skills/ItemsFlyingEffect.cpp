/*
 * Flies an object toward a moving or fixed point and plays one-shot particle bursts that remove
 * their own actor. The flight refreshes the goal from its target, moves the object, reports
 * arrival, and only then advances its time by the match clock. A burst has two phases: the load
 * callback places and starts the particles, and later updates wait for them to stop before asking
 * for removal. The dash variant adds only a turn toward the scene camera after the common load
 * step.
 */
#include "game/battle/skills/ItemsFlyingEffect.h"

#include <algorithm>
#include <exception>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedField.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/skills/EffectActorUtil.h"
#include "game/battle/skills/EffectBounds.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

ItemsFlyingEffect::ItemsFlyingEffect(eng::Transform* target, float d) : duration(d), target_(target) {}

void ItemsFlyingEffect::OnStart() {
    time = 0;
    duration =
        orn::CheckedField("ItemsFlyingEffect duration", duration, 0, MAX_EFFECT_SECONDS).value_or(0.0f);
}

void ItemsFlyingEffect::Update() {
    eng::SceneObject* go = Go();
    if (!Active() || go == nullptr) return;
    eng::Transform* target = target_.Get();
    // When the target is gone, the last position seen stays the goal and the flight goes on to it.
    if (target != nullptr) cachedPos = target->position();
    // A flight of no length arrives at once.
    const float k = duration > 0 ? std::min(time / duration, 1.0f) : 1.0f;
    eng::Transform* t = go->transform();
    const eng::Vector3 from = t->position();
    // The share applies to the distance left from the current position, not from the start. With a
    // duration of 1, at time 0.5 the object covers half of what remains, and from time 1 on k is 1
    // and it sits on the goal, following it if it moves.
    t->SetPosition(from + (cachedPos - from) * k);
    if (time >= duration && !onFinish.Empty()) {
        onFinish.Notify(
            [](const std::exception* e) {
                orn::Logger::LogError("ItemsFlyingEffect onFinish failed: {0}", e ? e->what() : "unknown");
            },
            target, t->position());
    }
    IBattleStage* stage = BattleHelper::Stage();
    MatchClock* clock = stage ? stage->Clock() : nullptr;
    // Time advances after the arrival test, so the first update runs at time 0: a flight with a
    // positive duration doesn't move yet, while one of duration 0 arrives and notifies at once.
    if (clock != nullptr) time += clock->DeltaTime();
}

void CollisionEffect::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    loaded_ = true; // with or without an object: the next update ends a burst that has nothing to play
    if (go == nullptr) return;
    eng::ParticleSystem* ps = go->GetComponent<eng::ParticleSystem>();
    ps_ = eng::Weak<eng::ParticleSystem>(ps);
    // Played as well as rewound: a pooled object comes back stopped.
    if (ps != nullptr) {
        ps->Simulate(0, false, true);
        ps->Play(false);
    }
    go->transform()->SetPosition(pos);
}

void CollisionEffect::Update() {
    // Until the load callback has run, an empty ps_ means "not arrived yet"; without this test the
    // actor would be removed before its object came.
    if (!loaded_) return;
    eng::ParticleSystem* ps = ps_.Get();
    if (ps != nullptr && ps->isPlaying()) return;
    // Cleared before the removal is requested, so another update in the meantime returns at the
    // first test and doesn't request it again.
    loaded_ = false;
    ps_ = nullptr;
    RemoveOwnActor(*this);
}

void CollisionEffect::OnDestroy() {
    // Reached with a live system only when the burst is cut short; a finished one has already
    // cleared ps_ in Update.
    if (eng::ParticleSystem* ps = ps_.Get()) ps->Stop();
    ps_ = nullptr;
}

void DashCollisionEffect::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    // The base call must come first: it moves the object to pos, and LookAt takes its direction
    // from there. The turn happens once, so a camera that moves later is not followed.
    CollisionEffect::OnResLoaded(loader, go, err);
    if (go == nullptr) return;
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    eng::Camera* cam = gm ? gm->SceneMgr().Camera().EngineCamera() : nullptr;
    if (cam != nullptr) go->transform()->LookAt(cam->transform()->position());
}

} // namespace skarn
