#pragma once
// A list of event handlers that one owner registers together and unregisters together, each once: a second
// Register while registered and an Unregister while not change nothing. The bus is looked up at every call
// and at destruction, because it may be gone with the application before the owner is.
// - Main thread only, like the buses. Unregistering from inside one of the handlers is fine: the bus walks
//   the list it had when the emission began.
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/events/EventMgr.h"

namespace orn {

class HandlerSet {
public:
    // The bus to use now, or null when there is none.
    using BusFn = EventMgr* (*)();
    struct Entry {
        std::string_view name;
        EventMgr::EventHandler handler;
    };

    explicit HandlerSet(BusFn bus) : bus_(bus) {}
    ~HandlerSet() { Unregister(); }
    HandlerSet(const HandlerSet&) = delete;
    HandlerSet& operator=(const HandlerSet&) = delete;

    // Registers the entries in their order; false, and nothing registered, when already registered or when
    // there is no bus.
    bool Register(std::initializer_list<Entry> entries);
    // The same for a list the owner keeps or picks a part of (a table of its own, a role's subset).
    bool Register(std::span<const Entry> entries);
    // The same for an owner's table of (event name, member function) rows, each bound to `owner`.
    template <class T, class Table> bool RegisterMethods(T* owner, const Table& table) {
        if (registered_) return false;
        std::vector<Entry> entries;
        entries.reserve(std::size(table));
        for (const auto& [name, method] : table)
            entries.push_back({name, EventMgr::EventHandler(owner, method)});
        return Register(entries);
    }
    // Unregisters what Register registered, on the bus there is now (none: the handlers went with it).
    void Unregister();
    bool Registered() const { return registered_; }
    explicit operator bool() const { return registered_; }

private:
    BusFn bus_;
    bool registered_ = false;
    std::vector<std::pair<std::string, EventMgr::EventHandler>> entries_;
};

} // namespace orn
