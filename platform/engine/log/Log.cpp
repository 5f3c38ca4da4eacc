/*
 * Formats log lines and hands them to subscribers. Write takes a snapshot of the settings and of
 * the subscriber list under the mutex, then builds the stack trace, echoes and calls subscribers
 * with the mutex released. The list behind subs_ is never changed in place: Subscribe and
 * Unsubscribe copy it, edit the copy and swap the pointer, so a Write already looping keeps its
 * own list. A per-thread counter limits how deep subscribers that log can nest.
 */
#include "platform/engine/log/Log.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace eng {

namespace {
// Being thread-local, the counter needs no lock, and deep nesting on one thread does not drop
// lines written by another.
thread_local int t_depth = 0;
constexpr int MAX_NESTED_WRITES = 4;

std::string Demangle(const char* name)
{
    int status = 0;
    // The demangler returns a malloc'd buffer, hence std::free below. On failure the mangled name
    // is used as it is.
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = (status == 0 && d) ? d : name;
    std::free(d);
    return out;
}

std::string NativeBacktrace()
{
    void* frames[64];
    const int n = backtrace(frames, 64);
    char** syms = backtrace_symbols(frames, n);
    std::string out;
    // Starts at 1 to leave out the innermost frame, which is this helper itself.
    for (int i = 1; i < n; ++i) {
        // backtrace_symbols returns null when it cannot allocate; each frame then shows as "?".
        // Otherwise the strings share one block, so a single free releases them.
        out += syms ? syms[i] : "?";
        out += '\n';
    }
    std::free(syms);
    return out;
}
} // namespace

const char* LogKindName(LogKind k)
{
    switch (k) {
    case LogKind::Info:
        return "info";
    case LogKind::Warning:
        return "warning";
    case LogKind::Error:
        return "error";
    case LogKind::Assert:
        return "assert";
    case LogKind::Exception:
        return "exception";
    }
    return "?";
}

// Rethrows the current exception to find out whether it has a what(). Call it only while an
// exception is being handled, because a bare throw without one ends in std::terminate.
std::string DescribeCurrentException()
{
    const std::type_info* t = abi::__cxa_current_exception_type();
    const std::string type = t ? Demangle(t->name()) : "unknown";
    try {
        throw;
    } catch (const std::exception& e) {
        return type + ": " + e.what();
    } catch (...) {
        // Types not derived from std::exception have no message: a thrown int gives "int: ".
        return type + ": ";
    }
}

Log::Log() : subs_(std::make_shared<const List>())
{
    // The index is the numeric value of LogKind, so the order here must follow the enum.
    modes_[0] = StackTraceMode::None;      // info
    modes_[1] = StackTraceMode::None;      // warning
    modes_[2] = StackTraceMode::ScriptOnly; // error
    modes_[3] = StackTraceMode::ScriptOnly; // assert
    modes_[4] = StackTraceMode::Full;      // exception
}

Log::~Log() = default;

void Log::Write(LogKind kind, std::string_view text)
{
    // With a limit of 4, the outer line and three nested ones are delivered; a fifth level returns
    // without a trace, echo or delivery.
    if (t_depth >= MAX_NESTED_WRITES)
        return; // a subscriber logging from every line would otherwise recurse forever
    std::shared_ptr<const List> subs;
    std::shared_ptr<std::function<std::string()>> script;
    StackTraceMode mode;
    bool echo;
    {
        // Only pointers and flags are copied under the lock. Holding it during callbacks would
        // deadlock a subscriber that logs or subscribes, as std::mutex is not recursive.
        std::lock_guard<std::mutex> lk(mu_);
        subs = subs_;
        script = scriptTrace_;
        mode = modes_[static_cast<int>(kind)];
        echo = echo_;
    }
    // The copy into a std::string also supplies the terminating zero that the %s below needs; a
    // string_view need not have one.
    LogLine line{kind, std::string(text), {}};
    if (mode == StackTraceMode::Full)
        line.stackTrace = NativeBacktrace();
    else if (mode == StackTraceMode::ScriptOnly && script && *script)
        line.stackTrace = (*script)();
    if (echo && kind != LogKind::Info)
        std::fprintf(stderr, "[%s] %s\n", LogKindName(kind), line.text.c_str());
    ++t_depth;
    for (const Entry& e : *subs) {
        try {
            (*e.fn)(line);
        } catch (...) {
            // A throwing subscriber must not stop the others.
        }
    }
    --t_depth;
}

void Log::CurrentException() { Write(LogKind::Exception, DescribeCurrentException()); }

Log::SubscriptionId Log::Subscribe(Subscriber fn)
{
    auto f = std::make_shared<Subscriber>(std::move(fn));
    std::lock_guard<std::mutex> lk(mu_);
    auto next = std::make_shared<List>(*subs_);
    const SubscriptionId id = nextId_++;
    next->push_back({id, std::move(f)});
    subs_ = std::move(next);
    return id;
}

void Log::Unsubscribe(SubscriptionId id)
{
    // The old list dies outside the lock: its last subscriber copy may own captured state.
    std::shared_ptr<const List> old;
    {
        std::lock_guard<std::mutex> lk(mu_);
        // An unknown id removes nothing and is harmless.
        auto next = std::make_shared<List>(*subs_);
        std::erase_if(*next, [&](const Entry& e) { return e.id == id; });
        old = std::move(subs_);
        subs_ = std::move(next);
    }
}

void Log::SetStackTraceMode(LogKind kind, StackTraceMode mode)
{
    std::lock_guard<std::mutex> lk(mu_);
    modes_[static_cast<int>(kind)] = mode;
}

StackTraceMode Log::GetStackTraceMode(LogKind kind) const
{
    std::lock_guard<std::mutex> lk(mu_);
    return modes_[static_cast<int>(kind)];
}

void Log::SetScriptTraceProvider(std::function<std::string()> fn)
{
    // An empty function is stored as a null pointer, which makes Write leave the ScriptOnly trace
    // empty.
    auto p = fn ? std::make_shared<std::function<std::string()>>(std::move(fn)) : nullptr;
    std::lock_guard<std::mutex> lk(mu_);
    scriptTrace_ = std::move(p);
}

void Log::SetEcho(bool toStderr)
{
    std::lock_guard<std::mutex> lk(mu_);
    echo_ = toStderr;
}

} // namespace eng
