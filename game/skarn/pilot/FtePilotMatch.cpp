// The fte pilot's tutorial match, result screen and home walkthrough (SetAfterTutorial).
#include <algorithm>
#include <cmath>

#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/stage/BattleStage.h"
#include "game/battle/ui/BattleInputFrameLogic.h"
#include "game/battle/ui/BattleInputFrameSkillItem.h"
#include "game/battle/ui/MatchResultFrameLogic.h"
#include "game/battle/ui/MatchResultState.h"
#include "game/battle/ui/MatchResultView.h"
#include "game/home/HomePopupController.h"
#include "game/home/ui/HomeView.h"
#include "game/rooms/ui/RoomView.h"
#include "game/skarn/pilot/FtePilot.h"
#include "game/skarn/pilot/QuickMatchPilot.h"
#include "game/store/ui/OpenChestFrameLogic.h"
#include "game/store/ui/SysMailPopupFrameLogic.h"
#include "game/tutorial/TutorialController.h"
#include "game/tutorial/TutorialManager.h"
#include "game/tutorial/TutorialModel.h"
#include "game/tutorial/ui/TutorialFrameLogic.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/FrameOpenQueue.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/input/TouchDriver.h"

namespace skarn {
namespace {

using TS = BattleStage::TutorialState;

// Looked up anew on each call, since the stage can change or vanish between ticks; null when there
// is no game manager or no battle stage.
BattleStage* Stage() {
    orn::GameMgr* gm = seams::Gm();
    return gm != nullptr ? gm->SceneMgr().GetStage<BattleStage>() : nullptr;
}

std::string ActiveState() {
    orn::GameMgr* gm = seams::Gm();
    return gm != nullptr ? gm->GetActiveState().ID() : std::string();
}

// Does not ask for the Ready state; TapSkill checks the visibility of the individual button
// instead.
BattleInputFrameLogic* Input() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm != nullptr ? fm->GetFrame(BattleInputFrameLogic::RES_ID) : nullptr;
    return f != nullptr ? dynamic_cast<BattleInputFrameLogic*>(f->Logic()) : nullptr;
}

// The local car's ground position (x, z), when it has an actor.
bool LocalGround(eng::Vector2& out) {
    orn::GameMgr* gm = seams::Gm();
    BattleModel* m = BattleHelper::Model();
    orn::Actor* a = gm != nullptr && m != nullptr ? gm->SceneMgr().GetActor(m->LocalPlayerId) : nullptr;
    eng::SceneObject* go = a != nullptr ? a->Go() : nullptr;
    if (go == nullptr) return false;
    // The ground plane is x and z, so world z lands in the y of the 2D vector that Steer later
    // uses as the stick's vertical axis.
    const eng::Vector3 p = go->transform()->position();
    out = {p.x, p.z};
    return true;
}

TutorialModel* Tutorials() {
    return seams::FirstModel<TutorialModel>();
}

const char* Bool(bool v) {
    return v ? "true" : "false";
}

} // namespace

// The short form needs a run that starts at 1 and grows by one: {1, 2, 3} gives "1..3", while {1,
// 3} gives "1 3" and {2, 3} gives "2 3". A repeated step also breaks the run, so the short form
// shows that no step was skipped or entered twice.
std::string FtePilot::StepsText(const std::vector<int>& steps) {
    if (steps.empty()) return "none";
    bool run = steps.front() == 1;
    for (std::size_t i = 1; run && i < steps.size(); ++i)
        run = steps[i] == steps[i - 1] + 1;
    if (run) return "1.." + std::to_string(steps.back());
    std::string out;
    for (int s : steps)
        out += (out.empty() ? "" : " ") + std::to_string(s);
    return out;
}

void FtePilot::StopObserving() {
    // The stage takes its observers with it: only the one still current is told.
    if (observed_ != nullptr && Stage() == observed_) Stage()->RemoveTutorialStepObserver(observer_);
    // Clearing the pointer makes a second call do nothing, which matters because both the end of
    // the match and the destructor come here. The old pointer is only ever compared, not followed.
    observed_ = nullptr;
    observer_ = 0;
}

