#pragma once
// The log-in dialogs: retry after a failed step ("ui_login_error"), quit-only for fatal errors, bans and
// kick-outs ("ui_login_fatal"), and maintenance with the time until it ends ("ui_login_maintenance").
// - Main thread only. Each binds its widgets when its frame's root has loaded; the setters are called from
//   the open callback, so the widgets are bound by then. Button handlers are bound weakly to the logic.
#include <cstdint>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class Text;
} // namespace eng

namespace skarn {

class LoginDialogLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    void OnRootLoaded(const std::string& name, std::int32_t err) override;

protected:
    // Called once the texts and the confirm button are bound.
    virtual void OnConfirm() = 0;
    void SetTexts(const std::string& title, const std::string& content, const std::string& remark);
    void CloseSelf(std::function<void()> then);

    eng::Weak<eng::Text> txtTitle_;
    eng::Weak<eng::Text> txtContent_;
    eng::Weak<eng::Text> txtRemark_;
    eng::Weak<eng::Button> btnConfirm_;
};

// Retry: closes the dialog, then starts the log-in's current sub-state again.
class LoginErrorFrameLogic : public LoginDialogLogic {
public:
    static constexpr const char* RES_ID = "ui_login_error";
    void SetErrorCode(std::int32_t errCode);

protected:
    void OnConfirm() override;
};

// Quit only: closes the dialog, then exits the application.
class LoginFatalFrameLogic : public LoginDialogLogic {
public:
    static constexpr const char* RES_ID = "ui_login_fatal";
    void SetFatal();
    void SetBanned();
    void SetKickedOut();
    // Forbids further connections of the stage, chat and push services (each only if registered).
    static void Disconnect();
    void OnGUI() override {}

protected:
    void OnConfirm() override;
};

class LoginMaintenanceFrameLogic : public LoginDialogLogic {
public:
    static constexpr const char* RES_ID = "ui_login_maintenance";
    // An empty msg keeps the template's text; endAt is in seconds since the Unix epoch.
    void SetMessage(const std::string& msg, std::int64_t endAt);

protected:
    void OnConfirm() override;
};

// Starts the active log-in's current sub-state again; nothing when there is none.
void RestartCurrentLoginSubState();

} // namespace skarn
