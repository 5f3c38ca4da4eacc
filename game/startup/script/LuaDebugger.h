#pragma once
// The binding layer's logger: its lines go to the framework's Logger by the engine's log type.
#include <string>

namespace skarn {

class LuaDebugger {
public:
    // The engine's log types.
    enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };
    void Log(const std::string& msg, const std::string& stack, LogType type) const;
};

} // namespace skarn
