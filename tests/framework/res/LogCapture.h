/*
 * Listens to the global logger for as long as the object lives, and gives the lines back as match
 * counts or as a copy, with one mutex guarding the list.
 */
#pragma once
// Collects the logger's lines for one test (any thread).
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/log/Logger.h"
#include "platform/engine/testing/TestHost.h"

namespace orn_test {

class LogCapture {
public:
    LogCapture() {
        orn::Logger::Init(orn::Logger::LogLevel::Msg, orn::Logger::LogTraceType::None);
        id = orn::Logger::AddLogWithoutStackListener([this](orn::Logger::LogLevel, const std::string& text) {
            std::lock_guard<std::mutex> lk(mu);
            lines.push_back(text);
        });
    }
    ~LogCapture() {
        // The listener captures this, so it goes before the list and mutex it uses are destroyed.
        orn::Logger::RemoveLogWithoutStackListener(id);
        orn::Logger::Reset();
    }
    // Counts lines, not occurrences: a line holding the text twice adds 1.
    std::size_t Count(std::string_view part) const {
        std::lock_guard<std::mutex> lk(mu);
        std::size_t n = 0;
        for (const auto& l : lines)
            n += l.find(part) != std::string::npos;
        return n;
    }
    bool Has(std::string_view part) const { return Count(part) > 0; }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lk(mu);
        return lines;
    }

    eng::TestHost& Host() { return host; }

private:
    // The logger's lines reach listeners through the host's log sink.
    eng::TestHost host;
    // Mutable so that the const readers can lock it.
    mutable std::mutex mu;
    std::vector<std::string> lines;
    orn::Logger::ListenerId id = 0;
};

} // namespace orn_test
