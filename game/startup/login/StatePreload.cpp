/*
 * Runs the copying of package files into the cache as a log-in step. Start decides whether there
 * is work, and Update then lets the tracked step drive the preloader and, through this sub-state,
 * the display.
 */
#include "game/startup/login/StatePreload.h"

#include "framework/core/app/App.h"
#include "framework/res/bundles/ResMgr.h"
#include "game/startup/login/LoginStatus.h"
#include "game/startup/login/LoginSubStateManager.h"

namespace skarn {

void StatePreload::Start() {
    LoginSubState::Start();
    // Comes before the early return, so a retry also begins with a reset step when it skips the
    // copying.
    step.Reset();
    orn::App* app = orn::App::Instance();
    auto* res = app ? dynamic_cast<orn::ResMgr*>(app->GetResMgr()) : nullptr;
    // A resource manager of another type fails the cast and is treated like one without a cache.
    if (res == nullptr || !res->Loader().CacheStreamRes) {
        if (LoginSubStateManager* m = Manager()) m->NextState();
        return;
    }
    step.Show(Props(), loginstatus::Loc("ID_LOGIN_STATUS_DECOMPRESS_ASSETS"));
    preloader.Start();
    step.Begin();
}

void StatePreload::Update() {
    step.Update(*this, preloader);
}

void StatePreload::UpdateProgress() {
    step.UpdateProgress(Props(), preloader);
}

void StatePreload::UpdateStatus() {
    step.UpdateStatus(Props(), preloader);
}

void StatePreload::Stop() {
    LoginSubState::Stop();
    TrackedAssetStep::Hide(Props());
}

} // namespace skarn
