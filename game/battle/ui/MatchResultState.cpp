/*
 * Carries the flow from the end of a match to the home state. Preload has the view load its frames
 * and then looks at the result frame at the end of each frame until it can answer its handler.
 * OnStart takes the match's data from BattleModel before the screen opens, and OnEnd stops the
 * polling before the frames close. While the state is active, PreloadHomeState readies the next
 * state and reports back to the view.
 */
#include "game/battle/ui/MatchResultState.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/ui/MatchResultView.h"
#include "game/ui/UiSeams.h"

namespace skarn {
namespace {

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetGameMgr() : nullptr;
}

MatchResultView* View() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetView<MatchResultView>() : nullptr;
}

void CollectGarbage() {
    if (IGarbageCollector* gc = seams::GarbageCollector()) gc->GC();
}

} // namespace

MatchResultState::~MatchResultState() {
    orn::CoroutineMgr::ClearTimeout(poll_);
}

void MatchResultState::Preload(const PreloadHandler& handler) {
    orn::CoroutineMgr::ClearTimeout(poll_);
    if (MatchResultView* view = View()) view->LoadFrames(false);
    Poll(handler, 0);
}

void MatchResultState::Poll(const PreloadHandler& handler, int counter) {
    // The handler is captured by copy because the poll runs after the caller's reference may be
    // gone. poll_ is overwritten on every round, so ClearTimeout reaches the newest one.
    poll_ = orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [this, handler, counter] {
        orn::GUIFrameMgr* fm = seams::FrameMgr();
        orn::GUIFrame* frame = fm ? fm->GetFrame(RES_ID) : nullptr;
        if (frame != nullptr && frame->State() == orn::GUIFrame::FrameState::Loaded) {
            orn::Logger::LogMsg("frame is loaded");
            if (handler) handler(this, true);
            return;
        }
        // Only an unknown frame is given up on; one that is known but not yet Loaded is polled
        // without limit. With MISSING_FRAMES at 2 the counter runs 0, 1, 2, so the third look
        // reports the failure.
        if (frame == nullptr && counter >= MISSING_FRAMES) {
            orn::Logger::LogMsg("frame is missing");
            if (handler) handler(this, false);
            return;
        }
        Poll(handler, counter + 1);
    }));
}

void MatchResultState::OnStart() {
    ++starts_;
    if (orn::GameMgr* gm = Gm()) {
        if (auto* m = gm->GetModel<BattleModel>()) {
            // Without a game manager or model the three fields keep what an earlier start left in
            // them.
            result_ = m->MatchResult;
            rewards_ = m->MatchRewards;
            image_ = m->BattleScreenSnapshot;
        }
    }
    CollectGarbage();
    if (MatchResultView* view = View()) view->OpenMatchResultFrame();
}

void MatchResultState::OnEnd() {
    orn::CoroutineMgr::ClearTimeout(poll_);
    if (MatchResultView* view = View()) view->CloseFrames();
    CollectGarbage();
}

void MatchResultState::PreloadHomeState() {
    // One handler for every preload, made on first use; it reaches the view afresh each time.
    static const PreloadHandler onHome = [](orn::State*, bool ok) {
        if (!ok) orn::Logger::LogError("HomeState Preload failed");
        if (MatchResultView* view = View()) view->OnNextStateReady();
    };
    orn::GameMgr* gm = Gm();
    orn::State* home = gm ? gm->GetState("HomeState") : nullptr;
    if (home == nullptr) {
        // The handler does not use its state argument, so null is fine here. Calling it directly
        // lets the view leave its loading status even when there is no home state to preload.
        onHome(nullptr, false);
        return;
    }
    home->Preload(onHome);
}

} // namespace skarn
