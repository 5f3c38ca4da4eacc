#pragma once
// The log ring: the last 200 lines (level prefix, no stack trace) kept so that a developer can send them as
// one exception report from the debug overlay.
// - OnLog runs on whatever thread writes a line; the ring has its own lock, which no logging call takes, and
//   OnLog never logs. ReportLogs runs on the main thread.
// - ReportLogs does not throw: it drains the ring and logs a ManualException at exception level, which the
//   exception reporter turns into a report. The subscription ends with the service.
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/core/log/Logger.h"

namespace skarn {

class ReportLogsService : public orn::Service {
public:
    static constexpr std::size_t LOG_CAPACITY = 200;

    class ManualException : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    ~ReportLogsService() override;
    std::string ID() const override { return "ReportLogsService"; }
    void OnStart() override;
    void OnDestroy() override;

    void OnLog(orn::Logger::LogLevel level, const std::string& msg);
    // The ring's lines, oldest first, each followed by "\n"; the ring is empty afterwards.
    std::string TakeLogs();
    // Logs ManualException(TakeLogs()) with Logger::LogException.
    void ReportLogs();
    std::size_t Count() const;

private:
    struct Ring {
        mutable std::mutex mu;
        std::deque<std::string> lines;
    };
    static void Push(Ring& ring, const std::string& msg);
    void Unsubscribe();
    std::shared_ptr<Ring> ring_ = std::make_shared<Ring>();
    orn::Logger::ListenerId logId_ = 0;
};

} // namespace skarn
