/*
 * Walks a new account from the avatar table through the first chest into the tutorial match,
 * pressing the on-screen buttons by touch. Tick is the only driver: it reads step_, looks at what
 * the frame for that step shows, and moves on once the expected state is there, so a frame that is
 * absent or a tap that fails just means another try in a later tick. Tap and Tick share
 * releasePending_: a press in one tick is lifted at the start of the next, which does nothing
 * else. Progress goes out through print_ and, for the road steps, through Road.
 */
#include "game/skarn/pilot/FtePilot.h"

#include <utility>

#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/skarn/pilot/QuickMatchPilot.h"
#include "game/store/ui/OpenChestFrameLogic.h"
#include "game/store/ui/OpenChestRedeemerItem.h"
#include "game/tutorial/TutorialController.h"
#include "game/tutorial/TutorialModel.h"
#include "game/tutorial/ui/TutorialChooseAvatarFrameLogic.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/input/TouchDriver.h"

namespace skarn {
namespace {

using Avatar = TutorialChooseAvatarFrameLogic;
using Chest = OpenChestFrameLogic;

constexpr const char* BATTLE_STATE = "BattleState";

// Null covers a missing manager, a missing frame and a frame in any state but Ready, so callers
// treat all three alike: wait and ask again next tick.
orn::GUIFrame* ReadyFrame(const char* id) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm != nullptr ? fm->GetFrame(id) : nullptr;
    return f != nullptr && f->State() == orn::GUIFrame::FrameState::Ready ? f : nullptr;
}

// The dynamic_cast also gives null when the ready frame carries logic of another type, so callers
// need just one null check.
template <typename Logic> Logic* LogicOf(const char* id) {
    orn::GUIFrame* f = ReadyFrame(id);
    return f != nullptr ? dynamic_cast<Logic*>(f->Logic()) : nullptr;
}

// Counts only cards active in the hierarchy, so empty slots and hidden cards do not reach the
// printed number: five entries with one null and one hidden give 3.
std::size_t ShownCards(const Chest& chest) {
    std::size_t n = 0;
    for (const OpenChestRedeemerItem* card : chest.Cards())
        if (card != nullptr && card->sceneObject()->activeInHierarchy()) ++n;
    return n;
}

std::string FirstBox() {
    const auto* m = seams::FirstModel<TutorialModel>();
    return m != nullptr && m->Box1 ? m->Box1->ID : std::string("none");
}

} // namespace

FtePilot::FtePilot(Print print) : print_(std::move(print)) {}

// The stage's step observer captures this, so it has to go before the pilot does, and a finger
// still down is lifted so that no touch outlives the pilot.
FtePilot::~FtePilot() {
    StopObserving();
    ReleaseAll();
    enterListening_.Unregister();
}

// Called every tick because the game bus may not exist yet when the pilot is created.
void FtePilot::ListenForEnterTutorial() {
    enterListening_.Register({{orn::GameGeneralEvents::ENTER_TUTORIAL, {this, &FtePilot::OnEnterTutorial}}});
}

void FtePilot::OnEnterTutorial(const orn::Event&) {
    // Only the first event reaches the road; repeats are dropped.
    if (enterHeard_) return;
    enterHeard_ = true;
    Road("ENTER_TUTORIAL");
}

bool FtePilot::Tap(const char* frameId, const char* path) {
    eng::Host* host = eng::Host::CurrentOrNull();
    orn::GUIFrame* f = ReadyFrame(frameId);
    eng::SceneObject* button = f != nullptr ? ui::FindObj(f->Root(), path) : nullptr;
    // A hidden button counts as not there, so a step cannot move on by pressing something the
    // player could not see.
    if (host == nullptr || button == nullptr || !button->activeInHierarchy()) return false;
    if (!eng::TouchDriver::Of(*host).Press(FINGER, QuickMatchPilot::ScreenOf(*button->transform())))
        return false;
    // Set only after a press that took hold; a refused press leaves nothing to release and the
    // caller's step unchanged.
    releasePending_ = true;
    return true;
}

