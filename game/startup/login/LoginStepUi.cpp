/*
 * Gives the log-in steps one place to build and open frames, drive the status line and look up the
 * language and the models. ShowError and ShowFatal go through OpenFrame and set the dialog's
 * content from its shown callback. Without a GUI manager or a screen, the open and status calls
 * return quietly.
 */
#include "game/startup/login/LoginStepUi.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/NetHooks.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/text/Localization.h"
#include "game/config/LoginModel.h"
#include "game/social/user/UserModel.h"
#include "game/startup/login/LoginDialogs.h"
#include "game/startup/login/LoginFrameLogic.h"
#include "game/startup/login/LoginSubStateSharedProps.h"

namespace skarn::loginstep {
namespace {

// Yields null when the app, the game manager or the model is missing, and also when the model
// under that id has another type; each case logs the same warning.
template <class T> T* FindModel(std::string_view id) {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    T* m = gm ? dynamic_cast<T*>(gm->GetModel(id)) : nullptr;
    if (m == nullptr) orn::Logger::LogWarning("model not registered: {0}", id);
    return m;
}

} // namespace

std::shared_ptr<orn::GUIFrameInfo> MakeFrame(const char* id, const char* layer,
                                             std::shared_ptr<orn::GUIFrameLogic> logic) {
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = id;
    // Without a GUI manager the descriptor is still returned, with its layer left at the default.
    if (orn::GUIMgr* gui = orn::GUIMgr::Instance()) info->Layer = gui->GUIFrameMgr().GetGUIFrameLayer(layer);
    info->Logic = std::move(logic);
    info->ClosedType = orn::GUIFrameClosedType::Destroy;
    info->BackwardForbidden = true;
    return info;
}

void OpenFrame(const std::shared_ptr<orn::GUIFrameInfo>& info, std::function<void()> shown) {
    orn::GUIMgr* gui = orn::GUIMgr::Instance();
    if (!info || gui == nullptr) return;
    gui->GUIFrameMgr().Open(info, std::move(shown));
}

void ShowStatus(LoginSubStateSharedProps* p, std::string_view textId) {
    LoginFrameLogic* l = p ? p->FrameLogic.get() : nullptr;
    // The bag may exist before its frame logic does, so both are tested.
    if (l == nullptr) return;
    l->SetStatus(orn::Localization::GetLocString(textId));
    l->ShowLoopProgerss();
}

void HideStatus(LoginSubStateSharedProps* p) {
    if (LoginFrameLogic* l = p ? p->FrameLogic.get() : nullptr) l->HideProgressStatus();
}

void ShowError(LoginSubStateSharedProps* p, std::int32_t code) {
    if (p == nullptr) return;
    std::shared_ptr<orn::GUIFrameInfo> info = p->ErrorDialog;
    // Capturing the descriptor by value keeps it and its logic alive until the callback runs.
    // OpenFrame drops a null descriptor, so the callback can dereference it without a test.
    OpenFrame(info, [info, code] {
        if (auto* l = dynamic_cast<LoginErrorFrameLogic*>(info->Logic.get())) l->SetErrorCode(code);
    });
}

void ShowFatal(const std::shared_ptr<orn::GUIFrameInfo>& info, bool banned) {
    OpenFrame(info, [info, banned] {
        // The cast limits this to descriptors that carry the fatal logic; a frame with other logic
        // still opens but gets no texts.
        auto* l = dynamic_cast<LoginFatalFrameLogic*>(info->Logic.get());
        if (l == nullptr) return;
        if (banned)
            l->SetBanned();
        else
            l->SetKickedOut();
    });
}

std::string CurLanguage() { return orn::NetHooks::Localiser().GetCurLanguage(); }

LoginModel* FindLoginModel() { return FindModel<LoginModel>(LoginModel::MODEL_ID); }
UserModel* FindUserModel() { return FindModel<UserModel>(UserModel::MODEL_ID); }

} // namespace skarn::loginstep
