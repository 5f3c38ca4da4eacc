#pragma once
// The provisional engine entry: a behaviour that starts the application object at start, drives it in the
// frame, late, fixed-step and GUI passes while an instance exists, passes pause and resume on, and destroys
// it when the behaviour is destroyed or the host quits. Every call is wrapped: what escapes is logged
// ("app start exception", "app destroy exception", "app quit exception", or the exception alone) and goes
// no further. The start-up module's own entry replaces it.
// - Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/app/App.h"
#include "platform/engine/scene/Component.h"

namespace skarn {

// What the entry did; outlives the entry object so the caller can report after the host has torn down.
struct ProvisionalEntryStatus {
    bool started = false;
    bool shutDown = false;
    std::int64_t frames = 0;
};

class ProvisionalEntry : public eng::Behaviour {
public:
    ProvisionalEntry(orn::App::AppConfig conf, std::shared_ptr<ProvisionalEntryStatus> status)
        : conf_(std::move(conf)), status_(std::move(status)) {}

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnGUI() override;
    void OnPause(bool paused) override;
    void OnDestroy() override;
    void OnQuit() override;

private:
    void Finish(const char* msg);
    orn::App::AppConfig conf_;
    std::shared_ptr<ProvisionalEntryStatus> status_;
};

// Creates the entry object "main", kept across scene loads; the status stays readable after it is gone.
std::shared_ptr<const ProvisionalEntryStatus> InstallProvisionalEntry(orn::App::AppConfig conf = {});

// "application: started, N frames, shut down" (or what of it happened).
std::string DescribeProvisionalEntry(const ProvisionalEntryStatus& status);

} // namespace skarn
