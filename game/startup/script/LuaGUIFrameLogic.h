#pragma once
// A screen logic that hands every life-cycle step of its frame to scripts as an event (the frame first), so
// a screen can be written entirely in script. Events go through the given host, else the application's;
// with the host off they are dropped.
#include <string>

#include "framework/ui/frames/GUIFrame.h"

namespace orn {
class IScriptSlot;
}

namespace skarn {

class LuaGUIFrameLogic : public orn::GUIFrameLogic {
public:
    explicit LuaGUIFrameLogic(orn::IScriptSlot* host = nullptr) : host_(host) {}

    void OnInitialize() override;
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnTransitionInEnd() override;
    void OnTransitionOutBegin() override;
    void OnTransitionOutEnd() override;
    void OnDestroy() override;
    void Update() override;
    void OnGUI() override;

private:
    void Emit(const char* evt);
    orn::IScriptSlot* Host() const;
    orn::IScriptSlot* host_;
};

} // namespace skarn
