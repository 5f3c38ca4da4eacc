/*
 * Each button turns presses and joystick directions into cast messages for the server, and its
 * skill's trigger decides when they go out. An "immediate" skill casts on the press, "once" and
 * "charge" skills when the finger lifts, and "hold" and "burst" skills while the joystick moves,
 * through callbacks handed over in a watch event. The cool-down starts later, when
 * OnLocalPlayerEndCastSkill reports the cast; Update then counts it up and SetIncd(false) resets
 * the state. Skill data is read afresh from the battle model by slot index, so SetIndex must run
 * before the rest means anything. A second, smaller class draws the special skill's mana as a fill
 * image.
 */
#include "game/battle/ui/BattleInputFrameSkillItem.h"

#include <algorithm>
#include <cmath>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/res/files/ResFiles.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/skills/HoldTriggerSkillEnergyComp.h"
#include "game/battle/skills/SkillEvents.h"
#include "game/battle/actors/SpecialSkillManaComp.h"
#include "game/data/GDSHelper.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Texture2D.h"

namespace skarn {

namespace {

// Tolerance for both the zero tests and the "bar is full" test in SetFill.
constexpr float kEps = 1e-5f;

bool Approx0(float v) {
    return std::fabs(v) < kEps;
}

// The bus is looked up on each call; with no bus the event is dropped without a word.
void Emit(const orn::Event& e) {
    if (orn::EventMgr* b = seams::GameBus()) b->EmitEvent(e);
}

// Null while the app, its game manager or the controller is absent, so callers test the result
// before sending.
BattleNetworkController* Net() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app != nullptr ? app->GetGameMgr() : nullptr;
    return gm != nullptr ? gm->GetController<BattleNetworkController>() : nullptr;
}

// Picks the lookup by the type asked for: the child's scene object itself, its transform cast to a
// derived transform, or a component on it. A missing child gives null, which leaves that control
// empty, and later uses check for it.
template <class T> T* Part(eng::SceneObject* root, const char* path) {
    eng::Transform* t = root != nullptr ? root->transform()->Find(path) : nullptr;
    if (t == nullptr) return nullptr;
    if constexpr (std::is_same_v<T, eng::SceneObject>)
        return t->sceneObject();
    else if constexpr (std::is_base_of_v<eng::Transform, T>)
        return dynamic_cast<T*>(t);
    else
        return t->sceneObject()->GetComponent<T>();
}

// Accepts null, and skips the call when the object is already in the wanted state.
void SetShown(eng::SceneObject* o, bool shown) {
    if (o != nullptr && o->activeSelf() != shown) o->SetActive(shown);
}

// The match clock's frame delta when a stage with a clock runs, else the engine's.
float FrameDelta() {
    IBattleStage* stage = BattleHelper::Stage();
    MatchClock* clock = stage != nullptr ? stage->Clock() : nullptr;
    if (clock != nullptr && BattleHelper::Model() != nullptr && BattleHelper::Model()->MapData)
        return clock->DeltaTime();
    return eng::Time::deltaTime();
}

// Turns NaN and infinities into 0 so they can't spread into the cool-down arithmetic or the
// directions sent to the server.
float Finite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// False whenever the model, the map data or the ball data is absent, so modes without a ball treat
// the local player as a non-catcher.
bool LocalIsCatcher() {
    BattleModel* m = BattleHelper::Model();
    return m != nullptr && m->MapData && m->MapData->ballData &&
           m->MapData->ballData->CatcherId == m->LocalPlayerId;
}

// The button is held by weak handle and fetched again after each wait, because it may be destroyed
// between frames. Locking is repeated each frame so that an unlock from elsewhere doesn't last.
// With 0.05 seconds and frames of 0.02, the count goes 0.02, 0.04, 0.06: three locked frames, then
// the loop ends and the button is released.
eng::Routine LockFor(eng::Weak<BattleInputFrameSkillItem> self, float seconds) {
    float count = 0;
    while (count <= seconds) {
        BattleInputFrameSkillItem* b = self.Get();
        if (b == nullptr) co_return;
        count += FrameDelta();
        b->Lock();
        co_await eng::NextFrame();
    }
    // This asks for the button to be usable; ApplyInteractable still keeps it off if the stage
    // isn't playing or mana is short.
    if (BattleInputFrameSkillItem* b = self.Get()) b->ChangeBtnSkillInteractable(true);
}

} // namespace

// The config rows behind one skill. Any pointer may be null, so readers fall back to an empty
// string or 0.
struct BattleInputFrameSkillItem::SkillRows {
    skill_basic::Ptr basic;
    skill_level_up::Ptr level;
    effect_types::Ptr type;
};

