/*
 * Maps the engine's log types to Logger levels; the stack text is printed only for exceptions.
 */
#include "game/startup/script/LuaDebugger.h"

#include "framework/core/log/Logger.h"

namespace skarn {

void LuaDebugger::Log(const std::string& msg, const std::string& stack, LogType type) const {
    switch (type) {
    case LogType::Warning:
        orn::Logger::LogWarning("{0}", msg);
        break;
    case LogType::Exception:
        orn::Logger::LogError("{0}\n{1}", msg, stack);
        break;
    case LogType::Error:
        orn::Logger::LogError("{0}", msg);
        break;
    // Assert, Log and values outside the enum become plain messages.
    default:
        orn::Logger::LogMsg("{0}", msg);
        break;
    }
}

} // namespace skarn
