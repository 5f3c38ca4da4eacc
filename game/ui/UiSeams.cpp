#include "game/ui/UiSeams.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/ToText.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/text/Localization.h"

namespace skarn::seams {
namespace {
orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}
} // namespace

IRedeemerFlight* RedeemerFlight() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetController<IRedeemerFlight>() : nullptr;
}
IGarbageCollector* GarbageCollector() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetService<IGarbageCollector>() : nullptr;
}
IMatchLoadingModel* MatchLoadingModel() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetModel<IMatchLoadingModel>() : nullptr;
}
ITutorialBridge* TutorialBridge() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetController<ITutorialBridge>() : nullptr;
}
ITutorialTargets* TutorialTargets() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetController<ITutorialTargets>() : nullptr;
}
orn::GUIFrameMgr* FrameMgr() {
    orn::GUIMgr* gui = orn::GUIMgr::Instance();
    return gui ? &gui->GUIFrameMgr() : nullptr;
}
std::string LocString(std::string_view id) {
    return orn::Localization::GetLocString(id);
}
std::string LocFormatString(std::string_view id, std::int32_t arg) {
    const std::string values[] = {orn::ToText(arg)};
    return orn::Localization::GetLocFormatString(id, values);
}

} // namespace skarn::seams
