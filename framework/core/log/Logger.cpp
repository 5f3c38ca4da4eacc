/*
 * Builds log lines, hands them to the current host's log sink, and passes the lines that come back
 * from that sink on to the listeners. A call above the threshold gets its text in WriteImpl or
 * WriteExceptionImpl, and WriteLine sends it out. The sink subscription returns lines through
 * DebugLogCb, which maps the kind to a level, applies the threshold and notifies both lists;
 * without a host, WriteLine calls it directly. Init has to run while the host is current for that
 * subscription to exist, and listeners have to be added after it. Threshold, trace type, ids and
 * lists are process-wide.
 */
#include "framework/core/log/Logger.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "framework/core/app/Exception.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/log/Log.h"

namespace orn {

namespace {

// A copy-on-write listener list: writers swap in a new list under a short lock; each notification walks the
// list it copied, so adds and removes never disturb a walk under way and listeners run outside the lock.
class ListenerList {
public:
    using Entry = std::pair<Logger::ListenerId, Logger::LogCb>;
    using List = std::vector<Entry>;

    // The new entry goes at the end of a copy, so listeners run in the order they were added. A
    // snapshot taken earlier still holds the old list and does not see the newcomer.
    void Add(Logger::ListenerId id, Logger::LogCb cb) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto next = std::make_shared<List>(list_ ? *list_ : List{});
        next->emplace_back(id, std::move(cb));
        list_ = std::move(next);
    }
    // An unknown id leaves an equal copy. A walk that took its snapshot earlier can still call the
    // removed listener after this returns, so whatever the callback refers to must outlive such a
    // walk.
    void Remove(Logger::ListenerId id) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!list_) return;
        auto next = std::make_shared<List>();
        next->reserve(list_->size());
        for (const auto& e : *list_) {
            if (e.first != id) next->push_back(e);
        }
        // An empty list is stored as null, which lets DebugLogCb skip building text that nobody
        // would hear.
        list_ = next->empty() ? nullptr : std::shared_ptr<const List>(std::move(next));
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        list_.reset();
    }
    // The lock covers only the copy of the pointer; the returned pointer then keeps that list
    // alive for the whole walk. Null means there are no listeners.
    std::shared_ptr<const List> Snapshot() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return list_;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const List> list_;
};

struct State {
    std::atomic<int> level{static_cast<int>(Logger::LogLevel::Msg)};
    std::atomic<int> traceType{static_cast<int>(Logger::LogTraceType::ScriptOnly)};
    // Both lists draw from this one counter, so an id from one list cannot match an entry in the
    // other.
    std::atomic<Logger::ListenerId> nextId{1};
    ListenerList withStack;
    ListenerList withoutStack;
};

State& S() {
    static State state;
    return state;
}

// Set while a failing listener's exception is being logged on this thread, so a listener that fails on every
// line cannot recurse without end.
thread_local int tlReportingListenerFailure = 0;

// Each entry runs under its own try, so one failure does not stop the rest. The report of a
// failure is itself a log line that can come back here and fail again; the thread's counter makes
// that nested failure silent.
void Notify(const ListenerList& list, Logger::LogLevel level, const std::string& text) {
    auto snapshot = list.Snapshot();
    if (!snapshot) return;
    for (const auto& entry : *snapshot) {
        try {
            entry.second(level, text);
        } catch (const std::exception& ex) {
            if (tlReportingListenerFailure == 0) {
                ++tlReportingListenerFailure;
                // The logging call lets no exception out, so the decrement below is reached
                // without a guard object.
                Logger::LogException(ex, "log listener failed");
                --tlReportingListenerFailure;
            }
        } catch (...) {
            if (tlReportingListenerFailure == 0) {
                ++tlReportingListenerFailure;
                Logger::LogError("log listener failed with a non-standard exception");
                --tlReportingListenerFailure;
            }
        }
    }
}

void AppendExceptionBlock(std::string& out, const std::exception& ex) {
    out.append("type: ");
    out.append(ExceptionTypeName(ex));
    out.append("\nmsg: ");
    out.append(ex.what());
    out.append("\ntarget: ");
    out.append("\nsource: ");
    out.append("\nstack:\n");
    // Only Exception has a stack to give; for other types the section stays empty under its label.
    if (auto* own = dynamic_cast<const Exception*>(&ex)) out.append(own->StackTrace());
}

