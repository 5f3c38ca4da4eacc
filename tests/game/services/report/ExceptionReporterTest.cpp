// The exception reporter against the local test server: logged exceptions, crash files, notifications,
// duplicates, order and lifetime.
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "framework/core/sys/SysUtil.h"
#include "game/config/StartupSeams.h"
#include "platform/engine/app/HostEvents.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/scene/SceneLoad.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/PngCodec.h"
#include "tests/game/services/report/ReportTestSupport.h"

namespace skarn::test {
namespace {

namespace fs = std::filesystem;

// Adds a wait that keeps the engine clock still. In the tests below the braces given to
// CreateReport hold, in order, the screenshot, restart-after-report and quit-after-report
// switches. CreateReport sets up the component, and reports are only sent once Run has been
// called.
class ExceptionReporterTest : public ReportFixture {
protected:
    // Posts within a frame or two, then waits in real time (the clock stands still) for the server to
    // have `n` reports.
    bool PostedWithoutTime(std::size_t n) {
        th().Step(2);
        // The deadline uses real time because the test server answers outside the frame loop.
        // Stepping frames here would move the engine clock towards the report's own time-out and
        // change what the callers measure.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (routes_.Count() < n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return routes_.Count() >= n;
    }
};

TEST_F(ExceptionReporterTest, ParsesTypeAndMessageOfALoggedText) {
    struct Case {
        const char* text;
        const char* type;
        const char* msg;
    };
    // Without a line that starts with "type:" the type is the default, and without a "msg:" line
    // the message is the first line of the text. A value is cut at a colon followed by a space, so
    // "a: b" gives "a" while the colons of "std::runtime_error" stay. Values are trimmed, the
    // first of two equal keys wins, and a present but empty "msg:" gives an empty message.
    const Case cases[] = {
        {"first line\nmore", "EngineCaughtException", "first line"},
        {"exception:\ntype: a: b\nmsg: hello: there\n", "a", "hello"},
        {"x\ntype:  std::runtime_error \nmsg: m", "std::runtime_error", "m"},
        {"x\ntype: skarn::ReportLogsService::ManualException\n", "skarn::ReportLogsService::ManualException",
         "x"},
        {"x\ntype: one\ntype: two\nmsg:\n", "one", ""},
        {"x\n type: not at the start", "EngineCaughtException", "x"},
    };
    for (const Case& c : cases) {
        auto [type, msg] = ExceptionReporter::ParseScriptReport(c.text);
        EXPECT_EQ(type, c.type) << c.text;
        EXPECT_EQ(msg, c.msg) << c.text;
    }
    // Crash files use "message:" with the same cut, so "boom: x" gives "boom", and the first such
    // line wins. Without one the message is the word "empty", not the first line.
    EXPECT_EQ(ExceptionReporter::ParseCrashMessage("a\nmessage: boom: x\nmessage: no"), "boom");
    EXPECT_EQ(ExceptionReporter::ParseCrashMessage("a\nb"), "empty");
}

TEST_F(ExceptionReporterTest, LoggedExceptionIsPostedOnceWithSystemInfoThenQuits) {
    StartApp();
    CreateReport({false, true, true})->Run();
    orn::Logger::LogException(std::runtime_error("boom"), "while testing");
    orn::Logger::LogException(std::runtime_error("boom"), "while testing"); // the same text: one report
    ASSERT_TRUE(SettleReports(1));
    // The extra frames let the step that follows a report run, and would also let a wrongly queued
    // second report go out.
    th().Step(3);
    auto reports = routes_.Reports();
    ASSERT_EQ(reports.size(), 1u);
    const auto& info = reports[0].info;
    ASSERT_TRUE(reports[0].decoded);
    EXPECT_NE(reports[0].acceptEncoding.find("gzip"), std::string::npos);
    EXPECT_EQ(info.type(), "std::runtime_error");
    EXPECT_EQ(info.msg(), "boom");
    // The text given along with the exception does not become the message; it is found in the
    // details.
    EXPECT_NE(info.details().find("detail info: while testing"), std::string::npos);
    EXPECT_FALSE(info.has_screenshot());
    EXPECT_EQ(info.sysinfo().platform(), "mac");
    EXPECT_EQ(info.sysinfo().deviceid(), orn::SysUtil::DeviceId());
    EXPECT_EQ(info.sysinfo().version(), AppDef::Version);
    EXPECT_EQ(info.sysinfo().debug(), AppDef::IsDebug);
    EXPECT_GT(info.sysinfo().time(), 1600000000);
    EXPECT_EQ(delegate_.exits, 1); // quit takes precedence over restart
    EXPECT_EQ(delegate_.restarts, 0);
}

TEST_F(ExceptionReporterTest, ReportsGoOneAtATimeAndRestartAfterEach) {
    StartApp();
    CreateReport({false, true, false})->Run();
    orn::Logger::LogException(std::runtime_error("one"));
    orn::Logger::LogException(std::runtime_error("two"));
    orn::Logger::LogException(std::runtime_error("one")); // still queued: dropped
    // Reports are queued within the log call itself, before any frame has run.
    EXPECT_EQ(reporter().QueuedCount(), 2u);
    th().Step();
    EXPECT_EQ(reporter().status(), "sending");
    EXPECT_EQ(reporter().QueuedCount(), 1u); // the second waits for the first answer
    th().Step();
    // Another frame does not start the second report while the first is under way.
    EXPECT_EQ(reporter().QueuedCount(), 1u);
    ASSERT_TRUE(SettleReports(2));
    auto reports = routes_.Reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].info.msg(), "one");
    EXPECT_EQ(reports[1].info.msg(), "two");
    th().Step(2);
    // Each report triggers its own restart request, so two reports give two.
    EXPECT_EQ(delegate_.restarts, 2);
}

