#pragma once
// A list of callbacks invoked together (a multicast delegate).
// - Main thread only.
// - Invoke walks a snapshot: callbacks added or removed while it runs count from the next Invoke.
// - A callback's exception is caught and logged; the remaining callbacks still run.
// - Invoke allocates nothing; Add/Remove rebuild the list.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace eng {

using ListenerId = std::uint32_t;

namespace detail {
// Logs a listener's escaped exception as an exception line (never throws).
void ReportListenerException(const char* where, const std::exception* ex) noexcept;
} // namespace detail

template <class... Args> class Multicast {
public:
    using Fn = std::function<void(Args...)>;

    ListenerId Add(Fn fn) {
        auto next = Copy();
        ListenerId id = ++lastId_;
        next->push_back(Entry{id, std::move(fn)});
        list_ = std::move(next);
        return id;
    }
    void Remove(ListenerId id) {
        if (!list_) {
            return;
        }
        auto next = Copy();
        std::erase_if(*next, [id](const Entry& e) { return e.id == id; });
        list_ = next->empty() ? nullptr : std::move(next);
    }
    void Clear() { list_.reset(); }
    // Clear, then add `fn`.
    ListenerId Set(Fn fn) {
        Clear();
        return Add(std::move(fn));
    }
    bool Empty() const { return !list_ || list_->empty(); }
    std::size_t Count() const { return list_ ? list_->size() : 0; }

    void Invoke(Args... args) const {
        std::shared_ptr<const std::vector<Entry>> snap = list_;
        if (!snap) {
            return;
        }
        for (const Entry& e : *snap) {
            try {
                e.fn(args...);
            } catch (const std::exception& ex) {
                detail::ReportListenerException("multicast", &ex);
            } catch (...) {
                detail::ReportListenerException("multicast", nullptr);
            }
        }
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    struct Entry {
        ListenerId id;
        Fn fn;
    };
    std::shared_ptr<std::vector<Entry>> Copy() const {
        return list_ ? std::make_shared<std::vector<Entry>>(*list_) : std::make_shared<std::vector<Entry>>();
    }
    std::shared_ptr<const std::vector<Entry>> list_;
    ListenerId lastId_ = 0;
};

} // namespace eng