// Finds the controls under the given root and hooks up the press. The listeners capture a weak
// handle, and their ids are kept so that Release can take off exactly these two.
BattleInputFrameSkillItem::BattleInputFrameSkillItem(eng::SceneObject* r) : root(r), handlers_(&seams::GameBus) {
    disable = Part<eng::SceneObject>(r, "img_skill/disable");
    img_energy = r != nullptr ? r->GetComponent<eng::Image>() : nullptr;
    btn_skill = Part<orn::OrnPressButton>(r, "btn_skill");
    img_skill = Part<eng::Image>(r, "img_skill");
    img_skill_rect = Part<eng::RectTransform>(r, "btn_skill");
    img_cool_down = Part<eng::Image>(r, "img_skill/img_cool_down");
    tutorialCursor = Part<eng::Transform>(r, "tutorial_cursor");
    cdAnim = Part<eng::Transform>(r, "cd_anim");
    if (orn::OrnPressButton* b = btn_skill.Get()) {
        eng::Weak<BattleInputFrameSkillItem> self(this);
        downId_ = b->onPressDown.Add([self](const eng::PointerEvent& e) {
            if (BattleInputFrameSkillItem* s = self.Get()) s->OnPressDown(&e);
        });
        upId_ = b->onPressUp.Add([self](const eng::PointerEvent& e) {
            if (BattleInputFrameSkillItem* s = self.Get()) s->OnPressUp(&e);
        });
    }
    using H = orn::EventMgr::EventHandler;
    // These events reach each button, so every handler filters by skill id before acting.
    handlers_.Register(
        {{HoldTriggerSkillEnergyChangeEvent::NAME, H(this, &BattleInputFrameSkillItem::OnEnergyChange)},
         {HoldTriggerSkillOverHeatEvent::NAME, H(this, &BattleInputFrameSkillItem::OnOverHeat)},
         {SpecialSkillManaChangeEvent::NAME, H(this, &BattleInputFrameSkillItem::OnManaChange)}});
}

BattleInputFrameSkillItem::~BattleInputFrameSkillItem() {
    Release();
}

void BattleInputFrameSkillItem::Unregister() {
    handlers_.Unregister();
}

// Ends a held press, detaches the listeners, destroys the root and gives back the icon. The
// destructor calls it too, so it must bear running twice: by then pressed_ is false, root is empty
// and skill_img_ref is null.
void BattleInputFrameSkillItem::Release() {
    // The frame closing under a held press: the server still hears the stop.
    if (pressed_) {
        // Cleared first so that nothing later can end the same press again. A "burst" press sends
        // no stop here, just as in OnPressUp.
        pressed_ = false;
        const std::string trigger = Trigger();
        if (trigger == "hold" || trigger == "once" || trigger == "charge")
            if (BattleNetworkController* net = Net()) net->SendStopSkill(SkillId());
    }
    if (orn::OrnPressButton* b = btn_skill.Get()) {
        b->onClick.RemoveAllListeners();
        b->onPressDown.Remove(downId_);
        b->onPressUp.Remove(upId_);
    }
    Unregister();
    if (eng::SceneObject* r = root.Get()) eng::Destroy(r);
    root.Reset();
    ReleaseAssetRef();
}

// Returns a copy, or a default SkillData when there is no model or Index lies outside the player's
// skill list. With three skills, slots 0 to 2 give data and slot 3 gives the default.
SkillData BattleInputFrameSkillItem::Skill() const {
    BattleModel* m = BattleHelper::Model();
    if (m == nullptr || Index < 0) return {};
    const std::vector<SkillData>& skills = m->LocalPlayerData().skills;
    return static_cast<std::size_t>(Index) < skills.size() ? skills[static_cast<std::size_t>(Index)]
                                                           : SkillData{};
}

std::int32_t BattleInputFrameSkillItem::SkillId() const {
    return Skill().SkillId;
}

// Follows the config chain: the skill's config id gives the basic row, id and level together give
// the level row, and that row's effect_type gives the type row. A break in the chain leaves the
// later pointers null.
BattleInputFrameSkillItem::SkillRows BattleInputFrameSkillItem::Rows() const {
    const SkillData s = Skill();
    SkillRows r;
    if (!s.SkillConfId || s.SkillConfId->empty()) return r;
    r.basic = skill_basic::GetById(*s.SkillConfId);
    r.level = GDSHelper::GetSkillLevelUp(*s.SkillConfId, s.SkillLevel);
    if (r.level) r.type = effect_types::GetById(r.level->effect_type);
    return r;
}

std::string BattleInputFrameSkillItem::Category() const {
    const SkillRows r = Rows();
    return r.basic ? r.basic->category : std::string();
}

// The string that OnPressDown, OnPressUp and the cool-down code branch on; empty when the type row
// is missing, which matches none of their cases.
std::string BattleInputFrameSkillItem::Trigger() const {
    const SkillRows r = Rows();
    return r.type ? r.type->effect_trigger : std::string();
}

std::string BattleInputFrameSkillItem::EffectType() const {
    const SkillRows r = Rows();
    return r.level ? r.level->effect_type : std::string();
}