TEST_F(ExceptionReporterTest, WithoutRouterTheTaskIsDroppedAndStatusStays) {
    // Starts the application without the router that uploads need. The report is then taken from
    // the queue and discarded, and does not wait for a router to appear.
    StartApp(false);
    CreateReport()->Run();
    orn::Logger::LogException(std::runtime_error("lost"));
    th().Step(3);
    EXPECT_EQ(reporter().status(), "none");
    EXPECT_EQ(reporter().QueuedCount(), 0u);
    EXPECT_EQ(routes_.Count(), 0u);
}

TEST_F(ExceptionReporterTest, BeforeRunNothingIsSentAndTheRestartWaitsForTheMainThreadFrame) {
    StartApp();
    // Run is not called. An exception is then neither queued nor sent, but the configured restart
    // still follows, in a later frame and not within the log call.
    CreateReport({false, true, false});
    orn::Logger::LogException(std::runtime_error("early"));
    EXPECT_EQ(delegate_.restarts, 0);
    EXPECT_EQ(reporter().QueuedCount(), 0u);
    th().Step(3);
    EXPECT_EQ(delegate_.restarts, 1);
    EXPECT_EQ(routes_.Count(), 0u);

    // Before Run, a logging thread only asks; the request is served on the main thread.
    std::thread([] { orn::Logger::LogException(std::runtime_error("from a thread")); }).join();
    // The thread has been joined, so its request is already in place when these frames serve it.
    th().Step(3);
    EXPECT_EQ(delegate_.restarts, 2);
}

TEST_F(ExceptionReporterTest, UploadFailureIsLoggedAndTheNextReportStillGoes) {
    StartApp();
    CreateReport()->Run();
    routes_.FailNext(5);
    orn::Logger::LogException(std::runtime_error("a"));
    orn::Logger::LogException(std::runtime_error("b"));
    // The count includes a failed post. Two logged texts make exactly two posts, so a failed
    // upload is not tried again.
    ASSERT_TRUE(SettleReports(2));
    EXPECT_TRUE(Logged("Upload exception err"));
    // The reporter's own error line never becomes a report.
    th().Step(3);
    EXPECT_EQ(routes_.Count(), 2u);
}

TEST_F(ExceptionReporterTest, StartCreatesTheCrashFoldersAndHandsThemToTheHandlers) {
    StartApp();
    // Run is left out on purpose: the folders and handler paths must be in place as soon as the
    // component has started, so that a crash before Run is still written to a file.
    CreateReport();
    EXPECT_TRUE(fs::is_directory(ExceptionReporter::AndroidExceptionFolder()));
    EXPECT_TRUE(fs::is_directory(ExceptionReporter::NdkExceptionFolder()));
    EXPECT_EQ(eng::CrashHandlers::AndroidInitPaths(),
              std::vector<std::string>{ExceptionReporter::AndroidExceptionFolder()});
    EXPECT_EQ(eng::CrashHandlers::NdkInitPaths(),
              std::vector<std::string>{ExceptionReporter::NdkExceptionFolder()});
    EXPECT_NE(ExceptionReporter::AndroidExceptionFolder().find("exception/android"), std::string::npos);
}

