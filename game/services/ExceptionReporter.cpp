/*
 * Gathers exception texts from the log listener and crash files from two folders into one bounded
 * queue under a mutex, then posts them over HTTP singly. Run fills the queue from the folders and
 * opens it; from then on Update takes the front task and starts a coroutine that builds the
 * message, posts it and waits. An answer and a time-out both end in Finish, which frees the status
 * for the next task. Logging threads touch just the shared block, while the status and send number
 * belong to the main thread.
 */
#include "game/services/ExceptionReporter.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/Exception.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/TextUtil.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/core/time/Clock.h"
#include "framework/core/time/SysTimeUtil.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpResponse.h"
#include "game/config/AppDef.h"
#include "game/config/StartupSeams.h"
#include "game/services/GCService.h"
#include "platform/android/CrashHandlers.h"
#include "platform/engine/app/Device.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/ui/Texture2D.h"
#include "protocol/device_report.pb.h"

namespace skarn {

namespace {

namespace fs = std::filesystem;

constexpr const char* ENGINE_VERSION = "headless";
constexpr const char* TRUNCATED = "[truncated]";

std::string Trim(std::string_view s) {
    return std::string(orn::TrimSpace(s));
}

std::vector<std::string_view> SplitLines(std::string_view s) {
    return orn::Split(s, '\n');
}

// The trimmed text after `key` (which ends in ":") up to the next single ":" of the first line starting with
// `key`; a "::" of a qualified type name is kept. Only that first line counts.
std::optional<std::string> FirstKeyValue(const std::vector<std::string_view>& lines, std::string_view key) {
    for (std::string_view line : lines) {
        if (!line.starts_with(key)) continue;
        std::size_t end = key.size();
        while (end < line.size()) {
            // Steps over both colons of a pair, so with the key "type:" the line "type:ns::Err:
            // text" yields "ns::Err".
            if (line[end] == ':' && end + 1 < line.size() && line[end + 1] == ':') {
                end += 2;
            } else if (line[end] == ':') {
                break;
            } else {
                ++end;
            }
        }
        return Trim(line.substr(key.size(), end - key.size()));
    }
    return std::nullopt;
}

std::string CapDetails(const std::string& text) {
    if (text.size() <= ExceptionReporter::MAX_DETAILS_BYTES) return text;
    // The cut comes before the marker is added, so a capped text is 11 bytes longer than
    // MAX_DETAILS_BYTES.
    return text.substr(0, ExceptionReporter::MAX_DETAILS_BYTES) + TRUNCATED;
}

// The whole-number stem of "<digits>.log", or nothing.
std::optional<std::int64_t> CrashFileNumber(const fs::path& file) {
    if (file.extension() != ".log") return std::nullopt;
    std::string stem = file.stem().string();
    if (stem.empty()) return std::nullopt;
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(stem.data(), stem.data() + stem.size(), v);
    // The number must use up the whole stem: "1700.log" gives 1700, while "17a.log" stops at the
    // "a" and is refused. A stem too large for 64 bits sets ec, and "-5" parses but fails the sign
    // test.
    if (ec != std::errc() || end != stem.data() + stem.size() || v < 0) return std::nullopt;
    return v;
}

std::string ReadCapped(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    // Asks for one byte more than the limit, so that a file of exactly the limit can be told from
    // a longer one. Only the longer one is cut and marked.
    std::string text(ExceptionReporter::MAX_CRASH_FILE_BYTES + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > ExceptionReporter::MAX_CRASH_FILE_BYTES) {
        text.resize(ExceptionReporter::MAX_CRASH_FILE_BYTES);
        text += TRUNCATED;
    }
    return text;
}

proto::ExceptionSysInfo GetSysInfo(std::int64_t time) {
    proto::ExceptionSysInfo info;
    // Zero stands for the current time. SendReport passes zero and, for crash files, overwrites
    // the field afterwards.
    info.set_time(time != 0 ? time : orn::SysTimeUtil::GetCurrentTimestamp());
    info.set_version(AppDef::Version);
    info.set_engineversion(ENGINE_VERSION);
    info.set_platform(orn::SysUtil::Platform());
    info.set_iswifi(orn::SysUtil::IsWifi());
    info.set_devicemodel(eng::Device::deviceModel());
    info.set_graphicsdevicename(eng::Device::graphicsDeviceName());
    info.set_shaderlevel(0);
    info.set_memory(eng::Device::systemMemorySize());
    info.set_gmemory(eng::Device::graphicsMemorySize());
    info.set_os(eng::Device::operatingSystem());
    info.set_deviceid(ExceptionReporter::DeviceId());
    orn::App* app = orn::App::Instance();
    info.set_elapsedtime(app != nullptr && app->GetClock() != nullptr ? app->GetClock()->ElapsedTime() / 1000
                                                                      : 0);
    info.set_debug(AppDef::IsDebug);
    return info;
}

} // namespace

std::string ExceptionReporter::AndroidExceptionFolder() {
    return (fs::path(eng::Paths::persistentDataPath()) / "exception/android").string();
}
std::string ExceptionReporter::NdkExceptionFolder() {
    return (fs::path(eng::Paths::persistentDataPath()) / "exception/ndk").string();
}

void ExceptionReporter::Start() {
    SubscribeLog();
    // The host's listeners hold a weak handle, so a callback that arrives after the component is
    // destroyed does nothing.
    eng::Weak<ExceptionReporter> self(this);
    lowMemoryId_ = eng::HostEvents::AddLowMemoryListener([self] {
        if (ExceptionReporter* r = self.Get()) r->OnOSLowMemory();
    });
    unhandledId_ =
        eng::HostEvents::AddUnhandledExceptionListener([self](std::exception_ptr ex, bool terminating) {
            if (ExceptionReporter* r = self.Get()) r->OnUnhandledException(std::move(ex), terminating);
        });

    std::error_code ec;
    androidExceptionLogPath_ = AndroidExceptionFolder();
    exceptReporter_ = eng::JavaClass::Find(eng::CrashHandlers::EXCEPTION_HANDLER_CLASS);
    // The error_code overload does not throw on a file system error, so a folder that can't be
    // made doesn't stop the rest of the start.
    fs::create_directories(androidExceptionLogPath_, ec);
    if (exceptReporter_) {
        auto res = exceptReporter_->CallStatic("init", {eng::JavaValue(androidExceptionLogPath_)});
        if (!res.Ok()) orn::Logger::LogWarning("android exception handler init failed:{0}", res.error);
    }
    ndkExceptionLogPath_ = NdkExceptionFolder();
    fs::create_directories(ndkExceptionLogPath_, ec);
    init_ndk_exception(ndkExceptionLogPath_.c_str());
}

void ExceptionReporter::SubscribeLog() {
    if (logId_ != 0) orn::Logger::RemoveLogListener(logId_);
    std::weak_ptr<Shared> weak = shared_;
    // Once this method returns, the listener holds the token's strong reference and the component
    // a weak one. logToken_ therefore expires when the logger lets go of the listener, which is
    // how Update knows to subscribe again.
    auto token = std::make_shared<int>(0);
    logToken_ = token;
    // Runs on the writing thread: no logging here, and only the shared block's own lock.
    logId_ = orn::Logger::AddLogListener([weak, token](orn::Logger::LogLevel level, const std::string& text) {
        if (level != orn::Logger::LogLevel::Exception || text.empty()) return;
        if (auto sh = weak.lock()) Report(*sh, text);
    });
}

void ExceptionReporter::OnDestroy() {
    eng::HostEvents::RemoveLowMemoryListener(lowMemoryId_);
    eng::HostEvents::RemoveUnhandledExceptionListener(unhandledId_);
    orn::Logger::RemoveLogListener(logId_);
    lowMemoryId_ = unhandledId_ = logId_ = 0;
}

void ExceptionReporter::Update() {
    // A new application (a restart) empties the logger's lists, which frees the listener and its token.
    if (logToken_.expired()) SubscribeLog();
    bool restart = false;
    {
        // The flag is taken and cleared under the lock but acted on after it is released. An
        // exception logged on this thread with the lock held would enter the listener, which locks
        // the same non-recursive mutex.
        std::lock_guard lock(shared_->mu);
        restart = std::exchange(shared_->restartRequested, false);
    }
    if (restart) RestartApp();
    std::size_t dropped = 0;
    {
        std::lock_guard lock(shared_->mu);
        dropped = std::exchange(shared_->dropped, 0);
    }
    if (dropped > 0) orn::Logger::LogWarning("exception report queue full, dropped the oldest:{0}", dropped);
    ReportException();
}

void ExceptionReporter::Run() {
    // On the first run `running` is still false during both scans, so crash files enter the queue
    // ahead of any logged exception and nothing is sent until Resume.
    CheckAndroidException();
    CheckNdkException();
    Resume();
}

// Closes the queue to new log texts as well as holding back what waits in it: an exception logged
// while paused is not queued but requests a restart. A report already being sent carries on.
void ExceptionReporter::Pause() {
    std::lock_guard lock(shared_->mu);
    shared_->running = false;
}

void ExceptionReporter::Resume() {
    std::lock_guard lock(shared_->mu);
    shared_->running = true;
}

bool ExceptionReporter::Ready() const {
    std::lock_guard lock(shared_->mu);
    return shared_->running;
}

std::size_t ExceptionReporter::QueuedCount() const {
    std::lock_guard lock(shared_->mu);
    return shared_->sendQueue.size();
}

std::string ExceptionReporter::DeviceId() {
    if (orn::App* app = orn::App::Instance(); app != nullptr && app->GetGameMgr() != nullptr) {
        orn::State* st = app->GetGameMgr()->GetState(ILoginStateView::STATE_ID);
        // The login state's id is used as it stands once that state exists. A missing state gives
        // a null pointer, which the cast passes through, and the system's id is returned instead.
        if (auto* login = dynamic_cast<ILoginStateView*>(st)) return login->User().deviceId;
    }
    return orn::SysUtil::DeviceId();
}

void ExceptionReporter::Report(const std::string& report) {
    Report(*shared_, report);
}

// Takes the shared block instead of the component, so the listener can call it from any thread
// without touching an object that the main thread may be destroying.
void ExceptionReporter::Report(Shared& sh, const std::string& report) {
    if (report.empty()) return;
    std::lock_guard lock(sh.mu);
    if (!sh.running) {
        // Acted on by the component's next Update, on the main thread.
        sh.restartRequested = true;
        return;
    }
    // Stops a text repeated back to back, even after its first copy was sent. For A, B, A the
    // second A passes here, but the loop below refuses it if the first is still waiting.
    if (report == sh.lastScriptReport) return;
    sh.lastScriptReport = report;
    for (const Task& t : sh.sendQueue) {
        if (t.source == "script" && t.scriptReport == report) return;
    }
    Task task;
    task.source = "script";
    task.scriptReport = report;
    // Its completion step (RestartApp) is the component's own, run in OnResponse on the main thread.
    PushBounded(sh, std::move(task));
}

// The caller must hold sh.mu. With 128 tasks waiting, a new one makes 129 and the front one is
// removed. The callback of a removed crash task does not run, so its file stays on disk for a
// later scan.
void ExceptionReporter::PushBounded(Shared& sh, Task task) {
    sh.sendQueue.push_back(std::move(task));
    while (sh.sendQueue.size() > MAX_QUEUED) {
        sh.sendQueue.pop_front();
        ++sh.dropped;
    }
}

void ExceptionReporter::RestartApp() {
    orn::App* app = orn::App::Instance();
    if (app == nullptr) return;
    // Quitting wins when both options are set; with neither set, the app simply goes on.
    if (Config.quitAfterReport) {
        app->Exit();
    } else if (Config.restartAfterReport) {
        app->Restart();
    }
}

void ExceptionReporter::CheckAndroidException() {
    CheckCrashFolder(AndroidExceptionFolder(), "android");
}
void ExceptionReporter::CheckNdkException() {
    CheckCrashFolder(NdkExceptionFolder(), "ndk");
}

void ExceptionReporter::CheckCrashFolder(const std::string& folder, const std::string& source) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    fs::directory_iterator it(folder, ec), end;
    // ec is tested before each step, so a folder that fails to open or to advance ends the scan
    // without an exception.
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code fec;
        // is_regular_file follows links, so a link to a regular file would pass it; the second
        // test is what keeps links out.
        if (!entry.is_regular_file(fec) || entry.is_symlink(fec)) continue;
        std::optional<std::int64_t> number = CrashFileNumber(entry.path());
        if (!number) continue;
        std::string content = ReadCapped(entry.path());
        if (content.empty()) continue;
        Task task;
        task.source = source;
        // An android stem is divided by 1000, so 1700000000123 becomes 1700000000; an ndk stem is
        // taken unchanged.
        const std::int64_t time = source == "android" ? *number / 1000 : *number;
        if (source == "android") {
            task.androidReport = {content, time};
        } else {
            task.ndkReport = {content, time};
        }
        fs::path path = entry.path();
        // The path is captured by value because the callback runs long after this loop. It checks
        // the path again without following links, since the entry may have changed in the
        // meantime. A failed upload leaves the file for another scan.
        task.cb = [path](orn::HttpRequest&, orn::HttpResponse& rsp) {
            if (!rsp.OK()) return;
            std::error_code rec;
            if (fs::is_regular_file(fs::symlink_status(path, rec))) fs::remove(path, rec);
        };
        // Locked per file and only after reading it, so threads that log exceptions don't wait for
        // disk access.
        std::lock_guard lock(shared_->mu);
        bool dup = false;
        for (const Task& t : shared_->sendQueue) {
            if (t.source != source) continue;
            const std::string& queued = source == "android" ? t.androidReport.content : t.ndkReport.content;
            if (queued == content) dup = true;
        }
        // A file whose content is already queued for the same source gets no task of its own, so
        // it stays in the folder until a later scan.
        if (!dup) PushBounded(*shared_, std::move(task));
    }
}