// In seconds; a missing row or a non-finite value reads as 0, which SetCountCoolDown treats as
// finished at the first count.
float BattleInputFrameSkillItem::CoolDown() const {
    const SkillRows r = Rows();
    return r.level ? Finite(r.level->cool_down) : 0.0f;
}

float BattleInputFrameSkillItem::SkillFreeze() const {
    const SkillRows r = Rows();
    return r.level ? Finite(r.level->skill_freeze) : 0.0f;
}

// Ordinary skills pass at once. For a special skill, a missing actor or mana component counts as
// not enough.
bool BattleInputFrameSkillItem::EnoughSpecialMana() const {
    if (!IsSpecial()) return true;
    orn::Actor* a = BattleHelper::LocalPlayerActor();
    auto* mana = a != nullptr ? a->CompMgr().GetComp<SpecialSkillManaComp>() : nullptr;
    return mana != nullptr && mana->Mana() >= mana->SpecialParams.mana_cost;
}

// Asks the button itself and not skillInteractable, so it reflects the stage and mana conditions
// as last applied.
bool BattleInputFrameSkillItem::Interactable() const {
    orn::OrnPressButton* b = btn_skill.Get();
    return b != nullptr && b->interactable();
}

// Index must be set before SetIncd, since the events sent from there look up their skill id
// through it.
void BattleInputFrameSkillItem::SetIndex(std::int32_t slot) {
    Index = slot;
    if (slot != INDEX_RESET) SetIncd(false);
}

void BattleInputFrameSkillItem::SetActive(bool active) {
    // A hidden button hears no lift: its held press ends now.
    if (!active && pressed_) OnPressUp(nullptr);
    SetShown(root.Get(), active);
}

void BattleInputFrameSkillItem::SetTutorialCursorActive(bool active) {
    if (eng::Transform* t = tutorialCursor.Get()) SetShown(t->sceneObject(), active);
}

// Stores the wish separately from the result, so a later change of mana can be weighed against it
// without losing the lock.
void BattleInputFrameSkillItem::ChangeBtnSkillInteractable(bool flag) {
    skillInteractable = flag;
    ApplyInteractable();
}

// The button works only if it is unlocked, the stage is playing and a special skill has its mana.
// The disable overlay shows the exact opposite. Nothing polls these conditions, so a change in one
// of them takes effect at the next call.
void BattleInputFrameSkillItem::ApplyInteractable() {
    IBattleStage* stage = BattleHelper::Stage();
    const bool on = skillInteractable && stage != nullptr && stage->IsPlaying() && EnoughSpecialMana();
    if (orn::OrnPressButton* b = btn_skill.Get()) b->SetInteractable(on);
    SetShown(disable.Get(), !on);
}

// A zero or non-finite time starts no routine and leaves the present lock state as it is.
void BattleInputFrameSkillItem::DurationLock(float seconds) {
    if (!std::isfinite(seconds) || Approx0(seconds)) return;
    orn::CoroutineMgr::RunCo(LockFor(eng::Weak<BattleInputFrameSkillItem>(this), seconds));
}

// Outside a cool-down the flag depends on mana alone. A "burst" skill leaves it down during its
// opening freeze, because its direction can still be steered then: with a freeze of 1 and a
// cool-down of 5, a count of 0.5 gives false, 3 gives true and 5 gives false. Other triggers raise
// it for the whole cool-down.
void BattleInputFrameSkillItem::EmitCancelFlag() {
    bool flag = false;
    if (!incd)
        flag = !EnoughSpecialMana();
    else if (Trigger() == "burst")
        flag = countCoolDown >= SkillFreeze() && countCoolDown < CoolDown();
    else
        flag = countCoolDown < CoolDown();
    Emit(SkillInstructorCancelFlagEvent(SkillId(), flag));
}

// Starting keeps countCoolDown as it is, so a repeated start doesn't set a running count back.
// Ending zeroes it, tells the listeners and prepares a "burst" skill for its next cast.
void BattleInputFrameSkillItem::SetIncd(bool flag) {
    incd = flag;
    if (!flag) countCoolDown = 0;
    if (eng::Image* img = img_cool_down.Get()) {
        SetShown(img->sceneObject(), flag);
        img->fillAmount = 1;
    }
    // A slot being cleared has no skill to report on, so it stops after the image and the counter.
    if (flag || Index == INDEX_RESET) return;
    Emit(SkillCoolDownEvent(SkillId(), false, 0, 0));
    EmitCancelFlag();
    // The watch from the last press is switched off and the three burst flags return to their
    // starting values: the next cast may emit its freeze again, and its first direction counts as
    // a cast.
    if (Trigger() == "burst") {
        const SkillData s = Skill();
        CheckRollerMoveToCastOrStopSkillEvent off;
        off.Check = false;
        off.SkillConfId = s.SkillConfId.value_or("");
        off.SkillId = s.SkillId;
        off.SkillLevel = s.SkillLevel;
        Emit(off);
        burstSkillEmitFreeze = false;
        burstSkillIgnoreCheckChanged = true;
        firstBurstSkillCheck = true;
    }
}

