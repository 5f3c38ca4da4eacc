/*
 * Plays a match through simulated touches, advanced by one Tick per frame. step_ leads from home
 * through the group request and matching to Holding, and ends in Released or Failed; the group's
 * creation event starts the matching. During the hold, Hold steers the movement finger while
 * DriveSkill works the second finger on its own small state machine. DriveResult runs beside step_
 * and uses the movement finger again for the result screen's button.
 */
#include "game/skarn/pilot/QuickMatchPilot.h"

#include <algorithm>
#include <string_view>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/stage/BattleProcessController.h"
#include "game/battle/stage/BattleStage.h"
#include "game/battle/ui/BattleInputFrameLogic.h"
#include "game/battle/ui/BattleInputFrameSkillItem.h"
#include "game/battle/ui/MatchResultFrameLogic.h"
#include "game/battle/ui/MatchResultState.h"
#include "game/battle/ui/MatchResultView.h"
#include "game/data/Tables.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/RoomSeams.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/input/InputSnapshot.h"
#include "platform/engine/ui/input/TouchDriver.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetGameMgr() : nullptr;
}

BattleStage* Stage() {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? gm->SceneMgr().GetStage<BattleStage>() : nullptr;
}

} // namespace

QuickMatchPilot::QuickMatchPilot(Print print, std::string matchType)
    : print_(std::move(print)), matchType_(std::move(matchType)) {}

// The handler on the bus is bound to this object, so it goes first. A finger still held is then
// lifted, or the touch driver would go on holding it.
QuickMatchPilot::~QuickMatchPilot() {
    Unsubscribe();
    if (touchDown_ || clearNext_) ClearTouch();
}

// A garage whose current car is missing or has an empty id falls through to the table, where null
// rows and rows without an id are skipped.
std::string QuickMatchPilot::CurrentCar() {
    if (IGarageCars* garage = seams::GarageCars())
        if (const CarRef* car = garage->CurCar(); car != nullptr && !car->id.empty()) return car->id;
    const auto& rows = tank::dic();
    for (const auto& [id, row] : rows)
        if (row && !row->id.empty()) return row->id;
    return {};
}

void QuickMatchPilot::Tick(double now) {
    // Finishes the release begun in the previous tick, before the manager check so that it happens
    // even when the application is gone.
    if (clearNext_) {
        clearNext_ = false;
        ClearTouch();
    }
    orn::GameMgr* gm = Gm();
    if (gm == nullptr) return;
    if (backgroundAfterResolve_ && !backgrounded_ && gm->GetActiveState().ID() == "BattleState") {
        auto* bpc = gm->GetController<BattleProcessController>();
        if (bpc != nullptr && bpc->ServerMatchResolved()) {
            // Set before the pause, so the trip to the background happens once per pilot.
            backgrounded_ = true;
            print_("pilot: to the background and back after the resolution");
            orn::App::Instance()->Pause();
            orn::App::Instance()->Resume();
        }
    }
    // Outside the switch because the result screen can come up in whatever step the hold left
    // behind.
    if (gm->GetActiveState().ID() == MatchResultState::STATE_ID) DriveResult();
    switch (step_) {
    case Step::WaitHome:
        if (gm->GetActiveState().ID() == "HomeState") {
            RequestMatch();
        } else if (gm->GetActiveState().ID() == "BattleState") {
            // Re-entered at log-in: that match is the one to play, and home comes only after it.
            step_ = Step::Matching;
            print_("pilot: match re-entered at log-in");
        }
        break;
    case Step::GroupRequested:
    case Step::Matching: {
        // Watched in GroupRequested as well, so play starts as soon as the stage is Regular even
        // if the group's event has not come.
        BattleStage* s = Stage();
        if (s != nullptr && s->CurNormalState() == BattleStage::NormalState::Regular) Hold(now);
        break;
    }
    case Step::Holding:
        Hold(now);
        break;
    case Step::Released:
    case Step::Failed:
        break;
    }
}