eng::LogKind KindOf(Logger::LogLevel level) {
    switch (level) {
    case Logger::LogLevel::Warning: return eng::LogKind::Warning;
    case Logger::LogLevel::Error: return eng::LogKind::Error;
    case Logger::LogLevel::Exception: return eng::LogKind::Exception;
    default: return eng::LogKind::Info;
    }
}

// The sink subscription belongs to one host; a later host gets a fresh one from Init.
struct SinkLink {
    std::mutex mutex;
    eng::Host* host = nullptr;
    eng::Log::SubscriptionId id = 0;
};

SinkLink& Link() {
    static SinkLink link;
    return link;
}

void OnSinkLine(const eng::LogLine& line) {
    Logger::DebugLogCb(line.text, line.stackTrace, static_cast<int>(line.kind));
}

// The remembered host is dereferenced only while it is still the current one. Otherwise it may
// already be gone, so the link is simply forgotten.
void Unsubscribe() {
    SinkLink& link = Link();
    std::lock_guard<std::mutex> lock(link.mutex);
    if (link.host != nullptr && link.host == eng::Host::CurrentOrNull()) link.host->log().Unsubscribe(link.id);
    link.host = nullptr;
    link.id = 0;
}

void Subscribe() {
    // This comes before the lock because Unsubscribe takes the same non-recursive mutex. Without
    // it, a second Init on one host could leave the earlier subscription alive beside the new one.
    Unsubscribe();
    eng::Host* host = eng::Host::CurrentOrNull();
    if (host == nullptr) return;
    SinkLink& link = Link();
    std::lock_guard<std::mutex> lock(link.mutex);
    link.host = host;
    link.id = host->log().Subscribe(&OnSinkLine);
}

void WriteLine(Logger::LogLevel level, std::string&& text) {
    if (level == Logger::LogLevel::Exception) {
        // The prefix goes in front of the heading, so such a line starts with
        // "LoggerExceptionWrapper: exception:".
        text.insert(0, "LoggerExceptionWrapper: ");
    }
    eng::Host* host = eng::Host::CurrentOrNull();
    if (host != nullptr) {
        // The listeners are not called from here: they hear the line through the sink
        // subscription, and a direct call as well would deliver it twice.
        host->log().Write(KindOf(level), text);
    } else {
        // No host to carry the line: the listeners still hear it.
        Logger::DebugLogCb(text, {}, static_cast<int>(KindOf(level)));
    }
}

} // namespace

std::string_view EnumName(Logger::LogLevel level) {
    switch (level) {
    case Logger::LogLevel::Msg: return "Msg";
    case Logger::LogLevel::Warning: return "Warning";
    case Logger::LogLevel::Error: return "Error";
    case Logger::LogLevel::Exception: return "Exception";
    case Logger::LogLevel::None: return "None";
    }
    // A value outside the enumeration gives an empty view.
    return {};
}

void Logger::Init(LogLevel lv, LogTraceType ty) {
    S().withStack.Clear();
    S().withoutStack.Clear();
    Subscribe();
    SetLogType(lv, ty);
}

// The stack trace modes already set on the host stay as they are. The id counter is not rewound
// either, so an id kept from before a Reset cannot remove a listener added later.
void Logger::Reset() {
    Unsubscribe();
    S().withStack.Clear();
    S().withoutStack.Clear();
    S().level.store(static_cast<int>(LogLevel::Msg));
    S().traceType.store(static_cast<int>(LogTraceType::ScriptOnly));
}

