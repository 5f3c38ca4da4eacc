/*
 * Moves the football between three drivers of its position: the owner's EntityComp while free, a
 * bezier tween during a catch, and followTransform once a hand holds it. Event handlers such as
 * OnCatched and OnThrowed animate the change from one driver to the next, while SetInfo sets the
 * matching state from a snapshot without the flight. Update runs on top of both, copying the
 * hand's position, playing the landing cue and switching the arrow when a free ball comes to rest
 * or moves. Releasing goes through SetStatus, which resumes the entity, so the tween and the
 * followed hand are let go around it.
 */
#include "game/battle/actors/BallComp.h"

#include "game/battle/actors/ActorTweens.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/ValueExtension.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/tween/TweenBezierPosition.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/scene/BattleCues.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/MapElementArt.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/render/ArtScripts.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/data/KVConfTable.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/tween/Tweener.h"
#include "protocol/stage_snapshot.pb.h"

namespace skarn {

const eng::Vector3 BallComp::BALL_ARROW_OFFSET = eng::Vector3(0, 1, 0) * 3.0f;

namespace {
// A world height, not an offset: it becomes the y of the flight's control point whatever the
// heights of the ball and the hand.
constexpr float CATCH_LIFT = 3.0f;
constexpr float CATCH_LIFT_AT = 0.1f;
constexpr float SCALE_SECONDS = 0.1f;
constexpr float LANDING_MARGIN = 0.1f;

// One set shared by all balls, built on first use so that it doesn't depend on the order of static
// initialisation.
BallComp::HolderCalls& Holder() {
    static BallComp::HolderCalls calls;
    return calls;
}

orn::SceneMgr* Scene() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? &gm->SceneMgr() : nullptr;
}

eng::Vector3 Ones(float f) { return eng::Vector3(1, 1, 1) * f; }

// The tank's own reactions, called when its player component has them, then the installed observers.
template <typename P> void TellCatch(P& p) {
    // Tested at compile time, so a player component without this method still builds and only the
    // observer is called.
    if constexpr (requires { p.OnCatchBall(); }) p.OnCatchBall();
    if (Holder().OnCatchBall) Holder().OnCatchBall(p);
}
template <typename P> void TellDrop(P& p) {
    if constexpr (requires { p.OnDropBall(); }) p.OnDropBall();
    if (Holder().OnDropBall) Holder().OnDropBall(p);
}
} // namespace

// Replaces both callbacks together; an empty HolderCalls removes them.
void BallComp::SetHolderCalls(HolderCalls calls) { Holder() = std::move(calls); }

BallComp::BallComp() = default;
BallComp::~BallComp() = default;

float BallComp::Radius() { return KVConfTable::Conf()->battle_conf.football_radius; }

// Gives the origin while the ball has no scene object, so cues played then sound from there.
eng::Vector3 BallComp::Position() const {
    eng::SceneObject* go = Go();
    return go ? go->transform()->position() : eng::Vector3{};
}

void BallComp::PlayKey(const char* key) { battle_cues::PlayKeyAt(key, Position()); }

void BallComp::SetSpin(bool on) {
    eng::SceneObject* go = Go();
    if (auto* spin = go ? go->GetComponentInChildren<SpeedRotate>(true) : nullptr) spin->SetEnabled(on);
}

void BallComp::FollowServer(bool on) {
    if (EntityComp* entity = Owner() ? Owner()->CompMgr().GetComp<EntityComp>() : nullptr) entity->SetActive(on);
}

// Resumes the entity before handing it the status, so each release path ends the pause begun by a
// catch just by calling this. Positions stay in the server's axis order here; only code that
// writes the transform itself swaps y and z.
void BallComp::SetStatus(eng::Vector3 pos, eng::Vector3 forward) {
    FollowServer(true);
    EntityComp* entity = Owner() ? Owner()->CompMgr().GetComp<EntityComp>() : nullptr;
    if (entity == nullptr) return;
    BattleActorMoveStatus status;
    status.ServerPosition = pos;
    status.ServerForward = forward;
    entity->SetStatus(status);
}

// The null check alone decides whether loading succeeded. Until hangingPoint is cached here,
// SetBallEftSize finds nothing to resize and returns.
void BallComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    if (go == nullptr) return;
    IBattleStage* stage = BattleHelper::Stage();
    BattleMap* map = stage ? stage->Map() : nullptr;
    if (eng::Transform* c = map ? map->ObjectContainer() : nullptr) go->transform()->SetParent(c, false);
    go->transform()->SetLocalScale(Ones(Radius() * FREE_SIZE_RATIO));
    hangingPoint = go->GetComponentInChildren<BallHangingPoint>(true);
}