void QuickMatchPilot::RequestMatch() {
    orn::GameMgr* gm = Gm();
    auto* rooms = gm != nullptr ? gm->GetController<RoomController>() : nullptr;
    carId_ = CurrentCar();
    if (rooms == nullptr || carId_.empty()) {
        print_(rooms == nullptr ? "pilot: no room controller, no match" : "pilot: no car, no match");
        step_ = Step::Failed;
        return;
    }
    // The handler and the step must both be in place before the request is posted: OnGroupCreated
    // ignores the event in any step but GroupRequested.
    subscribed_.Register({{GGE::MATCH_GROUP_CREATE_SUCCESS, {this, &QuickMatchPilot::OnGroupCreated}}});
    step_ = Step::GroupRequested;
    // The mode choice a player makes on the home screen: the result screen leaves this group afterwards.
    if (auto* table = gm->GetModel<CounterpartTableModel>()) table->SetMatchType(matchType_);
    print_("pilot: " + matchType_ + " match requested (car " + carId_ + ")");
    rooms->PostCreateMatchGroup(carId_, matchType_);
}

void QuickMatchPilot::OnGroupCreated(const orn::Event&) {
    // Keeps a repeated event from asking for matching a second time.
    if (step_ != Step::GroupRequested) return;
    orn::GameMgr* gm = Gm();
    auto* rooms = gm != nullptr ? gm->GetController<RoomController>() : nullptr;
    if (rooms == nullptr) return;
    step_ = Step::Matching;
    // What the pilot asks for; the server's match may be of another mode, named once it is played.
    print_(std::string("pilot: group created, asking for ") + GAME_MODE);
    rooms->PostStartMatching(GAME_MODE, matchType_);
}

// The first call presses and returns; the later calls steer, so the press and the first drag fall
// in different ticks.
void QuickMatchPilot::Hold(double now) {
    BattleStage* s = Stage();
    const bool playing = s != nullptr && s->CurNormalState() == BattleStage::NormalState::Regular;
    if (step_ != Step::Holding) {
        Unsubscribe();
        step_ = Step::Holding;
        holdStart_ = now;
        // Phase 1 is already the right leg, whose line is printed below, so the next tick does not
        // report it as a turn.
        holdPhase_ = 1;
        const std::string mode = BattleHelper::GetGameMode();
        print_("pilot: matched " + (mode.empty() ? std::string("a mode no table names") : mode));
        SetTouch({0, 0}, static_cast<int>(eng::TouchPhase::Began));
        print_("pilot: touch held right");
        return;
    }
    const double held = now - holdStart_;
    // A short regular time would end the match under the finger: the stop must still reach the stage.
    const bool endNear = !playing || s->ShowTime() < RELEASE_BEFORE_END_SECONDS;
    if (endNear) {
        SetTouch({0, 0}, static_cast<int>(eng::TouchPhase::Ended));
        // The second finger may be in the middle of a cast, and DriveSkill is not called after
        // this. ClearTouch lifts it in the next tick.
        clearNext_ = true;
        step_ = Step::Released;
        print_("pilot: touch released (regular time ends)");
        return;
    }
    DriveSkill(held);
    static const char* const LEGS[] = {"right", "up", "left", "down"};
    // At 7.2 s held, 7.2 / 3 gives leg 2, "left". At 12.5 s it gives 4, which wraps to 0, "right",
    // and is past the first lap of 12 s, so no line is printed.
    const int leg = static_cast<int>(held / LEG_SECONDS) % 4;
    if (holdPhase_ != 1 + leg) {
        holdPhase_ = 1 + leg;
        // The first lap says each turn; later laps turn the same way without a line each.
        if (held < 4 * LEG_SECONDS) print_(std::string("pilot: touch held ") + LEGS[leg]);
    }
    const float r = ROLL_RADIUS;
    const eng::Vector2 dirs[] = {{r, 0}, {0, r}, {-r, 0}, {0, -r}};
    SetTouch(dirs[leg], static_cast<int>(eng::TouchPhase::Moved));
}