// The trace type first sets the capture mode for all the kinds, then the level turns capture off
// for those under the threshold. The second pass must come last to win: Full with Warning leaves
// Info without a stack and the other four with a full one.
void Logger::SetLogType(LogLevel lv, LogTraceType ty) {
    S().level.store(static_cast<int>(lv));
    S().traceType.store(static_cast<int>(ty));
    eng::Host* host = eng::Host::CurrentOrNull();
    // Without a host the values are only stored; the capture modes are set on a host only by a
    // later call.
    if (host == nullptr) return;
    eng::Log& sink = host->log();
    using K = eng::LogKind;
    using M = eng::StackTraceMode;
    const K all[] = {K::Info, K::Warning, K::Error, K::Assert, K::Exception};
    bool known = true;
    M mode = M::None;
    switch (ty) {
    case LogTraceType::ScriptOnly: mode = M::ScriptOnly; break;
    case LogTraceType::Full: mode = M::Full; break;
    case LogTraceType::None: mode = M::None; break;
    default: known = false; break;
    }
    // An unknown trace type leaves the host's modes alone instead of forcing one.
    if (known) {
        for (K k : all) sink.SetStackTraceMode(k, mode);
    }
    // This is a prefix length of the array, not a level number: Exception needs 4 because Assert
    // sits between Error and Exception.
    int below = 0; // how many kinds, in the order above, lose capture
    switch (lv) {
    case LogLevel::Warning: below = 1; break;
    case LogLevel::Error: below = 2; break;
    case LogLevel::Exception: below = 4; break;
    case LogLevel::None: below = 5; break;
    default: break;
    }
    for (int i = 0; i < below; ++i) sink.SetStackTraceMode(all[i], M::None);
}

Logger::LogLevel Logger::Level() { return static_cast<LogLevel>(S().level.load(std::memory_order_relaxed)); }
// Changes the stored threshold only; the host's capture modes follow SetLogType alone. The same
// holds for SetTraceType.
void Logger::SetLevel(LogLevel lv) { S().level.store(static_cast<int>(lv)); }
Logger::LogTraceType Logger::TraceType() { return static_cast<LogTraceType>(S().traceType.load()); }
void Logger::SetTraceType(LogTraceType ty) { S().traceType.store(static_cast<int>(ty)); }

// With the threshold at Warning (1), Msg (0) is dropped and Error (2) passes. A threshold of None
// (4) drops the four real levels. Relaxed order is enough because the value guards no other data.
bool Logger::IsEnabled(LogLevel level) {
    return static_cast<int>(level) >= S().level.load(std::memory_order_relaxed);
}

void Logger::WriteImpl(LogLevel level, std::string_view prefix, std::string_view fmt, const FormatArg* args,
                       std::size_t count) noexcept {
    try {
        std::string text;
        text.reserve(prefix.size() + fmt.size() + 16);
        text.append(prefix);
        // Without arguments the text is copied untouched, so a message containing "{0}" or "{{"
        // keeps its braces and cannot be a bad format.
        if (count == 0) {
            text.append(fmt);
        } else {
            FormatArgsTo(text, fmt, args, count);
        }
        WriteLine(level, std::move(text));
    } catch (...) {
        // Out of memory or a failing sink: a log call must not take its caller down.
    }
}

// The level decides both the heading and the kind the line is sent as, so an exception logged as a
// warning reads "warning:" and skips the wrapper prefix.
void Logger::WriteExceptionImpl(LogLevel level, const std::exception* ex, std::string_view msg,
                                const FormatArg* args, std::size_t count) noexcept {
    try {
        std::string text;
        switch (level) {
        case LogLevel::Exception: text = "exception:\n"; break;
        case LogLevel::Error: text = "error:\n"; break;
        case LogLevel::Warning: text = "warning:\n"; break;
        default: text = "msg:\n"; break;
        }
        text.append(GenExceptionLogImpl(ex, msg, args, count));
        WriteLine(level, std::move(text));
    } catch (...) {
    }
}

void Logger::LogCurrentException(std::string_view msg) {
    try {
        std::exception_ptr p = std::current_exception();
        // Outside a catch block there is no current exception, and the line becomes "null
        // exception".
        if (!p) {
            LogException(static_cast<const std::exception*>(nullptr), msg);
            return;
        }
        try {
            // An exception_ptr does not expose its type, so it is thrown again and sorted by the
            // handlers below.
            std::rethrow_exception(p);
        } catch (const std::exception& ex) {
            LogException(ex, msg);
        } catch (...) {
            // The message is passed as an argument, so its own braces are not parsed. Log adds no
            // heading, which is why the format carries it.
            Logger::Log(LogLevel::Exception, "exception:\ntype: unknown\nmsg: \ndetail info: {0}\n", msg);
        }
    } catch (...) {
    }
}

