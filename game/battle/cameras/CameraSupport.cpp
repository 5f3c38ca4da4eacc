/*
 * Reaches the event bus and the scene through the application and its game manager, handing back
 * null when a link of that chain is missing, so callers must test for it. The tween helpers clean
 * up duration and easing, start a tween on the engine camera's object and pass it to one shared
 * step that ties its removal and the callback to its end. The offset glide works apart from them:
 * a routine on an engine behaviour writes the offset frame by frame, and Change and Stop cancel it
 * through the kept handle.
 */
#include "game/battle/cameras/CameraSupport.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/ActorCompMgr.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/time/Clock.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/data/KVConfTable.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace skarn::cam {

namespace {

// The range is tested before the cast, so 5 is cast while 6 or -1 gives Linear.
eng::TweenMethod Method(std::int32_t m) {
    return m >= 0 && m <= 5 ? static_cast<eng::TweenMethod>(m) : eng::TweenMethod::Linear;
}

// A NaN duration would slip past the `duration <= 0` test in Finish, since comparisons with NaN
// are false; as 0 it ends the tween at once.
float Seconds(float d) {
    return std::isfinite(d) ? d : 0.0f;
}

// Hooks `done` to the tween's end and removes the tween then; a tween that ended inside Begin calls it now.
template <class T> void Finish(T* t, float duration, std::function<void()> done) {
    if (t == nullptr) return;
    if (duration <= 0.0f || !t->enabled()) {
        eng::Destroy(t);
        if (done) done();
        return;
    }
    // The tween may be gone before the callback runs, so it is held weakly; `done` runs either
    // way.
    eng::Weak<T> weak(t);
    t->SetOnFinished([weak, done = std::move(done)] {
        if (T* self = weak.Get()) eng::Destroy(self);
        if (done) done();
    });
    t->ResetToBeginning();
    t->PlayForward();
}

} // namespace

namespace {
orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetGameMgr() : nullptr;
}
} // namespace

orn::EventMgr* Bus() {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? &gm->EventMgr() : nullptr;
}

orn::SceneMgr* Scene() {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? &gm->SceneMgr() : nullptr;
}

void Emit(const orn::Event& e) {
    if (orn::EventMgr* bus = Bus()) bus->EmitEvent(e);
}

std::int32_t LocalCamp() {
    return LocalCamp(BattleHelper::Model());
}

std::int32_t LocalCamp(const BattleModel* m) {
    return m != nullptr ? m->LocalPlayerCamp() : 1;
}

eng::Vector2 Ground(const EntityComp* target) {
    if (target == nullptr) return {};
    const eng::Vector3 c = target->Center();
    return {c.x, c.y};
}

eng::Vector3 ObjectPos(const EntityComp* target) {
    eng::SceneObject* go = target != nullptr ? target->Go() : nullptr;
    return go != nullptr ? go->transform()->position() : eng::Vector3();
}

float FrameSeconds() {
    orn::App* app = orn::App::Instance();
    const double dt = app != nullptr && app->GetClock() != nullptr ? app->GetClock()->DeltaTimeSec() : 0.0;
    return std::isfinite(dt) ? static_cast<float>(dt) : 0.0f;
}

float HeightRegularView() {
    return KVConfTable::Conf()->camera_conf.camera_height_regular_view;
}

float HeightKillerView() {
    return KVConfTable::Conf()->camera_conf.camera_height_killer_view;
}

eng::SceneObject* CameraObject(const orn::GameCamera* gc) {
    return gc != nullptr && gc->IsCameraAlive() ? gc->EngineCamera()->sceneObject() : nullptr;
}

void TweenPosition(const orn::GameCamera* gc, eng::Vector3 to, float duration, std::int32_t method,
                   std::function<void()> done) {
    duration = Seconds(duration);
    eng::TweenPosition* t = eng::TweenPosition::Begin(CameraObject(gc), duration, to);
    if (t == nullptr) return;
    t->method = Method(method);
    Finish(t, duration, std::move(done));
}

void TweenFov(const orn::GameCamera* gc, float to, float duration, std::int32_t method,
              std::function<void()> done) {
    duration = Seconds(duration);
    eng::TweenFov* t = eng::TweenFov::Begin(CameraObject(gc), duration, to);
    if (t == nullptr) return;
    t->method = Method(method);
    Finish(t, duration, std::move(done));
}

EntityComp* FollowTarget(std::int64_t actorId) {
    orn::SceneMgr* scene = Scene();
    // A missing scene counts as a missing actor and gives the same log line.
    orn::Actor* actor = scene != nullptr ? scene->GetActor(actorId) : nullptr;
    if (actor == nullptr) {
        orn::Logger::LogMsg("no actor for cam to follow:{0}", actorId);
        return nullptr;
    }
    EntityComp* entity = actor->CompMgr().GetComp<EntityComp>();
    if (entity == nullptr) orn::Logger::LogMsg("no entity comp for cam to follow:{0}", actorId);
    return entity;
}

void OffsetChange::Change(eng::Behaviour* owner, eng::Vector3 to, bool smooth) {
    if (eng::Mathf::Approximately(offset.x, to.x) && eng::Mathf::Approximately(offset.y, to.y) &&
        eng::Mathf::Approximately(offset.z, to.z))
        return;
    if (hasRoutine_) {
        if (eng::Behaviour* o = owner_.Get()) o->StopRoutine(routine_);
        // Smooth takes back at most 0.05 s and at most half of the timer, so 0.2 becomes 0.15 and
        // 0.06 becomes 0.03. After a finished glide the timer is already 0 and stays there.
        if (smooth) timer -= std::min(timer, std::min(0.05f, timer * 0.5f));
    } else {
        timer = 0;
    }
    if (owner == nullptr) return;
    owner_ = owner;
    hasRoutine_ = true;
    // The new glide starts from the offset reached so far but on the kept timer: with 0.15 in it,
    // the first step already covers 0.3^1.2, about 24 percent, of the way to the new goal.
    routine_ = owner->StartRoutine(Steps(eng::Weak<OffsetChange>(this), offset, to));
}

// Clearing hasRoutine_ makes the next Change start its timer at 0; the offset stays where the
// glide left it.
void OffsetChange::Stop() {
    if (!hasRoutine_) return;
    if (eng::Behaviour* o = owner_.Get()) o->StopRoutine(routine_);
    hasRoutine_ = false;
    routine_ = {};
}

eng::Routine OffsetChange::Steps(eng::Weak<OffsetChange> self, eng::Vector3 start, eng::Vector3 end) {
    const float full = std::pow(DURATION, 1.2f);
    for (;;) {
        // The object may be destroyed while the routine waits for a frame, so it is looked up
        // again on each turn.
        OffsetChange* s = self.Get();
        if (s == nullptr) co_return;
        if (s->timer >= DURATION) {
            // hasRoutine_ is still set after the end, and Change then does not zero the timer
            // itself, so this reset lets the next glide begin at 0.
            s->timer = 0;
            co_return;
        }
        const float t = eng::Mathf::Clamp01(std::pow(s->timer, 1.2f) / full);
        s->offset = start + (end - start) * t;
        s->timer += eng::Time::deltaTime();
        co_await eng::NextFrame();
    }
}

} // namespace skarn::cam