void BallComp::Update() {
    eng::SceneObject* go = Go();
    // Get is null both when nothing was followed and when the followed hand is gone; Raw still
    // being set tells the second case apart. This part runs before the stage check, so a carried
    // ball stays in the hand even when the stage isn't playing.
    if (eng::Transform* f = followTransform.Get(); f != nullptr && go != nullptr) {
        go->transform()->SetPosition(f->position());
    } else if (f == nullptr && followTransform.Raw() != nullptr) {
        // The hand went with its tank: free again until the server says more.
        followTransform = nullptr;
        FollowServer(true);
    }
    IBattleStage* stage = BattleHelper::Stage();
    if (stage == nullptr || go == nullptr || !stage->IsPlaying()) return;
    const eng::Vector3 pos = go->transform()->position();
    // Rising above the threshold arms the cue and coming back down plays it once. With a radius of
    // 0.5 the ball arms above 0.6 and sounds on the first frame at or below 0.6, then stays silent
    // until it rises again. firstBounced keeps a ball that starts on the ground from sounding.
    if (pos.y > Radius() + LANDING_MARGIN) {
        firstBounced = true;
        landingFlag = false;
    } else if (!landingFlag && firstBounced) {
        landingFlag = true;
        PlayKey("afx_battle_ball_landing");
    }
    // Rest means almost no change since the previous frame; lastPos is also kept up to date while
    // the ball is carried, so the comparison is current on release.
    const bool still = eng::Mathf::Approximately(pos.x, lastPos.x) && eng::Mathf::Approximately(pos.y, lastPos.y) &&
                       eng::Mathf::Approximately(pos.z, lastPos.z);
    const bool shown = go->activeInHierarchy();
    // A carried ball is skipped because its arrow was already set by the catch or the snapshot.
    // The two flags let each change send one event instead of one per frame; both start false, so
    // the first check on a free ball always sends one.
    if (followTransform.Get() == nullptr) {
        if (still && shown && !hasEmitShowArrow) {
            NotifyShowArrow(nullptr);
        } else if ((!still || !shown) && !hasEmitFadeArrow) {
            NotifyHideArrow();
        }
    }
    lastPos = pos;
}

void BallComp::NotifyShowArrow(eng::Transform* target) {
    hasEmitShowArrow = true;
    hasEmitFadeArrow = false;
    // Without a target the arrow is tied to the ball itself; a carried ball passes the tank's
    // transform instead.
    if (target == nullptr && Go() != nullptr) target = Go()->transform();
    const eng::Vector3 at = target ? target->position() : eng::Vector3{};
    battle_cues::Emit(BattleBallArrowUIShowEvent(at + BALL_ARROW_OFFSET, target, BALL_ARROW_OFFSET));
}

void BallComp::NotifyHideArrow() {
    hasEmitShowArrow = false;
    hasEmitFadeArrow = true;
    battle_cues::EmitGeneral(orn::GameGeneralEvents::BATTLE_BALL_ARROW_UI_CLOSE);
}

// Walks from the actor through its player component and hanging point to the avatar's hand. The
// out parameter is written only on success, so callers may dereference the player once the
// returned hand is non-null.
eng::Transform* BallComp::RightHandOf(std::int32_t id, PlayerComp** player) const {
    orn::SceneMgr* scene = Scene();
    orn::Actor* actor = scene ? scene->GetActor(static_cast<std::int64_t>(id)) : nullptr;
    PlayerComp* p = actor ? actor->CompMgr().GetComp<PlayerComp>() : nullptr;
    TankLogicHangingPoint* hp = p ? p->HangingPoint() : nullptr;
    if (hp != nullptr) hp->ResolvePaths();
    eng::Transform* parent = hp ? hp->CharacterParent.Get() : nullptr;
    auto* avatar = parent ? parent->sceneObject()->GetComponentInChildren<AvatarLogicHangingPoint>(true) : nullptr;
    eng::Transform* hand = avatar ? avatar->GetRightHand() : nullptr;
    if (hand == nullptr) {
        orn::Logger::LogWarning("no ball holder:{0}", id);
        return nullptr;
    }
    if (player != nullptr) *player = p;
    return hand;
}

template <typename T> void BallComp::CheckAndDisableTweener(T* t) {
    tweens::DisableIfRunning(t);
}

