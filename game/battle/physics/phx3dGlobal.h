#pragma once
// Process-wide start and shutdown of the physics library, its logger and abort hooks, and the entry points
// bound by name from "libphx3d.so" (a test may name another file).
// - Main thread only.
// - Each entry point is looked up on its first call and cached. One that cannot be bound throws
//   phx3dException naming it, logged once; later calls throw again without another lookup.
// - The library's abort hook only records the abort; the binding call in progress raises it after the native
//   call has returned (through abortCallback: DefaultAbortFunc throws phx3dException "phx3d crashed").
// - The forwarders handed to the library are plain functions: they live as long as the process.
#include <cstddef>
#include <functional>
#include <type_traits>
#include <string>

#include "game/battle/physics/phx3dException.h"

namespace skarn {

class phx3dGlobal {
public:
    static constexpr const char* DLL_NAME = "phx3d";
    using LogCallback = std::function<void(const std::string&)>;
    using AbortCallback = std::function<void()>;

    static void Init();
    static void DeInit();
    static void SetCustomLogger(LogCallback cb);
    static void SetCustomAbortFunc(AbortCallback cb);
    [[noreturn]] static void DefaultAbortFunc();

    static const LogCallback& logCallback();
    static const AbortCallback& abortCallback();

    // The bound entry point `name` (a cached lookup), or a thrown phx3dException. Inline: every body and
    // collider access of a frame comes through here.
    static void* Entry(std::size_t slot, const char* name) {
        void* fn = slot < kMaxEntries ? bound_[slot] : nullptr;
        return fn != nullptr ? fn : Bind(slot, name);
    }
    // Raises an abort the library reported during the native call that just returned.
    static void CheckAbort() {
        if (pendingAbort_) {
            RaiseAbort();
        }
    }

    // Test hooks: the library file to open (empty: "libphx3d.so"), symbol lookups made so far, and a full
    // reset (library closed, bindings, callbacks and registries cleared).
    static void SetLibraryFileForTest(std::string file);
    static int LookupCountForTest();
    static void ResetForTest();

    // The binding's state read inline above: the bound entry points by slot and the abort the library
    // reported. Written by the binding only.
    static constexpr std::size_t kMaxEntries = 64;
    static inline void* bound_[kMaxEntries] = {};
    static inline bool pendingAbort_ = false;

private:
    static void* Bind(std::size_t slot, const char* name);
    static void RaiseAbort();
};

// Calls a bound entry point, then raises a pending abort. `Slot` is the entry's index in the binding.
template <std::size_t Slot, class Fn, class... Args>
auto phxCall(const char* name, Args... args) {
    auto fn = reinterpret_cast<Fn>(phx3dGlobal::Entry(Slot, name));
    if constexpr (std::is_void_v<decltype(fn(args...))>) {
        fn(args...);
        phx3dGlobal::CheckAbort();
    } else {
        auto r = fn(args...);
        phx3dGlobal::CheckAbort();
        return r;
    }
}

} // namespace skarn
