/*
 * Drives the log-in dialogs from their texts to the effect of their confirm button. A shared base
 * binds the widgets once the frame's root has loaded, and the setters then fill them with
 * localised text. A tap goes through CloseSelf, which hands the dialog's follow-up to the frame
 * manager, so the follow-up must not rely on the dialog still existing. Retry and maintenance
 * restart the current sub-state, while the fatal dialog exits the application.
 */
#include "game/startup/login/LoginDialogs.h"

#include <string_view>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/ToText.h"
#include "framework/core/time/SysTimeUtil.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/text/Localization.h"
#include "game/config/IConnectionService.h"
#include "game/startup/login/LoginState.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

std::string Loc(std::string_view id) { return orn::Localization::GetLocString(id); }

// Turns each argument into text first, so numbers and already formatted strings can be mixed.
// Needs at least one argument, because C++ has no empty arrays.
template <typename... A> std::string LocFormat(std::string_view id, const A&... args) {
    const std::string values[] = {orn::ToText(args)...};
    return orn::Localization::GetLocFormatString(id, values);
}

LoginState* RegisteredLoginState() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? gm->GetState<LoginState>() : nullptr;
}

// The cast gives null both for an absent service and for one that is not an IConnectionService, so
// either is skipped.
void ForbidService(std::string_view id) {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    if (gm == nullptr) return;
    if (auto* c = dynamic_cast<IConnectionService*>(gm->GetService(id))) c->Forbid();
}

} // namespace

// Looks the manager up at the time of the call, so a follow-up that runs after the log-in was
// restarted acts on the new chain and not on the one the dialog was opened for.
void RestartCurrentLoginSubState() {
    LoginState* st = RegisteredLoginState();
    LoginSubStateManager* m = st ? st->StateManager() : nullptr;
    if (m != nullptr) m->ReStart();
}

// After a load error or without a root the weak references stay empty, and the setters then change
// nothing.
void LoginDialogLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    if (err != 0) return;
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (root == nullptr) return;
    txtTitle_ = ui::FindComp<eng::Text>(root, "Title/Text");
    txtContent_ = ui::FindComp<eng::Text>(root, "Body/Content");
    txtRemark_ = ui::FindComp<eng::Text>(root, "Body/Remark");
    btnConfirm_ = ui::FindComp<eng::Button>(root, "BottomButtons/Confirm");
    if (eng::Button* b = btnConfirm_.Get()) b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnConfirm(); }));
}

void LoginDialogLogic::SetTexts(const std::string& title, const std::string& content, const std::string& remark) {
    if (eng::Text* t = txtTitle_.Get()) t->SetText(title);
    if (eng::Text* t = txtContent_.Get()) t->SetText(content);
    if (eng::Text* t = txtRemark_.Get()) t->SetText(remark);
}

// Without a frame or a frame manager there is nothing to close, so the follow-up runs at once and
// the retry or exit is not lost. A frame in any state but Ready drops the call together with its
// follow-up.
void LoginDialogLogic::CloseSelf(std::function<void()> then) {
    orn::GUIFrame* f = Owner();
    orn::GUIMgr* gui = orn::GUIMgr::Instance();
    if (f == nullptr || gui == nullptr) {
        if (then) then();
        return;
    }
    // A second tap in the frame of the first finds the frame closing or destroyed: its step runs once.
    if (!f->FrameInfo() || f->State() != orn::GUIFrame::FrameState::Ready) return;
    // Closing may free this logic; the follow-up runs through the frame manager's callback.
    gui->GUIFrameMgr().Close(f->FrameInfo()->ID, std::move(then), true);
}

// Only -2 selects the network wording; every other code gets the general one. The code itself goes
// into the remark in both cases.
void LoginErrorFrameLogic::SetErrorCode(std::int32_t errCode) {
    const bool network = errCode == -2;
    SetTexts(Loc(network ? "ID_LOGIN_NETWORK_ERROR_TITLE" : "ID_LOGIN_ERROR_TITLE"),
             Loc(network ? "ID_LOGIN_NETWORK_ERROR_TEXT" : "ID_LOGIN_ERROR_TEXT"),
             LocFormat("ID_LOGIN_ERROR_CODE", errCode));
}

void LoginErrorFrameLogic::OnConfirm() {
    CloseSelf([] { RestartCurrentLoginSubState(); });
}

// The empty remark overwrites whatever text the template holds there; the other two setters do the
// same.
void LoginFatalFrameLogic::SetFatal() { SetTexts(Loc("ID_LOGIN_FATAL_TITLE"), Loc("ID_LOGIN_FATAL_TEXT"), ""); }

void LoginFatalFrameLogic::SetBanned() { SetTexts(Loc("ID_LOGIN_ERROR_TITLE"), Loc("ID_LOGIN_USER_BANNED"), ""); }

void LoginFatalFrameLogic::SetKickedOut() {
    SetTexts(Loc("ID_COMMON_USER_KICKED_OUT_TITLE"), Loc("ID_COMMON_USER_KICKED_OUT_CONTENT"), "");
}

void LoginFatalFrameLogic::Disconnect() {
    ForbidService("StageService");
    ForbidService("ChatService");
    ForbidService("PushService");
}

// Captures nothing and looks the application up when it runs, since the dialog may be gone by
// then.
void LoginFatalFrameLogic::OnConfirm() {
    CloseSelf([] {
        if (orn::App* app = orn::App::Instance()) app->Exit();
    });
}

void LoginMaintenanceFrameLogic::SetMessage(const std::string& msg, std::int64_t endAt) {
    if (!msg.empty()) {
        if (eng::Text* t = txtContent_.Get()) t->SetText(msg);
    }
    // The difference of two instants: a wall-clock subtraction would be an hour off across a time change.
    const double seconds = static_cast<double>(endAt) - static_cast<double>(orn::SysTimeUtil::GetCurrentTimestamp());
    // Rounds to the nearest minute: 90 s gives 1.5 + 0.5 = 2 minutes, while 29 s gives 0.98, cut
    // to 0. Anything below 1, including an end already past, hides the remark.
    const auto m = static_cast<std::int64_t>(seconds / 60.0 + 0.5);
    eng::Text* remark = txtRemark_.Get();
    if (remark == nullptr) return;
    if (m < 1) {
        remark->sceneObject()->SetActive(false);
        return;
    }
    // The inner call formats hours and minutes, the outer one sets them into the sentence: 135
    // minutes gives 135 / 60 = 2 and 135 % 60 = 15.
    remark->SetText(LocFormat("ID_LOGIN_MAINTENANCE_END_AT", LocFormat("ID_LOGIN_TIMER_FORMAT_H_M", m / 60, m % 60)));
    // An earlier call may have hidden the remark.
    remark->sceneObject()->SetActive(true);
}

void LoginMaintenanceFrameLogic::OnConfirm() {
    orn::Logger::LogMsg("retry");
    CloseSelf([] { RestartCurrentLoginSubState(); });
}

} // namespace skarn
