/*
 * Queues messages in SendMsg and hands each to the handler registered under its ID when Update
 * drains the queue.
 */
#include "framework/ui/frames/GUIMsgMgr.h"

#include "framework/core/log/Logger.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn {

GUIMsg::GUIMsg(std::string id, std::string type, eng::SceneObject* go)
    : ID(std::move(id)), Type(std::move(type)), Go(go) {}

void GUIMsgMgr::Update() {
    while (!msgs_.empty()) {
        // Taken off the queue before handling, so a handler may send more messages or clear the
        // queue while this one stays alive.
        GUIMsgPtr msg = std::move(msgs_.front());
        msgs_.pop_front();
        HandleMsg(msg);
    }
}

void GUIMsgMgr::Shutdown() {
    msgs_.clear();
    handlers_.clear();
}

void GUIMsgMgr::RegisterHandler(std::string_view id, GUIMsgHandler handler) {
    // The first registration stays; replacing a handler takes UnRegisterHandler first.
    if (handlers_.find(id) != handlers_.end()) {
        Logger::LogWarning("duplicate msg: " + std::string(id));
        return;
    }
    handlers_.emplace(std::string(id), std::move(handler));
}

void GUIMsgMgr::UnRegisterHandler(std::string_view id) {
    auto it = handlers_.find(id);
    if (it != handlers_.end()) handlers_.erase(it);
}

bool GUIMsgMgr::IsMsgRegistered(std::string_view id) const {
    return handlers_.find(id) != handlers_.end();
}

void GUIMsgMgr::SendMsg(GUIMsgPtr msg) {
    if (msg) msgs_.push_back(std::move(msg));
}

void GUIMsgMgr::HandleMsg(const GUIMsgPtr& msg) {
    if (!msg) return;
    auto it = handlers_.find(msg->ID);
    // An empty function registered under the ID counts as unknown too.
    if (it == handlers_.end() || !it->second) {
        Logger::LogWarning("unknown msg: " + msg->ID);
        return;
    }
    // A copy: the handler may unregister itself.
    GUIMsgHandler h = it->second;
    // An exception ends only its own message: if the second of three throws, it is logged and the
    // third is still handled.
    try {
        h(msg);
    } catch (const std::exception& ex) {
        Logger::LogException(ex);
    } catch (...) {
        Logger::LogCurrentException();
    }
}

} // namespace orn