void ExceptionReporter::ReportException() {
    if (status_ == "sending") return;
    std::optional<Task> task;
    {
        std::lock_guard lock(shared_->mu);
        if (!shared_->running || shared_->sendQueue.empty()) return;
        // The task leaves the queue before it is sent, so the bound can't drop it and the
        // duplicate loop in Report no longer sees it.
        task = std::move(shared_->sendQueue.front());
        shared_->sendQueue.pop_front();
    }
    StartRoutine(SendReport(std::move(*task)));
}

// The defaults apply only where a key line is missing: plain "boom" gives
// {"EngineCaughtException", "boom"}, while a bare "type:" line gives an empty type. A value ends
// at a single colon, so "msg:a: b" gives "a".
std::pair<std::string, std::string> ExceptionReporter::ParseScriptReport(const std::string& text) {
    auto lines = SplitLines(text);
    std::string type = "EngineCaughtException";
    if (auto t = FirstKeyValue(lines, "type:")) type = *t;
    std::string msg(lines.front());
    if (auto m = FirstKeyValue(lines, "msg:")) msg = *m;
    return {type, msg};
}

std::string ExceptionReporter::ParseCrashMessage(const std::string& text) {
    auto m = FirstKeyValue(SplitLines(text), "message:");
    return m ? *m : std::string("empty");
}

