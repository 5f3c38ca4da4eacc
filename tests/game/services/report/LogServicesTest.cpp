// The log ring and its manual report, the log relay, and the collection service.
#include <stdexcept>

#include "game/services/LogService.h"
#include "game/services/ReportLogsService.h"
#include "game/services/ServiceHelper.h"
#include "game/ui/UiSeams.h"
#include "tests/game/services/report/ReportTestSupport.h"

namespace skarn::test {
namespace {

// Runs the three services inside a started application, with the fixture's log listener as the
// main witness. StartApp has to come first in a test, because services are added to the running
// application's GameMgr. Logged lines land in lines_, which Logged and IndexOf search, so a test
// can check both what was written and in which order. Only the report test starts the routed
// server; the others pass false and need no network.
class LogServicesTest : public ReportFixture {};

std::string Line(int i) {
    return "line " + std::to_string(i);
}

TEST_F(LogServicesTest, RingKeepsTheLast200Lines) {
    StartApp(false);
    auto* ring = orn::App::GameMgr().AddService(std::make_unique<ReportLogsService>());
    for (int i = 1; i <= 250; ++i)
        orn::Logger::Log(orn::Logger::LogLevel::Msg, Line(i));
    EXPECT_EQ(ring->Count(), 200u);
    std::string expected;
    for (int i = 51; i <= 250; ++i)
        expected += Line(i) + "\n";
    EXPECT_EQ(ring->TakeLogs(), expected);
    EXPECT_EQ(ring->Count(), 0u);
    EXPECT_EQ(ServiceHelper::ReportLogsService(), ring);
}

TEST_F(LogServicesTest, ReportLogsSendsOneReportAndEmptiesTheRing) {
    StartApp();
    CreateReport()->Run();
    auto* ring = orn::App::GameMgr().AddService(std::make_unique<ReportLogsService>());
    orn::Logger::Log(orn::Logger::LogLevel::Msg, "first");
    orn::Logger::Log(orn::Logger::LogLevel::Warning, "second");
    // The ring is emptied before the report's exception is logged, so that line is the one left in
    // it.
    ring->ReportLogs();
    EXPECT_EQ(ring->Count(), 1u); // the report's own exception line
    ASSERT_TRUE(SettleReports(1));
    auto first = routes_.Reports()[0].info;
    EXPECT_EQ(first.type(), "skarn::ReportLogsService::ManualException");
    EXPECT_NE(first.details().find("first\nsecond\n"), std::string::npos);

    orn::Logger::Log(orn::Logger::LogLevel::Msg, "third");
    ring->ReportLogs();
    ASSERT_TRUE(SettleReports(2));
    auto second = routes_.Reports()[1].info;
    auto count = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (auto p = text.find(part); p != std::string::npos; p = text.find(part, p + 1))
            ++n;
        return n;
    };
    // The first report's exception line carries "first\n" and sits in the ring, hence one match.
    // Two would mean the ring had kept the original line as well.
    EXPECT_EQ(count(second.details(), "first\n"), 1); // only inside the first report's own line
    EXPECT_NE(second.details().find("third\n"), std::string::npos);
    EXPECT_NE(second.details().find("ManualException"), std::string::npos); // the first report's line
}

TEST_F(LogServicesTest, RelayWritesNothingWhileDisabledAndOneMessageAFrameWhenEnabled) {
    StartApp(false);
    auto* relay = orn::App::GameMgr().AddService(std::make_unique<LogService>());
    EXPECT_FALSE(relay->Enable); // the default configuration
    // A line received while disabled is dropped, not held back until the relay is enabled.
    relay->ReceiveLog("lost");
    th().Step();
    EXPECT_FALSE(Logged("lost"));
    EXPECT_TRUE(relay->Buffer().empty());

    relay->Enable = true;
    relay->Level = LogService::LogLevel::Warning;
    // The braces in "a {0}" must come out unchanged, so received text may not be treated as a
    // format string.
    for (const char* t : {"a {0}", "b", "c"})
        relay->ReceiveLog(t);
    const std::size_t before = lines_.size();
    th().Step();
    std::vector<std::string> written(lines_.begin() + static_cast<std::ptrdiff_t>(before), lines_.end());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_NE(written[0].find("warning:\n\na {0}\n\nb\n\nc\n"), std::string::npos);
    th().Step();
    EXPECT_EQ(lines_.size(), before + 1);
}

TEST_F(LogServicesTest, CollectionLogsItsStepsInOrderWithTheCalls) {
    StartApp(false);
    auto* gc = orn::App::GameMgr().AddService(std::make_unique<GCService>());
    std::vector<std::string> order;
    GCService::Steps.resource = [&] {
        order.push_back("res@" + std::to_string(IndexOf("gc asset bundles...")));
    };
    GCService::Steps.script = [&] { order.push_back("lua@" + std::to_string(IndexOf("gc lua vm..."))); };
    GCService::Steps.heap = [&] { order.push_back("heap@" + std::to_string(IndexOf("gc managed heap..."))); };
    EXPECT_EQ(seams::GarbageCollector(), gc);
    EXPECT_EQ(ServiceHelper::GCService(), gc);
    seams::GarbageCollector()->GC();
    ASSERT_EQ(order.size(), 3u);
    const int a = IndexOf("gc asset bundles...");
    const int b = IndexOf("gc lua vm...");
    const int c = IndexOf("gc managed heap...");
    EXPECT_TRUE(a >= 0 && a < b && b < c);
    EXPECT_EQ(order[0], "res@" + std::to_string(a));
    EXPECT_EQ(order[1], "lua@" + std::to_string(b));
    EXPECT_EQ(order[2], "heap@" + std::to_string(c));
}

TEST_F(LogServicesTest, CollectionWithTheRealStepsSkipsMissingManagers) {
    StartApp(false);
    GCService gc;
    gc.GC();
    EXPECT_TRUE(Logged("gc managed heap..."));
}

} // namespace
} // namespace skarn::test
