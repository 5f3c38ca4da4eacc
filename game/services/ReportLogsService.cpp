/*
 * Collects log lines in a bounded ring and empties it into one exception report on demand. The
 * lines are touched only under the ring's mutex, since they may arrive on any thread.
 */
#include "game/services/ReportLogsService.h"

namespace skarn {

ReportLogsService::~ReportLogsService() {
    Unsubscribe();
}

void ReportLogsService::OnStart() {
    // A non-zero id means already subscribed; a second listener would store each line twice.
    if (logId_ != 0) return;
    // The listener holds the ring weakly, so a call arriving after the service is gone drops its
    // line.
    std::weak_ptr<Ring> weak = ring_;
    logId_ = orn::Logger::AddLogWithoutStackListener([weak](orn::Logger::LogLevel, const std::string& msg) {
        if (auto ring = weak.lock()) Push(*ring, msg);
    });
}

void ReportLogsService::OnDestroy() {
    Unsubscribe();
}

void ReportLogsService::Unsubscribe() {
    if (logId_ == 0) return;
    orn::Logger::RemoveLogWithoutStackListener(logId_);
    // Makes the destructor's call after OnDestroy a no-op and lets OnStart subscribe again.
    logId_ = 0;
}

void ReportLogsService::OnLog(orn::Logger::LogLevel, const std::string& msg) {
    Push(*ring_, msg);
}

void ReportLogsService::Push(Ring& ring, const std::string& msg) {
    std::lock_guard lock(ring.mu);
    if (ring.lines.size() >= LOG_CAPACITY) ring.lines.pop_front();
    ring.lines.push_back(msg);
}

std::string ReportLogsService::TakeLogs() {
    std::deque<std::string> taken;
    {
        std::lock_guard lock(ring_->mu);
        // Swapping keeps the lock short; the text is joined after its release.
        taken.swap(ring_->lines);
    }
    std::size_t total = 0;
    for (const auto& l : taken)
        total += l.size() + 1;
    std::string out;
    out.reserve(total);
    for (const auto& l : taken) {
        out.append(l);
        out.push_back('\n');
    }
    return out;
}

void ReportLogsService::ReportLogs() {
    ManualException ex(TakeLogs());
    orn::Logger::LogException(ex);
}

std::size_t ReportLogsService::Count() const {
    std::lock_guard lock(ring_->mu);
    return ring_->lines.size();
}

} // namespace skarn
