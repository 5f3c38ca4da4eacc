#pragma once
// The component every screen root carries: wires button clicks to handlers and sends UI messages to the
// GUI root's message manager. Main thread only.
#include <functional>
#include <string>

#include "platform/engine/scene/Component.h"

namespace orn {

class GUIMsgSender : public eng::Behaviour {
public:
    using OnButtonClick = std::function<void(eng::SceneObject* go)>;

    // Errors "game object is null" (null object or handler) and "missing button component".
    void AddButtonClick(eng::SceneObject* go, OnButtonClick handler);
    void ClearButtonClick(eng::SceneObject* go);
    void SendMsg(const std::string& id, const std::string& type, eng::SceneObject* go);
};

} // namespace orn