// Takes the task by value, since the coroutine outlives the statement that started it.
eng::Routine ExceptionReporter::SendReport(Task task) {
    orn::App* app = orn::App::Instance();
    auto* http = app != nullptr ? dynamic_cast<orn::HttpMgr*>(app->GetHttpMgr()) : nullptr;
    orn::HttpRouter* router = http != nullptr ? &http->Router() : nullptr;
    if (router == nullptr || dynamic_cast<orn::NullHttpRouter*>(router) != nullptr) co_return;
    // Set before the first wait, so that Update doesn't start a second report while this one waits
    // for the frame's end.
    status_ = "sending";
    proto::ExceptionInfo body;
    *body.mutable_sysinfo() = GetSysInfo(0);
    if (task.source == "script") {
        body.set_details(CapDetails(task.scriptReport));
        auto [type, msg] = ParseScriptReport(task.scriptReport);
        body.set_type(type);
        body.set_msg(msg);
        co_await eng::EndOfFrame();
        // The router may have been replaced while waiting for the frame's end.
        app = orn::App::Instance();
        http = app != nullptr ? dynamic_cast<orn::HttpMgr*>(app->GetHttpMgr()) : nullptr;
        router = http != nullptr ? &http->Router() : nullptr;
        if (router == nullptr || dynamic_cast<orn::NullHttpRouter*>(router) != nullptr) {
            // Without this reset ReportException would return early on each later Update and the
            // queue would stand still.
            status_ = "none";
            co_return;
        }
        std::string png = ScreenShot();
        if (!png.empty()) body.set_screenshot(png);
    } else {
        const bool android = task.source == "android";
        const auto& crash = android ? task.androidReport.content : task.ndkReport.content;
        body.set_type(android ? "AndroidException" : "NdkException");
        body.set_msg(ParseCrashMessage(crash));
        body.set_details(CapDetails(crash));
        // Replaces the current time set by GetSysInfo with the one taken from the crash file's
        // name.
        body.mutable_sysinfo()->set_time(android ? task.androidReport.time : task.ndkReport.time);
    }
    auto userData = std::make_shared<orn::HttpUserData>();
    userData->insert_or_assign(std::string(orn::BlockScreenFilter::USER_DATA_KEY),
                               std::any(orn::BlockScreenFilter::BlockScreenConfig{true, true}));
    eng::Weak<ExceptionReporter> self(this);
    // Shared by the answer handler and the time-out path below, because the handler may still be
    // held after this coroutine has ended.
    auto held = std::make_shared<Task>(std::move(task));
    const std::uint64_t seq = ++sendSeq_;
    router->PostPbMsg(
        REPORT_PATH, body,
        [self, held, seq](orn::HttpRequest& req, orn::HttpResponse& rsp) {
            ExceptionReporter* r = self.Get();
            // The number catches an answer that arrives during a later send: if report 7 timed out
            // and 8 is under way, 7's answer finds sendSeq_ at 8 and is dropped. The status test
            // catches one that arrives while nothing is being sent.
            if (r != nullptr && r->sendSeq_ == seq && r->status_ == "sending") r->OnResponse(*held, req, rsp);
        },
        true, REPORT_TIMEOUT_MS, userData);
    // The answer may never come (a restart dropped the exchange with its router): give up after the time-out.
    co_await eng::WaitRealtime(REPORT_TIMEOUT_MS / 1000.0);
    // The wait runs its full length even when the answer came early. By then the status is "none"
    // or the number has moved on, and there is nothing left to do.
    if (sendSeq_ != seq || status_ != "sending") co_return;
    orn::Logger::LogError("Upload exception timed out");
    // The task's callback is skipped on a time-out, so a crash file is kept.
    Finish(*held);
}