std::string Logger::GenExceptionLogImpl(const std::exception* ex, std::string_view msg, const FormatArg* args,
                                        std::size_t count) {
    // A null exception drops the message and its arguments as well.
    if (ex == nullptr) return "null exception";
    std::string out;
    AppendExceptionBlock(out, *ex);
    out.append("\ndetail info: ");
    if (count != 0 && !msg.empty()) {
        FormatArgsTo(out, msg, args, count);
    } else {
        out.append(msg);
    }
    out.append("\n");
    // Inner exceptions, outermost first; the pointers keep each one alive while the next is read.
    std::vector<std::exception_ptr> keep;
    const std::exception* cur = ex;
    // The bound ends the walk on a very long or circular chain: at most 16 inner exceptions are
    // written.
    for (int depth = 0; depth < 16; ++depth) {
        // An exception has an inner one only if it also derives from std::nested_exception, as
        // those thrown by std::throw_with_nested do.
        auto* nested = dynamic_cast<const std::nested_exception*>(cur);
        if (nested == nullptr || !nested->nested_ptr()) break;
        keep.push_back(nested->nested_ptr());
        const std::exception* inner = nullptr;
        try {
            std::rethrow_exception(keep.back());
        } catch (const std::exception& e) {
            inner = &e;
        } catch (...) {
        }
        out.append("\ninner exception:\n");
        if (inner == nullptr) {
            out.append("type: unknown\nmsg: \ntarget: \nsource: \nstack:\n\n");
            // With no std::exception to inspect, the chain cannot be followed further.
            break;
        }
        AppendExceptionBlock(out, *inner);
        out.append("\n");
        cur = inner;
    }
    return out;
}

Logger::ListenerId Logger::AddLogListener(LogCb cb) {
    ListenerId id = S().nextId.fetch_add(1);
    // An empty callback still uses up an id but gets no entry, since calling an empty
    // std::function would throw on each line. Removing that id later is harmless.
    if (cb) S().withStack.Add(id, std::move(cb));
    return id;
}
void Logger::RemoveLogListener(ListenerId id) { S().withStack.Remove(id); }

Logger::ListenerId Logger::AddLogWithoutStackListener(LogCb cb) {
    ListenerId id = S().nextId.fetch_add(1);
    if (cb) S().withoutStack.Add(id, std::move(cb));
    return id;
}
void Logger::RemoveLogWithoutStackListener(ListenerId id) { S().withoutStack.Remove(id); }

void Logger::DebugLogCb(std::string_view log, std::string_view stackTrace, int hostKind) {
    try {
        LogLevel level = LogLevel::None;
        switch (hostKind) {
        case 0: level = LogLevel::Msg; break;
        case 1: level = LogLevel::Warning; break;
        // Kinds 2 and 3 both arrive as Error, so listeners cannot tell them apart.
        case 2:
        case 3: level = LogLevel::Error; break;
        case 4: level = LogLevel::Exception; break;
        default: break;
        }
        // Lines written to the sink by others did not go through the check in Write, so the
        // threshold is applied here too. At threshold Error, kind 1 is dropped and kind 3 is
        // delivered.
        if (level != LogLevel::None && !IsEnabled(level)) return;
        // This snapshot only tells whether the text is worth building. Notify takes its own, so a
        // listener added or removed in between is respected.
        if (S().withStack.Snapshot()) {
            std::string full;
            full.reserve(log.size() + 1 + stackTrace.size());
            full.append(log);
            // The newline is added even when the stack is empty, so these listeners get the line
            // with a trailing break.
            full.push_back('\n');
            full.append(stackTrace);
            Notify(S().withStack, level, full);
        }
        if (S().withoutStack.Snapshot()) {
            // These listeners run after the whole first list and get the line without the added
            // newline or stack.
            Notify(S().withoutStack, level, std::string(log));
        }
    } catch (...) {
    }
}

} // namespace orn