// Lifts whatever the stick and the skill cast still hold and resets their phases. It must run
// before the result screen, because Tap presses with the same FINGER that held the stick.
void FtePilot::ReleaseAll() {
    eng::Host* host = eng::Host::CurrentOrNull();
    if (host == nullptr) return;
    eng::TouchDriver& drv = eng::TouchDriver::Of(*host);
    for (int finger : {FINGER, SKILL_FINGER})
        if (drv.IsDown(finger)) drv.Release(finger);
    steering_ = false;
    skillPhase_ = 0;
}

// Holds FINGER down as a virtual stick across ticks: the first call with `on` presses at the
// origin, later ones drag toward dir, and the first call without it releases. It does not set
// releasePending_, so Tick does not lift the stick after one frame.
void FtePilot::Steer(bool on, eng::Vector2 dir) {
    eng::Host* host = eng::Host::CurrentOrNull();
    if (host == nullptr) return;
    eng::TouchDriver& drv = eng::TouchDriver::Of(*host);
    if (!on) {
        // Only a finger this method pressed is lifted here.
        if (steering_ && drv.IsDown(FINGER)) drv.Release(FINGER);
        steering_ = false;
        return;
    }
    if (!steering_) {
        stickOrigin_ = QuickMatchPilot::Origin();
        // A refused press leaves steering_ false, so the next tick tries again; the drag starts no
        // earlier than the tick after the press.
        steering_ = drv.Press(FINGER, stickOrigin_);
        if (steering_ && print_) print_("pilot: fte stick toward the circle");
        return;
    }
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    // Practically on the target there is no direction to normalize, so the stick stays where it
    // was and the division by len is avoided.
    if (!(len > 1e-3f)) return;
    // Only the direction counts, the throw is always ROLL_RADIUS: dir (3, 4) has length 5 and puts
    // the finger 72 px and 96 px from the origin.
    drv.Drag(FINGER,
             {stickOrigin_.x + dir.x / len * ROLL_RADIUS, stickOrigin_.y + dir.y / len * ROLL_RADIUS});
}

// Runs one cast over three calls, with skillPhase_ keeping the place: press, drag, release. The
// phases under way come before the category and the time are looked at, so a cast once begun is
// completed whatever the caller passes.
void FtePilot::TapSkill(const char* category, double now) {
    eng::Host* host = eng::Host::CurrentOrNull();
    if (host == nullptr) return;
    eng::TouchDriver& drv = eng::TouchDriver::Of(*host);
    // A cast is a press, a short drag (the aim) and a release, a frame apart.
    if (skillPhase_ == 1) {
        drv.Drag(SKILL_FINGER, {skillAt_.x + SKILL_DRAG, skillAt_.y});
        skillPhase_ = 2;
        return;
    }
    if (skillPhase_ == 2) {
        if (drv.IsDown(SKILL_FINGER)) drv.Release(SKILL_FINGER);
        skillPhase_ = 0;
        return;
    }
    // The interval is counted from press to press: after a cast at 10.0 s the next one starts at
    // 10.5 s or later. The initial lastSkillTap_ lies so far back that the first cast does not
    // wait.
    if (*category == '\0' || now - lastSkillTap_ < TAP_EVERY_SECONDS) return;
    BattleInputFrameLogic* input = Input();
    if (input == nullptr) return;
    for (const auto& item : input->SkillItems()) {
        eng::SceneObject* root = item->Root();
        eng::Transform* btn = root != nullptr ? root->transform()->Find("btn_skill") : nullptr;
        if (item->Category() != category || btn == nullptr || !btn->sceneObject()->activeInHierarchy())
            continue;
        // Stored before the press, so a refused press waits out the interval too instead of being
        // repeated every frame.
        lastSkillTap_ = now;
        skillAt_ = QuickMatchPilot::ScreenOf(*btn);
        if (!drv.Press(SKILL_FINGER, skillAt_)) return;
        skillPhase_ = 1;
        // Repeated casts of the same category print one line; a change of category prints again.
        if (print_ && lastCategory_ != category) print_(std::string("pilot: fte ") + category + " cast");
        lastCategory_ = category;
        return;
    }
}

