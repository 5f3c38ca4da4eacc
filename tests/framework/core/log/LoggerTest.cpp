/*
 * Checks a logger that filters lines by level, formats them, and passes them to the host log and
 * to two kinds of listener, with and without a stack. The logger is reached through static
 * functions, so its listeners and threshold are shared by all tests; the fixture therefore
 * initializes it again before each one. Lines written straight to the host log reach the listeners
 * as well.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "framework/core/app/Exception.h"
#include "framework/core/log/Logger.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

struct Heard {
    std::mutex m;
    std::vector<std::pair<Logger::LogLevel, std::string>> lines;
    // The callback holds this object's address, so a Heard must stay in place while it is
    // registered. The lock covers the append; tests read lines directly, once the logging call has
    // returned.
    Logger::LogCb Cb() {
        return [this](Logger::LogLevel l, const std::string& t) {
            std::lock_guard<std::mutex> lock(m);
            lines.emplace_back(l, t);
        };
    }
};

class LoggerTest : public CoreFixture {
protected:
    LoggerTest() {
        // Init drops all listeners, so it has to run before the two are added.
        Logger::Init(Logger::LogLevel::Msg, Logger::LogTraceType::None);
        Logger::AddLogListener(withStack.Cb());
        Logger::AddLogWithoutStackListener(without.Cb());
    }
    Heard withStack, without;
};

TEST_F(LoggerTest, ThresholdFiltersWritesAndListeners) {
    Logger::SetLogType(Logger::LogLevel::Error, Logger::LogTraceType::None);
    Logger::LogWarning("dropped {0}", 1);
    EXPECT_TRUE(without.lines.empty());
    // A line below the threshold is dropped before the host log too, not merely hidden from
    // listeners.
    EXPECT_EQ(th().CountLines(eng::LogKind::Warning), 0);
    Logger::LogError("kept");
    ASSERT_EQ(without.lines.size(), 1u);
    EXPECT_EQ(without.lines[0].first, Logger::LogLevel::Error);
    EXPECT_EQ(without.lines[0].second, "error:\nkept");
    ASSERT_EQ(withStack.lines.size(), 1u);
    // The stack listener gets the text, a newline and then the stack. With tracing off the stack
    // is empty, so only the newline remains.
    EXPECT_EQ(withStack.lines[0].second, "error:\nkept\n");
    Logger::SetLogType(Logger::LogLevel::None, Logger::LogTraceType::None);
    Logger::LogError("gone");
    // None as the threshold silences exceptions as well, so the count stays at 1.
    Logger::LogException(std::runtime_error("gone"));
    EXPECT_EQ(without.lines.size(), 1u);
}

TEST_F(LoggerTest, PrefixesAndFormatting) {
    struct Case {
        std::function<void()> write;
        eng::LogKind kind;
        std::string text;
    };
    // Without arguments the text is not formatted, so "w {0}" stays as it is. With one argument,
    // {1} is out of range and the line gains the bad-format mark. Log itself adds no level prefix,
    // unlike the named functions.
    const Case cases[] = {
        {[] { Logger::LogMsg("a {0}", 1); }, eng::LogKind::Info, "msg:\na 1"},
        {[] { Logger::LogWarning("w {0} {1}", "x", true); }, eng::LogKind::Warning, "warning:\nw x True"},
        {[] { Logger::LogWarning("w {0}"); }, eng::LogKind::Warning, "warning:\nw {0}"},
        {[] { Logger::LogError("bad {1}", 1); }, eng::LogKind::Error, "error:\nbad {1} [bad format]"},
        {[] { Logger::Log(Logger::LogLevel::Msg, "plain {0}", 2.5); }, eng::LogKind::Info, "plain 2.5"},
    };
    for (const auto& c : cases) {
        // Both the host log and the listener are emptied for each row, so a count of 1 proves that
        // one call wrote one line to each.
        th().ClearLines();
        without.lines.clear();
        EXPECT_NO_THROW(c.write());
        ASSERT_EQ(without.lines.size(), 1u) << c.text;
        EXPECT_EQ(without.lines[0].second, c.text);
        auto lines = th().Lines(c.kind);
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_EQ(lines[0], c.text);
    }
}

TEST_F(LoggerTest, ExceptionTexts) {
    // The exception is written at Msg level with the msg prefix. A standard exception carries no
    // stack, so that section stays blank.
    Logger::LogExceptionAsMsg(std::runtime_error("boom"));
    ASSERT_EQ(without.lines.size(), 1u);
    EXPECT_EQ(without.lines[0].first, Logger::LogLevel::Msg);
    EXPECT_EQ(without.lines[0].second,
              "msg:\ntype: std::runtime_error\nmsg: boom\ntarget: \nsource: \nstack:\n\ndetail info: \n");

    without.lines.clear();
    // The cast selects the overload that takes a pointer; null gives a fixed text in place of the
    // usual fields.
    Logger::LogException(static_cast<const std::exception*>(nullptr));
    ASSERT_EQ(without.lines.size(), 1u);
    EXPECT_EQ(without.lines[0].first, Logger::LogLevel::Exception);
    EXPECT_EQ(without.lines[0].second, "LoggerExceptionWrapper: exception:\nnull exception");

    // Braces in the exception text are never formatted; the message is, with its arguments.
    std::string text = Logger::GenExceptionLog(nullptr);
    EXPECT_EQ(text, "null exception");
    std::runtime_error braces("a {0} b");
    text = Logger::GenExceptionLog(&braces, "ctx {0}", 7);
    EXPECT_NE(text.find("msg: a {0} b\n"), std::string::npos);
    EXPECT_NE(text.find("detail info: ctx 7\n"), std::string::npos);
}

TEST_F(LoggerTest, InnerExceptionsOutermostFirstAndOwnStack) {
    try {
        try {
            throw NullReferenceError("inner");
        } catch (...) {
            // The object thrown here is a library type derived from both std::logic_error and
            // std::nested_exception. The text must still name std::logic_error, not that wrapper.
            std::throw_with_nested(std::logic_error("outer"));
        }
    } catch (const std::exception& ex) {
        std::string text = Logger::GenExceptionLog(&ex);
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the outer exception comes first.
        EXPECT_EQ(text.rfind("type: std::logic_error\nmsg: outer\n", 0), 0u) << text;
        auto inner = text.find("\ninner exception:\ntype: orn::NullReferenceError\nmsg: inner\n");
        ASSERT_NE(inner, std::string::npos) << text;
        // orn exceptions carry the stack where they were made.
        auto stack = text.find("stack:\n", inner);
        ASSERT_NE(stack, std::string::npos);
        // "stack:\n" is 7 characters long, so this is the first character of the stack; a newline
        // there would mean the stack is empty.
        EXPECT_NE(text[stack + 7], '\n');
    }
}

TEST_F(LoggerTest, HostLinesReachListenersAndUnknownKindsAreNone) {
    // The host's Assert kind has no level of its own and arrives as Error.
    th().host().log().Write(eng::LogKind::Assert, "host assert");
    ASSERT_EQ(without.lines.size(), 1u);
    EXPECT_EQ(without.lines[0].first, Logger::LogLevel::Error);
    Logger::SetLogType(Logger::LogLevel::None, Logger::LogTraceType::None);
    // Kind 42 matches no known kind, so its level is None. The listeners hear the line even though
    // the threshold is None as well.
    Logger::DebugLogCb("odd", "trace", 42);
    ASSERT_EQ(without.lines.size(), 2u);
    EXPECT_EQ(without.lines[1].first, Logger::LogLevel::None);
    EXPECT_EQ(withStack.lines.back().second, "odd\ntrace");
}

TEST_F(LoggerTest, InitEmptiesListenersAndSubscribesOnce) {
    Logger::Init(Logger::LogLevel::Msg, Logger::LogTraceType::None);
    // With the fixture's own call this is the third Init. If each one subscribed to the host log
    // anew, "once" below would arrive three times.
    Logger::Init(Logger::LogLevel::Msg, Logger::LogTraceType::None);
    without.lines.clear();
    Logger::LogMsg("old listeners are gone");
    EXPECT_TRUE(without.lines.empty());
    Logger::AddLogWithoutStackListener(without.Cb());
    Logger::LogMsg("once");
    EXPECT_EQ(without.lines.size(), 1u);
}

TEST_F(LoggerTest, StackCaptureFollowsTraceTypeAndLevel) {
    eng::Log& sink = th().host().log();
    using K = eng::LogKind;
    using M = eng::StackTraceMode;
    // A kind captures a stack only when its level reaches the threshold: with Error set, Info and
    // Warning stay at None while Error and Exception get the full trace.
    Logger::SetLogType(Logger::LogLevel::Error, Logger::LogTraceType::Full);
    EXPECT_EQ(sink.GetStackTraceMode(K::Info), M::None);
    EXPECT_EQ(sink.GetStackTraceMode(K::Warning), M::None);
    EXPECT_EQ(sink.GetStackTraceMode(K::Error), M::Full);
    EXPECT_EQ(sink.GetStackTraceMode(K::Exception), M::Full);
    Logger::SetLogType(Logger::LogLevel::Msg, Logger::LogTraceType::ScriptOnly);
    EXPECT_EQ(sink.GetStackTraceMode(K::Info), M::ScriptOnly);
    Logger::SetLogType(Logger::LogLevel::Exception, Logger::LogTraceType::Full);
    // Assert counts as Error, which lies below Exception, so it captures nothing here.
    EXPECT_EQ(sink.GetStackTraceMode(K::Assert), M::None);
    EXPECT_EQ(sink.GetStackTraceMode(K::Exception), M::Full);
}

TEST_F(LoggerTest, ThrowingListenerIsLoggedAndOthersStillHear) {
    // Removes the fixture's listeners, so that the failing one is first in line and the recorder
    // is registered only once.
    Logger::Init(Logger::LogLevel::Msg, Logger::LogTraceType::None);
    Logger::AddLogWithoutStackListener([](Logger::LogLevel, const std::string&) { throw std::runtime_error("l"); });
    Logger::AddLogWithoutStackListener(without.Cb());
    auto id = Logger::AddLogListener(withStack.Cb());
    // The failure is logged as a line of its own, which the listeners hear too. Exactly two lines
    // arrive, so reporting a failure does not set off another report without end.
    EXPECT_NO_THROW(Logger::LogMsg("hello"));
    // The failure line comes first: the failing listener runs before the second one hears "hello".
    ASSERT_EQ(without.lines.size(), 2u);
    EXPECT_EQ(without.lines[1].second, "msg:\nhello");
    EXPECT_TRUE(th().HasLine(eng::LogKind::Exception, "log listener failed"));
    // The id returned by AddLogListener takes away that one listener.
    Logger::RemoveLogListener(id);
    withStack.lines.clear();
    Logger::LogMsg("after");
    EXPECT_TRUE(withStack.lines.empty());
}

} // namespace
} // namespace orn::testing
