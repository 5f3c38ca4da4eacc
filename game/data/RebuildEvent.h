#pragma once
// A rebuild event: subscribers are called in the order they subscribed, over the list as it was when the
// event was raised (subscribing or unsubscribing during a call takes effect from the next raise). A
// subscriber that throws is logged and the next one still runs. Main thread only.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace skarn {

namespace detail {
void LogRebuildListenerFailure(const std::string& event, const std::exception* ex);
}

template <typename Arg> class RebuildEvent {
public:
    using Cb = std::function<void(const Arg&)>;
    using Id = std::uint64_t;

    explicit RebuildEvent(std::string name) : name(std::move(name)) {}

    Id Add(Cb cb) {
        auto next = std::make_shared<List>(list ? *list : List{});
        const Id id = nextId++;
        next->emplace_back(id, std::make_shared<Cb>(std::move(cb)));
        list = std::move(next);
        return id;
    }
    void Remove(Id id) {
        if (!list) return;
        auto next = std::make_shared<List>(*list);
        std::erase_if(*next, [id](const auto& e) { return e.first == id; });
        list = std::move(next);
    }
    std::size_t Count() const { return list ? list->size() : 0; }
    void Clear() { list.reset(); }

    void Raise(const Arg& arg) const {
        const auto snapshot = list;
        if (!snapshot) return;
        for (const auto& [id, cb] : *snapshot) {
            try {
                if (*cb) (*cb)(arg);
            } catch (const std::exception& ex) {
                detail::LogRebuildListenerFailure(name, &ex);
            } catch (...) {
                detail::LogRebuildListenerFailure(name, nullptr);
            }
        }
    }

private:
    using List = std::vector<std::pair<Id, std::shared_ptr<Cb>>>;
    std::string name;
    std::shared_ptr<const List> list;
    Id nextId = 1;
};

} // namespace skarn
