#pragma once
// The one logging facility: four levels over a threshold, exception texts, and two listener lists fed by every
// line that reaches the host's log sink (the logger's own lines and everyone else's).
// - Every operation may be called from any thread and never throws; a bad format is written as the raw format
//   followed by " [bad format]".
// - Listeners run on the thread that wrote the line, over the list as it was when the line was written; they may
//   log. A listener that throws is logged and the others still run.
// - Init empties both lists and (re)subscribes to the current host's sink; Reset restores the first state.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "framework/core/log/Format.h"

namespace orn {

class Logger {
public:
    enum class LogLevel : int { Msg = 0, Warning = 1, Error = 2, Exception = 3, None = 4 };
    enum class LogTraceType : int { ScriptOnly = 0, Full = 1, None = 2 };
    using LogCb = std::function<void(LogLevel level, const std::string& text)>;
    using ListenerId = std::uint64_t;

    static void Init(LogLevel lv, LogTraceType ty);
    static void SetLogType(LogLevel lv, LogTraceType ty);
    static LogLevel Level();
    static void SetLevel(LogLevel lv);
    static LogTraceType TraceType();
    static void SetTraceType(LogTraceType ty);
    static bool IsEnabled(LogLevel level);

    template <typename... Args>
    static void Log(LogLevel level, std::string_view fmt, const Args&... args) {
        Write(level, {}, fmt, args...);
    }
    template <typename... Args>
    static void LogMsg(std::string_view fmt, const Args&... args) {
        Write(LogLevel::Msg, "msg:\n", fmt, args...);
    }
    template <typename... Args>
    static void LogWarning(std::string_view fmt, const Args&... args) {
        Write(LogLevel::Warning, "warning:\n", fmt, args...);
    }
    template <typename... Args>
    static void LogError(std::string_view fmt, const Args&... args) {
        Write(LogLevel::Error, "error:\n", fmt, args...);
    }

    // Exception lines; a null pointer is written as "null exception". The message is formatted with the
    // arguments only when there are some; the exception's own text is never formatted.
    static void LogException(const std::exception& ex) { WriteException(LogLevel::Exception, &ex, {}); }
    static void LogException(const std::exception* ex) { WriteException(LogLevel::Exception, ex, {}); }
    template <typename... Args>
    static void LogException(const std::exception& ex, std::string_view msg, const Args&... args) {
        WriteExceptionF(LogLevel::Exception, &ex, msg, args...);
    }
    template <typename... Args>
    static void LogException(const std::exception* ex, std::string_view msg, const Args&... args) {
        WriteExceptionF(LogLevel::Exception, ex, msg, args...);
    }
    template <typename... Args>
    static void LogExceptionAsError(const std::exception& ex, std::string_view msg = {}, const Args&... args) {
        WriteExceptionF(LogLevel::Error, &ex, msg, args...);
    }
    template <typename... Args>
    static void LogExceptionAsWarning(const std::exception& ex, std::string_view msg = {}, const Args&... args) {
        WriteExceptionF(LogLevel::Warning, &ex, msg, args...);
    }
    template <typename... Args>
    static void LogExceptionAsMsg(const std::exception& ex, std::string_view msg = {}, const Args&... args) {
        WriteExceptionF(LogLevel::Msg, &ex, msg, args...);
    }
    // Logs whatever is being handled in the current catch block (std::exception or not).
    static void LogCurrentException(std::string_view msg = {});

    template <typename... Args>
    static std::string GenExceptionLog(const std::exception* ex, std::string_view msg, const Args&... args) {
        if constexpr (sizeof...(Args) == 0) {
            return GenExceptionLogImpl(ex, msg, nullptr, 0);
        } else {
            const FormatArg list[] = {detail::MakeArg(args)...};
            return GenExceptionLogImpl(ex, msg, list, sizeof...(Args));
        }
    }
    static std::string GenExceptionLog(const std::exception* ex) { return GenExceptionLogImpl(ex, {}, nullptr, 0); }

    static ListenerId AddLogListener(LogCb cb);
    static void RemoveLogListener(ListenerId id);
    static ListenerId AddLogWithoutStackListener(LogCb cb);
    static void RemoveLogWithoutStackListener(ListenerId id);

    // The sink callback: `hostKind` is the host's line kind as its integer value (info 0 .. exception 4);
    // any other value is level None, which no threshold drops.
    static void DebugLogCb(std::string_view log, std::string_view stackTrace, int hostKind);

    // Back to the first state: threshold Msg, trace ScriptOnly, no listeners, no sink subscription.
    static void Reset();

private:
    template <typename... Args>
    static void Write(LogLevel level, std::string_view prefix, std::string_view fmt, const Args&... args) {
        if (!IsEnabled(level)) return;
        if constexpr (sizeof...(Args) == 0) {
            WriteImpl(level, prefix, fmt, nullptr, 0);
        } else {
            const FormatArg list[] = {detail::MakeArg(args)...};
            WriteImpl(level, prefix, fmt, list, sizeof...(Args));
        }
    }
    template <typename... Args>
    static void WriteExceptionF(LogLevel level, const std::exception* ex, std::string_view msg,
                                const Args&... args) {
        if (!IsEnabled(level)) return;
        if constexpr (sizeof...(Args) == 0) {
            WriteExceptionImpl(level, ex, msg, nullptr, 0);
        } else {
            const FormatArg list[] = {detail::MakeArg(args)...};
            WriteExceptionImpl(level, ex, msg, list, sizeof...(Args));
        }
    }
    static void WriteException(LogLevel level, const std::exception* ex, std::string_view msg) {
        if (!IsEnabled(level)) return;
        WriteExceptionImpl(level, ex, msg, nullptr, 0);
    }

    static void WriteImpl(LogLevel level, std::string_view prefix, std::string_view fmt, const FormatArg* args,
                          std::size_t count) noexcept;
    static void WriteExceptionImpl(LogLevel level, const std::exception* ex, std::string_view msg,
                                   const FormatArg* args, std::size_t count) noexcept;
    static std::string GenExceptionLogImpl(const std::exception* ex, std::string_view msg, const FormatArg* args,
                                           std::size_t count);
};

std::string_view EnumName(Logger::LogLevel level);

} // namespace orn