void BallComp::StartBezierTweener(eng::Vector3 start, eng::Vector3 end, float duration,
                                  std::function<void()> onFinished, std::function<void()> onUpdate) {
    orn::TweenBezierPosition* t = tweens::Prepare(Go(), bezierTweener, start, end, duration);
    // Without a tween nothing starts and onFinished is never called.
    if (t == nullptr) return;
    if (onUpdate) {
        t->SetOnUpdateFn(std::move(onUpdate));
    } else {
        // The tween component is kept between flights, so an update callback from an earlier one
        // must not stay attached.
        t->ClearOnUpdateFn();
    }
    // Puts the bend a tenth of the way along the path, making the ball rise early and then sink
    // towards the hand. From (0, 1, 0) to (10, 2, 0) the control point is (1, 3, 0).
    const eng::Vector3 p = start + (end - start) * CATCH_LIFT_AT;
    t->controlPoints.assign(1, eng::Vector3(p.x, CATCH_LIFT, p.z));
    t->ResetToBeginning();
    t->SetOnFinished(std::move(onFinished));
    t->PlayForward();
}

void BallComp::StartScaleTweener(eng::Vector3 start, eng::Vector3 end, float duration) {
    tweens::StartScale(Go(), scaleTweener, start, end, duration);
}

void BallComp::SetBallEftSize(float size) {
    BallHangingPoint* hp = hangingPoint.Get();
    eng::Transform* eft = hp ? hp->GetEft() : nullptr;
    auto* ps = eft ? eft->sceneObject()->GetComponentInChildren<eng::ParticleSystem>(true) : nullptr;
    if (ps == nullptr) return;
    // Restarts the effect from its beginning, children included, before the new start size is set.
    ps->Simulate(0.0f, true, true);
    ps->Play();
    ps->main.startSize = size;
}

// Takes the catcher from the battle model rather than the event, so the model must already name
// the new catcher. The hand is looked up before anything changes; if that fails, the ball keeps
// its present state.
void BallComp::OnCatched(const orn::Event* e) {
    (void)e;
    BattleModel* model = BattleHelper::Model();
    const std::int32_t catcherId =
        model && model->MapData && model->MapData->ballData ? model->MapData->ballData->CatcherId : 0;
    PlayerComp* catcher = nullptr;
    eng::Transform* hand = RightHandOf(catcherId, &catcher);
    if (hand == nullptr) return;
    FollowServer(false);
    SetSpin(false);
    NotifyHideArrow();
    eng::Weak<BallComp> self(this);
    // The tank can be destroyed during the flight, so the hand and the catcher are held weakly and
    // checked again in the callbacks.
    eng::Weak<eng::Transform> handRef(hand);
    eng::Weak<PlayerComp> catcherRef(catcher);
    const bool local = model != nullptr && catcherId == model->LocalPlayerId;
    // The tank keeps moving during the flight, so the end point is refreshed on each update;
    // otherwise the ball would arrive where the hand was at the start.
    auto onUpdate = [self, handRef] {
        BallComp* b = self.Get();
        eng::Transform* h = handRef.Get();
        if (b == nullptr || h == nullptr) return;
        if (orn::TweenBezierPosition* t = b->bezierTweener.Get()) t->to = h->position();
    };
    auto onFinished = [self, handRef, catcherRef, local] {
        BallComp* b = self.Get();
        if (b == nullptr) return;
        // The tween is stopped before the hand takes over, so that only one of them writes the
        // position.
        CheckAndDisableTweener(b->bezierTweener.Get());
        b->followTransform = handRef.Get();
        if (handRef.Get() == nullptr) b->FollowServer(true); // the catcher went during the flight
        if (local) battle_cues::EmitGeneral(orn::GameGeneralEvents::LOCAL_PLAYER_CATCH_BALL_TWEEN_OVER);
        b->SetBallEftSize(HELD_EFT_SIZE);
        PlayerComp* p = catcherRef.Get();
        b->NotifyShowArrow(p && p->Go() ? p->Go()->transform() : nullptr);
    };
    const float duration = KVConfTable::Conf()->battle_conf.football_pick_up_duration;
    StartBezierTweener(Position(), hand->position(), duration, onFinished, onUpdate);
    // Shrinking starts from the current scale, so a catch during another scale change doesn't
    // jump. With a radius of 0.5 the scale goes from 1.0 free to 0.75 held.
    const eng::Vector3 scale = Go() ? Go()->transform()->localScale() : eng::Vector3(1, 1, 1);
    StartScaleTweener(scale, Ones(Radius() * CATCH_SIZE_RATIO), SCALE_SECONDS);
}

void BallComp::OnThrowed(const ActorThrowBallEvent& e) {
    SetSpin(true);
    NotifyHideArrow();
    SetBallEftSize(FREE_EFT_SIZE);
    // A catch flight may still be running; left on, it would keep moving the ball and its finish
    // step would attach it to the hand again.
    CheckAndDisableTweener(bezierTweener.Get());
    const eng::Vector3 scale = Go() ? Go()->transform()->localScale() : eng::Vector3(1, 1, 1);
    StartScaleTweener(scale, Ones(Radius() * FREE_SIZE_RATIO), SCALE_SECONDS);
    followTransform = nullptr;
    SetStatus(e.Pos, e.Forward);
    PlayKey("afx_battle_ball_throw");
}

