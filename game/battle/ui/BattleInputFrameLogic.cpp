/*
 * Turns touch and joystick input into movement and skill aiming, and keeps the skill buttons in
 * step with the match. BindRoot comes first, as it makes both rollers and registers the handlers;
 * InitViewFromModel then clones the buttons and leaves the frame locked until Unlock.
 * StartChooseSkillDirEvent sets currentSkillId and starts the skill roller, whose moves go from
 * CaptureInputAction through skillMove_ to the watcher stored for that id, until
 * StopChooseSkillDirEvent hands over the aim. A ball throw or catch runs as a chain: hideFlag is
 * set and the hide animation fired, its end event swaps the buttons and fires the show animation,
 * and the end of that makes them usable again.
 */
#include "game/battle/ui/BattleInputFrameLogic.h"

#include <cmath>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleInputActions.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/actors/HeroSkillInstructorComp.h"
#include "game/battle/ui/BattleInputFrameSkillItem.h"
#include "game/data/GDSHelper.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/RectTransform.h"
#include "protocol/stage_snapshot.pb.h"

namespace skarn {

namespace {

// Serves both as the per-axis tolerance for "same direction as before" and as the length below
// which a direction counts as none.
constexpr float kEps = 1e-5f;

// Passes a null parent through as null, so one missing container in BindRoot leaves its children
// null too instead of failing on the first lookup.
eng::Transform* FindT(eng::Transform* t, const char* path) {
    return t != nullptr ? t->Find(path) : nullptr;
}

// The camera a touch's screen point goes through to reach `t`: its root canvas's when that draws through a
// camera, none for an overlay canvas (screen pixels).
const eng::Camera* CanvasCamera(const eng::Transform& t) {
    eng::Canvas* c = t.sceneObject()->GetComponentInParent<eng::Canvas>();
    if (c != nullptr) c = c->rootCanvas();
    return c != nullptr && c->renderMode() == eng::RenderMode::ScreenSpaceCamera ? c->worldCamera() : nullptr;
}

eng::SceneObject* ObjOf(eng::Transform* t) {
    return t != nullptr ? t->sceneObject() : nullptr;
}

// Seconds for this frame: the match clock's once the stage has a clock and the model has map data,
// the engine's before that. SilenceFor therefore counts in match time during a match.
float FrameDelta() {
    IBattleStage* stage = BattleHelper::Stage();
    MatchClock* clock = stage != nullptr ? stage->Clock() : nullptr;
    BattleModel* m = BattleHelper::Model();
    if (clock != nullptr && m != nullptr && m->MapData) return clock->DeltaTime();
    return eng::Time::deltaTime();
}

// Holds the move roller's dispatch off for `seconds`, then turns it on. With 0.05 s and frames of
// 0.02 s the count goes 0.02, 0.04, 0.06, so three passes silence the roller and the next
// resumption restores it. Zero still silences for one pass; a negative length goes straight to the
// restore.
eng::Routine SilenceFor(eng::Weak<BattleInputFrameLogic> self, float seconds) {
    float count = 0;
    while (count <= seconds) {
        // Looked up again after each wait, since the frame may have been destroyed between two
        // frames; the routine then just ends.
        BattleInputFrameLogic* f = self.Get();
        if (f == nullptr) co_return;
        count += FrameDelta();
        // Set again on each pass, not once: Unlock or a shorter routine running alongside may have
        // turned dispatch on in the meantime.
        if (BattleRoller* r = f->MoveRoller()) r->SetIfDispatchRollMoveAction(false);
        co_await eng::NextFrame();
    }
    if (BattleInputFrameLogic* f = self.Get())
        if (BattleRoller* r = f->MoveRoller()) r->SetIfDispatchRollMoveAction(true);
}

} // namespace

// The game-bus handlers, in registration order.
const std::vector<std::pair<std::string_view, BattleInputFrameLogic::Handler>>&
BattleInputFrameLogic::Handlers() {
    // Built on the first call and shared by all frames of this type; BindRoot passes it to
    // handlers_ together with the instance.
    static const std::vector<std::pair<std::string_view, Handler>> h = {
        {FreezeSkillEvent::NAME, &BattleInputFrameLogic::OnFreezeSkill},
        {StartChooseSkillDirEvent::NAME, &BattleInputFrameLogic::OnStartChooseSkillDir},
        {StopChooseSkillDirEvent::NAME, &BattleInputFrameLogic::OnStopChooseSkillDir},
        {CheckRollerMoveToCastOrStopSkillEvent::NAME, &BattleInputFrameLogic::OnCheckCastOrStop},
        {CheckRollerMoveToRestartChooseDirEvent::NAME, &BattleInputFrameLogic::OnCheckRestart},
        {ActorThrowBallEvent::NAME, &BattleInputFrameLogic::OnThrowBall},
        {ActorCatchBallEvent::NAME, &BattleInputFrameLogic::OnCatchBall},
        {ActorDropBallEvent::NAME, &BattleInputFrameLogic::OnDropBall},
        {orn::GameGeneralEvents::LOCAL_PLAYER_CATCH_BALL_TWEEN_OVER,
         &BattleInputFrameLogic::OnCatchBallTweenOver},
        {TutorialUIInputEvent::NAME, &BattleInputFrameLogic::OnTutorialInput},
        {TutorialUIInputCursorEvent::NAME, &BattleInputFrameLogic::OnTutorialCursor},
        {TutorialUIInputCursorCheckEvent::NAME, &BattleInputFrameLogic::OnTutorialCursorCheck},
    };
    return h;
}

BattleInputFrameLogic::BattleInputFrameLogic() : handlers_(&seams::GameBus) {
    // The callback is kept and handed to the skill roller on each move, so it holds a weak
    // reference and does nothing once this object is gone.
    eng::Weak<BattleInputFrameLogic> self(this);
    skillMove_ = [self](const BattleContext::InputActionParam& p) {
        if (BattleInputFrameLogic* f = self.Get()) f->OnSkillRolerMoveSucc(p);
    };
}

// Covers a frame that goes away without OnDestroy; otherwise this repeats the unregistering
// already done there.
BattleInputFrameLogic::~BattleInputFrameLogic() {
    Unregister();
}

void BattleInputFrameLogic::OnRootLoaded(const std::string&, std::int32_t) {
    orn::GUIFrame* frame = Owner();
    // With no owner the root is null and BindRoot returns at once, leaving both rollers unmade.
    // That is why the other methods test the rollers before using them.
    BindRoot(frame != nullptr ? frame->Root() : nullptr);
}

void BattleInputFrameLogic::BindRoot(eng::SceneObject* root) {
    if (root == nullptr) return;
    eng::Transform* rt = root->transform();
    conLeft = FindT(rt, "con_left");
    conRight = FindT(rt, "con_right");
    conRightAtkSkill = FindT(conRight.Get(), "con_right_atk_skill");
    conRightAbiSkill = FindT(conRight.Get(), "con_right_abi_skill");
    conRoller = FindT(conLeft.Get(), "con_roller");
    conSkillRoller = FindT(conRight.Get(), "con_skill_roller");
    // The four templates and four position markers sit directly under con_right; InitViewFromModel
    // pairs them by skill category. A missing template only drops the skills of its category.
    mainTpl = ObjOf(FindT(conRight.Get(), "skill_main_item_prefab"));
    subTpl = ObjOf(FindT(conRight.Get(), "skill_sub_item_prefab"));
    specialTpl = ObjOf(FindT(conRight.Get(), "skill_special_item_prefab"));
    ballTpl = ObjOf(FindT(conRight.Get(), "skill_ball_item_prefab"));
    mainSkillPos = dynamic_cast<eng::RectTransform*>(FindT(conRight.Get(), "main_skill_pos"));
    subSkillPos = dynamic_cast<eng::RectTransform*>(FindT(conRight.Get(), "sub_skill_pos"));
    specialSkillPos = dynamic_cast<eng::RectTransform*>(FindT(conRight.Get(), "special_skill_pos"));
    ballSkillPos = dynamic_cast<eng::RectTransform*>(FindT(conRight.Get(), "ball_skill_pos"));
    moveRoller = std::make_unique<BattleRoller>(ObjOf(conRoller.Get()));
    // Only the move roller takes joystick input. The skill roller stays hidden here and is started
    // by StartChooseSkillDirEvent.
    moveRoller->receiveJoystic = true;
    skillRoller = std::make_unique<BattleRoller>(ObjOf(conSkillRoller.Get()));
    skillRoller->receiveJoystic = false;
    skillRoller->SetRollerVisible(false);
    // Last among its siblings, so the skill roller is drawn over the buttons' containers.
    if (eng::Transform* s = conSkillRoller.Get()) s->SetAsLastSibling();
    skillItems.clear();

    // Drops the registrations of an earlier bind first, so that binding a second time does not
    // deliver each event twice.
    Unregister();
    handlers_.RegisterMethods(this, Handlers());
    // The listeners are made once and kept, because Unregister has to hand the dispatcher the same
    // objects that were registered.
    if (!showEndListener)
        showEndListener = std::make_shared<orn::AnimationEventListener>(this, "OnConRightAtkSkillShowEnd");
    if (!hideEndListener)
        hideEndListener = std::make_shared<orn::AnimationEventListener>(this, "OnConRightAtkSkillHideEnd");
    auto& d = orn::AnimationEventDispatcher::Instance();
    d.Register(orn::AnimationEvents::BATTLE_INPUT_CON_RIGHT_ATK_SKILL_SHOW_END, showEndListener);
    d.Register(orn::AnimationEvents::BATTLE_INPUT_CON_RIGHT_ATK_SKILL_HIDE_END, hideEndListener);
}

void BattleInputFrameLogic::Unregister() {
    handlers_.Unregister();
    auto& d = orn::AnimationEventDispatcher::Instance();
    if (showEndListener)
        d.UnRegister(orn::AnimationEvents::BATTLE_INPUT_CON_RIGHT_ATK_SKILL_SHOW_END, showEndListener);
    if (hideEndListener)
        d.UnRegister(orn::AnimationEvents::BATTLE_INPUT_CON_RIGHT_ATK_SKILL_HIDE_END, hideEndListener);
}

void BattleInputFrameLogic::OnTransitionInBegin() {
    InitViewFromModel();
}

// Rebuilds the buttons from the local player's skills, in skill order. With no model or no skills
// it returns before clearing, so buttons from an earlier call stay as they are.
void BattleInputFrameLogic::InitViewFromModel() {
    BattleModel* model = BattleHelper::Model();
    if (model == nullptr || model->LocalPlayerData().skills.empty()) {
        orn::Logger::LogError("invalid localplayerdata skills");
        return;
    }
    skillItems.clear();
    const std::vector<SkillData>& skills = model->LocalPlayerData().skills;
    for (std::size_t i = 0; i < skills.size(); ++i) {
        const SkillData& s = skills[i];
        if (!s.SkillConfId) continue;
        auto basic = skill_basic::GetById(*s.SkillConfId);
        auto level = GDSHelper::GetSkillLevelUp(*s.SkillConfId, s.SkillLevel);
        // A skill without level data or effect type gets an empty trigger and so passes the
        // hidden/passive test; its category alone then decides whether it gets a button.
        auto type = level ? effect_types::GetById(level->effect_type) : nullptr;
        const std::string trigger = type ? type->effect_trigger : std::string();
        if (trigger == "hidden" || trigger == "passive") continue;
        const std::string cat = basic ? basic->category : std::string();
        eng::Transform* parent = nullptr;
        eng::RectTransform* marker = nullptr;
        eng::SceneObject* tpl = nullptr;
        // The category picks container, marker and template together. An unknown or missing
        // category gets no button, and neither does a known one whose template or container was
        // not found.
        if (cat == "main_weapon") {
            parent = conRightAtkSkill.Get(), marker = mainSkillPos.Get(), tpl = mainTpl.Get();
        } else if (cat == "ability") {
            parent = conRightAbiSkill.Get(), marker = subSkillPos.Get(), tpl = subTpl.Get();
        } else if (cat == "special_weapon") {
            parent = conRightAtkSkill.Get(), marker = specialSkillPos.Get(), tpl = specialTpl.Get();
        } else if (cat == "football") {
            parent = conRightAtkSkill.Get(), marker = ballSkillPos.Get(), tpl = ballTpl.Get();
        } else {
            continue;
        }
        if (tpl == nullptr || parent == nullptr) continue;
        eng::SceneObject* clone = eng::InstantiateObject(*tpl, parent, false);
        if (cat == "special_weapon") {
            // The mana display and the skill item made below share this one clone.
            specialSkillMana = std::make_unique<BattleInputFrameSpecialSkillManaItem>(clone);
            clone->transform()->SetAsLastSibling();
        }
        if (auto* crt = dynamic_cast<eng::RectTransform*>(clone->transform());
            crt != nullptr && marker != nullptr)
            crt->SetAnchoredPosition(marker->anchoredPosition());
        auto item = std::make_unique<BattleInputFrameSkillItem>(clone);
        item->SetActive(false);
        // The index is the place in the model's skill list, not in skillItems. If the second of
        // three skills is passive, the two buttons get 0 and 2.
        item->SetIndex(static_cast<std::int32_t>(i));
        skillItems.push_back(std::move(item));
    }
    // Runs as a second pass, once the whole list is built. Lock then ends the setup, so the
    // buttons take no input until Unlock.
    for (auto& b : skillItems)
        b->UpdateDisplay();
    if (specialSkillMana) specialSkillMana->UpdateDisplay();
    Lock();
}

void BattleInputFrameLogic::OnDestroy() {
    Unregister();
    if (moveRoller) moveRoller->Release();
    if (skillRoller) skillRoller->Release();
    for (auto& b : skillItems)
        b->Release();
    skillItems.clear();
    if (specialSkillMana) specialSkillMana->Release();
    specialSkillMana.reset();
}

// Polls the restart watchers, then updates the buttons. A watcher fires only while it is armed,
// belongs to the skill now being aimed, and its Checker returns true.
void BattleInputFrameLogic::Update() {
    // A watcher's callback may store or drop watchers: walk a copy.
    std::vector<std::int32_t> ids;
    for (const auto& [id, d] : checkSkillRollerRCDatas)
        ids.push_back(id);
    for (std::int32_t id : ids) {
        auto it = checkSkillRollerRCDatas.find(id);
        if (it == checkSkillRollerRCDatas.end()) continue;
        CheckRollerMoveToRestartChooseDirEvent& e = it->second.e;
        if (!e.CheckFlag || e.SkillId != currentSkillId || !e.Checker || !e.Checker() || !e.CheckSuccCallbak)
            continue;
        // Copied out of the map, since the callback may erase or replace its own entry while it is
        // running.
        auto cb = e.CheckSuccCallbak;
        cb();
        // Looked up again because the old iterator may be invalid after the callback. Clearing the
        // flag makes a watcher fire once instead of on each frame in which its Checker holds.
        it = checkSkillRollerRCDatas.find(id);
        if (it != checkSkillRollerRCDatas.end()) it->second.e.CheckFlag = false;
    }
    for (std::size_t i = 0; i < skillItems.size(); ++i)
        skillItems[i]->Update();
}

// Routes the roll actions by id; the id also fixes the type, which is what the static casts rely
// on. Other ids are ignored.
void BattleInputFrameLogic::CaptureInputAction(const std::shared_ptr<orn::InputAction>& action,
                                               const MoveParamFn& addParam) {
    if (!action || !moveRoller || !skillRoller) return;
    if (action->id == BattleInputActionID::IA_BATTLE_ROLL_START) {
        const auto& s = static_cast<const BattleRollStartAction&>(*action);
        // A movement roll may begin only inside con_left. Moves and ends are not tested, so a
        // finger that slides out of the area keeps steering.
        auto* left = dynamic_cast<eng::RectTransform*>(conLeft.Get());
        if (left != nullptr &&
            eng::RectTransformUtility::RectangleContainsScreenPoint(*left, s.pos, CanvasCamera(*left)))
            moveRoller->RollStart(s, nullptr, {});
    } else if (action->id == BattleInputActionID::IA_BATTLE_ROLL_MOVE) {
        const auto& m = static_cast<const BattleRollMoveAction&>(*action);
        // Moves go to both rollers, each with its own callback. The skill roller is neither
        // started nor ended here; the choose-direction events do that.
        moveRoller->RollMove(m, addParam, false);
        skillRoller->RollMove(m, skillMove_, true);
    } else if (action->id == BattleInputActionID::IA_BATTLE_ROLL_END) {
        moveRoller->RollEnd(static_cast<const BattleRollEndAction&>(*action), true);
    }
}

// Called for a skill roller move: announces the raw direction, then reports the guide's output
// direction to the watcher of the current skill. A roll started with JustRoll skips both.
void BattleInputFrameLogic::OnSkillRolerMoveSucc(const BattleContext::InputActionParam& p) {
    if (justRoll) return;
    BattleModel* model = BattleHelper::Model();
    if (orn::EventMgr* b = seams::GameBus())
        b->EmitEvent(ChoosingSkillDirEvent({p.arg0, p.arg1}, model != nullptr ? model->LocalPlayerId : 0));
    HeroSkillInstructorComp* guide = BattleHelper::SkillInstructor();
    const eng::Vector2 out = guide != nullptr ? guide->OutputDirParam() : eng::Vector2{};
    auto it = checkSkillRollerCSDatas.find(currentSkillId);
    if (it == checkSkillRollerCSDatas.end() || !it->second.e.Check) return;
    CheckSkillRollerCSData& d = it->second;
    // Compared per axis. After a last direction of (0, 0), an output of (0.6, 0.8) is changed; the
    // same output on the next move is not.
    const bool changed =
        !(std::fabs(out.x - d.lastOutDir.x) < kEps && std::fabs(out.y - d.lastOutDir.y) < kEps);
    // Stored before either callback and also for a zero direction, so going back to the earlier
    // direction after passing the centre counts as a change.
    d.lastOutDir = out;
    // Copies: a callback may replace the stored event.
    if (std::sqrt(out.x * out.x + out.y * out.y) < kEps) {
        auto cb = d.e.CheckInvalidDirCallback;
        if (cb) cb();
        return;
    }
    auto cb = d.e.CheckValidDirCallback;
    if (cb) cb(out, changed);
}

// Begins aiming for one skill. The id and the JustRoll flag are set first because the move handler
// reads both.
void BattleInputFrameLogic::OnStartChooseSkillDir(const orn::Event& e) {
    const auto* ev = dynamic_cast<const StartChooseSkillDirEvent*>(&e);
    if (ev == nullptr || !skillRoller) return;
    currentSkillId = ev->SkillId;
    justRoll = ev->JustRoll;
    skillRoller->SetActive(true);
    // Null when the event carries no PointerEvent; the roll then starts at (0, 0) with pointer id
    // 0 and no transform to follow.
    const auto* pointer = std::any_cast<eng::PointerEvent>(&ev->PointerData);
    BattleRollStartAction start(pointer != nullptr ? pointer->position : eng::Vector2{},
                                InputSourceDef::TOUCH, pointer != nullptr ? pointer->pointerId : 0);
    eng::SceneObject* pressed = pointer != nullptr ? pointer->pointerPress.Get() : nullptr;
    auto* follower = pressed != nullptr ? dynamic_cast<eng::RectTransform*>(pressed->transform()) : nullptr;
    skillRoller->RollStart(start, follower, follower != nullptr ? follower->position() : eng::Vector3{});
    if (!justRoll)
        if (HeroSkillInstructorComp* guide = BattleHelper::SkillInstructor())
            guide->ActiveInstructor(ev->SkillId);
}

// Ends aiming. A stop for a skill other than the current one is logged and dropped, so a late stop
// cannot end the roll of a skill started since.
void BattleInputFrameLogic::OnStopChooseSkillDir(const orn::Event& e) {
    const auto* ev = dynamic_cast<const StopChooseSkillDirEvent*>(&e);
    if (ev == nullptr || !skillRoller) return;
    if (ev->SkillId != currentSkillId) {
        orn::Logger::LogMsg("Not current active skillid for StopChooseSkillDirEvent");
        return;
    }
    const auto* pointer = std::any_cast<eng::PointerEvent>(&ev->PointerData);
    eng::SceneObject* pressed = pointer != nullptr ? pointer->pointerPress.Get() : nullptr;
    const eng::Vector3 at = pressed != nullptr ? pressed->transform()->position() : eng::Vector3{};
    BattleRollEndAction end(InputSourceDef::TOUCH, 0, {at.x, at.y});
    HeroSkillInstructorComp* guide = BattleHelper::SkillInstructor();
    if (ev->Callback && !justRoll) {
        // Static, so the reference handed to the callback refers to a real list even when there is
        // no guide or it has no targets.
        static const std::vector<std::string> kNone;
        const eng::Vector2 out = guide != nullptr ? guide->OutputDirParam() : eng::Vector2{};
        const std::vector<std::string>& targets =
            guide != nullptr && guide->CurrentSkillTargets() ? *guide->CurrentSkillTargets() : kNone;
        // Has to run before DeactiveInstructor, while the guide still holds the direction, targets
        // and charge time of this aim.
        ev->Callback(out, targets, guide != nullptr ? guide->ChargeTimer() : 0.0f);
    }
    if (guide != nullptr) guide->DeactiveInstructor();
    skillRoller->RollEnd(end, false);
    skillRoller->SetActive(false);
    // Stands for "no skill": a repeated stop for the same skill is now dropped, and that skill's
    // restart watcher no longer fires in Update.
    currentSkillId = INT32_MIN;
}

// Cancels aiming without the cast callback. It leaves currentSkillId alone, unlike
// OnStopChooseSkillDir.
void BattleInputFrameLogic::StopSkillRollerAndSkillInstructor() {
    if (HeroSkillInstructorComp* guide = BattleHelper::SkillInstructor()) guide->DeactiveInstructor();
    if (!skillRoller) return;
    skillRoller->RollEnd(BattleRollEndAction(InputSourceDef::TOUCH, 0), false);
    skillRoller->SetActive(false);
}

void BattleInputFrameLogic::OnCheckCastOrStop(const orn::Event& e) {
    const auto* ev = dynamic_cast<const CheckRollerMoveToCastOrStopSkillEvent*>(&e);
    if (ev == nullptr) return;
    // Creates the entry on first use. An entry whose Check is false stays in the map, and the move
    // handler passes over it.
    CheckSkillRollerCSData& d = checkSkillRollerCSDatas[ev->SkillId];
    d.e = *ev;
    // Arming forgets the old direction, so the first real direction is reported as changed even if
    // it equals the last one of the previous aim.
    if (ev->Check) d.lastOutDir = {};
}

void BattleInputFrameLogic::OnCheckRestart(const orn::Event& e) {
    const auto* ev = dynamic_cast<const CheckRollerMoveToRestartChooseDirEvent*>(&e);
    if (ev == nullptr) return;
    // Arming replaces the skill's earlier watcher; a cleared flag removes it, which may happen
    // from inside the callback that Update is running.
    if (ev->CheckFlag)
        checkSkillRollerRCDatas[ev->SkillId] = CheckSkillRollerRCData{*ev};
    else
        checkSkillRollerRCDatas.erase(ev->SkillId);
}

// Two kinds of freeze, by time or by flag. Both pass over the reset item and the one excluded
// skill.
void BattleInputFrameLogic::OnFreezeSkill(const orn::Event& e) {
    const auto* ev = dynamic_cast<const FreezeSkillEvent*>(&e);
    if (ev == nullptr) return;
    if (ev->FrzCat == FreezeSkillEvent::Cat::Duration) {
        // The freeze time goes to the player even when LockInput is false; that flag only decides
        // whether the buttons lock as well.
        if (PlayerComp* me = BattleHelper::LocalPlayer()) me->SkillEffectFreeze = ev->DurationTime;
        if (!ev->LockInput) return;
        for (auto& b : skillItems)
            if (b->Index != BattleInputFrameSkillItem::INDEX_RESET && b->SkillId() != ev->ExcludedFrzSkillId)
                b->DurationLock(ev->DurationTime);
    } else if (ev->FrzCat == FreezeSkillEvent::Cat::Flag) {
        for (auto& b : skillItems) {
            if (b->Index == BattleInputFrameSkillItem::INDEX_RESET || b->SkillId() == ev->ExcludedFrzSkillId)
                continue;
            // Locks only when both flags are set. Each other combination makes the buttons
            // interactable, including LockFlag without LockInput.
            if (ev->LockFlag && ev->LockInput)
                b->Lock();
            else
                b->ChangeBtnSkillInteractable(true);
        }
    }
}

void BattleInputFrameLogic::FireAtk(const char* trigger) {
    eng::Transform* atk = conRightAtkSkill.Get();
    auto* anim = atk != nullptr ? atk->sceneObject()->GetComponent<eng::Animator>() : nullptr;
    if (anim == nullptr) return;
    anim->SetTrigger(trigger);
    // A zero-length step straight after the trigger, which does not move the animation on in time.
    anim->Evaluate(0);
}

// Starts the swap for the local player's own throw. The buttons do not change yet: hideFlag tells
// OnConRightAtkSkillHideEnd what to do, and they take no presses meanwhile.
void BattleInputFrameLogic::OnThrowBall(const orn::Event& e) {
    const auto* ev = dynamic_cast<const ActorThrowBallEvent*>(&e);
    BattleModel* m = BattleHelper::Model();
    if (ev == nullptr || m == nullptr || ev->CasterId != m->LocalPlayerId) return;
    hideFlag = THROW_BALL;
    FireAtk("hide");
    for (auto& b : skillItems)
        b->ChangeBtnSkillInteractable(false);
}

// Takes the catcher from the match model, not from the event, so the model must already hold the
// new catcher when this runs.
void BattleInputFrameLogic::OnCatchBall(const orn::Event&) {
    BattleModel* m = BattleHelper::Model();
    if (m == nullptr || !m->MapData || !m->MapData->ballData ||
        m->MapData->ballData->CatcherId != m->LocalPlayerId)
        return;
    hideFlag = CATCH_BALL;
    // A skill may still be being aimed at the moment of the catch, so that aim is cancelled before
    // its button is hidden.
    StopSkillRollerAndSkillInstructor();
    FireAtk("hide");
    for (auto& b : skillItems)
        b->ChangeBtnSkillInteractable(false);
}

// Unlike a throw, a drop switches the buttons at once, without the hide and show animations and
// without touching hideFlag.
void BattleInputFrameLogic::OnDropBall(const orn::Event& e) {
    const auto* ev = dynamic_cast<const ActorDropBallEvent*>(&e);
    BattleModel* m = BattleHelper::Model();
    if (ev == nullptr || m == nullptr || ev->DroperId != m->LocalPlayerId) return;
    for (auto& b : skillItems)
        b->UpdateActive(false);
}

void BattleInputFrameLogic::OnCatchBallTweenOver(const orn::Event&) {}

void BattleInputFrameLogic::OnConRightAtkSkillHideEnd() {
    // A catch passes true to UpdateActive, a throw or drop false. With an empty flag the buttons
    // keep their state, but the show animation is fired all the same.
    const bool catching = hideFlag == CATCH_BALL;
    if (catching || hideFlag == THROW_BALL || hideFlag == DROP_BALL)
        for (auto& b : skillItems)
            b->UpdateActive(catching);
    hideFlag.clear();
    FireAtk("show");
}

void BattleInputFrameLogic::OnConRightAtkSkillShowEnd() {
    for (auto& b : skillItems)
        b->ChangeBtnSkillInteractable(true);
}

// Shows or hides each control by its tutorial flag and cancels a running aim. Football buttons
// match none of the three categories and are left alone.
void BattleInputFrameLogic::OnTutorialInput(const orn::Event& e) {
    const auto* ev = dynamic_cast<const TutorialUIInputEvent*>(&e);
    if (ev == nullptr) return;
    if (moveRoller) {
        // Dispatch follows visibility, so a hidden move roller sends no moves.
        moveRoller->SetIfDispatchRollMoveAction(ev->ShowMoveRoller);
        moveRoller->SetActive(ev->ShowMoveRoller);
    }
    for (auto& b : skillItems) {
        const std::string cat = b->Category();
        if (cat == "main_weapon") b->SetActive(ev->ShowMain);
        if (cat == "special_weapon") b->SetActive(ev->ShowSpecial);
        if (cat == "ability") b->SetActive(ev->ShowAbility);
    }
    StopSkillRollerAndSkillInstructor();
}

void BattleInputFrameLogic::OnTutorialCursor(const orn::Event& e) {
    const auto* ev = dynamic_cast<const TutorialUIInputCursorEvent*>(&e);
    if (ev == nullptr) return;
    if (moveRoller) moveRoller->SetTutorialCursorActive(ev->ShowMoveRollerC);
    for (auto& b : skillItems) {
        const std::string cat = b->Category();
        if (cat == "main_weapon") b->SetTutorialCursorActive(ev->ShowMainC);
        if (cat == "special_weapon") b->SetTutorialCursorActive(ev->ShowSpecialC);
        if (cat == "ability") b->SetTutorialCursorActive(ev->ShowAbilityC);
    }
}

void BattleInputFrameLogic::OnTutorialCursorCheck(const orn::Event& e) {
    const auto* ev = dynamic_cast<const TutorialUIInputCursorCheckEvent*>(&e);
    if (ev == nullptr) return;
    if (moveRoller) moveRoller->CheckTutorialCursor = ev->CheckMoveRollerC;
    for (auto& b : skillItems) {
        const std::string cat = b->Category();
        if (cat == "main_weapon") b->CheckTutorialCursor = ev->CheckMainC;
        if (cat == "special_weapon") b->CheckTutorialCursor = ev->CheckSpecialC;
        if (cat == "ability") b->CheckTutorialCursor = ev->CheckAbilityC;
    }
}

// Blocks buttons and movement and cancels a running aim. Unlock restores the first two but does
// not resume the aim.
void BattleInputFrameLogic::Lock() {
    for (auto& b : skillItems)
        b->Lock();
    StopSkillRollerAndSkillInstructor();
    if (moveRoller) moveRoller->SetIfDispatchRollMoveAction(false);
}

void BattleInputFrameLogic::Unlock() {
    for (auto& b : skillItems)
        b->Unlock();
    if (moveRoller) moveRoller->SetIfDispatchRollMoveAction(true);
}

// Shows or hides the input areas as a whole, locking along with hiding so that nothing stays
// usable behind a hidden frame.
void BattleInputFrameLogic::SetRollerAndSkillItemsVisible(bool visible) {
    if (visible)
        Unlock();
    else
        Lock();
    for (const eng::Weak<eng::Transform>* t : {&conRight, &conRightAtkSkill, &conRightAbiSkill, &conLeft})
        if (eng::Transform* tr = t->Get()) tr->sceneObject()->SetActive(visible);
    // Settles a swap still waiting for its hide animation to end: the buttons get
    // UpdateActive(false) whichever flag was set, and the cleared flag keeps a later hide end from
    // switching them again.
    if (hideFlag.empty()) return;
    for (auto& b : skillItems)
        b->UpdateActive(false);
    hideFlag.clear();
}

void BattleInputFrameLogic::OnLocalPlayerEndCastSkill(std::int32_t skillId) {
    // Walked by index with the size read on each pass, so an item's call that changes the list
    // leaves no stale iterator here.
    for (std::size_t i = 0; i < skillItems.size(); ++i)
        skillItems[i]->OnLocalPlayerEndCastSkill(skillId);
}

void BattleInputFrameLogic::OnLocalPlayerStopSkill(std::int32_t skillId) {
    for (std::size_t i = 0; i < skillItems.size(); ++i)
        skillItems[i]->OnLocalPlayerStopSkill(skillId);
}

// Brings the buttons in line with a fetched snapshot: each skill status goes to the buttons with
// that skill id, and statuses without a button are skipped.
void BattleInputFrameLogic::OnMatchInfoFetchedEvent(const MatchInfoFetchedEvent& e) {
    if (e.Message)
        for (const proto::BattleSkillStatus& s : e.Message->skills()) {
            const BattleSkillStatus status(s);
            for (auto& b : skillItems)
                if (b->SkillId() == status.SkillId) b->SetInfo(status);
        }
    BattleModel* m = BattleHelper::Model();
    // No ball info or no model counts as not holding the ball, so the buttons then get
    // UpdateActive(false).
    const bool holder =
        e.BallInfo != nullptr && m != nullptr && e.BallInfo->holderactorid() == m->LocalPlayerId;
    for (auto& b : skillItems)
        b->UpdateActive(holder);
}

void BattleInputFrameLogic::AllSkillFreeze(float seconds) {
    // Overwrites the remaining freeze rather than adding to it: 2 s set while 5 s are left gives 2
    // s. The move roller is not affected.
    if (PlayerComp* me = BattleHelper::LocalPlayer()) me->SkillEffectFreeze = seconds;
    for (auto& b : skillItems)
        b->DurationLock(seconds);
}

// Locks the buttons for a time, cancels a running aim and silences movement for the same length
// through SilenceFor.
void BattleInputFrameLogic::DurationLock(float seconds) {
    for (auto& b : skillItems)
        b->DurationLock(seconds);
    StopSkillRollerAndSkillInstructor();
    // An infinite length would keep the routine going as long as the frame lives, and NaN would
    // fail its first comparison and turn dispatch on at once, so neither starts one.
    if (!std::isfinite(seconds)) return;
    orn::CoroutineMgr::RunCo(SilenceFor(eng::Weak<BattleInputFrameLogic>(this), seconds));
}

} // namespace skarn
