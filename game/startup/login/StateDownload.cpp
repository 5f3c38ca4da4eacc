#include "game/startup/login/StateDownload.h"

#include "framework/core/app/App.h"
#include "framework/core/app/SafeAction.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/MaintenanceFilter.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/startup/login/LoginFrameLogic.h"
#include "game/startup/login/LoginStatus.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

void StateDownload::Init() {
    loginFrame = std::make_shared<orn::GUIFrameInfo>();
    loginFrame->ID = "ui_login";
    if (orn::GUIMgr* gui = orn::GUIMgr::Instance())
        loginFrame->Layer = gui->GUIFrameMgr().GetGUIFrameLayer("ui_panel");
    loginFrame->ClosedType = orn::GUIFrameClosedType::Destroy;
    loginFrame->BackwardForbidden = true;
    if (LoginSubStateSharedProps* p = Props()) loginFrame->Logic = p->FrameLogic;
}

void StateDownload::Start() {
    LoginSubState::Start();
    downloadStarted = false;
    downloadEnded = false;
    orn::GUIMgr* gui = orn::GUIMgr::Instance();
    if (gui == nullptr || loginFrame == nullptr) return;
    gui->GUIFrameMgr().Open(loginFrame, orn::SafeAction::Wrap<>(this, [this] { prepareUI(); }));
}

void StateDownload::prepareUI() {
    orn::App* app = orn::App::Instance();
    if (auto* http = app ? dynamic_cast<orn::HttpMgr*>(app->GetHttpMgr()) : nullptr) {
        if (auto* mf = http->Router().GetFilter<orn::MaintenanceFilter>()) mf->RemoveCustomErrorHandler();
    }
    LoginSubStateSharedProps* p = Props();
    if (p != nullptr) {
        if (eng::SceneObject* loading = p->Loading.Get()) eng::Destroy(loading);
    }
    LoginFrameLogic* logic = p ? p->FrameLogic.get() : nullptr;
    statusText = loginstatus::Loc("ID_LOGIN_STATUS_DOWNLOAD");
    if (logic != nullptr) {
        logic->SetStatus(statusText);
        logic->ShowProgress();
    }
    downloader.Start(p ? p->PreloadImages : std::vector<std::string>{});
    downloadStarted = true;
}

void StateDownload::Update() {
    if (!downloadStarted || downloadEnded) return;
    downloader.Update();
    UpdateProgress();
    UpdateStatus();
    if (downloader.Status() == AssetPreTracker::ST_FAILED) {
        downloadEnded = true;
        loginstatus::OpenFatalDialog(Props());
    } else if (downloader.Finished()) {
        downloadEnded = true;
        if (LoginSubStateManager* m = Manager()) m->NextState();
    }
}

void StateDownload::UpdateProgress() {
    LoginSubStateSharedProps* p = Props();
    if (LoginFrameLogic* logic = p ? p->FrameLogic.get() : nullptr)
        logic->UpdateProgress(downloader.Progress());
}

void StateDownload::UpdateStatus() {
    LoginSubStateSharedProps* p = Props();
    loginstatus::SetStatusIfChanged(
        p ? p->FrameLogic.get() : nullptr,
        loginstatus::WithByteCounter(statusText, downloader.FinishedLength(), downloader.TotalLength()));
}

void StateDownload::Stop() {
    LoginSubState::Stop();
    LoginSubStateSharedProps* p = Props();
    if (LoginFrameLogic* logic = p ? p->FrameLogic.get() : nullptr) logic->HideProgressStatus();
}

} // namespace skarn