// Plays the match by reading the stage's tutorial state every tick: it steers while the circle is
// shown, casts the weapon the state calls for, and hands over to TickResult once the result state
// is active.
void FtePilot::TickMatch(double now) {
    const std::string state = ActiveState();
    if (state == MatchResultState::STATE_ID) {
        // Observer and fingers are dropped before the step changes, because no later step comes
        // back to either of them.
        StopObserving();
        ReleaseAll();
        step_ = Step::Result;
        if (print_) print_("pilot: fte steps " + StepsText(steps_));
        return;
    }
    BattleStage* stage = Stage();
    if (stage == nullptr) return;
    // Registers once per stage. steps_ is not cleared, so the steps of a later stage are added to
    // the same list.
    if (observed_ != stage) {
        observed_ = stage;
        observer_ = stage->AddTutorialStepObserver([this](TS s) {
            steps_.push_back(static_cast<int>(s));
            // The step is pushed first, so the reported range already includes this last one.
            if (s == TS::STEP_9_OVER) Road("steps " + StepsText(steps_));
        });
    }
    const TS cur = stage->CurTutorialState();
    eng::Vector2 at{};
    // `at` is filled only when the circle is shown and the car has an actor; otherwise Steer is
    // told to let go and ignores the direction worked out from the zero position.
    const bool steer = cur == TS::STEP_2_SHOW_CIRCLE && LocalGround(at);
    const eng::Vector2 circle = stage->TutorialCirclePos();
    // The direction is target minus car: a car at (2, 5) and a circle at (5, 9) give (3, 4).
    Steer(steer, {circle.x - at.x, circle.y - at.y});
    switch (cur) {
    case TS::STEP_4_SHOW_MAIN:
    case TS::STEP_6_LOOK_FOR_AND_KILL_ENEMY1:
        TapSkill("main_weapon", now);
        break;
    case TS::STEP_8_SPECIAL_SKILL_DESTROY_BARRIER_AND_KILL_ENEMY2:
        TapSkill("special_weapon", now);
        break;
    default:
        // A state change in the middle of a cast would leave SKILL_FINGER down, so the remaining
        // drag and release are still played out.
        if (skillPhase_ != 0) TapSkill("", now);
        break;
    }
}

// Presses continue once for each fade-in it notices and leaves for Home only when the game itself
// has reached the home state, not on the strength of a press.
void FtePilot::TickResult() {
    const std::string state = ActiveState();
    if (state == "HomeState") {
        step_ = Step::Home;
        return;
    }
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm != nullptr ? fm->GetFrame(MatchResultView::RESULT_FRAME) : nullptr;
    auto* screen = f != nullptr ? dynamic_cast<MatchResultFrameLogic*>(f->Logic()) : nullptr;
    if (screen == nullptr) return;
    const auto& steps = screen->Steps();
    // The screen's step log gains a "buttons" entry per fade-in. With one entry and resultFadeIns_
    // at 0 the tap is due; afterwards 1 <= 1 holds it back until a second entry appears.
    const int fadeIns = static_cast<int>(std::count(steps.begin(), steps.end(), std::string("buttons")));
    if (fadeIns <= resultFadeIns_) return;
    if (!Tap(MatchResultView::RESULT_FRAME, QuickMatchPilot::CONTINUE_BUTTON)) return;
    // Noted only after a successful tap, so a button that is not yet visible is tried again next
    // tick.
    resultFadeIns_ = fadeIns;
    if (print_) print_("pilot: continue");
}

