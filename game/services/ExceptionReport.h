#pragma once
// The exception reporter's service: registered in the game manager; the work is done by the one
// ExceptionReporter component on the scene object "ExceptionReporter", kept across scene loads and App
// restarts. Creating a second service reuses that component and its first configuration.
// - Main thread only.
#include <string>

#include "framework/core/app/Modules.h"
#include "game/config/StartupFactories.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
}

namespace skarn {

class ExceptionReporter;

class ExceptionReport : public orn::Service {
public:
    static constexpr const char* OBJECT_NAME = "ExceptionReporter";

    explicit ExceptionReport(const ExceptionReportConfig& config);
    std::string ID() const override { return "ExceptionReport"; }

    // Scans the crash folders, then opens the queue.
    void Run();
    // The live component, or null.
    static ExceptionReporter* reporter();
    static eng::SceneObject* go();

private:
    static void init(const ExceptionReportConfig& config);
};

// Installs StartupFactories::exceptionReport.
void InstallExceptionReportFactory();

} // namespace skarn
