#include "game/startup/login/StatePreload.h"

#include "framework/core/app/App.h"
#include "framework/res/bundles/ResMgr.h"
#include "game/startup/login/LoginFrameLogic.h"
#include "game/startup/login/LoginStatus.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"

namespace skarn {

void StatePreload::Start() {
    LoginSubState::Start();
    loadStarted = false;
    loadEnded = false;
    orn::App* app = orn::App::Instance();
    auto* res = app ? dynamic_cast<orn::ResMgr*>(app->GetResMgr()) : nullptr;
    if (res == nullptr || !res->Loader().CacheStreamRes) {
        if (LoginSubStateManager* m = Manager()) m->NextState();
        return;
    }
    LoginSubStateSharedProps* p = Props();
    statusText = loginstatus::Loc("ID_LOGIN_STATUS_DECOMPRESS_ASSETS");
    if (LoginFrameLogic* logic = p ? p->FrameLogic.get() : nullptr) {
        logic->SetStatus(statusText);
        logic->ShowProgress();
    }
    preloader.Start();
    loadStarted = true;
}

void StatePreload::Update() {
    if (!loadStarted || loadEnded) return;
    preloader.Update();
    UpdateProgress();
    UpdateStatus();
    if (preloader.Status() == AssetPreTracker::ST_FAILED) {
        loadEnded = true;
        loginstatus::OpenFatalDialog(Props());
    } else if (preloader.Finished()) {
        loadEnded = true;
        if (LoginSubStateManager* m = Manager()) m->NextState();
    }
}

void StatePreload::UpdateProgress() {
    LoginSubStateSharedProps* p = Props();
    if (LoginFrameLogic* logic = p ? p->FrameLogic.get() : nullptr)
        logic->UpdateProgress(preloader.Progress());
}

void StatePreload::UpdateStatus() {
    LoginSubStateSharedProps* p = Props();
    loginstatus::SetStatusIfChanged(
        p ? p->FrameLogic.get() : nullptr,
        loginstatus::WithByteCounter(statusText, preloader.FinishedLength(), preloader.TotalLength()));
}

void StatePreload::Stop() {
    LoginSubState::Stop();
    LoginSubStateSharedProps* p = Props();
    if (LoginFrameLogic* logic = p ? p->FrameLogic.get() : nullptr) logic->HideProgressStatus();
}

} // namespace skarn