// Takes the seconds already elapsed, not those left. With a cool-down of 8 and a count of 2, the
// overlay fills to 0.75 and the event reports 6 left. Once the count reaches the cool-down, it
// ends here.
void BattleInputFrameSkillItem::SetCountCoolDown(float seconds) {
    countCoolDown = Finite(seconds);
    const float cd = CoolDown();
    // A cool-down of 0 or less has no sweep and ends at its first count.
    if (countCoolDown > 0)
        if (eng::Image* img = img_cool_down.Get())
            img->fillAmount = cd > 0 ? (cd - countCoolDown) / cd : 0.0f;
    // The clamp keeps the remaining time between 0 and the full cool-down: the last frame may
    // overshoot, and a count restored by SetInfo may be negative.
    Emit(SkillCoolDownEvent(SkillId(), true, std::clamp(cd - countCoolDown, 0.0f, std::max(cd, 0.0f)), cd));
    EmitCancelFlag();
    if (countCoolDown < cd) return;
    SetIncd(false);
    // The ready blink is skipped for the football button and for one that is hidden or locked,
    // where it would announce a skill the player can't use.
    orn::OrnPressButton* b = btn_skill.Get();
    if (Index == INDEX_RESET || Category() == "football" || b == nullptr ||
        !b->sceneObject()->activeInHierarchy() || !b->interactable())
        return;
    if (eng::Transform* t = cdAnim.Get())
        if (auto* anim = t->sceneObject()->GetComponent<eng::Animator>()) anim->SetTrigger("blink");
}

// Advances the cool-down by the frame's time. Other triggers, "hold" among them, don't count here.
void BattleInputFrameSkillItem::Update() {
    if (Index == INDEX_RESET || !incd) return;
    const std::string trigger = Trigger();
    if (trigger != "immediate" && trigger != "once" && trigger != "burst" && trigger != "charge") return;
    SetCountCoolDown(countCoolDown + FrameDelta());
}

// Rebuilds the cool-down from a recorded cast time. Cast at 10, clock at 13 and a cool-down of 8
// give 3 elapsed and 5 left. A negative or non-finite cast time means the skill is ready.
void BattleInputFrameSkillItem::SetInfo(const BattleSkillStatus& status) {
    IBattleStage* stage = BattleHelper::Stage();
    MatchClock* clock = stage != nullptr ? stage->Clock() : nullptr;
    const float now = clock != nullptr ? clock->CurrentTime : 0.0f;
    const float elapsed = Finite(now - status.CastTime);
    if (std::isfinite(status.CastTime) && status.CastTime >= 0 && CoolDown() > elapsed) {
        // Has to come first: SetCountCoolDown doesn't raise incd, and Update ignores a button
        // without it.
        SetIncd(true);
        SetCountCoolDown(elapsed);
    } else {
        SetIncd(false);
    }
}

