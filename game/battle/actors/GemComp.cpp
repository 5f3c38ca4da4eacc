/*
 * Moves and shows a gem as its messages arrive. Each handler either acts on the loaded model or
 * leaves a flag and position behind, which OnResLoaded consumes once the model exists. Flights
 * share one bezier tweener, so starting one must replace the target, control point and callbacks
 * of the one before. Snapshots take a separate path: SetInfo stores a copy and CheckInfo applies
 * it as soon as there is a model.
 */
#include "game/battle/actors/GemComp.h"

#include "game/battle/actors/ActorTweens.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/math/ValueExtension.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/tween/TweenBezierPosition.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/scene/BattleCues.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/data/KVConfTable.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/tween/Tweener.h"
#include "protocol/stage_snapshot.pb.h"

namespace skarn {

namespace {
constexpr float ARC_HEIGHT = 5.0f;
constexpr float LIFT_HEIGHT = 3.0f;
constexpr float LIFT_AT = 0.3f;
constexpr float PICKED_SCALE = 0.3f;

float Lerp(float a, float b, float t) { return a + (b - a) * t; }
} // namespace

// The id is kept as text because ActorObject looks actors up by string.
GemComp::GemComp(BattleGemData d, std::int32_t rid) : gemData(std::move(d)), respawnerId(std::to_string(rid)) {}
// Without a respawner id the gem appears directly at its EnginePos, with no flight.
GemComp::GemComp(BattleGemData d) : gemData(std::move(d)) {}
GemComp::~GemComp() = default;

void GemComp::SetOwnerActive(bool a) {
    if (Owner() != nullptr) Owner()->SetActive(a);
}

// Any missing link (app, game manager, actor, model) gives null, and each caller picks its own
// fallback.
eng::SceneObject* GemComp::ActorObject(const std::string& id) const {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    orn::Actor* a = gm ? gm->SceneMgr().GetActor(id) : nullptr;
    return a ? a->Go() : nullptr;
}

// The flags are tested in the order pick, drop, move; with none set this is a fresh spawn. A pick
// wins because a held gem must stay hidden wherever it lay before.
void GemComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    if (go == nullptr) return;
    eng::Transform* t = go->transform();
    IBattleStage* stage = BattleHelper::Stage();
    BattleMap* map = stage ? stage->Map() : nullptr;
    // Parenting comes first, so that the positions set below are not disturbed by it.
    if (eng::Transform* c = map ? map->ObjectContainer() : nullptr) t->SetParent(c, false);
    if (picked) {
        picked = false;
        SetOwnerActive(false);
    } else if (droped) {
        droped = false;
        t->SetPosition(dropedPos);
    } else if (moved) {
        t->SetPosition(movedPos);
        moved = false;
    } else {
        if (!respawnerId || respawnerId->empty()) {
            t->SetPosition(gemData.EnginePos);
        } else {
            eng::SceneObject* from = ActorObject(*respawnerId);
            // A respawner that has no scene object makes start equal to EnginePos, so the flight
            // still runs but begins and ends over the same spot.
            const eng::Vector3 start = from ? from->transform()->position() : gemData.EnginePos;
            t->SetPosition(start);
            const eng::Vector3 end = gemData.EnginePos;
            // The configured respawn delay is the flight time, so the landing cue comes when the
            // flight ends, while the born cue below plays at once.
            StartBezierTweener(start, end, KVConfTable::Conf()->battle_conf.gem_mode_gem_respwan_delay,
                               [end] { battle_cues::PlayKeyAt("afx_battle_gem_landing", end); });
            battle_cues::PlayKeyAt("afx_battle_gem_born", start);
        }
        // LookAt takes a point, not a direction, hence the current position plus the forward.
        t->LookAt(t->position() + gemData.EngineForward);
        t->SetLocalScale({1, 1, 1});
    }
    CheckInfo();
}

