#pragma once
// The per-process component that turns exception-level log lines and crash files into reports posted to
// "/report/exception", one at a time, and frees memory on the system's low-memory warning.
// - Report may be called from any thread (it is fed by the logger's listener); everything else runs on the
//   main thread. The queue, the last accepted text, `running` and the restart request share one lock that no
//   logging call takes, and the listener never logs.
// - Before Run nothing is queued: a logged exception only asks for RestartApp, which the next Update runs.
// - Crash files are read up to 1 MiB and deleted only after their own successful upload, and only when they
//   are regular files directly in a crash folder named by a whole number.
// - A report unanswered after REPORT_TIMEOUT_MS (an application restart dropped it) is given up: the status
//   goes back to "none" and its completion step runs; a late answer is ignored. The queue keeps the newest
//   MAX_QUEUED reports; what it drops is logged by the next Update.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpRequest.h"
#include "game/config/StartupFactories.h"
#include "platform/android/JavaClass.h"
#include "platform/engine/app/HostEvents.h"
#include "platform/engine/scene/Component.h"

namespace skarn {

class ExceptionReporter : public eng::Behaviour {
public:
    static constexpr std::size_t MAX_CRASH_FILE_BYTES = 1 << 20;
    static constexpr std::size_t MAX_DETAILS_BYTES = 256 * 1024;
    static constexpr int REPORT_TIMEOUT_MS = 30000;
    static constexpr const char* REPORT_PATH = "/report/exception";
    // Reports waiting beyond this drop the oldest.
    static constexpr std::size_t MAX_QUEUED = 128;

    struct AndroidReport {
        std::string content;
        std::int64_t time = 0;
    };
    struct NdkReport {
        std::string content;
        std::int64_t time = 0;
    };
    struct Task {
        std::string source;
        std::string scriptReport;
        AndroidReport androidReport;
        NdkReport ndkReport;
        orn::HttpHandler cb;
    };

    ExceptionReportConfig Config;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void Run();
    void Pause();
    void Resume();
    bool Ready() const;
    const std::string& status() const { return status_; }
    std::size_t QueuedCount() const;

    static std::string DeviceId();
    void Report(const std::string& report);
    void RestartApp();
    void CheckAndroidException();
    void CheckNdkException();
    void ReportException();
    // PNG bytes of the screen, or empty.
    std::string ScreenShot();
    static std::string AndroidExceptionFolder();
    static std::string NdkExceptionFolder();

    // The (Type, Msg) a logged text is reported with.
    static std::pair<std::string, std::string> ParseScriptReport(const std::string& text);
    // The Msg of a crash text.
    static std::string ParseCrashMessage(const std::string& text);

private:
    // What the logger's threads share with the component; kept alive by the listener itself.
    struct Shared {
        mutable std::mutex mu;
        std::deque<Task> sendQueue;
        std::string lastScriptReport;
        bool running = false;
        bool restartRequested = false;
        std::size_t dropped = 0; // by the bound since the last Update
    };
    static void PushBounded(Shared& sh, Task task);
    static void Report(Shared& sh, const std::string& report);
    void SubscribeLog();
    void CheckCrashFolder(const std::string& folder, const std::string& source);
    eng::Routine SendReport(Task task);
    void OnResponse(Task& task, orn::HttpRequest& req, orn::HttpResponse& rsp);
    void Finish(Task& task);
    void OnOSLowMemory();
    void OnUnhandledException(std::exception_ptr ex, bool terminating);

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::string status_ = "none";
    std::uint64_t sendSeq_ = 0; // the report being sent; an answer or time-out of another is stale
    orn::Logger::ListenerId logId_ = 0;
    std::weak_ptr<void> logToken_;
    eng::HostEvents::ListenerId lowMemoryId_ = 0;
    eng::HostEvents::ListenerId unhandledId_ = 0;
    std::optional<eng::JavaClass> exceptReporter_;
    std::string androidExceptionLogPath_;
    std::string ndkExceptionLogPath_;
};

} // namespace skarn
