/*
 * Gives the battle cameras null-tolerant access to the app's services and the followed actor, and
 * runs tweens on the camera object. Lookups go from the app to the game manager and on to its
 * parts, and end in null or a default where a link is absent. Both tween functions take the same
 * path: clean the duration, begin the tween, set the easing, then let Finish start it and arrange
 * its removal.
 */
#include "game/battle/render/cameras/CameraSupport.h"

#include <cmath>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/data/KVConfTable.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace skarn::cam {

namespace {

// Only 0 to 5 are cast to the enum; -1 or 6 becomes Linear.
eng::TweenMethod Method(std::int32_t m) {
    return m >= 0 && m <= 5 ? static_cast<eng::TweenMethod>(m) : eng::TweenMethod::Linear;
}

// NaN and infinity become 0, which makes the tween finish at once instead of never.
float Seconds(float d) {
    return std::isfinite(d) ? d : 0.0f;
}

// Hooks `done` to the tween's end and removes the tween then; a tween that ended inside Begin calls it now.
template <class T> void Finish(T* t, float duration, std::function<void()> done) {
    if (t == nullptr) return;
    // Begin may already have completed the tween, in which case no finish callback would follow;
    // so it is removed and done is called here.
    if (duration <= 0.0f || !t->enabled()) {
        eng::Destroy(t);
        if (done) done();
        return;
    }
    // The callback holds the tween weakly because the tween may be destroyed first; done does not
    // depend on it surviving.
    eng::Weak<T> weak(t);
    t->SetOnFinished([weak, done = std::move(done)] {
        if (T* self = weak.Get()) eng::Destroy(self);
        if (done) done();
    });
    // Playback starts only after the callback is hooked, so an early end is not missed.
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
    BattleModel* m = BattleHelper::Model();
    return m != nullptr ? m->LocalPlayerCamp() : 1;
}

// Without an actor the result is (0, 0), which callers cannot tell from a real position at the
// origin.
eng::Vector2 Ground(const EntityComp* target) {
    if (target == nullptr) return {};
    const eng::Vector3 c = target->Center();
    return {c.x, c.y};
}

eng::Vector3 ObjectPos(const EntityComp* target) {
    eng::SceneObject* go = target != nullptr ? target->Go() : nullptr;
    return go != nullptr ? go->transform()->position() : eng::Vector3();
}

float HeightRegularView() {
    return KVConfTable::Conf()->camera_conf.camera_height_regular_view;
}

float HeightKillerView() {
    return KVConfTable::Conf()->camera_conf.camera_height_killer_view;
}

// The alive check comes first, so EngineCamera is not dereferenced for a camera that is gone.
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

} // namespace skarn::cam
