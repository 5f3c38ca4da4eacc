/*
 * Runs a Host frame by frame on a clock that moves when a step advances it. The constructor
 * settles the root directory and the frame delta, then MakeHost builds a host that reads clock_
 * and appends its log lines to lines_ under mu_. Step moves the clock first and runs the host's
 * frame second; the other stepping calls loop over it. Clock, root and captured lines belong to
 * the TestHost, so they carry over a Restart.
 */
#include "platform/engine/testing/TestHost.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace eng {

// Fixed values, so that results do not depend on the machine running the test.
DeviceFacts TestHostOptions::DefaultDevice()
{
    DeviceFacts d;
    d.deviceUniqueIdentifier = "test-device-0001";
    d.deviceModel = "TestDevice";
    d.deviceName = "test";
    d.operatingSystem = "TestOS 1.0";
    d.systemLanguage = "English";
    d.graphicsDeviceName = "TestGPU";
    d.graphicsMemorySize = 1024;
    d.systemMemorySize = 4096;
    d.processorCount = 4;
    d.reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    d.networkInterfaces = std::vector<NetworkInterfaceInfo>{
        {"lo", {"127.0.0.1"}, "", true, true},
        {"eth0", {"192.168.1.20"}, "02:00:00:00:00:01", true, false},
    };
    return d;
}

TestHost::TestHost(TestHostOptions opts) : opts_(std::move(opts))
{
    if (opts_.rootDir.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "eng-test-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's, so tmpl must be a writable buffer.
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("TestHost: cannot make a temporary root");
        root_ = tmpl;
        ownsRoot_ = !opts_.keepRoot;
    } else {
        // A root given by the caller is never removed, whatever keepRoot says.
        root_ = opts_.rootDir;
    }
    SetFrameDelta(opts_.frameDelta);
    MakeHost();
}

TestHost::~TestHost()
{
    // Must go first: the host logs into mu_ and lines_, which are declared after host_ and would
    // be destroyed before it, and it works in the root removed below.
    host_.reset();
    if (ownsRoot_) {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
}

void TestHost::MakeHost()
{
    HostConfig c;
    c.rootDir = root_;
    // A zero or negative delta falls back to 60.
    c.fps = opts_.frameDelta > 0 ? 1.0 / opts_.frameDelta : 60.0;
    c.fixedStep = opts_.fixedStep;
    c.screenWidth = opts_.screenWidth;
    c.screenHeight = opts_.screenHeight;
    c.device = opts_.device;
    c.clock = &clock_;
    c.logSubscriber = [this](const LogLine& l) {
        std::lock_guard<std::mutex> lk(mu_);
        lines_.push_back(l);
    };
    host_ = std::make_unique<Host>(std::move(c));
}

void TestHost::Shutdown() { host_.reset(); }

void TestHost::Restart()
{
    // The old host goes before the new one is made, so two never share the root.
    host_.reset();
    MakeHost();
}

// A running host keeps the fps it was made with; MakeHost picks up the new delta at the next
// Restart.
void TestHost::SetFrameDelta(double seconds)
{
    opts_.frameDelta = seconds;
    deltaNumNs_ = static_cast<std::int64_t>(std::llround(seconds * 1e9 * 1e6)); // ns * 1e6, for exact sums
    // The sum restarts from the present clock reading, so earlier frames are not recounted with
    // the new delta.
    framesStepped_ = 0;
    clockAdvancedNs_ = 0;
}

void TestHost::Step()
{
    // Frame n ends at round(n * delta): 60 frames of 1/60 s are exactly one second.
    ++framesStepped_;
    // Rounding the total rather than each frame keeps errors from adding up: at 1/60 s the first
    // three advances are 16,666,667, 16,666,666 and 16,666,667 ns, together 50 ms.
    const std::int64_t target = static_cast<std::int64_t>(
        std::llround(static_cast<long double>(framesStepped_) * static_cast<long double>(deltaNumNs_) / 1e6L));
    clock_.Advance(target - clockAdvancedNs_);
    clockAdvancedNs_ = target;
    if (host_)
        host_->Step();
}

void TestHost::Step(int frames)
{
    for (int i = 0; i < frames; ++i)
        Step();
}

void TestHost::StepFor(double seconds)
{
    const std::int64_t start = clock_.MonotonicNs();
    const auto want = static_cast<std::int64_t>(std::llround(seconds * 1e9));
    // Whole frames only: 0.11 s at 1/60 s takes 7 frames.
    while (clock_.MonotonicNs() - start < want)
        Step();
}

bool TestHost::StepUntil(const std::function<bool()>& pred, int maxFrames)
{
    for (int i = 0; i < maxFrames; ++i) {
        if (pred())
            return true;
        Step();
    }
    // One more check, so that the effect of the last frame counts.
    if (pred())
        return true;
    ADD_FAILURE() << "StepUntil: condition still false after " << maxFrames << " frames";
    return false;
}

std::vector<LogLine> TestHost::Lines() const
{
    std::lock_guard<std::mutex> lk(mu_);
    return lines_;
}

std::vector<std::string> TestHost::Lines(LogKind kind) const
{
    std::lock_guard<std::mutex> lk(mu_);
    std::vector<std::string> out;
    for (const auto& l : lines_)
        if (l.kind == kind)
            out.push_back(l.text);
    return out;
}

bool TestHost::HasLine(LogKind kind, std::string_view contains) const
{
    std::lock_guard<std::mutex> lk(mu_);
    // An empty search text matches any line of the kind.
    for (const auto& l : lines_)
        if (l.kind == kind && l.text.find(contains) != std::string::npos)
            return true;
    return false;
}

int TestHost::CountLines(LogKind kind) const
{
    std::lock_guard<std::mutex> lk(mu_);
    int n = 0;
    for (const auto& l : lines_)
        n += l.kind == kind;
    return n;
}

void TestHost::ClearLines()
{
    std::lock_guard<std::mutex> lk(mu_);
    lines_.clear();
}

} // namespace eng