// Makes the same release as a throw, without the throw cue.
void BallComp::OnDroped(const ActorDropBallEvent& e) {
    SetSpin(true);
    NotifyHideArrow();
    CheckAndDisableTweener(bezierTweener.Get());
    const eng::Vector3 scale = Go() ? Go()->transform()->localScale() : eng::Vector3(1, 1, 1);
    StartScaleTweener(scale, Ones(Radius() * FREE_SIZE_RATIO), SCALE_SECONDS);
    followTransform = nullptr;
    SetStatus(e.Pos, e.Forward);
    SetBallEftSize(FREE_EFT_SIZE);
}

// Deactivates the ball but keeps its object, so Position still gives the goal point for the shake,
// the explosion and the cue.
void BallComp::OnGoal(const BallGoalEvent* e) {
    (void)e;
    if (Owner() != nullptr) Owner()->SetActive(false);
    battle_cues::Emit(BattleCameraShakeEvent(Position(), "fx_p_FireballExplosion", 3.0f));
    AddEffectAt(Position(), "fx_p_FireballExplosion.prefab");
    PlayKey("afx_battle_goal");
}

void BallComp::OnRespawn(const BallRespawnEvent& e) {
    SetSpin(true);
    if (Owner() != nullptr) Owner()->SetActive(true);
    if (eng::SceneObject* go = Go()) {
        go->transform()->SetLocalScale(Ones(Radius() * FREE_SIZE_RATIO));
        // The event position is in server order while the scene has y up: (3, 7, 1) is placed at
        // (3, 1, 7). Writing the transform directly puts the ball there at once, and the status
        // below gives the entity the same point.
        go->transform()->SetPosition(orn::Vector3Extension::SwapYZ(e.Pos));
    }
    SetStatus(e.Pos, e.Forward);
    SetBallEftSize(FREE_EFT_SIZE);
    AddEffectAt(orn::Vector3Extension::SwapYZ(e.Pos), "fx_p_FireballRespawn.prefab");
}

void BallComp::AddEffectAt(eng::Vector3 pos, const std::string& res) {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    // Ownership of the effect moves to the scene; without a game manager it is dropped here.
    if (auto fx = ActorFactory::CreateCommonSfx(pos, res); fx && gm != nullptr) gm->SceneMgr().AddActor(std::move(fx));
}

void BallComp::OnBallBounce() { PlayKey("afx_battle_ball_landing"); }

// Sets scale and holder at once, with no tween. A ball that isn't live is only deactivated, and
// the rest of its state is left as it was.
void BallComp::SetInfo(const proto::BattleBallInfo& info) {
    if (!info.live()) {
        if (Owner() != nullptr) Owner()->SetActive(false);
        return;
    }
    if (Owner() != nullptr) Owner()->SetActive(true);
    float factor = FREE_SIZE_RATIO;
    bool held = false;
    if (info.holding()) {
        PlayerComp* holder = nullptr;
        if (eng::Transform* hand = RightHandOf(info.holderactorid(), &holder)) {
            held = true;
            FollowServer(false);
            NotifyShowArrow(holder->Go() ? holder->Go()->transform() : nullptr);
            TellCatch(*holder);
            followTransform = hand;
            SetBallEftSize(HELD_EFT_SIZE);
            factor = CATCH_SIZE_RATIO;
        }
    }
    // Also reached when the snapshot names a holder whose hand can't be found; the ball is then
    // shown free at the snapshot's position.
    if (!held) {
        NotifyHideArrow();
        // Tanks are told of a drop only when the snapshot says nobody holds the ball, since a
        // failed hand lookup doesn't mean the holder let go. Players without an actor or player
        // component are skipped.
        if (!info.holding()) {
            BattleModel* model = BattleHelper::Model();
            orn::SceneMgr* scene = Scene();
            if (model != nullptr && model->MapData != nullptr && scene != nullptr) {
                for (const auto& pd : model->MapData->playerDatas) {
                    orn::Actor* a = scene->GetActor(static_cast<std::int64_t>(pd.actorId));
                    PlayerComp* p = a ? a->CompMgr().GetComp<PlayerComp>() : nullptr;
                    if (p != nullptr) TellDrop(*p);
                }
            }
        }
        followTransform = nullptr;
        SetStatus(NetOptimizeHelper::UnTranslate3D(info.ballcenter()),
                  NetOptimizeHelper::UnTranslateForward3D(info.ballforward()));
        SetBallEftSize(FREE_EFT_SIZE);
    }
    if (eng::SceneObject* go = Go()) go->transform()->SetLocalScale(Ones(Radius() * factor));
    SetSpin(!held);
}

} // namespace skarn
