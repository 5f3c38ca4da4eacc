#pragma once
// UI messages: a first-in first-out queue of messages from screen objects, handled once per engine frame
// (before the frames update) by one handler per message id.
// - Main thread only. A message sent while the queue is handled is handled in the same loop.
// - Handlers run in the loop as they are registered at the moment each message is taken.
// - A message's object is held weakly: destroyed in the sending frame, it reads null when handled.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
}

namespace orn {

class GUIMsg {
public:
    GUIMsg() = default;
    GUIMsg(std::string id, std::string type, eng::SceneObject* go);
    std::string ID;
    std::string Type;
    // The sender's object; read in a later frame, so it reads null once the object is gone.
    eng::Weak<eng::SceneObject> Go;
};
using GUIMsgPtr = std::shared_ptr<GUIMsg>;

class GUIMsgMgr {
public:
    using GUIMsgHandler = std::function<void(const GUIMsgPtr& msg)>;

    virtual ~GUIMsgMgr() = default;
    virtual void Start() {}
    virtual void Update();
    // Empties the queue (unhandled) and the handler map.
    virtual void Shutdown();

    void RegisterHandler(std::string_view id, GUIMsgHandler handler);
    void UnRegisterHandler(std::string_view id);
    bool IsMsgRegistered(std::string_view id) const;
    void SendMsg(GUIMsgPtr msg);
    void HandleMsg(const GUIMsgPtr& msg);
    std::size_t QueueSize() const { return msgs_.size(); }

private:
    std::deque<GUIMsgPtr> msgs_;
    std::map<std::string, GUIMsgHandler, std::less<>> handlers_;
};

} // namespace orn