// Starts a press, with a null pointer when the restart check below calls it again. A locked button
// ignores it and pressed_ stays as it was.
void BattleInputFrameSkillItem::OnPressDown(const eng::PointerEvent* data) {
    if (!Interactable()) return;
    pressed_ = true;
    eng::PointerEvent pointer = data != nullptr ? *data : eng::PointerEvent{};
    // Listeners get the button's root as the pressed object when the event names none, as in the
    // restarted press.
    if (pointer.pointerPress.Get() == nullptr) pointer.pointerPress = root.Get();
    const std::string trigger = Trigger();
    const std::int32_t id = SkillId();
    BattleNetworkController* net = Net();
    auto start = [&](bool justRoll) {
        StartChooseSkillDirEvent e;
        e.PointerData = pointer;
        e.SkillId = id;
        e.JustRoll = justRoll;
        Emit(e);
    };
    // Asks for joystick directions to be reported back while the finger is down. "hold" also wants
    // to hear of invalid directions, since those must stop its cast; "burst" doesn't. Without
    // enough mana no watch is set.
    auto watch = [&](bool hold) {
        if (!EnoughSpecialMana()) return;
        const SkillData s = Skill();
        CheckRollerMoveToCastOrStopSkillEvent w;
        w.Check = true;
        w.SkillConfId = s.SkillConfId.value_or("");
        w.SkillLevel = s.SkillLevel;
        w.SkillId = s.SkillId;
        eng::Weak<BattleInputFrameSkillItem> self(this);
        if (hold) {
            w.CheckInvalidDirCallback = [self] {
                if (BattleInputFrameSkillItem* b = self.Get()) b->OnHoldTriggerSkillCheckInvalidDirCallback();
            };
            w.CheckValidDirCallback = [self](eng::Vector2 d, bool changed) {
                if (BattleInputFrameSkillItem* b = self.Get())
                    b->OnHoldTriggerSkillCheckValidDirCallback(d, changed);
            };
        } else {
            w.CheckValidDirCallback = [self](eng::Vector2 d, bool changed) {
                if (BattleInputFrameSkillItem* b = self.Get())
                    b->OnBurstTriggerSkillCheckValidDirCallback(d, changed);
            };
        }
        Emit(w);
    };
    // These cast on release, so the press opens the cast on the server and starts the aiming.
    if (trigger == "once" || trigger == "charge") {
        PlayerComp* me = BattleHelper::LocalPlayer();
        const bool freezeOver = me == nullptr || Approx0(me->SkillEffectFreeze);
        if (freezeOver) {
            if (net != nullptr) net->SendBeginCastSkill(id);
            start(false);
        } else {
            // The player is still frozen by an earlier effect: aiming starts with JustRoll set and
            // the server isn't told. The event asks for a check of the freeze, and its success
            // callback runs OnPressDown again, which then takes the branch above.
            start(true);
            CheckRollerMoveToRestartChooseDirEvent r;
            r.CheckFlag = true;
            r.Checker = [] {
                PlayerComp* p = BattleHelper::LocalPlayer();
                return p == nullptr || Approx0(p->SkillEffectFreeze);
            };
            eng::Weak<BattleInputFrameSkillItem> self(this);
            r.CheckSuccCallbak = [self] {
                if (BattleInputFrameSkillItem* b = self.Get()) b->OnPressDown(nullptr);
            };
            r.SkillId = id;
            Emit(r);
        }
    } else if (trigger == "hold") {
        // Sent before the aiming starts; locks the other skills for as long as this one is held
        // and leaves its own id out.
        FreezeSkillEvent f;
        f.FrzCat = FreezeSkillEvent::Cat::Flag;
        f.LockFlag = true;
        f.ExcludedFrzSkillId = id;
        f.LockInput = true;
        Emit(f);
        start(false);
        watch(true);
    } else if (trigger == "burst") {
        start(false);
        watch(false);
    } else if (trigger == "immediate") {
        // Leaves before the focus and cool-down events, so a press during the cool-down has no
        // effect beyond pressed_.
        if (incd) return;
        // No aiming is needed: the cast goes out at once with the local player's own id as its
        // sole target.
        if (net != nullptr) {
            BattleModel* m = BattleHelper::Model();
            net->SendEndCastSkill(
                id, std::vector<std::string>{std::to_string(m != nullptr ? m->LocalPlayerId : 0)});
        }
    }
    Emit(FocusSkillEvent(id));
    // Repeats the current cool-down right after the focus event, so that listeners following the
    // newly focused skill needn't wait for the next count.
    const float cd = CoolDown();
    if (incd)
        Emit(SkillCoolDownEvent(id, true, std::clamp(cd - countCoolDown, 0.0f, std::max(cd, 0.0f)), cd));
    else
        Emit(SkillCoolDownEvent(id, false, 0, 0));
    EmitCancelFlag();
}

// Ends the press by trigger. "once" and "charge" cast now, through the callback; "hold" tells the
// server to stop; "burst" just ends its aiming, as its cast was sent while steering. "immediate"
// has nothing left to do.
void BattleInputFrameSkillItem::OnPressUp(const eng::PointerEvent* data) {
    // Only a press that started ends, once; one that lost its button meanwhile stops instead of casting.
    if (!pressed_) return;
    pressed_ = false;
    // Read before any event goes out, since handlers of those events may change the button's
    // state.
    const bool locked = !Interactable();
    eng::PointerEvent pointer = data != nullptr ? *data : eng::PointerEvent{};
    if (pointer.pointerPress.Get() == nullptr) pointer.pointerPress = root.Get();
    const std::string trigger = Trigger();
    const SkillData s = Skill();
    // For skills already cast during the move: the stop event carries no callback, so ending the
    // aim sends no cast, and the watch is taken off.
    auto stopAndUnwatch = [&] {
        StopChooseSkillDirEvent stop;
        stop.PointerData = pointer;
        stop.SkillId = s.SkillId;
        Emit(stop);
        CheckRollerMoveToCastOrStopSkillEvent off;
        off.Check = false;
        off.SkillConfId = s.SkillConfId.value_or("");
        off.SkillId = s.SkillId;
        off.SkillLevel = s.SkillLevel;
        Emit(off);
    };
    if (trigger == "once" || trigger == "charge") {
        StopChooseSkillDirEvent stop;
        stop.PointerData = pointer;
        eng::Weak<BattleInputFrameSkillItem> self(this);
        // The final direction and targets arrive through this callback. For a locked button the
        // direction is replaced by zero, which StopChooseSkillDirCallback turns into a stop.
        stop.Callback = [self, locked](eng::Vector2 dir, const std::vector<std::string>& targets,
                                       float charge) {
            if (BattleInputFrameSkillItem* b = self.Get())
                b->StopChooseSkillDirCallback(locked ? eng::Vector2{} : dir, targets, charge);
        };
        stop.SkillId = s.SkillId;
        Emit(stop);
        // Cancels the check set by a press during a freeze; otherwise the skill could start again
        // after the finger has gone.
        CheckRollerMoveToRestartChooseDirEvent r;
        r.CheckFlag = false;
        r.SkillId = s.SkillId;
        Emit(r);
    } else if (trigger == "hold") {
        if (BattleNetworkController* net = Net()) net->SendStopSkill(s.SkillId);
        // Locked meanwhile (a freeze, the match's end): the others stay locked until the frame unlocks them.
        if (!locked) {
            FreezeSkillEvent f;
            f.FrzCat = FreezeSkillEvent::Cat::Flag;
            f.LockFlag = false;
            Emit(f);
        }
        stopAndUnwatch();
    } else if (trigger == "burst") {
        stopAndUnwatch();
    }
}

