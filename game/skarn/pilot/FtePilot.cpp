#include "game/skarn/pilot/FtePilot.h"

#include <utility>

#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/skarn/pilot/QuickMatchPilot.h"
#include "game/tutorial/TutorialChooseAvatarFrameLogic.h"
#include "game/tutorial/TutorialController.h"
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

orn::GUIFrame* AvatarFrame() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm != nullptr ? fm->GetFrame(Avatar::ID) : nullptr;
    return f != nullptr && f->State() == orn::GUIFrame::FrameState::Ready ? f : nullptr;
}

Avatar* AvatarLogic() {
    orn::GUIFrame* f = AvatarFrame();
    return f != nullptr ? dynamic_cast<Avatar*>(f->Logic()) : nullptr;
}

} // namespace

FtePilot::FtePilot(Print print) : print_(std::move(print)) {}

FtePilot::~FtePilot() {
    eng::Host* host = eng::Host::CurrentOrNull();
    if (host != nullptr && eng::TouchDriver::Of(*host).IsDown(FINGER))
        eng::TouchDriver::Of(*host).Release(FINGER);
}

bool FtePilot::Tap(const char* path) {
    eng::Host* host = eng::Host::CurrentOrNull();
    orn::GUIFrame* f = AvatarFrame();
    eng::SceneObject* button = f != nullptr ? ui::FindObj(f->Root(), path) : nullptr;
    if (host == nullptr || button == nullptr || !button->activeInHierarchy()) return false;
    if (!eng::TouchDriver::Of(*host).Press(FINGER, QuickMatchPilot::ScreenOf(*button->transform()))) return false;
    releasePending_ = true;
    return true;
}

void FtePilot::Tick(double) {
    if (releasePending_) {
        if (eng::Host* host = eng::Host::CurrentOrNull()) eng::TouchDriver::Of(*host).Release(FINGER);
        releasePending_ = false;
        return;
    }
    Avatar* logic = AvatarLogic();
    switch (step_) {
    case Step::WaitAvatar:
        // Both models stand: a turn animates only then.
        if (logic != nullptr && logic->AvatarModels().size() == logic->AvatarsToChoose().size())
            step_ = Step::TurnRight;
        break;
    case Step::TurnRight:
        if (logic != nullptr && Tap("right_btn")) step_ = Step::Turning;
        break;
    case Step::Turning:
        if (logic != nullptr && !logic->IsRotating() && logic->CurAvatarIndex() == 1) step_ = Step::PressOk;
        break;
    case Step::PressOk:
        if (logic == nullptr || !Tap("ok_btn")) break;
        chosen_ = logic->AvatarsToChoose()[static_cast<std::size_t>(logic->CurAvatarIndex())];
        step_ = Step::Chosen;
        if (print_) print_("pilot: fte avatar (right, OK " + chosen_ + ")");
        break;
    case Step::Chosen:
        if (auto* ctl = seams::FirstController<TutorialController>();
            ctl != nullptr && ctl->CurState() == TutorialController::TutorialState::FinishTutorial) {
            step_ = Step::FirstChestClosed;
            if (print_) print_("pilot: fte first chest closed");
        }
        break;
    case Step::FirstChestClosed:
        break;
    }
}

} // namespace skarn
