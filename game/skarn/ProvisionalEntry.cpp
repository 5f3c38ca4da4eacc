/*
 * Relays the engine's callbacks to the one application instance, looking it up afresh in each, so
 * a callback that comes before the start or after the destruction does nothing. Guard wraps the
 * application's work, and a status object shared with the installer records the outcome: Start
 * sets the started flag, Update counts frames and Finish notes the shutdown.
 * DescribeProvisionalEntry turns that record into one line of text.
 */
#include "game/skarn/ProvisionalEntry.h"

#include "framework/core/log/Logger.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {

// Runs one application call; what escapes is logged with `msg` (none when empty) and stops here.
template <typename F>
void Guard(const char* msg, F&& call) {
    try {
        call();
    } catch (const std::exception& ex) {
        if (msg[0] != '\0') {
            orn::Logger::LogException(ex, msg);
        } else {
            orn::Logger::LogException(ex);
        }
    } catch (...) {
        orn::Logger::LogCurrentException(msg);
    }
}

} // namespace

void ProvisionalEntry::Start() {
    Guard("app start exception", [&] {
        orn::App::Start(conf_);
        // A throw from App::Start skips this line, so started stays false even if an instance was
        // left behind.
        status_->started = orn::App::Instance() != nullptr;
    });
}

void ProvisionalEntry::Update() {
    if (orn::App::Instance() == nullptr) return;
    Guard("", [] { orn::App::Instance()->Update(); });
    // Guard has swallowed any exception by now, so a frame whose update threw still counts.
    ++status_->frames;
}

void ProvisionalEntry::LateUpdate() {
    if (orn::App::Instance() != nullptr) Guard("", [] { orn::App::Instance()->LateUpdate(); });
}

void ProvisionalEntry::FixedUpdate() {
    if (orn::App::Instance() != nullptr) Guard("", [] { orn::App::Instance()->FixedUpdate(); });
}

void ProvisionalEntry::OnGUI() {
    if (orn::App::Instance() != nullptr) Guard("", [] { orn::App::Instance()->OnGUI(); });
}

void ProvisionalEntry::OnPause(bool paused) {
    if (orn::App::Instance() == nullptr) return;
    Guard("", [paused] {
        if (paused) {
            orn::App::Instance()->Pause();
        } else {
            orn::App::Instance()->Resume();
        }
    });
}

// Destroy and quit both end here; whichever comes second finds no instance and returns early,
// leaving shutDown as the first one set it.
void ProvisionalEntry::Finish(const char* msg) {
    Guard(msg, [&] {
        if (orn::App::Instance() == nullptr) return;
        orn::App::Destroy();
        status_->shutDown = orn::App::Instance() == nullptr;
    });
}

void ProvisionalEntry::OnDestroy() { Finish("app destroy exception"); }

void ProvisionalEntry::OnQuit() { Finish("app quit exception"); }

std::shared_ptr<const ProvisionalEntryStatus> InstallProvisionalEntry(orn::App::AppConfig conf) {
    auto status = std::make_shared<ProvisionalEntryStatus>();
    eng::SceneObject* obj = eng::SceneObject::Create("main");
    obj->KeepAcrossSceneLoads();
    // The status pointer is copied, not moved, because the return below still needs it.
    obj->AddComponent<ProvisionalEntry>(std::move(conf), status);
    return status;
}

std::string DescribeProvisionalEntry(const ProvisionalEntryStatus& status) {
    if (!status.started) return "application: not started";
    std::string out = "application: started, " + std::to_string(status.frames) + " frames";
    out += status.shutDown ? ", shut down" : ", still running";
    return out;
}

} // namespace skarn