// The order of the tests matters: a zero direction or a running cool-down stops the skill even if
// targets were found, then targets win over the direction, and "sniper_charge" adds its charge. A
// non-finite part counts as 0, so (NaN, 1) is sent as (0, 1).
void BattleInputFrameSkillItem::StopChooseSkillDirCallback(eng::Vector2 dir,
                                                           const std::vector<std::string>& targets,
                                                           float charge) {
    BattleNetworkController* net = Net();
    if (net == nullptr) return;
    const std::int32_t id = SkillId();
    dir = {Finite(dir.x), Finite(dir.y)};
    if (Approx0(std::sqrt(dir.x * dir.x + dir.y * dir.y)) || incd)
        net->SendStopSkill(id);
    else if (!targets.empty())
        net->SendEndCastSkill(id, targets);
    else if (EffectType() == "sniper_charge")
        net->SendEndCastSkill(id, dir.x, dir.y, Finite(charge));
    else
        net->SendEndCastSkill(id, dir.x, dir.y);
}

// Sends a cast for each changed direction. An unchanged one is dropped, except for one let through
// after OnOverHeat raises the flag, so that a finger held still resumes firing.
void BattleInputFrameSkillItem::OnHoldTriggerSkillCheckValidDirCallback(eng::Vector2 dir, bool changed) {
    if (!changed) {
        if (!holdSkillIgnoreCheckChanged) return;
        holdSkillIgnoreCheckChanged = false;
    }
    if (BattleNetworkController* net = Net()) net->SendEndCastSkill(SkillId(), dir.x, dir.y);
}

// The joystick left the valid range while the button is still down; the press itself goes on and
// pressed_ stays set.
void BattleInputFrameSkillItem::OnHoldTriggerSkillCheckInvalidDirCallback() {
    if (BattleNetworkController* net = Net()) net->SendStopSkill(SkillId());
}

// The first direction after a reset is the cast itself; later ones just turn it. After that,
// changed directions are sent, and one unchanged direction gets through before the flag is used
// up.
void BattleInputFrameSkillItem::OnBurstTriggerSkillCheckValidDirCallback(eng::Vector2 dir, bool changed) {
    BattleNetworkController* net = Net();
    if (Trigger() == "burst" && firstBurstSkillCheck) {
        firstBurstSkillCheck = false;
        if (net != nullptr) net->SendEndCastSkill(SkillId(), dir.x, dir.y);
        return;
    }
    if (!changed) {
        if (!burstSkillIgnoreCheckChanged) return;
        burstSkillIgnoreCheckChanged = false;
    }
    if (net != nullptr) net->SendChangeSkillDir(SkillId(), dir.x, dir.y);
}

// Called with the id of the skill whose cast ended; buttons for other skills ignore it. This, and
// not the press, starts the cool-down.
void BattleInputFrameSkillItem::OnLocalPlayerEndCastSkill(std::int32_t skillId) {
    if (Index == INDEX_RESET || SkillId() != skillId) return;
    if (CheckTutorialCursor) {
        SetTutorialCursorActive(false);
        CheckTutorialCursor = false;
    }
    const std::string trigger = Trigger();
    // Locks the other skills for this skill's freeze time and leaves movement input free, unlike
    // the freeze sent by a "hold" press.
    auto freeze = [&] {
        FreezeSkillEvent f;
        f.FrzCat = FreezeSkillEvent::Cat::Duration;
        f.DurationTime = SkillFreeze();
        f.ExcludedFrzSkillId = skillId;
        f.LockInput = false;
        Emit(f);
    };
    if (trigger == "immediate" || trigger == "once" || trigger == "charge") {
        freeze();
        SetIncd(true);
    } else if (trigger == "burst") {
        // One burst can report several ends. The first emits the freeze and starts the cool-down;
        // later ones land here and merely keep it running, because SetIncd(true) doesn't reset the
        // count.
        if (incd || burstSkillEmitFreeze || !EnoughSpecialMana()) {
            SetIncd(true);
            return;
        }
        burstSkillEmitFreeze = true;
        freeze();
        SetIncd(true);
    }
}