void ExceptionReporter::OnResponse(Task& task, orn::HttpRequest& req, orn::HttpResponse& rsp) {
    if (!rsp.OK()) orn::Logger::LogError("Upload exception err");
    try {
        // Called for failed answers too, so a callback must check the response itself. A standard
        // exception from it is caught here, since Finish has to run for the status to leave
        // "sending".
        if (task.cb) task.cb(req, rsp);
    } catch (const std::exception& ex) {
        orn::Logger::LogExceptionAsError(ex, "exception report step failed");
    }
    Finish(task);
}

void ExceptionReporter::Finish(Task& task) {
    // Reset before RestartApp, so that sending can go on even if the restart throws. A logged
    // exception leads to the configured quit or restart whether its upload succeeded, failed or
    // timed out; crash files don't.
    status_ = "none";
    try {
        if (task.source == "script") RestartApp();
    } catch (const std::exception& ex) {
        orn::Logger::LogExceptionAsError(ex, "exception report step failed");
    }
}

// An empty result, whether from the option, a missing camera or a caught error, makes SendReport
// leave the screenshot field unset and post the rest.
std::string ExceptionReporter::ScreenShot() {
    if (!Config.enableScreenShot) return {};
    eng::Camera* cam = eng::Camera::main();
    if (cam == nullptr) return {};
    try {
        const int w = eng::Screen::width();
        const int h = eng::Screen::height();
        auto tex = std::make_unique<eng::Texture2D>(w, h, eng::TextureFormat::RGB24);
        tex->ReadPixels(eng::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0, 0);
        tex->Apply();
        std::vector<std::uint8_t> png = tex->EncodeToPNG();
        return std::string(png.begin(), png.end());
    } catch (const std::exception& ex) {
        const std::string stack = dynamic_cast<const orn::Exception*>(&ex) != nullptr
                                      ? dynamic_cast<const orn::Exception&>(ex).StackTrace()
                                      : std::string();
        orn::Logger::LogError("Failed to create screenshot: {0}\n{1}\n{2}", orn::ExceptionTypeName(ex),
                              ex.what(), stack);
        return {};
    }
}

void ExceptionReporter::OnOSLowMemory() {
    orn::Logger::LogWarning("os low memory warning");
    GCService::ResourceGC();
    GCService::ScriptGC();
    GCService::HeapGC();
}

void ExceptionReporter::OnUnhandledException(std::exception_ptr ex, bool terminating) {
    // Rethrowing a null exception_ptr is undefined behaviour, so it has to be turned away first.
    if (!ex) return;
    const char* flag = terminating ? "True" : "False";
    try {
        // An exception_ptr can be examined only by rethrowing and catching it. The second handler
        // takes thrown values that don't derive from std::exception.
        std::rethrow_exception(ex);
    } catch (const std::exception& e) {
        orn::Logger::LogException(e, "UnhandledException with terminating:{0}", flag);
    } catch (...) {
        orn::Logger::LogCurrentException(std::string("UnhandledException with terminating:") + flag);
    }
}

} // namespace skarn
