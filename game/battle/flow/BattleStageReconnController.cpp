/*
 * Loads an overlay frame at start, polls a flag from a repeating timer and opens the frame from
 * that poll instead of from Show itself. Show only raises the flag; the tick then adds up frame
 * time, and Hide resets both before closing the frame. The UI and game managers are looked up
 * afresh at each use, and a missing one skips the step that needs it.
 */
#include "game/battle/flow/BattleStageReconnController.h"

#include <any>
#include <string>
#include <string_view>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/config/AppDef.h"
#include "game/ui/FrameClose.h"
#include "game/ui/LoadingFrameLogic.h"
#include "platform/engine/time/Time.h"

namespace skarn {

namespace {

orn::GUIFrameMgr* Frames() {
    orn::GUIMgr* gui = orn::GUIMgr::Instance();
    return gui != nullptr ? &gui->GUIFrameMgr() : nullptr;
}

void Emit(std::string_view name, std::any body = {}) {
    orn::App* app = orn::App::Instance();
    if (orn::GameMgr* gm = app != nullptr ? app->GetGameMgr() : nullptr)
        gm->EventMgr().EmitEvent(orn::GeneralEvent(std::string(name), std::move(body)));
}

} // namespace

void BattleStageReconnController::OnStart() {
    // Loads only when no frame has this id yet, so starting again reuses the loaded one.
    if (orn::GUIFrameMgr* f = Frames(); f != nullptr && f->GetFrame(RES_ID) == nullptr)
        f->Load(ReconnStageFrameLogic::MakeInfo());
    timer_ = orn::CoroutineMgr::SetInterval(orn::SafeAction::Wrap<>(this, [this] { CheckShowTimer(); }),
                                            AppDef::TargetFrameTime);
}

void BattleStageReconnController::OnDestroy() {
    // The timer goes first, so no later tick asks for the frame that is destroyed next.
    orn::CoroutineMgr::ClearInterval(timer_);
    if (orn::GUIFrameMgr* f = Frames()) f->Destroy(RES_ID, nullptr, true);
}

bool BattleStageReconnController::IsReady() const {
    orn::GUIFrameMgr* f = Frames();
    orn::GUIFrame* frame = f != nullptr ? f->GetFrame(RES_ID) : nullptr;
    return frame != nullptr && frame->IsRootLoaded();
}

ReconnStageFrameLogic* BattleStageReconnController::StageReconnFrameLogic() const {
    orn::GUIFrameMgr* f = Frames();
    orn::GUIFrame* frame = f != nullptr ? f->GetFrame(RES_ID) : nullptr;
    // Null both when the frame is missing and when its logic is of another type.
    return frame != nullptr ? dynamic_cast<ReconnStageFrameLogic*>(frame->Logic()) : nullptr;
}

void BattleStageReconnController::Show() {
    show = true;
}

void BattleStageReconnController::Hide() {
    show = false;
    showTimer = 0;
    Emit(orn::GameGeneralEvents::HIDE_DARK_CORNER);
    // Every match log-in hides it, the first one included, when it was never shown.
    frames::CloseIfShown(RES_ID);
}

void BattleStageReconnController::CheckShowTimer() {
    if (show) showTimer += eng::Time::deltaTime();
    // The comparison is strict: with SHOW_TIME at 0, a delta of 0.016 opens the frame on that
    // tick, while a delta of 0 keeps waiting. Clearing the flag and the sum makes the next tick
    // fail this test, so one Show opens it once.
    if (showTimer > SHOW_TIME) {
        show = false;
        showTimer = 0;
        Emit(orn::GameGeneralEvents::SHOW_DARK_CORNER, true);
        Emit(orn::GameGeneralEvents::HIDE_RED_CORNER);
        if (orn::GUIFrameMgr* f = Frames()) f->Open(RES_ID);
    }
}

} // namespace skarn
