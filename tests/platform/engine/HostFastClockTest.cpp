#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/engine/host/Host.h"
#include "platform/engine/time/ManualClock.h"

namespace {

// A fast host steps its own clock by 1/fps a frame: a frame rate so low that a frame's end lies past the
// int64 nanoseconds must saturate there, not overflow, and the clocks still move forward.
TEST(HostFastClockTest, AFrameTimePastTheNanosecondRangeSaturates)
{
    const std::string root = (std::filesystem::temp_directory_path() / "orn-host-fast-clock").string();
    for (const double fps : {2e-10, 1e-300, 5e-324}) {
        std::filesystem::remove_all(root);
        eng::HostConfig cfg;
        cfg.rootDir = root;
        cfg.fps = fps;
        cfg.fastClock = true;
        eng::Host host(cfg);
        EXPECT_EQ(host.Run(3), 3) << fps;
        // Each frame's delta is clamped to the host's maximum, so game time moved on.
        EXPECT_GT(host.GameTimeNs(), 0) << fps;
        host.Quit();
    }
    std::filesystem::remove_all(root);
}

TEST(HostFastClockTest, AManualClockAdvancedPastItsRangeStopsAtItsEnd)
{
    eng::ManualClock clock;
    clock.Advance(INT64_MAX);
    clock.Advance(INT64_MAX);
    EXPECT_EQ(clock.MonotonicNs(), INT64_MAX);
}

} // namespace
