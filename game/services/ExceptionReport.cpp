/*
 * Keeps one reporter component on one scene object behind two weak handles, which service
 * instances share. Constructing a service makes the pair if needed; Run and the accessors just
 * look the handles up.
 */
#include "game/services/ExceptionReport.h"

#include "game/services/ExceptionReporter.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {
// One per process; read null once the object is destroyed (e.g. with its host).
eng::Weak<eng::SceneObject> s_go;
eng::Weak<ExceptionReporter> s_reporter;
} // namespace

ExceptionReport::ExceptionReport(const ExceptionReportConfig& config) {
    init(config);
}

void ExceptionReport::init(const ExceptionReportConfig& config) {
    // Both handles must be live for the pair to be reused. If either reads null, a new object and
    // component are made, and this call's config takes effect.
    if (s_go.Get() != nullptr && s_reporter.Get() != nullptr) return;
    eng::SceneObject* obj = eng::SceneObject::Create(OBJECT_NAME);
    auto* comp = obj->AddComponent<ExceptionReporter>();
    comp->Config = config;
    obj->KeepAcrossSceneLoads();
    s_go = obj;
    s_reporter = comp;
}

void ExceptionReport::Run() {
    if (ExceptionReporter* r = reporter()) r->Run();
}

ExceptionReporter* ExceptionReport::reporter() {
    return s_reporter.Get();
}
eng::SceneObject* ExceptionReport::go() {
    return s_go.Get();
}

void InstallExceptionReportFactory() {
    StartupFactories::exceptionReport =
        [](const ExceptionReportConfig& cfg) -> std::unique_ptr<orn::Service> {
        return std::make_unique<ExceptionReport>(cfg);
    };
}

} // namespace skarn
