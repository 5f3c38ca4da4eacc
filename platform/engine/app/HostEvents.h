#pragma once
// The operating system's notifications that reach the game: the low-memory warning and the process's
// unhandled exceptions. Headless, nothing raises them but the tests (RaiseLowMemory,
// RaiseUnhandledException).
// - Main thread only; the lists belong to the current host (none: adds give 0 and raises do nothing).
// - Listeners run over a copy of the list; one that throws is skipped and the rest still run.
#include <cstdint>
#include <exception>
#include <functional>

namespace eng {

class HostEvents {
public:
    using ListenerId = std::uint64_t;
    using LowMemoryFn = std::function<void()>;
    // `ex` may be null (the notification carried no exception object).
    using UnhandledExceptionFn = std::function<void(std::exception_ptr ex, bool terminating)>;

    static ListenerId AddLowMemoryListener(LowMemoryFn fn);
    static void RemoveLowMemoryListener(ListenerId id);
    static ListenerId AddUnhandledExceptionListener(UnhandledExceptionFn fn);
    static void RemoveUnhandledExceptionListener(ListenerId id);

    static void RaiseLowMemory();
    static void RaiseUnhandledException(std::exception_ptr ex, bool terminating);
};

} // namespace eng