void BattleInputFrameSkillItem::OnLocalPlayerStopSkill(std::int32_t skillId) {
    (void)skillId; // the server's stop changes nothing on the button, whatever the trigger
}

// Weapons disappear while the local player carries the ball, and the football button takes their
// place if the flag allows it. Abilities stay visible. An unknown category leaves the button as it
// is.
void BattleInputFrameSkillItem::UpdateActive(bool flag) {
    const std::string cat = Category();
    const bool catcher = LocalIsCatcher();
    if (cat == "ability")
        SetActive(true);
    else if (cat == "main_weapon" || cat == "special_weapon")
        SetActive(!catcher);
    else if (cat == "football")
        SetActive(catcher && flag);
}

// Gives back the one reference taken in OnLoadSkillIconFinish; clearing the pointer prevents a
// second release.
void BattleInputFrameSkillItem::ReleaseAssetRef() {
    if (skill_img_ref != nullptr) skill_img_ref->Release();
    skill_img_ref = nullptr;
}

// An empty slot is hidden at once. A filled one just requests its icon here, and its visibility is
// settled when the load finishes.
void BattleInputFrameSkillItem::UpdateDisplay() {
    if (Index == INDEX_RESET) {
        ReleaseAssetRef();
        if (eng::Image* img = img_skill.Get()) img->SetSprite(nullptr);
        SetActive(false);
        return;
    }
    const SkillRows r = Rows();
    const std::string icon = r.basic ? r.basic->icon : std::string();
    // A name that IsSafeResName rejects never reaches the loader; the default icon is requested in
    // its place.
    RequestIcon(orn::IsSafeResName(icon) ? icon : std::string(DEFAULT_ICON));
}

// The load may finish after the button is gone, so the callback holds it weakly and then does
// nothing.
void BattleInputFrameSkillItem::RequestIcon(const std::string& name) {
    orn::IAssetSource::Current().GetAssetAsync(
        name, [self = eng::Weak<BattleInputFrameSkillItem>(this)](const std::string& n, orn::IAssetHandle* h,
                                                                  int err) {
            if (BattleInputFrameSkillItem* b = self.Get()) b->OnLoadSkillIconFinish(n, h, err);
        });
}

// Puts the loaded icon on the button, then decides whether it shows. A failure retries once with
// the default icon; comparing the name is what keeps a failing default from requesting itself
// forever.
void BattleInputFrameSkillItem::OnLoadSkillIconFinish(const std::string& name, orn::IAssetHandle* handle,
                                                      int err) {
    if (err != 0 || handle == nullptr) {
        if (name != DEFAULT_ICON) {
            RequestIcon(DEFAULT_ICON);
            return;
        }
        // The fallback failed too: no picture, but the button still shows.
        if (!iconFailLogged) orn::Logger::LogWarning("skill icon failed: {0}", SkillId());
        iconFailLogged = true;
    } else {
        // The previous icon's reference is dropped as the new one is taken, so the button holds at
        // most one.
        ReleaseAssetRef();
        skill_img_ref = handle;
        handle->AddRef();
        auto* tex = dynamic_cast<eng::Texture2D*>(handle->Asset());
        eng::Image* img = img_skill.Get();
        if (tex != nullptr && img != nullptr) {
            // The sprite shares the texture while the handle holds it.
            std::shared_ptr<eng::Texture2D> shared(std::shared_ptr<eng::Texture2D>(), tex);
            // The rectangle was looked up at btn_skill, so the sprite takes its pivot from the
            // button; without it the centre is used.
            const eng::RectTransform* rt = img_skill_rect.Get();
            img->SetSprite(eng::Sprite::Create(
                shared, eng::Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())),
                rt != nullptr ? rt->pivot() : eng::Vector2{0.5f, 0.5f}, 100.0f));
        }
    }
    // In football mode the catcher gets the ball button; other modes pass false, which keeps it
    // hidden. The tutorial is left out, so this load doesn't alter visibility there.
    const std::string mode = BattleHelper::GetGameMode();
    if (mode == "game_mode_football")
        UpdateActive(LocalIsCatcher());
    else if (mode != "game_mode_tutorial")
        UpdateActive(false);
}

// Draws a "hold" skill's energy on the root's image: 30 of 120 gives a fill of 0.25, and a maximum
// of 0 gives an empty bar. The amounts come from the player's energy component, as the event
// serves just to pick the skill.
void BattleInputFrameSkillItem::OnEnergyChange(const orn::Event& e) {
    const auto* ev = dynamic_cast<const HoldTriggerSkillEnergyChangeEvent*>(&e);
    if (ev == nullptr || Index == INDEX_RESET || ev->skillId != SkillId() || Trigger() != "hold") return;
    orn::Actor* a = BattleHelper::LocalPlayerActor();
    auto* energy = a != nullptr ? a->CompMgr().GetComp<HoldTriggerSkillEnergyComp>() : nullptr;
    if (energy != nullptr) {
        const HoldTriggerSkillEnergyComp::Energy* en = energy->energyDic().try_get(ev->skillId);
        if (en != nullptr)
            if (eng::Image* img = img_energy.Get()) {
                const float max = static_cast<float>(en->config.max_amount);
                img->fillAmount = max > 0 ? static_cast<float>(en->energyCount) / max : 0.0f;
            }
    }
    ApplyInteractable();
}

