/*
 * Delivers named events to handlers kept in one reference-counted list per name. The map holds one
 * reference and each running emission another; a change made while an emission holds the list goes
 * to a fresh copy. An emission therefore calls exactly the handlers registered when it began, even
 * if they register, unregister or shut down the bus.
 */
#include "framework/core/EventMgr.h"

#include "framework/core/Logger.h"

namespace orn {

EventMgr::EventMgr() = default;

EventMgr::~EventMgr() { Shutdown(); }

void EventMgr::Release(HandlerList* list) {
    if (--list->refs == 0) delete list;
}

// The map is emptied before the lists are released, so code run by a handler's destruction finds
// no entries. Lists held by an emission outlive this call.
void EventMgr::Shutdown() {
    auto dic = std::move(handlerDic_);
    handlerDic_.clear();
    for (auto& entry : dic) Release(entry.second);
}

EventMgr::HandlerList* EventMgr::Writable(std::map<std::string, HandlerList*, std::less<>>::iterator it) {
    HandlerList* list = it->second;
    if (list->refs > 1) {
        // An emission is walking this list: give the bus its own copy.
        auto* copy = new HandlerList{1, list->handlers};
        // Gives up the map's reference only; the emission's own keeps the old list alive.
        Release(list);
        it->second = copy;
        list = copy;
    }
    return list;
}

void EventMgr::RegisterHandler(std::string_view name, const EventHandler& handler) {
    if (name.empty()) {
        Logger::LogWarning("event name is null");
        return;
    }
    if (handler.IsNull()) {
        Logger::LogWarning("event handler is null: ");
        return;
    }
    auto it = handlerDic_.find(name);
    if (it == handlerDic_.end()) {
        it = handlerDic_.emplace(std::string(name), new HandlerList{1, {}}).first;
    }
    // Duplicates are kept: a handler registered twice is called twice.
    Writable(it)->handlers.push_back(handler);
}

void EventMgr::UnRegisterHandler(std::string_view name, const EventHandler& handler) {
    if (name.empty()) {
        Logger::LogWarning("event name is null");
        return;
    }
    if (handler.IsNull()) {
        Logger::LogWarning("event handler is null: ");
        return;
    }
    auto it = handlerDic_.find(name);
    if (it == handlerDic_.end()) return;
    const auto& current = it->second->handlers;
    // Searches from the back and removes one match, the latest registration.
    for (std::size_t i = current.size(); i-- > 0;) {
        if (current[i] == handler) {
            // The copy keeps the order, so index i still fits.
            HandlerList* list = Writable(it);
            list->handlers.erase(list->handlers.begin() + static_cast<std::ptrdiff_t>(i));
            if (list->handlers.empty()) {
                Release(list);
                handlerDic_.erase(it);
            }
            return;
        }
    }
}

void EventMgr::EmitEvent(const Event& e) {
    auto it = handlerDic_.find(e.Name());
    if (it == handlerDic_.end()) return;
    // Hold the list, not the bus: a handler may shut down or even free this bus.
    HandlerList* list = it->second;
    ++list->refs;
    struct Hold {
        HandlerList* l;
        ~Hold() { EventMgr::Release(l); }
    } hold{list};
    // The size and pointer stay valid because writers copy a list whose refs exceed 1.
    const std::size_t n = list->handlers.size();
    const EventHandler* hs = list->handlers.data();
    std::size_t i = 0;
    // One guard around the loop; a failing handler is logged and delivery resumes after it.
    while (i < n) {
        // i survives the throw. If handler 1 of 0..2 throws, it is logged, i becomes 2 and the
        // loop resumes there.
        try {
            for (; i < n; ++i) hs[i](e);
        } catch (const std::exception& ex) {
            Logger::LogException(ex, "event handler failed: {0}", e.Name());
            ++i;
        } catch (...) {
            Logger::LogError("event handler failed: {0}", e.Name());
            ++i;
        }
    }
}

// During an emission this counts the bus's current list, not the one being walked.
std::size_t EventMgr::HandlerCount(std::string_view name) const {
    auto it = handlerDic_.find(name);
    return it == handlerDic_.end() ? 0 : it->second->handlers.size();
}

} // namespace orn