// Consumes the stored snapshot once: it stays pending while there is no model, and the reset at
// the end keeps it from being applied again on a later load.
void GemComp::CheckInfo() {
    eng::SceneObject* go = Go();
    if (go == nullptr || !info) return;
    SetOwnerActive(!info->holding());
    // The wire values are first converted back from their network form, then y and z are exchanged
    // for the scene frame. The forward goes through its own conversion.
    const eng::Vector3 pos = orn::Vector3Extension::SwapYZ(NetOptimizeHelper::UnTranslate3D(info->center()));
    const eng::Vector3 fwd = orn::Vector3Extension::SwapYZ(NetOptimizeHelper::UnTranslateForward3D(info->forward()));
    go->transform()->SetPosition(pos);
    go->transform()->LookAt(pos + fwd);
    info.reset();
}

void GemComp::SetInfo(const proto::GemInfo& i) {
    // The copy outlives the caller's message, and a newer snapshot replaces one still waiting for
    // the model.
    info = std::make_unique<proto::GemInfo>(i);
    CheckInfo();
}

template <typename T> void GemComp::CheckAndDisableTweener(T* t) {
    tweens::DisableIfRunning(t);
}

orn::TweenBezierPosition* GemComp::PrepareBezier(eng::Vector3 start, eng::Vector3 end, float duration) {
    return tweens::Prepare(Go(), bezierTweener, start, end, duration);
}

void GemComp::StartBezierTweener(eng::Vector3 start, eng::Vector3 end, float duration, std::function<void()> finish) {
    orn::TweenBezierPosition* t = PrepareBezier(start, end, duration);
    if (t == nullptr) return;
    // The control point lies halfway in x but three quarters along in z, at an absolute height.
    // From (0, 0, 0) to (8, 0, 4) it is (4, 5, 3).
    t->controlPoints.assign(1, eng::Vector3(Lerp(start.x, end.x, 0.5f), ARC_HEIGHT, Lerp(start.z, end.z, 0.75f)));
    // The tweener may still carry the update callback of a pick-up flight, which would keep
    // pulling the target toward the picker.
    t->ClearOnUpdateFn();
    t->ResetToBeginning();
    eng::Weak<GemComp> self(this);
    // The tweener is disabled before `finish` runs. The weak reference matters because the
    // callback can come after the component is gone.
    t->SetOnFinished([self, finish = std::move(finish)] {
        GemComp* g = self.Get();
        if (g == nullptr) return;
        CheckAndDisableTweener(g->bezierTweener.Get());
        if (finish) finish();
    });
    t->PlayForward();
}

void GemComp::StartBezierTweener(eng::Vector3 start, eng::Vector3 end, float duration, std::function<void()> finish,
                                 std::function<void()> update) {
    orn::TweenBezierPosition* t = PrepareBezier(start, end, duration);
    if (t == nullptr) return;
    // The height of the point found here is discarded in favour of LIFT_HEIGHT. From (0, 0, 0) to
    // (10, 1, 0) the control point is (3, 3, 0).
    const eng::Vector3 p = start + (end - start) * LIFT_AT;
    t->controlPoints.assign(1, eng::Vector3(p.x, LIFT_HEIGHT, p.z));
    if (update) {
        t->SetOnUpdateFn(std::move(update));
    } else {
        t->ClearOnUpdateFn();
    }
    t->ResetToBeginning();
    // Unlike in the plain flight, `finish` is not wrapped here, so the caller's callback has to
    // disable the tweener itself, as the one in OnPick does.
    t->SetOnFinished(std::move(finish));
    t->PlayForward();
}

void GemComp::StartScaleTweener(eng::Vector3 start, eng::Vector3 end, float duration) {
    tweens::StartScale(Go(), scaleTweener, start, end, duration);
}

