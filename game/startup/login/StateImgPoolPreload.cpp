/*
 * Preloads the home images and shows how many are done. Start launches the load, the completion
 * callback merely sets a flag, and Update reads that flag, so the chain advances from the update
 * loop and not from inside the preloader.
 */
#include "game/startup/login/StateImgPoolPreload.h"

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/ToText.h"
#include "game/startup/login/LoginFrameLogic.h"
#include "game/startup/login/LoginStatus.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"

namespace skarn {

void StateImgPoolPreload::Start() {
    LoginSubState::Start();
    loadStarted = false;
    loadEnded = false;
    LoginSubStateSharedProps* p = Props();
    statusText = loginstatus::Loc("ID_LOGIN_STATUS_PRELOAD_IMG_POOL");
    if (LoginFrameLogic* logic = p ? p->FrameLogic.get() : nullptr) {
        logic->SetStatus(statusText);
        logic->ShowProgress();
    }
    // Cleared before the call, because a completion that arrived during it would otherwise be
    // erased and the step would wait forever.
    finished = false;
    // The error value is not looked at: a list with errors still completes the step.
    preloader.PreloadHomeImgList(orn::SafeAction::Wrap<int>(this, [this](int) { finished = true; }));
    loadStarted = true;
}

void StateImgPoolPreload::Update() {
    // loadEnded makes the hand-over happen once per Start, even if further updates follow.
    if (!loadStarted || loadEnded) return;
    UpdateProgress();
    UpdateStatus();
    if (finished) {
        loadEnded = true;
        if (LoginSubStateManager* m = Manager()) m->NextState();
    }
}

void StateImgPoolPreload::UpdateProgress() {
    LoginSubStateSharedProps* p = Props();
    LoginFrameLogic* logic = p ? p->FrameLogic.get() : nullptr;
    if (logic == nullptr) return;
    // The total can still be 0, and the test avoids dividing by it: 3 of 12 gives 0.25, 0 of 0
    // gives 0.
    const int total = preloader.HomeImgTotalCount();
    logic->UpdateProgress(
        total >= 1 ? static_cast<float>(preloader.HomeImgFinishCount()) / static_cast<float>(total) : 0.0f);
}

void StateImgPoolPreload::UpdateStatus() {
    const int total = preloader.HomeImgTotalCount();
    // No counter is shown until a total is known, which avoids a "0/0" text.
    if (total < 1) return;
    LoginSubStateSharedProps* p = Props();
    loginstatus::SetStatusIfChanged(p ? p->FrameLogic.get() : nullptr,
                                    statusText + " " + orn::ToText(preloader.HomeImgFinishCount()) + "/" +
                                        orn::ToText(total));
}

void StateImgPoolPreload::Stop() {
    LoginSubState::Stop();
    LoginSubStateSharedProps* p = Props();
    if (LoginFrameLogic* logic = p ? p->FrameLogic.get() : nullptr) logic->HideProgressStatus();
}

} // namespace skarn
