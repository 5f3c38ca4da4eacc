#pragma once
// Callbacks bound weakly to a target: the wrapper calls through only while the target lives, tested on
// every call. It keeps the callback itself alive, never the target.
// - The target is any eng::Object (gone after the destroy phase of its Destroy) or eng::Tracked framework
//   object (gone once deleted). A null target gives a wrapper that never calls.
// - Call the wrapper on the main thread (the target is read there).
//
//   auto cb = orn::SafeAction::Wrap(this, std::function<void(int)>([this](int n) { Show(n); }));
//   auto cb2 = orn::SafeAction::Wrap<int>(this, [this](int n) { Show(n); });
#include <functional>
#include <utility>

#include "platform/engine/scene/Object.h"

namespace orn {

class SafeAction {
public:
    template <typename... Args>
    static std::function<void(Args...)> Wrap(const eng::Tracked* target, std::function<void(Args...)> cb) {
        static_assert(sizeof...(Args) <= 3, "up to three arguments");
        eng::Weak<const eng::Tracked> weak(target);
        return [weak = std::move(weak), cb = std::move(cb)](Args... args) {
            if (weak.Get() != nullptr && cb) cb(std::forward<Args>(args)...);
        };
    }

    template <typename... Args, typename F>
        requires(!std::is_same_v<std::decay_t<F>, std::function<void(Args...)>>)
    static std::function<void(Args...)> Wrap(const eng::Tracked* target, F&& cb) {
        return Wrap<Args...>(target, std::function<void(Args...)>(std::forward<F>(cb)));
    }
};

} // namespace orn
