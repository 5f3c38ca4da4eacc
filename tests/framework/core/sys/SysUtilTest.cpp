/*
 * Checks the string, hash, unit, path, network, debug and time helpers of SysUtil and SysTimeUtil
 * against fixed expected values. The helpers are called statically, so what varies between tests
 * comes from outside them: the fixture's temporary root and fake clock, the interface list
 * injected into eng::Device, and the flag given to SysUtil::Init. Failures inside a helper are
 * observed through its return value and through the log lines that the fixture captures.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "framework/core/time/SysTimeUtil.h"
#include "framework/core/sys/SysUtil.h"
#include "platform/engine/app/Device.h"
#include "platform/engine/debug/Debug.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

using SysUtilTest = CoreFixture;

TEST_F(SysUtilTest, TextRules) {
    struct Case {
        std::string got, want;
    };
    // SecToStr drops the fraction and shows only the units it needs: 59.9 gives "59", and 3725 is
    // 1 h + 2 min + 5 s, so "01:02:05". Zero gives an empty string, not "00". The bytes C3 A9 are
    // one non-ASCII character in UTF-8 and hash like a single "?", not like two. The last row
    // holds only where Platform() reports mac.
    const Case cases[] = {
        {SysUtil::GetPureStr("  Foo-Bar Baz\t"), "foo_bar_baz"},
        {SysUtil::RmEnterKeyInStr("line\r\n\n"), "line"},
        {SysUtil::RmEnterKeyInStr(""), ""},
        {SysUtil::SecToStr(59.9f), "59"},
        {SysUtil::SecToStr(60), "01:00"},
        {SysUtil::SecToStr(3600), "01:00:00"},
        {SysUtil::SecToStr(3725), "01:02:05"},
        {SysUtil::SecToStr(5), "05"},
        {SysUtil::SecToStr(0), ""},
        {SysUtil::GetAddr("10.0.0.1", 8080), "10.0.0.1:8080"},
        {SysUtil::GetMD5Str("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {SysUtil::GetMD5Str("\xC3\xA9"), SysUtil::GetMD5Str("?")},
        {SysUtil::Platform(), "mac"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    // By the rules of the GetPureStr row above (trim, lower case, dash and space to underscore),
    // both sides reduce to "a_b".
    EXPECT_TRUE(SysUtil::StrPureEqual("A-b", " a_B "));
    EXPECT_TRUE(SysUtil::DetectEnterKeyInStr("line\n"));
    // A lone carriage return does not count as Enter here, although RmEnterKeyInStr strips it
    // together with the line feeds.
    EXPECT_FALSE(SysUtil::DetectEnterKeyInStr("line\r"));
    EXPECT_FALSE(SysUtil::DetectEnterKeyInStr(""));
}

TEST_F(SysUtilTest, HashesAndUnits) {
    EXPECT_EQ(SysUtil::StringToHash(""), 0);
    EXPECT_EQ(SysUtil::StringToHash("abc"), 157912019);
    // Thousands of characters carry a 32-bit hash far past its range, and the text ends in a
    // multi-byte character; the result must still not be negative.
    EXPECT_GE(SysUtil::StringToHash(std::string(5000, 'z') + "\xE4\xBD\xA0"), 0);
    // A millisecond is 10000 ticks, so this is -1.5 ms; it is cut toward zero to -1, not rounded
    // down to -2.
    EXPECT_EQ(SysUtil::TickToMilliSec(-15000), -1);
    EXPECT_EQ(SysUtil::MilliSecToTick(3), 30000);
    // 1000 / 16 is 62.5 and is cut to 62. A zero argument gives 0 in both directions instead of
    // dividing by zero.
    EXPECT_EQ(SysUtil::MilliSecToFps(16), 62);
    EXPECT_EQ(SysUtil::MilliSecToFps(0), 0);
    EXPECT_EQ(SysUtil::FpsToMilliSec(60), 16);
    EXPECT_EQ(SysUtil::FpsToMilliSec(0), 0);
    EXPECT_EQ(SysUtil::SecToMilliSec(1.5f), 1500);
    // The tolerance lies between these two cases: a difference of 0.000001 is equal, 0.0001 is
    // not.
    EXPECT_TRUE(SysUtil::IsEqual(1.0f, 1.000001f));
    EXPECT_FALSE(SysUtil::IsEqual(1.0f, 1.0001f));
}

TEST_F(SysUtilTest, GuidsAreRandomHex) {
    std::set<std::string> seen;
    for (int i = 0; i < 10000; ++i) {
        std::string g = SysUtil::CreateGUID();
        // The form has no dashes. ASSERT stops the test on a short string before g[12] is read.
        ASSERT_EQ(g.size(), 32u);
        ASSERT_EQ(g.find_first_not_of("0123456789abcdef"), std::string::npos) << g;
        ASSERT_EQ(g[12], '4'); // version 4
        seen.insert(g);
    }
    // The set drops repeats, so a smaller size means that at least one GUID came up twice.
    EXPECT_EQ(seen.size(), 10000u);
}

TEST_F(SysUtilTest, EnsurePath) {
    std::string dir = th().root() + "/a/b/c";
    std::string got = SysUtil::EnsurePath(dir);
    EXPECT_EQ(got, std::filesystem::absolute(dir).string());
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(SysUtil::EnsurePath(dir), got); // exists already
    EXPECT_EQ(SysUtil::EnsurePath(""), "");
    std::string file = th().root() + "/plain";
    // The temporary stream closes at the end of the statement, so a regular file exists before
    // EnsurePath is asked to create a directory beneath it, which has to fail.
    std::ofstream(file) << "x";
    EXPECT_EQ(SysUtil::EnsurePath(file + "/sub"), "");
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "create dir failed: " + file + "/sub, "));
}

TEST_F(SysUtilTest, LocalAddressesFromInjectedInterfaces) {
    std::vector<eng::NetworkInterfaceInfo> list = {
        {"lo", {"127.0.0.1"}, "", true, true},
        {"eth0", {"10.0.0.2", "fe80::1"}, "", true, false},
        {"wlan0", {"192.168.1.5"}, "", true, false},
        {"eth1", {"10.1.0.7", "10.1.0.8"}, "", true, false},
    };
    eng::Device::SetNetworkInterfaces(list);
    EXPECT_EQ(SysUtil::GetLocalIP(), "10.1.0.8"); // last address of the last matching interface
    // The type selects the interface, so the Ethernet entries after and before wlan0 play no part.
    EXPECT_EQ(SysUtil::GetLocalIPv4(NetworkInterfaceType::Wireless80211), "192.168.1.5");
    EXPECT_EQ(SysUtil::GetLocalIPv4Address(NetworkInterfaceType::Loopback).value_or(""), "127.0.0.1");
    EXPECT_TRUE(SysUtil::IsURLLocal("10.0.0.2"));
    EXPECT_TRUE(SysUtil::IsURLLocal("127.0.0.1"));
    EXPECT_FALSE(SysUtil::IsURLLocal("10.0.0.3"));
    // fe80::1 belongs to eth0 in the list, yet an IPv6 address is not matched as local.
    EXPECT_FALSE(SysUtil::IsURLLocal("fe80::1"));

    // With only loopback left, the default lookup for Ethernet finds nothing: the optional is
    // empty, the log names the missing type, and GetLocalIP falls back to an empty string.
    eng::Device::SetNetworkInterfaces(std::vector<eng::NetworkInterfaceInfo>{{"lo", {"127.0.0.1"}, "", true, true}});
    EXPECT_FALSE(SysUtil::GetLocalIPv4Address().has_value());
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "no localipv4address:Ethernet"));
    EXPECT_EQ(SysUtil::GetLocalIP(), "");
}

TEST_F(SysUtilTest, DebugOperationsNeedTheDebugFlag) {
    // The records are static, so lines drawn earlier would spoil the exact counts below.
    eng::Debug::ClearRecords();
    SysUtil::Init(false);
    SysUtil::Assert(false, "x");
    SysUtil::DrawDebugRectInXY(eng::Rect(0, 0, 1, 1), 0, eng::Color::white());
    EXPECT_TRUE(eng::Debug::Lines().empty());
    EXPECT_EQ(eng::Debug::BreakCount(), 0);
    EXPECT_FALSE(th().HasLine(eng::LogKind::Assert, "assert failed"));
    SysUtil::Init(true);
    SysUtil::Assert(false, "x");
    EXPECT_TRUE(th().HasLine(eng::LogKind::Assert, "assert failed:\nx"));
    EXPECT_EQ(eng::Debug::BreakCount(), 1);
    SysUtil::DrawDebugRectInXY(eng::Rect(0, 0, 1, 1), 0, eng::Color::white());
    // Counts add up from here because nothing clears the records: 4 sides of the rectangle, then
    // 12 box edges make 16, and 12 more make 28.
    EXPECT_EQ(eng::Debug::Lines().size(), 4u);
    SysUtil::DrawDebugBounds(eng::Bounds(eng::Vector3(0, 0, 0), eng::Vector3(1, 1, 1)), eng::Matrix4x4::identity(),
                             eng::Color::white());
    EXPECT_EQ(eng::Debug::Lines().size(), 16u);
    SysUtil::DrawDebugDimension(eng::Vector3(2, 2, 2), MathUtil::BoundOriginType::BOT_CENTER, eng::Vector3(10, 0, 0),
                                eng::Color::white());
    ASSERT_EQ(eng::Debug::Lines().size(), 28u);
    // Every edge of the moved box lies in x in [9, 11].
    for (std::size_t i = 16; i < 28; ++i) {
        // The box is 2 wide with its origin at bottom centre, so moving it to x = 10 puts its
        // sides at 10 - 1 and 10 + 1. The small margin absorbs float rounding.
        EXPECT_GE(eng::Debug::Lines()[i].start.x, 9.0f - 1e-5f);
        EXPECT_LE(eng::Debug::Lines()[i].end.x, 11.0f + 1e-5f);
    }
}

TEST_F(SysUtilTest, TimeStamps) {
    EXPECT_EQ(SysTimeUtil::GetTimeStamp(eng::DateTime(1970, 1, 1, 0, 0, 1, 0, eng::DateTimeKind::Utc)), 1);
    EXPECT_EQ(SysTimeUtil::ToUtcTime(0), SysTimeUtil::UnixStartTime());
    // One hour ahead of UTC: 01:00 local time is midnight UTC, hence timestamp 0, and timestamp 0
    // reads as hour 1 in local time.
    th().clock().SetLocalOffsetMinutes(60);
    // An unspecified time counts as local.
    EXPECT_EQ(SysTimeUtil::GetTimeStamp(eng::DateTime(1970, 1, 1, 1, 0, 0)), 0);
    std::int64_t now = SysTimeUtil::GetCurrentTimestamp();
    EXPECT_EQ(now, (th().clock().UtcTicks() - eng::UNIX_EPOCH_TICKS) / eng::TICKS_PER_SECOND);
    EXPECT_EQ(SysTimeUtil::ToLocalTime(0).Hour(), 1);
}

} // namespace
} // namespace orn::testing