// Waits for the walkthrough to be really under way: some state of the active machine must have
// started, not ended, and point at the first home chest.
void FtePilot::TickHome() {
    TutorialStateMechine* sm = TutorialManager::GetInstance().GetActiveStateMechine();
    if (sm == nullptr) return;
    for (const TutorialState& st : sm->States())
        if (st.Started() && !st.Ended() && st.ObjectId() == WALKTHROUGH_TARGET) {
            step_ = Step::Walking;
            // Seeding the list with 1 keeps TickWalk from announcing the first step a second time.
            walkSteps_ = {1};
            Road(std::string("walkthrough step 1 (") + WALKTHROUGH_TARGET + ")");
            if (print_) print_(std::string("pilot: fte walkthrough step 1 (") + WALKTHROUGH_TARGET + ")");
            return;
        }
}

// Follows the walkthrough by the machine's own index: it records each newly started step, taps the
// overlay until that step has ended, and leaves only when the machine has ended and the model
// confirms it.
void FtePilot::TickWalk() {
    TutorialStateMechine* sm = TutorialManager::GetInstance().GetStateMechine(TutorialManager::UNLOCK_TANK);
    if (sm == nullptr) return;
    const TutorialModel* m = Tutorials();
    if (sm->Ended()) {
        // Done once the server marked it finished: from now on the home popups may open.
        if (m == nullptr || !m->IsTutorialFinished(TutorialModel::FTE_UNLOCK_TANK)) return;
        step_ = Step::Walkthrough;
        Road("walkthrough steps " + StepsText(walkSteps_) + " finished");
        const auto* popups = seams::FirstController<HomePopupController>();
        const std::size_t opened = popups != nullptr ? popups->PopedItems().size() : 0;
        const std::size_t waiting = popups != nullptr ? popups->Items().size() : 0;
        // Baseline for TickHomePopups, which must wait only for popups opened after this point.
        openedBefore_ = opened;
        if (print_)
            print_("pilot: fte walkthrough done (" + std::to_string(walkSteps_.size()) +
                   " steps); home popups " + std::to_string(opened) + " opened, " + std::to_string(waiting) +
                   " waiting");
        PrintTutorials();
        return;
    }
    const std::int32_t next = sm->NextIndex();
    // NextIndex is used as 1-based, so 3 reads States()[2]. Zero, negative and past-the-end values
    // are turned away before the subtraction and the cast.
    if (next <= 0 || static_cast<std::size_t>(next) > sm->States().size()) return;
    const TutorialState& cur = sm->States()[static_cast<std::size_t>(next - 1)];
    if (!cur.Started()) return;
    // The same index is seen for many ticks while a step runs; comparing with the last entry
    // records it once.
    if (walkSteps_.empty() || walkSteps_.back() != next) {
        walkSteps_.push_back(next);
        if (print_)
            print_("pilot: fte walkthrough step " + std::to_string(next) + " (" + cur.ObjectId() + ")");
    }
    if (!cur.Ended()) {
        Tap(TutorialFrameLogic::ID, "ClickArea");
        return;
    }
    // The chest's cards past the walkthrough's two are the player's to flip.
    if (cur.ObjectId() == "chest_flip_1") Tap(OpenChestFrameLogic::FRAME_ID, "bottom_btns/flip_all_cards");
}