TEST_F(ExceptionReporterTest, CrashFilesAreReportedAndDeletedAfterTheirOwnSuccess) {
    StartApp();
    CreateReport({false, true, true});
    const std::string android = ExceptionReporter::AndroidExceptionFolder();
    const std::string ndk = ExceptionReporter::NdkExceptionFolder();
    // Android names carry milliseconds and NDK names seconds: 1700000000123 becomes the report
    // time 1700000000, while 1700000001 is used as it is. The two android files have the same
    // content on purpose.
    ASSERT_TRUE(
        eng::CrashHandlers::WriteCrashFile(android, "1700000000123.log", "java crash\nmessage: boom\n"));
    ASSERT_TRUE(
        eng::CrashHandlers::WriteCrashFile(android, "1700000005000.log", "java crash\nmessage: boom\n"));
    ASSERT_TRUE(eng::CrashHandlers::WriteCrashFile(ndk, "1700000001.log", "native crash\nno message line"));
    ASSERT_TRUE(
        eng::CrashHandlers::WriteCrashFile(ndk, "1700000002.log", "second native\nmessage:  segv \n"));
    // From here on come entries that must be skipped and left in place: an empty file, a name that
    // is not a number, another extension and a folder with a fitting name.
    ASSERT_TRUE(eng::CrashHandlers::WriteCrashFile(ndk, "5.log", ""));
    ASSERT_TRUE(eng::CrashHandlers::WriteCrashFile(ndk, "abc.log", "not a crash"));
    ASSERT_TRUE(eng::CrashHandlers::WriteCrashFile(ndk, "12.txt", "not a crash"));
    fs::create_directories(fs::path(ndk) / "7.log");
    // Run is what scans the folders, so the files have to exist before it.
    ExceptionReport::reporter()->Run();
    // One android report and two NDK reports.
    EXPECT_EQ(reporter().QueuedCount(), 3u); // equal android content is queued once
    ASSERT_TRUE(SettleReports(3));
    auto reports = routes_.Reports();
    ASSERT_EQ(reports.size(), 3u);
    // Keyed by time, so the checks do not depend on the order in which the reports were sent.
    std::map<std::int64_t, proto::ExceptionInfo> byTime;
    for (const auto& r : reports)
        byTime[r.info.sysinfo().time()] = r.info;
    ASSERT_EQ(byTime.count(1700000000), 1u);
    EXPECT_EQ(byTime[1700000000].type(), "AndroidException");
    EXPECT_EQ(byTime[1700000000].msg(), "boom");
    EXPECT_EQ(byTime[1700000000].details(), "java crash\nmessage: boom\n");
    EXPECT_EQ(byTime[1700000001].type(), "NdkException");
    EXPECT_EQ(byTime[1700000001].msg(), "empty");
    EXPECT_EQ(byTime[1700000002].msg(), "segv");
    // One of the equal android files was reported and deleted, the other stays for the next start.
    int androidLeft = 0;
    for (auto& e : fs::directory_iterator(android))
        androidLeft += e.is_regular_file() ? 1 : 0;
    // The one left is 1700000005000.log, as the report received above carried the time of the
    // other. A file is deleted only on the success of the report made from it, not for having
    // equal content.
    EXPECT_EQ(androidLeft, 1);
    EXPECT_FALSE(fs::exists(fs::path(ndk) / "1700000001.log"));
    EXPECT_FALSE(fs::exists(fs::path(ndk) / "1700000002.log"));
    EXPECT_TRUE(fs::exists(fs::path(ndk) / "5.log"));
    EXPECT_TRUE(fs::exists(fs::path(ndk) / "abc.log"));
    EXPECT_TRUE(fs::is_directory(fs::path(ndk) / "7.log"));
    // The configuration asks for both restart and quit, so frames are run to give a quit the
    // chance to show up.
    th().Step(3);
    EXPECT_EQ(delegate_.exits, 0); // crash reports never quit
}

