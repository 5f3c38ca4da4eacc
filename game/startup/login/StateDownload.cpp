/*
 * Swaps the start-up screen for the log-in frame and then runs the tracked pre-download. Init
 * describes the frame, Start opens it, and the download begins in the open callback, so the
 * progress display has a frame to draw on. From then on Update passes the downloader to the shared
 * step object, which does the tracking.
 */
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
    // Clears the progress of an earlier run before the frame opens, since Update may be called
    // while the opening is still pending.
    step.Reset();
    orn::GUIMgr* gui = orn::GUIMgr::Instance();
    if (gui == nullptr || loginFrame == nullptr) return;
    gui->GUIFrameMgr().Open(loginFrame, orn::SafeAction::Wrap<>(this, [this] { prepareUI(); }));
}

void StateDownload::prepareUI() {
    orn::App* app = orn::App::Instance();
    if (auto* http = app ? dynamic_cast<orn::HttpMgr*>(app->GetHttpMgr()) : nullptr) {
        // The custom handler writes to the start-up screen destroyed just below, so it is removed
        // first.
        if (auto* mf = http->Router().GetFilter<orn::MaintenanceFilter>()) mf->RemoveCustomErrorHandler();
    }
    LoginSubStateSharedProps* p = Props();
    if (p != nullptr) {
        if (eng::SceneObject* loading = p->Loading.Get()) eng::Destroy(loading);
    }
    step.Show(p, loginstatus::Loc("ID_LOGIN_STATUS_DOWNLOAD"));
    // Without shared properties the downloader gets an empty image list instead of reading through
    // a null pointer.
    downloader.Start(p ? p->PreloadImages : std::vector<std::string>{});
    step.Begin();
}

void StateDownload::Update() {
    step.Update(*this, downloader);
}

void StateDownload::UpdateProgress() {
    step.UpdateProgress(Props(), downloader);
}

void StateDownload::UpdateStatus() {
    step.UpdateStatus(Props(), downloader);
}

void StateDownload::Stop() {
    LoginSubState::Stop();
    TrackedAssetStep::Hide(Props());
}

} // namespace skarn
