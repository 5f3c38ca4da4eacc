/*
 * Fills the shared bag with the log-in frame logic and two ready-made dialog descriptors, which
 * the steps later open and address through their logic. Init must run before a step uses them,
 * since until then the three pointers are null.
 */
#include "game/startup/login/LoginSubStateSharedProps.h"

#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/startup/login/LoginDialogs.h"
#include "game/startup/login/LoginFrameLogic.h"

namespace skarn {
namespace {

std::shared_ptr<orn::GUIFrameInfo> Dialog(const char* id, std::shared_ptr<orn::GUIFrameLogic> logic) {
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = id;
    if (orn::GUIMgr* gui = orn::GUIMgr::Instance()) info->Layer = gui->GUIFrameMgr().GetGUIFrameLayer("ui_dialog");
    info->Logic = std::move(logic);
    info->ClosedType = orn::GUIFrameClosedType::Destroy;
    info->BackwardForbidden = true;
    return info;
}

} // namespace

void LoginSubStateSharedProps::Init() {
    // Calling Init again replaces all three objects, while holders of the earlier ones keep those.
    FrameLogic = std::make_shared<LoginFrameLogic>();
    ErrorDialog = Dialog(LoginErrorFrameLogic::RES_ID, std::make_shared<LoginErrorFrameLogic>());
    FatalDialog = Dialog(LoginFatalFrameLogic::RES_ID, std::make_shared<LoginFatalFrameLogic>());
}

} // namespace skarn
