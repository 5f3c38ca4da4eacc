#pragma once
// A list of observers called in the order they were added, each under the id Add returned.
// - Notify calls over a copy of the list, so an observer may add or remove observers (itself included): the
//   change takes effect from the next Notify. An observer that throws is passed to `failed` with its error
//   (null when it is not a std::exception) and the others still run.
// - An empty observer takes an id and is never called. Removing an unknown id does nothing.
// - Single-threaded, like the owners that hold one.
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace orn {

template <typename... Args> class ObserverList {
public:
    using Observer = std::function<void(Args...)>;

    std::uint64_t Add(Observer observer) {
        const std::uint64_t id = ++nextId_;
        if (observer) items_.emplace_back(id, std::move(observer));
        return id;
    }
    void Remove(std::uint64_t id) {
        std::erase_if(items_, [id](const auto& e) { return e.first == id; });
    }
    bool Empty() const { return items_.empty(); }

    template <typename Failed> void Notify(Failed&& failed, const Args&... args) const {
        if (items_.empty()) return;
        const auto copy = items_;
        for (const auto& [id, observer] : copy) {
            try {
                observer(args...);
            } catch (const std::exception& e) {
                failed(&e);
            } catch (...) {
                failed(nullptr);
            }
        }
    }

private:
    std::vector<std::pair<std::uint64_t, Observer>> items_;
    std::uint64_t nextId_ = 0;
};

} // namespace orn
