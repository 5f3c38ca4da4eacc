#pragma once
// The player's continue on the match-result screen, once its continue button is shown: the process tests'
// stand-in for the tap (a quick match quits at its first continue).
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/battle/ui/MatchResultFrameLogic.h"
#include "game/battle/ui/MatchResultView.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn::test {

// True when the press reached the screen.
inline bool PressResultContinue() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm != nullptr ? fm->GetFrame(MatchResultView::RESULT_FRAME) : nullptr;
    auto* screen = f != nullptr ? dynamic_cast<MatchResultFrameLogic*>(f->Logic()) : nullptr;
    if (screen == nullptr || f->Root() == nullptr) return false;
    eng::Transform* btn = f->Root()->transform()->Find("bottom_buttons/continue_button");
    if (btn == nullptr || !btn->sceneObject()->activeInHierarchy()) return false;
    screen->OnContinueClicked();
    return true;
}

} // namespace skarn::test
