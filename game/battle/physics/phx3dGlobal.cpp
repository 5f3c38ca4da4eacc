/*
 * Opens the physics library on the first entry point needed, resolves symbols one at a time and
 * routes the library's log and abort hooks to replaceable C++ callbacks. PHX_CALL reaches Bind
 * only while a slot in bound_ is empty. An abort travels in two steps: the forwarder sets
 * pendingAbort_, and RaiseAbort runs the callback once the native call is over.
 */
#include "game/battle/physics/phx3dGlobal.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "framework/core/log/Logger.h"
#include "game/battle/physics/phx3dEntries.h"
#include "game/battle/physics/phxRegistry.h"

namespace skarn {

namespace {

struct BindingState {
    void* lib = nullptr;
    // Set before the open is tried, so a missing library is opened and logged once, not for each
    // entry point.
    bool libTried = false;
    std::string file;
    std::array<bool, static_cast<std::size_t>(phxFn::Count)> tried{};
    int lookups = 0;
    phx3dGlobal::LogCallback log;
    phx3dGlobal::AbortCallback abort;
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
BindingState& B() {
    static BindingState state;
    return state;
}

// Called by the library from inside a native call: nothing may unwind through it.
extern "C" void PhxLogForwarder(const char* message) {
    // Messages that arrive while no callback is stored are dropped.
    if (!B().log) {
        return;
    }
    try {
        // A std::string must not be built from a null pointer, so null becomes an empty text.
        B().log(message != nullptr ? message : "");
    } catch (const std::exception& e) {
        orn::Logger::LogException(e);
    } catch (...) {
        orn::Logger::LogError("phx3d log callback threw");
    }
}

extern "C" void PhxAbortForwarder() { phx3dGlobal::pendingAbort_ = true; }

// Bind writes bound_[slot] after checking the slot against Count only; this keeps that write
// inside the array. The present 48 entries fit in 64.
static_assert(static_cast<std::size_t>(phxFn::Count) <= phx3dGlobal::kMaxEntries);

} // namespace

// Returns the pointer after a first successful lookup. A slot already tried skips the whole block
// and goes straight to the throw, which is why a failure is logged only once.
void* phx3dGlobal::Bind(std::size_t slot, const char* name) {
    if (slot < B().tried.size() && !B().tried[slot]) {
        B().tried[slot] = true;
        if (!B().libTried) {
            B().libTried = true;
            const std::string file = B().file.empty() ? std::string("lib") + DLL_NAME + ".so" : B().file;
            // RTLD_NOW resolves the library's function references at load time, so an unresolved
            // one fails here and not in the middle of a later call. RTLD_LOCAL keeps its symbols
            // out of other libraries' lookups.
            B().lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (B().lib == nullptr) {
                const char* why = dlerror();
                orn::Logger::LogError("phx3d library not loaded: {0}", why != nullptr ? why : file.c_str());
            }
        }
        if (B().lib != nullptr) {
            // Counts dlsym calls, failed ones included; without a loaded library nothing is
            // counted.
            ++B().lookups;
            bound_[slot] = dlsym(B().lib, name);
        }
        if (bound_[slot] != nullptr) {
            return bound_[slot];
        }
        orn::Logger::LogError("phx3d entry point not bound: {0}", name);
    }
    throw phx3dException(std::string("phx3d entry point not bound: ") + name);
}

void phx3dGlobal::RaiseAbort() {
    // Cleared before the callback, which may throw: a flag left set would raise the same abort
    // again after the next native call.
    pendingAbort_ = false;
    if (B().abort) {
        auto cb = B().abort; // the callback may replace itself
        cb();
    }
}

// Installs the default callbacks, replacing those set before; custom ones must be set after Init.
void phx3dGlobal::Init() {
    PHX_CALL(phx3d_init);
    SetCustomAbortFunc(&phx3dGlobal::DefaultAbortFunc);
    SetCustomLogger([](const std::string& m) { orn::Logger::LogError("{0}", m); });
}

void phx3dGlobal::DeInit() { PHX_CALL(phx3d_deinit); }

// The library gets a plain function pointer, while the callback, which may hold captures, stays in
// the binding. If the entry point cannot be bound, the throw leaves the old callback in place.
void phx3dGlobal::SetCustomLogger(LogCallback cb) {
    PHX_CALL(phx_set_custom_logger, &PhxLogForwarder);
    B().log = std::move(cb);
}

void phx3dGlobal::SetCustomAbortFunc(AbortCallback cb) {
    PHX_CALL(phx_set_custom_abort_fn, &PhxAbortForwarder);
    B().abort = std::move(cb);
}

void phx3dGlobal::DefaultAbortFunc() { throw phx3dException("phx3d crashed"); }

const phx3dGlobal::LogCallback& phx3dGlobal::logCallback() { return B().log; }
const phx3dGlobal::AbortCallback& phx3dGlobal::abortCallback() { return B().abort; }

void phx3dGlobal::SetLibraryFileForTest(std::string file) { B().file = std::move(file); }
int phx3dGlobal::LookupCountForTest() { return B().lookups; }

void phx3dGlobal::ResetForTest() {
    // Wrappers are zeroed first, so one still held by a test cannot call into the closed library.
    phxRegistry::ResetForTest();
    if (B().lib != nullptr) {
        dlclose(B().lib);
    }
    B() = BindingState{};
    // The cached pointers lead into the library just closed and must not outlive it.
    std::fill(std::begin(bound_), std::end(bound_), nullptr);
    pendingAbort_ = false;
}

} // namespace skarn
