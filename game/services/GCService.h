#pragma once
// Frees memory in three steps, each announced at message level: the resource manager's collection, the
// script host's collection, then the managed heap (nothing to collect in C++: the step only logs).
// - Main thread only. A step whose manager is missing is skipped. The steps are shared with the exception
//   reporter's low-memory handling; tests may replace them (Steps) to see the order.
#include <functional>
#include <string>

#include "framework/core/app/Modules.h"
#include "game/ui/UiSeams.h"

namespace skarn {

class GCService : public orn::Service, public IGarbageCollector {
public:
    struct StepHooks {
        std::function<void()> resource;
        std::function<void()> script;
        std::function<void()> heap;
    };
    // Empty members run the real steps.
    static inline StepHooks Steps;

    std::string ID() const override { return "GCService"; }
    void GC() override;

    static void ResourceGC();
    static void ScriptGC();
    static void HeapGC();
};

} // namespace skarn