eng::Vector2 QuickMatchPilot::ScreenOf(const eng::Transform& t) {
    // A camera canvas draws its world through its camera; an overlay one lives in screen pixels.
    const eng::Vector3 p = t.position();
    eng::Canvas* c = t.sceneObject()->GetComponentInParent<eng::Canvas>();
    // On a nested canvas the root's render mode and camera decide.
    if (c != nullptr) c = c->rootCanvas();
    if (c != nullptr && c->renderMode() == eng::RenderMode::ScreenSpaceCamera &&
        c->worldCamera() != nullptr) {
        const eng::Vector3 s = c->worldCamera()->WorldToScreenPoint(p);
        return {s.x, s.y};
    }
    return {p.x, p.y};
}

// skillStep_ goes from 0 or 3 to 1 on the press, 2 on the drag and 3 on the release, timed in
// seconds of the hold. With the first press at 1.5 s, the drag is due at 1.65 s, the release at
// 1.8 s and the next press from 2.5 s, since the recast interval counts from the press.
void QuickMatchPilot::DriveSkill(double held) {
    eng::Host* host = eng::Host::CurrentOrNull();
    if (host == nullptr) return;
    eng::TouchDriver& drv = eng::TouchDriver::Of(*host);
    const bool due = casts_ == 0 ? held >= SKILL_AT_SECONDS : held >= skillStart_ + RECAST_SECONDS;
    if ((skillStep_ == 0 || skillStep_ == 3) && due) {
        orn::GUIFrameMgr* fm = seams::FrameMgr();
        orn::GUIFrame* f = fm != nullptr ? fm->GetFrame(BattleInputFrameLogic::RES_ID) : nullptr;
        auto* input = f != nullptr ? dynamic_cast<BattleInputFrameLogic*>(f->Logic()) : nullptr;
        // Without the input frame, the first cast is tried again in the next tick, and a later one
        // after RECAST_SECONDS.
        if (input == nullptr) {
            skillStep_ = 3;
            skillStart_ = held;
            return;
        }
        for (const auto& item : input->SkillItems()) {
            eng::SceneObject* root = item->Root();
            eng::Transform* btn = root != nullptr ? root->transform()->Find("btn_skill") : nullptr;
            if (item->Category() != "main_weapon" || btn == nullptr) continue;
            // Pressed again only once its cool-down allows.
            if (casts_ > 0 && item->Incd()) return;
            skillAt_ = ScreenOf(*btn);
            skillId_ = item->SkillId();
            skillStart_ = held;
            // A refused press leaves skillStep_ unchanged, so no drag or release follows and the
            // press is tried again later.
            if (!drv.Press(SKILL_FINGER, skillAt_)) return;
            skillStep_ = 1;
            if (casts_ == 0) print_("pilot: skill " + std::to_string(skillId_) + " pressed");
            return;
        }
        if (casts_ == 0) print_("pilot: no main weapon button");
        skillStep_ = 3;
        skillStart_ = 1e300; // no button: no cast
    } else if (skillStep_ == 1 && held >= skillStart_ + SKILL_STEP_SECONDS) {
        drv.Drag(SKILL_FINGER, {skillAt_.x + SKILL_DRAG, skillAt_.y});
        skillStep_ = 2;
    } else if (skillStep_ == 2 && held >= skillStart_ + 2 * SKILL_STEP_SECONDS) {
        drv.Release(SKILL_FINGER);
        skillStep_ = 3;
        if (casts_ == 0)
            print_("pilot: skill " + std::to_string(skillId_) + " dragged " +
                   std::to_string(static_cast<int>(SKILL_DRAG)) + " px right and released");
        ++casts_;
    }
}

