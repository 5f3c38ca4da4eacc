/*
 * Collects relayed text in one buffer and flushes it once per Update at the chosen level.
 */
#include "game/services/LogService.h"

#include "framework/core/log/Logger.h"
#include "game/config/AppDef.h"

namespace skarn {

void LogService::OnStart() {
    Enable = AppDef::UseLogService;
    strBuilder_.clear();
}

void LogService::ReceiveLog(const std::string& log) {
    if (!Enable) return;
    // Each text gets its own pair of line breaks: "a" then "b" become "\na\n\nb\n".
    strBuilder_.push_back('\n');
    strBuilder_.append(log);
    strBuilder_.push_back('\n');
}

void LogService::Update() {
    if (!Enable || strBuilder_.empty()) return;
    std::string text;
    // The buffer is emptied before writing, so text handed over during the write waits for the
    // next Update.
    text.swap(strBuilder_);
    // The relayed text is written as it is, never read as a format.
    switch (Level) {
    case LogLevel::Error:
        orn::Logger::LogError("{0}", text);
        break;
    case LogLevel::Warning:
        orn::Logger::LogWarning("{0}", text);
        break;
    default:
        orn::Logger::LogMsg("{0}", text);
        break;
    }
}

void LogService::OnDestroy() {
    strBuilder_.clear();
    strBuilder_.shrink_to_fit();
}

} // namespace skarn
