/*
 * Registers an owner's handlers on the bus in order and keeps copies, so the same pairs can be
 * taken off later.
 */
#include "framework/core/events/HandlerSet.h"

namespace orn {

bool HandlerSet::Register(std::initializer_list<Entry> entries) {
    return Register(std::span<const Entry>(entries.begin(), entries.size()));
}

bool HandlerSet::Register(std::span<const Entry> entries) {
    if (registered_) return false;
    EventMgr* bus = bus_ ? bus_() : nullptr;
    if (bus == nullptr) return false;
    registered_ = true;
    entries_.clear();
    entries_.reserve(entries.size());
    for (const Entry& e : entries) {
        // Entry only views its name, so an owned copy is kept for Unregister.
        entries_.emplace_back(std::string(e.name), e.handler);
        bus->RegisterHandler(e.name, e.handler);
    }
    return true;
}

void HandlerSet::Unregister() {
    if (!registered_) return;
    // Cleared even without a bus, so Register can run again.
    registered_ = false;
    EventMgr* bus = bus_ ? bus_() : nullptr;
    if (bus != nullptr)
        for (const auto& [name, handler] : entries_)
            bus->UnRegisterHandler(name, handler);
    entries_.clear();
}

} // namespace orn
