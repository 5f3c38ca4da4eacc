/*
 * Turns the life-cycle calls of a GUI frame into script events. Most overrides hand an event name
 * to Emit, which sends the frame as the sole argument; OnRootLoaded builds its own event because
 * it adds the name and the error code. Nothing comes back from the scripts to the frame.
 */
#include "game/startup/script/LuaGUIFrameLogic.h"

#include <any>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/AppSlots.h"
#include "game/config/Cs2LuaEvent.h"

namespace skarn {

// Asked anew for each event, so without a given host the application's current one is used; null
// when there is no application either.
orn::IScriptSlot* LuaGUIFrameLogic::Host() const {
    if (host_ != nullptr) return host_;
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetLuaMgr() : nullptr;
}

void LuaGUIFrameLogic::Emit(const char* evt) {
    if (orn::IScriptSlot* h = Host(); h != nullptr && h->Enable()) h->EmitEvent(evt, {std::any(Owner())});
}

void LuaGUIFrameLogic::OnInitialize() {
    Emit(Cs2LuaEvent::GUIFRAME_INITIALIZE);
}

void LuaGUIFrameLogic::OnRootLoaded(const std::string& name, std::int32_t err) {
    if (orn::IScriptSlot* h = Host(); h != nullptr && h->Enable())
        h->EmitEvent(Cs2LuaEvent::GUIFRAME_ONROOTLOADED,
                     {std::any(Owner()), std::any(name), std::any(int{err})});
}

void LuaGUIFrameLogic::OnTransitionInBegin() {
    Emit(Cs2LuaEvent::GUIFRAME_TRANSITION_IN_BEGIN);
}
void LuaGUIFrameLogic::OnTransitionInEnd() {
    Emit(Cs2LuaEvent::GUIFRAME_TRANSITION_IN_END);
}
void LuaGUIFrameLogic::OnTransitionOutBegin() {
    Emit(Cs2LuaEvent::GUIFRAME_TRANSITION_OUT_BEGIN);
}
void LuaGUIFrameLogic::OnTransitionOutEnd() {
    Emit(Cs2LuaEvent::GUIFRAME_TRANSITION_OUT_END);
}
void LuaGUIFrameLogic::OnDestroy() {
    Emit(Cs2LuaEvent::GUIFRAME_CLOSE_COMPLETE);
}
void LuaGUIFrameLogic::Update() {
    Emit(Cs2LuaEvent::GUIFRAME_UPDATE);
}
void LuaGUIFrameLogic::OnGUI() {
    Emit(Cs2LuaEvent::GUIFRAME_ONGUI);
}

} // namespace skarn
