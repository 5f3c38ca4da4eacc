/*
 * Checks how a Log builds its lines and hands them to subscribers, on one thread. Each test owns a
 * separate Log and collects what a subscribed callback receives during Write, so modes and
 * subscriptions do not leak between tests. The cases cover stack traces per kind, naming the
 * exception in flight, and callbacks that log, unsubscribe or throw while a line is being
 * delivered.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>
#include "platform/engine/debug/Debug.h"
#include "platform/engine/log/Log.h"

namespace {

using eng::Log;
using eng::LogKind;
using eng::StackTraceMode;

TEST(LogTest, StackTraceModePerKind)
{
    Log log;
    std::vector<eng::LogLine> got;
    log.Subscribe([&](const eng::LogLine& l) { got.push_back(l); });
    struct Case {
        LogKind kind;
        StackTraceMode mode;
        bool hasTrace;
    };
    // ScriptOnly expects no trace here because no script trace provider is set until after the
    // loop.
    const Case cases[] = {
        {LogKind::Info, StackTraceMode::None, false},       {LogKind::Warning, StackTraceMode::Full, true},
        {LogKind::Error, StackTraceMode::ScriptOnly, false}, {LogKind::Exception, StackTraceMode::Full, true},
        {LogKind::Assert, StackTraceMode::None, false},
    };
    for (const Case& c : cases) {
        log.SetStackTraceMode(c.kind, c.mode);
        EXPECT_EQ(log.GetStackTraceMode(c.kind), c.mode);
        log.Write(c.kind, "line");
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().kind, c.kind);
        EXPECT_EQ(got.back().text, "line");
        EXPECT_EQ(!got.back().stackTrace.empty(), c.hasTrace) << eng::LogKindName(c.kind);
    }
    // ScriptOnly takes the attached script host's trace.
    log.SetScriptTraceProvider([] { return std::string("script.lua:12"); });
    // Relies on Error still being in ScriptOnly mode from the loop above.
    log.Write(LogKind::Error, "scripted");
    EXPECT_EQ(got.back().stackTrace, "script.lua:12");
}

TEST(LogTest, ExceptionLineNamesTheType)
{
    Log log;
    std::vector<std::string> got;
    log.Subscribe([&](const eng::LogLine& l) { got.push_back(l.text); });
    try {
        throw std::invalid_argument("bad value");
    } catch (...) {
        log.CurrentException();
    }
    // Not derived from std::exception, so there is no what() to print. The type is local to the
    // test and its printed name may carry a scope prefix, hence the search for a substring below.
    struct Custom {};
    try {
        throw Custom{};
    } catch (...) {
        log.CurrentException();
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "std::invalid_argument: bad value");
    EXPECT_NE(got[1].find("Custom: "), std::string::npos);
}

TEST(LogTest, SubscriberMayLogAndUnsubscribe)
{
    Log log;
    std::vector<std::string> got;
    // Captured by reference because the id is known only once Subscribe returns; it is set before
    // the first Write.
    Log::SubscriptionId self = 0;
    self = log.Subscribe([&](const eng::LogLine& l) {
        got.push_back(l.text);
        if (l.text == "ping")
            log.Write(LogKind::Info, "pong"); // delivered, no deadlock
        if (l.text == "bye")
            log.Unsubscribe(self);
    });
    // One that logs every line: recursion is cut, nothing hangs.
    log.Subscribe([&](const eng::LogLine& l) {
        if (l.text.rfind("echo", 0) == 0)
            log.Write(LogKind::Info, "echo" + l.text);
    });
    log.Write(LogKind::Info, "ping");
    log.Write(LogKind::Info, "echo");
    log.Write(LogKind::Info, "bye");
    log.Write(LogKind::Info, "after");
    // The echo chain adds a number of lines that depends on where recursion is cut, so only the
    // first three and the last are pinned. Ending on "bye" shows that "after" no longer arrived.
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[0], "ping");
    EXPECT_EQ(got[1], "pong");
    EXPECT_EQ(got[2], "echo");
    EXPECT_EQ(got.back(), "bye");
}

TEST(LogTest, ThrowingSubscriberDoesNotStopOthers)
{
    Log log;
    int seen = 0;
    log.Subscribe([](const eng::LogLine&) { throw std::runtime_error("sub"); });
    log.Subscribe([&](const eng::LogLine&) { ++seen; });
    log.Write(LogKind::Warning, "w");
    EXPECT_EQ(seen, 1);
}

} // namespace