namespace {
// The burst rides the picker's character mount until its particles stop.
void AddPickUpEffect(std::int32_t pickerId) {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    orn::Actor* a = gm ? gm->SceneMgr().GetActor(static_cast<std::int64_t>(pickerId)) : nullptr;
    PlayerComp* p = a ? a->CompMgr().GetComp<PlayerComp>() : nullptr;
    TankLogicHangingPoint* hp = p ? p->HangingPoint() : nullptr;
    eng::Transform* mount = hp ? hp->CharacterParent.Get() : nullptr;
    // Also covers a null `gm`: the mount can only be found through it, so it is valid below.
    if (mount == nullptr) return;
    if (auto fx = ActorFactory::CreateCommonSfx(mount, nullptr, "fx_p_GemPickUp.prefab", true, nullptr)) {
        gm->SceneMgr().AddActor(std::move(fx));
    }
}
} // namespace

void GemComp::OnPick(std::int32_t pickerId) {
    // The flags are set before the model check, so a pick without a model is still known at load,
    // and it cancels an earlier drop.
    picked = true;
    droped = false;
    eng::SceneObject* go = Go();
    if (go == nullptr) return;
    eng::SceneObject* picker = ActorObject(std::to_string(pickerId));
    if (picker == nullptr) {
        CheckAndDisableTweener(bezierTweener.Get());
        SetOwnerActive(false);
        return;
    }
    const eng::Vector3 end = picker->transform()->position();
    eng::Weak<GemComp> self(this);
    eng::Weak<eng::SceneObject> pickerRef(picker);
    // Moves the flight's end along with the picker, so the gem reaches a tank that keeps driving.
    // If the picker disappears on the way, the last target stands.
    auto update = [self, pickerRef] {
        GemComp* g = self.Get();
        eng::SceneObject* p = pickerRef.Get();
        if (g == nullptr || p == nullptr) return;
        if (orn::TweenBezierPosition* t = g->bezierTweener.Get()) t->to = p->transform()->position();
    };
    auto finish = [self, end, pickerId] {
        GemComp* g = self.Get();
        if (g == nullptr) return;
        CheckAndDisableTweener(g->bezierTweener.Get());
        g->SetOwnerActive(false);
        AddPickUpEffect(pickerId);
        battle_cues::PlayKeyAt("afx_battle_get_gem", end);
    };
    StartBezierTweener(go->transform()->position(), end, PICK_SECONDS, finish, update);
    // Runs for the same time as the flight, so the gem has shrunk to 0.3 of its size on arrival.
    // OnDrop has to undo this scale.
    StartScaleTweener({1, 1, 1}, {PICKED_SCALE, PICKED_SCALE, PICKED_SCALE}, PICK_SECONDS);
}

void GemComp::OnDrop(std::int32_t dropperId, eng::Vector3 pos, eng::Vector3 forward) {
    picked = false;
    droped = true;
    dropedPos = pos;
    eng::SceneObject* go = Go();
    if (go == nullptr) return;
    // Stops a pick-up still under way; left running, its finish would hide the gem that has just
    // been dropped, and the scale tween would go on shrinking it.
    CheckAndDisableTweener(bezierTweener.Get());
    CheckAndDisableTweener(scaleTweener.Get());
    go->transform()->SetLocalScale({1, 1, 1});
    SetOwnerActive(true);
    eng::SceneObject* dropper = ActorObject(std::to_string(dropperId));
    // Only the direction counts here, so turning before the gem is placed gives the same facing.
    go->transform()->LookAt(go->transform()->position() + forward);
    if (dropper == nullptr) {
        go->transform()->SetPosition(pos);
        return;
    }
    StartBezierTweener(dropper->transform()->position(), pos, DROP_SECONDS,
                       [pos] { battle_cues::PlayKeyAt("afx_battle_gem_landing", pos); });
}

void GemComp::OnMove(eng::Vector3 pos) {
    if (eng::SceneObject* go = Go()) {
        go->transform()->SetPosition(pos);
    } else {
        // Remembered for OnResLoaded; a later move overwrites the position, so the last one wins.
        moved = true;
        movedPos = pos;
    }
}

} // namespace skarn