TEST_F(ExceptionReporterTest, FailedCrashUploadKeepsTheFile) {
    StartApp();
    CreateReport();
    const std::string ndk = ExceptionReporter::NdkExceptionFolder();
    ASSERT_TRUE(eng::CrashHandlers::WriteCrashFile(ndk, "1700000001.log", "native\n"));
    routes_.FailNext(9);
    ExceptionReport::reporter()->Run();
    // The failed post counts as a report here, so this waits for the exchange to end and not for a
    // success.
    ASSERT_TRUE(SettleReports(1));
    EXPECT_TRUE(Logged("Upload exception err"));
    // The file is the only copy that outlasts the process, so keeping it lets the next start try
    // again.
    EXPECT_TRUE(fs::exists(fs::path(ndk) / "1700000001.log"));
}

TEST_F(ExceptionReporterTest, OversizedCrashFileIsCutAndMarked) {
    StartApp();
    CreateReport();
    const std::string ndk = ExceptionReporter::NdkExceptionFolder();
    // 2 << 20 is 2,097,152 bytes, well over the limit.
    ASSERT_TRUE(eng::CrashHandlers::WriteCrashFile(ndk, "1.log", std::string(2 << 20, 'x')));
    ExceptionReport::reporter()->Run();
    ASSERT_TRUE(SettleReports(1));
    const std::string details = routes_.Reports()[0].info.details();
    // The marker is added after the cut, so the details end up 11 bytes longer than
    // MAX_DETAILS_BYTES.
    EXPECT_EQ(details.size(), ExceptionReporter::MAX_DETAILS_BYTES + std::string("[truncated]").size());
    EXPECT_TRUE(details.ends_with("[truncated]"));
}

TEST_F(ExceptionReporterTest, LowMemoryFreesInOrderWithoutAReport) {
    StartApp();
    CreateReport()->Run();
    std::vector<std::string> calls;
    // The first step records where the warning stands in the log at that moment. Had the warning
    // been written only afterwards, the entry would read "res:-1".
    GCService::Steps.resource = [&] {
        calls.push_back("res:" + std::to_string(IndexOf("os low memory warning")));
    };
    GCService::Steps.script = [&] { calls.push_back("script"); };
    GCService::Steps.heap = [&] { calls.push_back("heap"); };
    eng::HostEvents::RaiseLowMemory();
    // No frame is run before this check: all three steps happen within the low-memory event.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NE(calls[0], "res:-1"); // the warning came first
    EXPECT_EQ(calls[1], "script");
    EXPECT_EQ(calls[2], "heap");
    th().Step(3);
    EXPECT_EQ(routes_.Count(), 0u);
}

TEST_F(ExceptionReporterTest, UnhandledExceptionIsLoggedWithItsFlagAndReported) {
    StartApp();
    CreateReport()->Run();
    // The flag is only written to the log, as "True" or "False". Both exceptions are reported,
    // whether terminating or not.
    eng::HostEvents::RaiseUnhandledException(std::make_exception_ptr(std::logic_error("bad")), true);
    eng::HostEvents::RaiseUnhandledException(std::make_exception_ptr(std::logic_error("bad2")), false);
    eng::HostEvents::RaiseUnhandledException(nullptr, false); // no exception object: nothing
    EXPECT_TRUE(Logged("UnhandledException with terminating:True"));
    EXPECT_TRUE(Logged("UnhandledException with terminating:False"));
    // Three events were raised but two reports are expected, since the one without an exception
    // object gives none.
    ASSERT_TRUE(SettleReports(2));
    EXPECT_EQ(routes_.Reports()[0].info.type(), "std::logic_error");
}

