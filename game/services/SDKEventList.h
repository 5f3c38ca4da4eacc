#pragma once
// A handler list of one publisher SDK event, one handler per owner key (adding again replaces it).
// - Main thread only. Invoke runs the list as it was when the call began, in adding order, skips a handler
//   removed meanwhile, and contains each handler: what escapes is logged and the rest still run.
// - Adding or removing builds a new list; a list replaced during a raise is kept until the raise ends, so a
//   raise copies nothing.
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "framework/core/log/Logger.h"

namespace skarn {

template <class... Args> class SDKEventList {
public:
    using Fn = std::function<void(Args...)>;

    SDKEventList() = default;
    SDKEventList(const SDKEventList&) = delete;
    SDKEventList& operator=(const SDKEventList&) = delete;

    void Add(const void* owner, Fn fn) {
        if (owner == nullptr || !fn) return;
        auto next = Without(owner);
        next->push_back(std::make_shared<Slot>(Slot{owner, std::move(fn), false}));
        Replace(std::move(next));
    }
    void Remove(const void* owner) { Replace(Without(owner)); }
    bool Empty() const { return list_->empty(); }
    std::size_t Count() const { return list_->size(); }

    void Invoke(Args... args) const {
        const List& list = *list_;
        if (list.empty()) return;
        ++raising_;
        for (const auto& s : list) {
            if (s->removed) continue;
            try {
                s->fn(args...);
            } catch (const std::exception& ex) {
                orn::Logger::LogException(ex, "marlo sdk handler exception");
            } catch (...) {
                orn::Logger::LogCurrentException("marlo sdk handler exception");
            }
        }
        if (--raising_ == 0) kept_.clear();
    }

private:
    struct Slot {
        const void* owner;
        Fn fn;
        bool removed;
    };
    using List = std::vector<std::shared_ptr<Slot>>;

    std::unique_ptr<List> Without(const void* owner) {
        auto next = std::make_unique<List>();
        next->reserve(list_->size() + 1);
        for (const auto& s : *list_) {
            if (s->owner == owner)
                s->removed = true;
            else
                next->push_back(s);
        }
        return next;
    }
    void Replace(std::unique_ptr<List> next) {
        // A raise may be walking the current list.
        if (raising_ > 0) kept_.push_back(std::move(list_));
        list_ = std::move(next);
    }

    std::unique_ptr<List> list_ = std::make_unique<List>();
    mutable std::vector<std::unique_ptr<List>> kept_;
    mutable int raising_ = 0;
};

} // namespace skarn
