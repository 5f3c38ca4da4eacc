/*
 * Builds the byte-counter text for the log-in status line, writes that line to the screen logic
 * and opens the shared fatal dialog. The functions keep no state of their own: they work on the
 * screen logic or property bag passed in, and the dialog is filled in a callback after opening.
 */
#include "game/startup/login/LoginStatus.h"

#include <memory>

#include "framework/core/serial/NumberFormat.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/text/Localization.h"
#include "game/startup/login/LoginDialogs.h"
#include "game/startup/login/LoginFrameLogic.h"
#include "game/startup/login/LoginSubStateSharedProps.h"

namespace skarn::loginstatus {

std::string WithByteCounter(std::string_view status, std::int64_t finished, std::int64_t total) {
    // The total alone picks the unit, so both numbers share it: 524288 of 2097152 gives
    // "(0.5/2.0M)", while a total of exactly 1048576 still counts in K.
    const bool mb = static_cast<double>(total) > MB;
    const double unit = mb ? MB : KB;
    std::string out(status);
    out += " (";
    orn::AppendWithSpec(out, static_cast<double>(finished) / unit, "0.0");
    out += '/';
    orn::AppendWithSpec(out, static_cast<double>(total) / unit, "0.0");
    out += mb ? "M)" : "K)";
    return out;
}

bool SetStatusIfChanged(LoginFrameLogic* logic, const std::string& status) {
    if (logic == nullptr || logic->GetStatus() == status) return false;
    logic->SetStatus(status);
    return true;
}

std::string Loc(std::string_view id) {
    return orn::Localization::GetLocString(id);
}

void OpenFatalDialog(LoginSubStateSharedProps* props) {
    orn::GUIMgr* gui = orn::GUIMgr::Instance();
    if (props == nullptr || props->FatalDialog == nullptr || gui == nullptr) return;
    // Held weakly, so the pending callback does not keep the dialog's logic alive and does nothing
    // if it has gone.
    std::weak_ptr<orn::GUIFrameLogic> logic = props->FatalDialog->Logic;
    gui->GUIFrameMgr().Open(props->FatalDialog, [logic] {
        if (auto l = std::dynamic_pointer_cast<LoginFatalFrameLogic>(logic.lock())) l->SetFatal();
    });
}

} // namespace skarn::loginstatus
