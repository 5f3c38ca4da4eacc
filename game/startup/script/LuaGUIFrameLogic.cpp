#include "game/startup/script/LuaGUIFrameLogic.h"

#include <any>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/AppSlots.h"
#include "game/startup/script/LuaEventNames.h"

namespace skarn {

orn::IScriptSlot* LuaGUIFrameLogic::Host() const {
    if (host_ != nullptr) return host_;
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetLuaMgr() : nullptr;
}

void LuaGUIFrameLogic::Emit(const char* evt) {
    if (orn::IScriptSlot* h = Host(); h != nullptr && h->Enable()) h->EmitEvent(evt, {std::any(Owner())});
}

void LuaGUIFrameLogic::OnInitialize() {
    Emit(luaevt::GUIFRAME_INITIALIZE);
}

void LuaGUIFrameLogic::OnRootLoaded(const std::string& name, std::int32_t err) {
    if (orn::IScriptSlot* h = Host(); h != nullptr && h->Enable())
        h->EmitEvent(luaevt::GUIFRAME_ONROOTLOADED, {std::any(Owner()), std::any(name), std::any(int{err})});
}

void LuaGUIFrameLogic::OnTransitionInBegin() {
    Emit(luaevt::GUIFRAME_TRANSITION_IN_BEGIN);
}
void LuaGUIFrameLogic::OnTransitionInEnd() {
    Emit(luaevt::GUIFRAME_TRANSITION_IN_END);
}
void LuaGUIFrameLogic::OnTransitionOutBegin() {
    Emit(luaevt::GUIFRAME_TRANSITION_OUT_BEGIN);
}
void LuaGUIFrameLogic::OnTransitionOutEnd() {
    Emit(luaevt::GUIFRAME_TRANSITION_OUT_END);
}
void LuaGUIFrameLogic::OnDestroy() {
    Emit(luaevt::GUIFRAME_CLOSE_COMPLETE);
}
void LuaGUIFrameLogic::Update() {
    Emit(luaevt::GUIFRAME_UPDATE);
}
void LuaGUIFrameLogic::OnGUI() {
    Emit(luaevt::GUIFRAME_ONGUI);
}

} // namespace skarn