// Falls back to the fixed point when the frame, its root or "con_left" is missing.
eng::Vector2 QuickMatchPilot::Origin() {
    // The centre of the movement stick's half of the screen, as the input frame lays it out.
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm != nullptr ? fm->GetFrame(BattleInputFrameLogic::RES_ID) : nullptr;
    eng::Transform* left =
        f != nullptr && f->Root() != nullptr ? f->Root()->transform()->Find("con_left") : nullptr;
    return left != nullptr ? ScreenOf(*left) : eng::Vector2{ORIGIN_X, ORIGIN_Y};
}

// The offset matters for a move alone; a press starts at the origin and a release happens where
// the finger is.
void QuickMatchPilot::SetTouch(eng::Vector2 offset, int phase) {
    eng::Host* host = eng::Host::CurrentOrNull();
    if (host == nullptr) return;
    eng::TouchDriver& drv = eng::TouchDriver::Of(*host);
    if (phase == static_cast<int>(eng::TouchPhase::Began)) {
        origin_ = Origin();
        touchDown_ = drv.Press(FINGER, origin_);
        offset_ = {};
        print_("pilot: press at " + std::to_string(static_cast<int>(origin_.x)) + ", " +
               std::to_string(static_cast<int>(origin_.y)));
    } else if (phase == static_cast<int>(eng::TouchPhase::Ended)) {
        if (drv.IsDown(FINGER)) drv.Release(FINGER);
        touchDown_ = false;
    } else if (!(offset == offset_)) {
        // Drags are sent on a change of direction, not every tick. The press zeroes offset_, so
        // the first leg counts as a change: from an origin of (200, 200) it drags to (320, 200).
        offset_ = offset;
        drv.Drag(FINGER, {origin_.x + offset.x, origin_.y + offset.y});
    }
}

void QuickMatchPilot::DriveResult() {
    eng::Host* host = eng::Host::CurrentOrNull();
    if (host == nullptr) return;
    eng::TouchDriver& drv = eng::TouchDriver::Of(*host);
    // The release of the tap made in the previous call. It comes before the screen is looked up,
    // so it works even if the tap has already closed the frame.
    if (continueDown_) {
        continueDown_ = false;
        if (drv.IsDown(FINGER)) drv.Release(FINGER);
        return;
    }
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm != nullptr ? fm->GetFrame(MatchResultView::RESULT_FRAME) : nullptr;
    auto* screen = f != nullptr ? dynamic_cast<MatchResultFrameLogic*>(f->Logic()) : nullptr;
    if (screen == nullptr || f->Root() == nullptr) return;
    const auto& steps = screen->Steps();
    // The screen's step list gains a "buttons" entry per fade-in, and a tap is owed while there
    // are more of them than resultFadeIns_ records.
    const int fadeIns = static_cast<int>(std::count(steps.begin(), steps.end(), std::string("buttons")));
    if (fadeIns <= resultFadeIns_) return;
    eng::Transform* btn = f->Root()->transform()->Find(CONTINUE_BUTTON);
    // Leaving before resultFadeIns_ is updated keeps the tap owed until the button is visible.
    if (btn == nullptr || !btn->sceneObject()->activeInHierarchy()) return;
    // The finger is shared with the movement stick and has to be up before it can press again.
    if (drv.IsDown(FINGER)) drv.Release(FINGER);
    // Takes the whole count instead of adding one, so two fade-ins seen at once are answered by a
    // single tap.
    resultFadeIns_ = fadeIns;
    continueDown_ = drv.Press(FINGER, ScreenOf(*btn));
    print_("pilot: continue");
}

// Lifts both fingers but skips those already up, so it can be called after a normal release.
void QuickMatchPilot::ClearTouch() {
    if (eng::Host* h = eng::Host::CurrentOrNull()) {
        eng::TouchDriver& drv = eng::TouchDriver::Of(*h);
        for (int finger : {FINGER, SKILL_FINGER})
            if (drv.IsDown(finger)) drv.Release(finger);
    }
    touchDown_ = false;
}

void QuickMatchPilot::Unsubscribe() {
    subscribed_.Unregister();
}

} // namespace skarn
