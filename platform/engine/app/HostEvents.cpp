/*
 * Keeps two listener lists per host, one for low memory and one for unhandled exceptions, and
 * calls them when raised. Adding, removing and raising all go through Ext(), which finds the
 * current host's lists or gives null without a host. One Add and one Remove template serve both
 * lists, chosen by member pointer.
 */
#include "platform/engine/app/HostEvents.h"

#include <utility>
#include <vector>

#include "platform/engine/host/Host.h"

namespace eng {

namespace {

template <typename Fn>
struct List {
    std::vector<std::pair<HostEvents::ListenerId, Fn>> items;
};

struct EventsExt : HostExtensionBase {
    // Shared by both lists, so an id is unique within its host, not across hosts.
    HostEvents::ListenerId nextId = 0;
    List<HostEvents::LowMemoryFn> lowMemory;
    List<HostEvents::UnhandledExceptionFn> unhandled;
};

EventsExt* Ext() {
    Host* h = Host::CurrentOrNull();
    return h ? &h->Extension<EventsExt>() : nullptr;
}

template <typename Fn>
HostEvents::ListenerId Add(List<Fn> EventsExt::*list, Fn fn) {
    EventsExt* e = Ext();
    // An empty function is refused too, since calling it would throw on each raise.
    if (e == nullptr || !fn) return 0;
    // Incremented before use, so the first id is 1 and 0 can mean not added.
    HostEvents::ListenerId id = ++e->nextId;
    (e->*list).items.emplace_back(id, std::move(fn));
    return id;
}

template <typename Fn>
void Remove(List<Fn> EventsExt::*list, HostEvents::ListenerId id) {
    EventsExt* e = Ext();
    if (e == nullptr) return;
    auto& items = (e->*list).items;
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it->first == id) {
            // Returns at once because erase invalidates the iterator; an unknown id changes
            // nothing.
            items.erase(it);
            return;
        }
    }
}

} // namespace

HostEvents::ListenerId HostEvents::AddLowMemoryListener(LowMemoryFn fn) {
    return Add(&EventsExt::lowMemory, std::move(fn));
}
void HostEvents::RemoveLowMemoryListener(ListenerId id) { Remove(&EventsExt::lowMemory, id); }
HostEvents::ListenerId HostEvents::AddUnhandledExceptionListener(UnhandledExceptionFn fn) {
    return Add(&EventsExt::unhandled, std::move(fn));
}
void HostEvents::RemoveUnhandledExceptionListener(ListenerId id) { Remove(&EventsExt::unhandled, id); }

void HostEvents::RaiseLowMemory() {
    EventsExt* e = Ext();
    if (e == nullptr) return;
    auto copy = e->lowMemory.items; // a listener may remove itself
    for (auto& [id, fn] : copy) {
        try {
            fn();
        } catch (...) {
        }
    }
}

void HostEvents::RaiseUnhandledException(std::exception_ptr ex, bool terminating) {
    EventsExt* e = Ext();
    if (e == nullptr) return;
    // A listener removed during the raise still gets this call, and one added waits for the next.
    auto copy = e->unhandled.items;
    for (auto& [id, fn] : copy) {
        try {
            fn(ex, terminating);
        } catch (...) {
        }
    }
}

} // namespace eng
