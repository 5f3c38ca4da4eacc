#pragma once
// A handler list of one publisher SDK event, one handler per owner key (adding again replaces it).
// - Main thread only. Invoke runs a snapshot in adding order, skips a handler removed meanwhile, and
//   contains each handler: what escapes is logged and the rest still run.
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "framework/core/log/Logger.h"

namespace skarn {

template <class... Args> class SDKEventList {
public:
    using Fn = std::function<void(Args...)>;

    void Add(const void* owner, Fn fn) {
        if (owner == nullptr || !fn) return;
        Remove(owner);
        entries_.push_back({++nextId_, owner, std::move(fn)});
    }
    void Remove(const void* owner) {
        std::erase_if(entries_, [owner](const Entry& e) { return e.owner == owner; });
    }
    bool Empty() const { return entries_.empty(); }
    std::size_t Count() const { return entries_.size(); }

    void Invoke(Args... args) const {
        const std::vector<Entry> snapshot = entries_;
        for (const Entry& e : snapshot) {
            if (!Has(e.id)) continue;
            try {
                e.fn(args...);
            } catch (const std::exception& ex) {
                orn::Logger::LogException(ex, "marlo sdk handler exception");
            } catch (...) {
                orn::Logger::LogCurrentException("marlo sdk handler exception");
            }
        }
    }

private:
    struct Entry {
        std::uint64_t id;
        const void* owner;
        Fn fn;
    };
    bool Has(std::uint64_t id) const {
        for (const Entry& e : entries_)
            if (e.id == id) return true;
        return false;
    }
    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 0;
};

} // namespace skarn
