/*
 * Resolves the features and managers that shared screens call. Feature lookups go through the
 * first-match helpers by interface type, while the frame, bus and router getters walk down from a
 * singleton and stop with null at the first missing link. Nothing is cached here, so each call
 * reflects what is registered at that moment.
 */
#include "game/ui/UiSeams.h"

#include "framework/core/app/App.h"
#include "framework/core/log/ToText.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/text/Localization.h"
#include "game/ui/SeamLookup.h"

namespace skarn::seams {

IRedeemerFlight* RedeemerFlight() {
    return FirstController<IRedeemerFlight>();
}
IGarbageCollector* GarbageCollector() {
    return FirstService<IGarbageCollector>();
}
IMatchLoadingModel* MatchLoadingModel() {
    return FirstModel<IMatchLoadingModel>();
}
ITutorialBridge* TutorialBridge() {
    return FirstController<ITutorialBridge>();
}
ITutorialTargets* TutorialTargets() {
    return FirstController<ITutorialTargets>();
}
orn::GUIFrameMgr* FrameMgr() {
    orn::GUIMgr* gui = orn::GUIMgr::Instance();
    return gui ? &gui->GUIFrameMgr() : nullptr;
}
orn::EventMgr* FrameBus() {
    orn::GUIFrameMgr* fm = FrameMgr();
    return fm ? &fm->EventMgr() : nullptr;
}
// The descriptor is returned even before the GUI exists; then only its layer is null.
std::shared_ptr<orn::GUIFrameInfo> DeactiveFrameInfo(std::string id, std::string_view layer,
                                                     std::shared_ptr<orn::GUIFrameLogic> logic) {
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = std::move(id);
    orn::GUIFrameMgr* fm = FrameMgr();
    info->Layer = fm ? fm->GetGUIFrameLayer(layer) : nullptr;
    info->Persistent = false;
    info->ClosedType = orn::GUIFrameClosedType::Deactive;
    info->Logic = std::move(logic);
    return info;
}
orn::HttpRouter* HttpRouter() {
    orn::App* app = orn::App::Instance();
    // The cast also gives null when the application's manager is of another type, so callers see
    // one kind of absence.
    auto* mgr = app ? dynamic_cast<orn::HttpMgr*>(app->GetHttpMgr()) : nullptr;
    return mgr ? &mgr->Router() : nullptr;
}
std::string LocString(std::string_view id) {
    return orn::Localization::GetLocString(id);
}
std::string LocFormatString(std::string_view id, std::int32_t arg) {
    // The number is turned into text first and passed as the only value for the format.
    const std::string values[] = {orn::ToText(arg)};
    return orn::Localization::GetLocFormatString(id, values);
}

} // namespace skarn::seams
