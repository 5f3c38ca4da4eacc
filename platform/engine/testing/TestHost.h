#pragma once
// Deterministic driver for tests: one host per TestHost, on a manual clock, over a fresh temporary root
// removed on teardown. Frames advance the clock by a fixed delta (1/60 s unless set), accumulated exactly
// so that 60 frames are one second. Log lines are captured. Nothing sleeps.
// - Main thread only (the captured log is thread-safe).
// - StepUntil fails the running test (ADD_FAILURE) when the predicate is still false after maxFrames.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#include "platform/engine/host/Host.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/time/ManualClock.h"

namespace eng {

struct TestHostOptions {
    double frameDelta = 1.0 / 60.0; // seconds per frame
    double fixedStep = 0.02;
    int screenWidth = 1280;
    int screenHeight = 720;
    DeviceFacts device = DefaultDevice();
    std::string rootDir; // "" = fresh temporary directory, removed on teardown
    bool keepRoot = false;

    static DeviceFacts DefaultDevice();
};

class TestHost {
public:
    explicit TestHost(TestHostOptions opts = {});
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    Host& host() { return *host_; }
    ManualClock& clock() { return clock_; }
    const std::string& root() const { return root_; }

    // Advances the clock one frame delta and runs a frame (a paused host runs none; the clock still moves).
    void Step();
    void Step(int frames);
    // Steps frames until at least `seconds` of clock time have passed.
    void StepFor(double seconds);
    // Steps until pred() is true (checked before each frame); false and a test failure after maxFrames.
    bool StepUntil(const std::function<bool()>& pred, int maxFrames = 600);
    void SetFrameDelta(double seconds);
    void SetPaused(bool paused) { host_->SetPaused(paused); }
    void Quit() { host_->Quit(); }

    // Tears the host down now (OnDisable/OnDestroy of every object, prefs saved); the root stays until the
    // TestHost goes. Restart() makes a new host over the same root.
    void Shutdown();
    void Restart();

    // Captured log lines.
    std::vector<LogLine> Lines() const;
    std::vector<std::string> Lines(LogKind kind) const;
    bool HasLine(LogKind kind, std::string_view contains) const;
    int CountLines(LogKind kind) const;
    void ClearLines();

private:
    void MakeHost();
    TestHostOptions opts_;
    ManualClock clock_;
    std::string root_;
    bool ownsRoot_ = false;
    std::unique_ptr<Host> host_;
    std::int64_t deltaNumNs_ = 0; // frame delta as exact ns fraction: total = frames * delta
    std::int64_t framesStepped_ = 0;
    std::int64_t clockAdvancedNs_ = 0;
    mutable std::mutex mu_;
    std::vector<LogLine> lines_;
};

} // namespace eng