void FtePilot::Tick(double now) {
    ListenForEnterTutorial();
    // The release uses up the whole tick, so no step can press FINGER again before it has been
    // lifted. The flag is cleared even without a host, or the pilot would stay in this branch.
    if (releasePending_) {
        if (eng::Host* host = eng::Host::CurrentOrNull()) eng::TouchDriver::Of(*host).Release(FINGER);
        releasePending_ = false;
        return;
    }
    Avatar* logic = LogicOf<Avatar>(Avatar::ID);
    switch (step_) {
    case Step::WaitAvatar:
        // Both models stand: a turn animates only then.
        if (logic != nullptr && logic->AvatarModels().size() == logic->AvatarsToChoose().size())
            step_ = Step::TurnRight;
        break;
    case Step::TurnRight:
        if (logic != nullptr && Tap(Avatar::ID, "right_btn")) step_ = Step::Turning;
        break;
    case Step::Turning:
        // One right turn from index 0 ends at index 1; waiting for the rotation to stop as well
        // keeps OK from being pressed during the turn.
        if (logic != nullptr && !logic->IsRotating() && logic->CurAvatarIndex() == 1) step_ = Step::PressOk;
        break;
    case Step::PressOk:
        if (logic == nullptr || !Tap(Avatar::ID, "ok_btn")) break;
        // Read after the OK press and from the current index, so the reported avatar is the one on
        // show when OK went down.
        chosen_ = logic->AvatarsToChoose()[static_cast<std::size_t>(logic->CurAvatarIndex())];
        step_ = Step::Chosen;
        if (print_) print_("pilot: fte avatar (right, OK " + chosen_ + ")");
        Road("fte avatar (right, OK " + chosen_ + ")");
        break;
    case Step::Chosen:
    case Step::FlipCards:
    case Step::TryCar:
        TickChest();
        break;
    case Step::TutorialAsked:
        if (orn::GameMgr* gm = seams::Gm(); gm != nullptr && gm->GetActiveState().ID() == BATTLE_STATE) {
            step_ = Step::InMatch;
            if (print_) print_("pilot: fte tutorial match");
        }
        break;
    case Step::InMatch:
        // Without SetAfterTutorial the pilot counts as finished at InMatch, and the match is left
        // alone.
        if (afterTutorial_) TickMatch(now);
        break;
    case Step::Result:
        TickResult();
        break;
    case Step::Home:
        TickHome();
        break;
    case Step::Walking:
        TickWalk();
        break;
    case Step::Walkthrough:
        TickBackHome(now);
        break;
    case Step::HomePopups:
        TickHomePopups();
        break;
    case Step::Done:
        break;
    }
}

const char* FtePilot::StepName(Step s) {
    switch (s) {
    case Step::WaitAvatar:
        return "the avatar table";
    case Step::TurnRight:
        return "the right button";
    case Step::Turning:
        return "the end of the turn";
    case Step::PressOk:
        return "the OK button";
    case Step::Chosen:
        return "the first chest";
    case Step::FlipCards:
        return "the first chest's cards";
    case Step::TryCar:
        return "the try-car button";
    case Step::TutorialAsked:
        return "the tutorial match";
    case Step::InMatch:
        return "the tutorial match's end";
    case Step::Result:
        return "the result's continue";
    case Step::Home:
        return "home's walkthrough";
    case Step::Walking:
        return "the walkthrough's end";
    case Step::Walkthrough:
        return "the top bar's back to home after the walkthrough";
    case Step::HomePopups:
        return "the home popups after the walkthrough";
    case Step::Done:
        return "nothing (done)";
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return "?";
}

void FtePilot::TickChest() {
    Chest* chest = LogicOf<Chest>(Chest::FRAME_ID);
    if (chest == nullptr) return;
    // The first sight of the ready chest frame starts the card phase whatever state the show is
    // in, so a show that begins at the cards works too.
    if (step_ == Step::Chosen) step_ = Step::FlipCards;
    switch (chest->CurState()) {
    case Chest::FrameState::State_ShowChest:
        // The press area shows once the chest has landed.
        Tap(Chest::FRAME_ID, "chest_area");
        break;
    case Chest::FrameState::State_DisplayReward:
        Tap(Chest::FRAME_ID, "bottom_btns/flip_all_cards");
        break;
    case Chest::FrameState::State_DisplayRewardFinished:
        // The step change makes the summary a one-time line, while the try_car tap below is
        // repeated until it succeeds. Both can happen in the same tick.
        if (step_ == Step::FlipCards) {
            step_ = Step::TryCar;
            const std::string line =
                "first chest " + FirstBox() + " (" + std::to_string(ShownCards(*chest)) + " cards)";
            if (print_) print_("pilot: fte " + line);
            Road(line);
        }
        if (Tap(Chest::FRAME_ID, "bottom_btns/try_car")) {
            step_ = Step::TutorialAsked;
            if (print_) print_("pilot: fte try car");
            Road("try car");
        }
        break;
    default:
        break;
    }
}

} // namespace skarn