TEST_F(ExceptionReporterTest, ScreenshotIsThePngOfTheScreenOnlyWithAMainCamera) {
    StartApp();
    CreateReport({true, false, false})->Run();
    // With every camera disabled there is no main camera, and the report must go out without a
    // picture, not fail.
    for (eng::Camera* c : eng::Camera::allCameras())
        c->SetEnabled(false);
    ASSERT_EQ(eng::Camera::main(), nullptr);
    orn::Logger::LogException(std::runtime_error("no camera"));
    ASSERT_TRUE(SettleReports(1));
    EXPECT_FALSE(routes_.Reports()[0].info.has_screenshot());

    eng::SceneObject* camObj = eng::SceneObject::Create("Main Camera");
    // The tag is what makes this camera the main one.
    camObj->SetTag("MainCamera");
    auto* cam = camObj->AddComponent<eng::Camera>();
    // A plain red background gives a known first pixel, 255 in red and 0 in green, which shows
    // that the picture holds the rendered screen and not an empty buffer.
    cam->backgroundColor = eng::Color(1.0f, 0.0f, 0.0f, 1.0f);
    // Runs a frame with the new camera before the exception asks for a picture.
    th().Step();
    orn::Logger::LogException(std::runtime_error("with camera"));
    ASSERT_TRUE(SettleReports(2));
    const std::string png = routes_.Reports()[1].info.screenshot();
    ASSERT_FALSE(png.empty());
    eng::PngImage img;
    ASSERT_TRUE(
        eng::DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()), img));
    EXPECT_EQ(img.width, eng::Screen::width());
    EXPECT_EQ(img.height, eng::Screen::height());
    EXPECT_EQ(img.rgba[0], 255);
    EXPECT_EQ(img.rgba[1], 0);
}

TEST_F(ExceptionReporterTest, SecondServiceReusesTheComponentAndItsFirstConfig) {
    StartApp();
    CreateReport({false, true, false});
    ExceptionReporter* first = ExceptionReport::reporter();
    eng::SceneObject* go = ExceptionReport::go();
    ASSERT_NE(first, nullptr);
    // The second service asks for the opposite, quit and no restart. The component exists already,
    // so this configuration is ignored and the first one stays in force.
    ExceptionReport again({false, false, true});
    EXPECT_EQ(ExceptionReport::reporter(), first);
    EXPECT_EQ(ExceptionReport::go(), go);
    EXPECT_TRUE(first->Config.restartAfterReport);
    EXPECT_FALSE(first->Config.quitAfterReport);
    EXPECT_EQ(go->name(), "ExceptionReporter");
}

TEST_F(ExceptionReporterTest, SurvivesSceneLoadsAndAnApplicationRestart) {
    StartApp();
    CreateReport()->Run();
    // The source knows the scene "other" only and builds nothing in it, so whatever is found after
    // the load has survived from before.
    auto src = eng::SceneManager::AddSceneSource([](std::string_view name) -> eng::SceneBuilder {
        if (name != "other") return nullptr;
        return [] {};
    });
    ASSERT_TRUE(eng::SceneManager::LoadScene("other"));
    th().Step(2);
    ASSERT_NE(ExceptionReport::reporter(), nullptr);
    eng::SceneManager::RemoveSceneSource(src);

    // A new application empties the logger's lists; the component subscribes again.
    orn::App::Destroy();
    StartApp();
    // This frame lets the component subscribe to the new application's logger. An exception logged
    // before that would not reach it.
    th().Step();
    orn::Logger::LogException(std::runtime_error("after restart"));
    ASSERT_TRUE(SettleReports(1));
    EXPECT_EQ(routes_.Reports()[0].info.msg(), "after restart");
}

TEST_F(ExceptionReporterTest, ARestartDuringAReportNeitherStopsTheReporterNorSkipsTheQuit) {
    StartApp();
    CreateReport({false, false, true})->Run();
    // The server receives this post but holds back its answer, which keeps the reporter in
    // "sending" for as long as the test needs.
    routes_.StallNext();
    orn::Logger::LogException(std::runtime_error("held"));
    ASSERT_TRUE(PostedWithoutTime(1));
    EXPECT_EQ(reporter().status(), "sending");

    // The old application's manager answers the dropped exchange with an error at its shutdown.
    orn::App::Destroy();
    // No frame is run after Destroy: the error answer completes the report within the shutdown, so
    // both the status and the quit are settled at once.
    EXPECT_EQ(reporter().status(), "none");
    EXPECT_EQ(delegate_.exits, 1);
    StartApp();
    th().Step();
    orn::Logger::LogException(std::runtime_error("after restart"));
    // The held post is the first of the two, so the new one is found at index 1.
    ASSERT_TRUE(SettleReports(2));
    EXPECT_EQ(routes_.Reports()[1].info.msg(), "after restart");
    EXPECT_EQ(delegate_.exits, 2);
}

