#pragma once
// The host's log sink.
// - Thread-safe: Write, Subscribe and Unsubscribe from any thread.
// - Subscribers run on the writer's thread, outside any lock, over a copy-on-write list; a subscriber may
//   log (its lines are delivered too, up to a nesting depth of 4) and may (un)subscribe.
// - A subscriber removed while another thread is writing may still get that one line.
// - Stack-trace mode per kind: None (empty), ScriptOnly (from the attached script host, else empty),
//   Full (native backtrace).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogKind : std::uint8_t { Info, Warning, Error, Assert, Exception };
enum class StackTraceMode : std::uint8_t { None, ScriptOnly, Full };

const char* LogKindName(LogKind k); // "info", "warning", ...

struct LogLine {
    LogKind kind;
    std::string text;
    std::string stackTrace;
};

class Log {
public:
    using Subscriber = std::function<void(const LogLine&)>;
    using SubscriptionId = std::uint64_t;

    Log();
    ~Log();

    void Write(LogKind kind, std::string_view text);
    void Info(std::string_view t) { Write(LogKind::Info, t); }
    void Warning(std::string_view t) { Write(LogKind::Warning, t); }
    void Error(std::string_view t) { Write(LogKind::Error, t); }
    // Writes "<demangled type>: <what()>" of the exception being handled (call inside a catch block).
    void CurrentException();

    SubscriptionId Subscribe(Subscriber fn);
    void Unsubscribe(SubscriptionId id);

    void SetStackTraceMode(LogKind kind, StackTraceMode mode);
    StackTraceMode GetStackTraceMode(LogKind kind) const;
    // The script host's trace provider for ScriptOnly; null detaches.
    void SetScriptTraceProvider(std::function<std::string()> fn);
    void SetEcho(bool toStderr);

private:
    struct Entry {
        SubscriptionId id;
        std::shared_ptr<Subscriber> fn;
    };
    using List = std::vector<Entry>;
    mutable std::mutex mu_;
    std::shared_ptr<const List> subs_;
    std::shared_ptr<std::function<std::string()>> scriptTrace_;
    SubscriptionId nextId_ = 1;
    StackTraceMode modes_[5];
    bool echo_ = false;
};

// "<demangled type>: <what()>" of the exception being handled.
std::string DescribeCurrentException();

} // namespace eng
