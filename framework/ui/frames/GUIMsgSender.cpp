/*
 * Connects button clicks to handlers and passes messages to the GUI root's queue. Bad arguments
 * and a missing root are logged as errors and nothing else happens.
 */
#include "framework/ui/frames/GUIMsgSender.h"

#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIMgr.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Selectable.h"

namespace orn {

void GUIMsgSender::AddButtonClick(eng::SceneObject* go, OnButtonClick handler) {
    if (go == nullptr || !handler) {
        Logger::LogError("game object is null");
        return;
    }
    auto* button = go->GetComponent<eng::Button>();
    if (button == nullptr) {
        Logger::LogError("missing button component");
        return;
    }
    // The listener keeps only a weak reference, so a click after the object is gone skips the
    // handler.
    eng::Weak<eng::SceneObject> weak(go);
    // Listeners add up: two calls on one button make a click run both handlers.
    button->onClick.AddListener([weak, handler = std::move(handler)] {
        if (eng::SceneObject* o = weak.Get()) handler(o);
    });
}

void GUIMsgSender::ClearButtonClick(eng::SceneObject* go) {
    if (go == nullptr) {
        Logger::LogError("game object is null");
        return;
    }
    auto* button = go->GetComponent<eng::Button>();
    if (button == nullptr) {
        Logger::LogError("missing button component");
        return;
    }
    // Clears every listener added to onClick, including those not added through AddButtonClick.
    button->onClick.RemoveAllListeners();
}

void GUIMsgSender::SendMsg(const std::string& id, const std::string& type, eng::SceneObject* go) {
    if (GUIMgr* root = GUIMgr::Instance()) {
        // Only queues the message; its handler runs when the message manager next drains the
        // queue.
        root->GUIMsgMgr().SendMsg(std::make_shared<GUIMsg>(id, type, go));
    } else {
        Logger::LogError("no gui root for msg: " + id);
    }
}

} // namespace orn
