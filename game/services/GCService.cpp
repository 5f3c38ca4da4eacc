/*
 * Runs the collection steps in a fixed order and logs before each, so the last log line shows
 * which step was running. Each step gives way to its replacement hook when one is set.
 */
#include "game/services/GCService.h"

#include "framework/core/app/App.h"
#include "framework/core/app/AppSlots.h"
#include "framework/core/log/Logger.h"
#include "framework/res/bundles/ResMgr.h"

namespace skarn {

void GCService::GC() {
    orn::Logger::LogMsg("gc asset bundles...");
    ResourceGC();
    orn::Logger::LogMsg("gc lua vm...");
    ScriptGC();
    orn::Logger::LogMsg("gc managed heap...");
    HeapGC();
}

void GCService::ResourceGC() {
    if (Steps.resource) {
        Steps.resource();
        return;
    }
    orn::App* app = orn::App::Instance();
    // The cast gives null for a resource manager of another type, which skips the step.
    if (auto* res = app != nullptr ? dynamic_cast<orn::ResMgr*>(app->GetResMgr()) : nullptr) res->GC();
}

void GCService::ScriptGC() {
    if (Steps.script) {
        Steps.script();
        return;
    }
    orn::App* app = orn::App::Instance();
    if (app != nullptr && app->GetLuaMgr() != nullptr) app->GetLuaMgr()->GC();
}

void GCService::HeapGC() {
    if (Steps.heap) Steps.heap();
}

} // namespace skarn