TEST_F(ExceptionReporterTest, AnUnansweredReportIsGivenUpAfterItsTimeOutAndTheLateAnswerIgnored) {
    StartApp();
    CreateReport({false, true, false})->Run();
    routes_.StallNext();
    orn::Logger::LogException(std::runtime_error("held"));
    ASSERT_TRUE(PostedWithoutTime(1));
    // Stops one second short of the time-out. The two seconds that follow pass it by one.
    th().StepFor(ExceptionReporter::REPORT_TIMEOUT_MS / 1000.0 - 1.0);
    EXPECT_EQ(reporter().status(), "sending");
    th().StepFor(2.0);
    EXPECT_EQ(reporter().status(), "none");
    EXPECT_TRUE(Logged("Upload exception timed out"));
    th().Step(2);
    EXPECT_EQ(delegate_.restarts, 1); // the completion step still ran

    orn::Logger::LogException(std::runtime_error("next"));
    th().Step(2);
    EXPECT_EQ(reporter().status(), "sending");
    // At this point "next" is in flight. Were the late answer taken for it, "next" would be
    // completed by an exchange that is not its own.
    server_.ReleaseStalled(); // the late answer to "held" changes nothing
    ASSERT_TRUE(SettleReports(2));
    th().Step(2);
    EXPECT_EQ(routes_.Reports()[1].info.msg(), "next");
    // One restart for the time-out and one for "next"; the late answer adds none.
    EXPECT_EQ(delegate_.restarts, 2);
}

TEST_F(ExceptionReporterTest, TheQueueKeepsTheNewestReports) {
    StartApp();
    CreateReport()->Run();
    routes_.StallNext();
    orn::Logger::LogException(std::runtime_error("held"));
    ASSERT_TRUE(PostedWithoutTime(1));
    const std::size_t extra = 5;
    // Each text is different because a text equal to a queued one would be dropped and the queue
    // would not fill up. "held" is in flight and takes no place in the queue.
    for (std::size_t i = 0; i < ExceptionReporter::MAX_QUEUED + extra; ++i)
        orn::Logger::LogException(std::runtime_error("distinct " + std::to_string(i)));
    EXPECT_EQ(reporter().QueuedCount(), ExceptionReporter::MAX_QUEUED);
    // The dropped reports are counted as they fall out, and the count is logged in a later frame
    // as one line.
    th().Step();
    EXPECT_TRUE(Logged("exception report queue full, dropped the oldest:5"));
    server_.ReleaseStalled();
    ASSERT_TRUE(SettleReports(1 + ExceptionReporter::MAX_QUEUED));
    auto reports = routes_.Reports();
    // "distinct 0" to "distinct 4" were dropped, so "distinct 5" follows right after "held" and
    // the last one logged comes last.
    EXPECT_EQ(reports[1].info.msg(), "distinct " + std::to_string(extra));
    EXPECT_EQ(reports.back().info.msg(), "distinct " + std::to_string(ExceptionReporter::MAX_QUEUED + extra - 1));
}

// "LoginState" as the reporter sees it.
class LoginView : public orn::State, public ILoginStateView {
public:
    // The state is found by this ID, so it must be the one that the view interface declares.
    std::string ID() const override { return STATE_ID; }
    std::string CurrentSubStateName() const override { return {}; }
    const ServerInfo& Server() const override { return server; }
    const UserInfo& User() const override { return user; }
    ServerInfo server;
    UserInfo user{"login-device"};
};

TEST_F(ExceptionReporterTest, DeviceIdIsTheLogInUsersElseTheSystemId) {
    StartApp();
    // Without a log-in state the system's id is used. Once the state is added below, the id is
    // read from its user.
    EXPECT_EQ(ExceptionReporter::DeviceId(), orn::SysUtil::DeviceId());
    orn::App::GameMgr().AddState(std::make_unique<LoginView>());
    CreateReport()->Run();
    orn::Logger::LogException(std::runtime_error("with a user"));
    ASSERT_TRUE(SettleReports(1));
    EXPECT_EQ(routes_.Reports()[0].info.sysinfo().deviceid(), "login-device");
}

} // namespace
} // namespace skarn::test
