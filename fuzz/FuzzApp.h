#pragma once
// The start every application-level fuzz target shares: a silent logger, a fast-clock host rooted in a
// scratch folder named after the target and, unless `withApp` is false, a started application.
// The host and application live until the process exits.
#include <filesystem>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/log/Logger.h"
#include "platform/engine/host/Host.h"

namespace orn::fuzz {

inline eng::Host* StartFuzzApp(const std::string& target, bool withApp = true) {
    Logger::Init(Logger::LogLevel::None, Logger::LogTraceType::None);
    eng::HostConfig c;
    c.rootDir = (std::filesystem::temp_directory_path() / target).string();
    c.fastClock = true;
    auto* host = new eng::Host(c);
    if (withApp) {
        App::AppConfig conf;
        conf.LogLevel = Logger::LogLevel::None;
        App::Start(conf);
    }
    return host;
}

} // namespace orn::fuzz
