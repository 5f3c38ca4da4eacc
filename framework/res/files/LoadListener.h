#pragma once
// Load listeners: a typed callable bound weakly to a target (an eng::Object, gone after the destroy phase of
// its Destroy, or an eng::Tracked framework object, gone once deleted). A listener whose target is gone, or
// that was made without a target or callable, does nothing when invoked. User data is bound as the last
// argument at creation. Invoke on the main thread.
//
//   orn::FileFetchListener l(this, [this](const std::string& name, const std::string& path, int err) { ...
//   }); auto l2 = orn::FileFetchListener::WithUserData(this, fn, 7);   // fn(name, path, err, int)
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/log/Logger.h"
#include "platform/engine/scene/Object.h"

namespace orn {

template <typename... Args> class LoadListener {
public:
    using Fn = std::function<void(Args...)>;

    LoadListener() = default;
    LoadListener(const eng::Tracked* target, Fn method) { Init(target, std::move(method)); }
    template <typename F>
    requires(std::is_invocable_v<F&, Args...> && !std::is_same_v<std::decay_t<F>, Fn>)
        LoadListener(const eng::Tracked* target, F&& method) {
        Init(target, Fn(std::forward<F>(method)));
    }

    // Binds `userData` as the argument after Args.
    template <typename U, typename F>
    static LoadListener WithUserData(const eng::Tracked* target, F&& method, U userData) {
        static_assert(std::is_invocable_v<F&, Args..., const U&>,
                      "the callable takes Args..., then the user data");
        return LoadListener(target, Fn([m = std::forward<F>(method), u = std::move(userData)](
                                           Args... args) mutable { m(std::forward<Args>(args)..., u); }));
    }

    bool Empty() const { return !method_; }
    bool TargetAlive() const { return weakRef_.Get() != nullptr; }

    void Invoke(Args... args) const {
        if (!method_ || weakRef_.Get() == nullptr) return;
        method_(std::forward<Args>(args)...);
    }

private:
    void Init(const eng::Tracked* target, Fn method) {
        if (target == nullptr) {
            Logger::LogError("target is null");
            return;
        }
        if (!method) {
            Logger::LogError("method is null");
            return;
        }
        weakRef_ = eng::Weak<const eng::Tracked>(target);
        method_ = std::move(method);
    }

    eng::Weak<const eng::Tracked> weakRef_;
    Fn method_;
};

using FileBytes = std::optional<std::vector<std::uint8_t>>;
// (name, full path, error number)
using FileFetchListener = LoadListener<const std::string&, const std::string&, int>;
// (name, bytes or none, error number)
using FileLoadListener = LoadListener<const std::string&, const FileBytes&, int>;

// Calls a callable, logging (never passing on) what it throws, so one failing listener leaves the rest
// answered.
template <typename F, typename... A> void SafeCall(const F& fn, A&&... args) {
    try {
        fn(std::forward<A>(args)...);
    } catch (const std::exception& ex) {
        Logger::LogException(ex);
    } catch (...) {
        Logger::LogError("listener threw a non-standard exception");
    }
}

// Calls a listener through SafeCall.
template <typename L, typename... A> void SafeInvoke(const L& listener, A&&... args) {
    SafeCall([&listener](auto&&... a) { listener.Invoke(std::forward<decltype(a)>(a)...); },
             std::forward<A>(args)...);
}

struct LoadResult {
    static constexpr int OK = 0;
    static constexpr int ERROR = -1;
};

} // namespace orn