// Once the left ratio is down to zero, the next direction is sent even if the finger hasn't moved;
// see OnHoldTriggerSkillCheckValidDirCallback.
void BattleInputFrameSkillItem::OnOverHeat(const orn::Event& e) {
    const auto* ev = dynamic_cast<const HoldTriggerSkillOverHeatEvent*>(&e);
    if (ev == nullptr || Index == INDEX_RESET || ev->skillId != SkillId() || Trigger() != "hold") return;
    if (Approx0(ev->leftRatio)) holdSkillIgnoreCheckChanged = true;
}

// Mana can lock or free a special skill, so the button state is worked out again for the local
// player's matching skill.
void BattleInputFrameSkillItem::OnManaChange(const orn::Event& e) {
    const auto* ev = dynamic_cast<const SpecialSkillManaChangeEvent*>(&e);
    BattleModel* m = BattleHelper::Model();
    if (ev == nullptr || m == nullptr || Index == INDEX_RESET || ev->ActorId != m->LocalPlayerId ||
        ev->SkillId != SkillId() || !IsSpecial())
        return;
    ApplyInteractable();
}

// Shows the local player's special mana as a filling image that gives way to a separate "full"
// object. That object starts hidden, until SetFill finds the bar full.
BattleInputFrameSpecialSkillManaItem::BattleInputFrameSpecialSkillManaItem(eng::SceneObject* r)
    : root(r), handlers_(&seams::GameBus) {
    activatePower = Part<eng::Image>(r, "activate_power");
    activatePowerBg = Part<eng::Image>(r, "activate_power_bg");
    full = Part<eng::SceneObject>(r, "full");
    SetShown(full.Get(), false);
    RegisterEventHandlers();
}

BattleInputFrameSpecialSkillManaItem::~BattleInputFrameSpecialSkillManaItem() {
    Release();
}

void BattleInputFrameSpecialSkillManaItem::RegisterEventHandlers() {
    handlers_.Register(
        {{SpecialSkillManaChangeEvent::NAME,
          orn::EventMgr::EventHandler(this, &BattleInputFrameSpecialSkillManaItem::OnManaChange)}});
}

void BattleInputFrameSpecialSkillManaItem::UnregisterEventHandlers() {
    handlers_.Unregister();
}

// Lets go of the root without destroying it, unlike the skill button's Release. The destructor
// calls it again.
void BattleInputFrameSpecialSkillManaItem::Release() {
    root.Reset();
    UnregisterEventHandlers();
}

// Starts from empty; the real amount appears with the next mana event.
void BattleInputFrameSpecialSkillManaItem::UpdateDisplay() {
    SetFill(0);
}

float BattleInputFrameSpecialSkillManaItem::Fill() const {
    eng::Image* img = activatePower.Get();
    return img != nullptr ? img->fillAmount : 0.0f;
}

bool BattleInputFrameSpecialSkillManaItem::FullShown() const {
    eng::SceneObject* f = full.Get();
    return f != nullptr && f->activeSelf();
}

// At 0.5 the power image and its background show; at 1, within kEps, both are hidden and the
// "full" object shows instead.
void BattleInputFrameSpecialSkillManaItem::SetFill(float fill) {
    eng::Image* power = activatePower.Get();
    if (power != nullptr) power->fillAmount = fill;
    const bool isFull = std::fabs(fill - 1.0f) < kEps;
    SetShown(full.Get(), isFull);
    if (power != nullptr) SetShown(power->sceneObject(), !isFull);
    if (eng::Image* bg = activatePowerBg.Get()) SetShown(bg->sceneObject(), !isFull);
}

// Reads the amount from the player's mana component and not from the event. 45 of 60 gives 0.75;
// anything above the maximum is clamped to 1 and so counts as full, and a maximum of 0 gives an
// empty bar.
void BattleInputFrameSpecialSkillManaItem::OnManaChange(const orn::Event& e) {
    const auto* ev = dynamic_cast<const SpecialSkillManaChangeEvent*>(&e);
    BattleModel* m = BattleHelper::Model();
    if (ev == nullptr || m == nullptr || ev->ActorId != m->LocalPlayerId) return;
    orn::Actor* a = BattleHelper::LocalPlayerActor();
    auto* mana = a != nullptr ? a->CompMgr().GetComp<SpecialSkillManaComp>() : nullptr;
    if (mana == nullptr) return;
    const float max = static_cast<float>(mana->SpecialParams.mana_max);
    SetFill(max > 0 ? std::clamp(static_cast<float>(mana->Mana()) / max, 0.0f, 1.0f) : 0.0f);
}

} // namespace skarn