// Returns to the home panel by whichever back button fits the panel on top, and judges arrival by
// the top frame's ID rather than by the tap having worked.
void FtePilot::TickBackHome(double now) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    const orn::GUIFrame* top = fm != nullptr ? fm->GetTopFrameInReady("ui_panel") : nullptr;
    if (top == nullptr || !top->FrameInfo()) return;
    if (top->FrameInfo()->ID == HomePopupController::HOME_FRAME_ID) {
        step_ = Step::HomePopups;
        return;
    }
    // Once, and again only when the screen has not moved on a while later (a tap a block swallowed).
    static constexpr double RETAP_SECONDS = 2.0;
    // A negative backTappedAt_ means nothing has been tapped yet, so the first tap goes out at
    // once. After a tap at 10.0 s the next is allowed from 12.0 s.
    if (backTappedAt_ >= 0 && now - backTappedAt_ < RETAP_SECONDS) return;
    // The walkthrough's last tap takes the player from the garage to the match room: its own back leaves
    // the group (a member in it asks first), any other panel has the top bar's.
    const bool room = top->FrameInfo()->ID == RoomView::MATCH_ROOM_FRAME_ID;
    // In the room the confirm button is tried before the back button, since an open dialog is what
    // the earlier back press led to: back at 10.0 s, Confirm at 12.0 s at the earliest. The
    // short-circuit allows one press per tick, and the time is stored only if one succeeded.
    if ((room && (Tap(CommonDialogLogic::RES_ID, "BottomButtons/Confirm") ||
                  Tap(RoomView::MATCH_ROOM_FRAME_ID, "back_button"))) ||
        (!room && Tap(HomeView::TOP_BAR_FRAME_ID, "container/back_button")))
        backTappedAt_ = now;
}

// Closes each mail popup as it becomes ready and finishes when none is on show, queued or about to
// open.
void FtePilot::TickHomePopups() {
    using Popup = SysMailPopupFrameLogic;
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    const orn::GUIFrame* f = fm != nullptr ? fm->GetFrame(Popup::ID) : nullptr;
    const bool gone = f == nullptr || f->State() == orn::GUIFrame::FrameState::Closed ||
                      f->State() == orn::GUIFrame::FrameState::Hide;
    // Forgetting the mail only once its frame has gone lets the next popup be counted, while a
    // popup that stays ready over several ticks is counted once.
    if (gone) popupOpen_.clear();
    if (f != nullptr && f->State() == orn::GUIFrame::FrameState::Ready) {
        if (const auto* popup = dynamic_cast<const Popup*>(f->Logic());
            popup != nullptr && popupOpen_.empty()) {
            popupOpen_ = popup->Data().setid();
            popupsSeen_ += (popupsSeen_.empty() ? "" : ", ") + popupOpen_;
            ++popupsSeenCount_;
        }
        // Repeated every tick the frame is still Ready, apart from the ticks that release the
        // finger, until the popup closes.
        Tap(Popup::ID, "Title/CloseButton");
        return;
    }
    const auto* popups = seams::FirstController<HomePopupController>();
    // An empty queue is not enough, since an opened popup may not have been ready yet. The opened
    // count must match those seen: with openedBefore_ 1 and 3 opened in total, the pilot waits
    // until it has seen 2.
    if (popups == nullptr || !gone || !popups->Items().empty() || frames::WaitingOpens() > 0 ||
        popups->PopedItems().size() - openedBefore_ != popupsSeenCount_)
        return;
    step_ = Step::Done;
    if (print_)
        print_("pilot: fte home popups " + (popupsSeen_.empty() ? std::string("none") : popupsSeen_) +
               " opened after the walkthrough; " + std::to_string(popups->PopedItems().size()) + " opened, " +
               std::to_string(popups->Items().size()) + " waiting");
}

// Prints nothing without a model, so the line's absence is not the same as three times false.
void FtePilot::PrintTutorials() {
    const TutorialModel* m = Tutorials();
    if (print_ == nullptr || m == nullptr) return;
    print_(std::string("fte: fte_avatar=") + Bool(m->IsTutorialFinished(TutorialModel::FTE_AVATAR)) +
           " fte_battle=" + Bool(m->IsTutorialFinished(TutorialModel::FTE_BATTLE)) +
           " fte_unlock_tank=" + Bool(m->IsTutorialFinished(TutorialModel::FTE_UNLOCK_TANK)) + "; records " +
           std::to_string(RecordsSent()));
}

// Gives 0 also when there is no tutorial controller.
int FtePilot::RecordsSent() {
    const auto* c = seams::FirstController<TutorialController>();
    return c != nullptr ? c->RecordsSent() : 0;
}

} // namespace skarn
