/*
 * Checks a clock that estimates server time from a sync answer and the device clock, and derives
 * week and day boundaries from it. Reset stores the server time plus half the exchange time, and
 * later reads add the device time that has passed since then. The refresh tests run the same path
 * through a router, where a filter records the request and the test feeds back the response. The
 * device clock is a plain field, so time moves only when a test changes it.
 */
#include "framework/net/http/ServerTimeService.h"

#include <gtest/gtest.h>

#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpRouter.h"
#include "protocol/login.pb.h"
#include "tests/framework/net/http/HttpTestSupport.h"

namespace orn {
namespace {

constexpr std::int64_t kDay = 86400;

struct TimeFixture : ::testing::Test {
    std::int64_t device = 1'700'000'000;
    ServerTimeService svc;
    void SetUp() override {
        // The service reads the field through this lambda, so changing device is enough to move
        // its clock.
        svc.DeviceClock = [this] { return device; };
    }

    proto::SyncTimeRes Answer(std::int64_t server, std::int64_t clientSent, std::int64_t week) {
        proto::SyncTimeRes r;
        r.set_servertime(server);
        r.set_clienttime(clientSent);
        r.set_beginningofweek(week);
        return r;
    }
};

TEST_F(TimeFixture, BeforeAnyResetItIsTheDeviceClock) {
    EXPECT_EQ(device, svc.CurrentTimestamp());
}

TEST_F(TimeFixture, ResetAddsHalfTheExchangeTime) {
    const std::int64_t S = 2'000'000'000;
    struct Case {
        std::int64_t roundTrip;
        std::int64_t expected;
    };
    // The round trip is device time minus the echoed client time, halved in whole seconds: 5 gives
    // 2, the same as 4.
    const Case cases[] = {{4, S + 2}, {5, S + 2}, {0, S}, {-30, S}}; // a clock gone back counts as no time
    for (const auto& c : cases) {
        svc.Reset(Answer(S, device - c.roundTrip, 0));
        EXPECT_EQ(c.expected, svc.ServerTimestamp) << c.roundTrip;
        EXPECT_EQ(device, svc.ClientTimestamp);
        EXPECT_EQ(c.expected, svc.CurrentTimestamp());
    }
    // The last case left ServerTimestamp at S, so ten device seconds later the clock reads S + 10.
    device += 10;
    EXPECT_EQ(S + 10, svc.CurrentTimestamp());
}

TEST_F(TimeFixture, DeviceClockSetBackHoldsAtServerTime) {
    svc.Reset(Answer(5000, device, 0));
    // The elapsed time is now -3600 and counts as zero, so the clock holds at 5000. Once the
    // device is 7 s past the reset point, it reads 5007.
    device -= 3600;
    EXPECT_EQ(5000, svc.CurrentTimestamp());
    device += 3600 + 7;
    EXPECT_EQ(5007, svc.CurrentTimestamp());
}

TEST_F(TimeFixture, WeekStartAdvancesByWholeWeeks) {
    struct Case {
        std::int64_t ageDays;
        std::int64_t advanceDays;
        std::int64_t offset;
        int dayOfWeek;
    };
    // With an age of 8 days the week start moves on by 7, leaving offset 1 and day 2. Offset 6
    // gives day 0, so the day number is the offset plus one, modulo 7.
    const Case cases[] = {
        {8, 7, 1, 2}, {15, 14, 1, 2}, {6, 0, 6, 0}, {7, 7, 0, 1}, {0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ageDays);
        const std::int64_t now = 10'000'000;
        device = now;
        std::int64_t week = now - c.ageDays * kDay - 100; // 100 s into the day
        // Server and client time are both now, so the exchange takes no time and adds nothing to
        // the clock.
        svc.Reset(Answer(now, now, week));
        EXPECT_EQ(week + c.advanceDays * kDay, svc.BeginningOfWeek());
        EXPECT_EQ(c.offset, svc.GetOffsetDaysOfWeek());
        EXPECT_EQ(c.dayOfWeek, svc.GetDayOfWeek());
        EXPECT_EQ(svc.BeginningOfWeek() + c.offset * kDay, svc.GetBeginningOfDay());
        EXPECT_EQ(svc.GetBeginningOfDay() + kDay, svc.GetEndOfDay());
    }
}

// Server times at the ends of the range clamp: the clock and the week never wrap around.
TEST_F(TimeFixture, ExtremeServerTimesClampInsteadOfWrapping) {
    constexpr std::int64_t lo = INT64_MIN;
    constexpr std::int64_t hi = INT64_MAX;
    struct Case {
        std::int64_t server, clientSent, week, now;
    };
    const Case cases[] = {
        {hi, 1'700'000'000, 0, hi}, // a server clock at the top stays there
        {hi, lo, 0, hi},            // an exchange "longer" than the range: half of it still saturates
        {lo, 1'700'000'000, 0, lo}, // a server clock at the bottom counts up from it
        {1'700'000'000, 1'700'000'000, lo, 1'700'000'000}, // a week begun at the dawn of time
        {1'700'000'000, 1'700'000'000, hi, 1'700'000'000}, // a week that begins at the end of time
        {hi, 1'700'000'000, lo, hi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.server << " " << c.clientSent << " " << c.week);
        svc.Reset(Answer(c.server, c.clientSent, c.week));
        device += 10; // time moves on after the answer
        // At the top of the range the ten seconds have nowhere to go, so the clock stays at hi;
        // elsewhere they are added in full.
        EXPECT_EQ(c.now == hi ? hi : c.now + 10, svc.CurrentTimestamp());
        const std::int64_t week = svc.BeginningOfWeek();
        // A week start later than the current time gives no meaningful offset, so the 0 to 6 range
        // is checked only for weeks already begun.
        if (c.week <= c.now) {
            EXPECT_LE(week, svc.CurrentTimestamp());
            EXPECT_GE(svc.GetOffsetDaysOfWeek(), 0);
            EXPECT_LT(svc.GetOffsetDaysOfWeek(), 7);
        }
        EXPECT_LE(svc.GetBeginningOfDay(), svc.GetEndOfDay());
        (void)svc.GetDayOfWeek();
        // Without this the next case would see a 10 s exchange and gain 5 s.
        device = 1'700'000'000;
    }
}

struct RefreshFixture : TimeFixture {
    std::vector<std::string> journal;
    DefaultHttpRouter router;
    std::shared_ptr<test::RecordingFilter> sink =
        std::make_shared<test::RecordingFilter>("sink", &journal, false);
    void SetUp() override {
        TimeFixture::SetUp();
        router.SetHttpRequestFactoty(std::make_shared<DefaultHttpRequestFactory>());
        router.SetHttpResponseFactoty(std::make_shared<DefaultHttpResponseFactory>());
        router.ServerUrl = "http://h";
        router.AddFilter(sink);
        svc.Router = &router;
    }
    void Respond(std::shared_ptr<HttpResponse> rsp) {
        // Answers the latest recorded request; the response is queued by RecvResponse and handled
        // in Dispatch, where the service's callback runs.
        router.RecvResponse(sink->requests.back(), rsp);
        router.Dispatch();
    }
};

TEST_F(RefreshFixture, RefreshPostsTheDeviceTimeWithoutBlockingAndResets) {
    // Starts at a value no answer here produces, so the later 0 must come from the callback.
    int calls = 0, code = -100;
    svc.Refresh([&](ServerTimeService& s, std::int32_t c) {
        EXPECT_EQ(&svc, &s);
        ++calls;
        code = c;
    });
    ASSERT_EQ(1u, sink->requests.size());
    const HttpRequest& req = *sink->requests[0];
    EXPECT_EQ("/user/servertime/refresh", req.Uri);
    EXPECT_EQ("POST", req.Method);
    auto sent = ProtoBufUtil::Deserialize<proto::SyncTimeReq>(std::span<const std::uint8_t>(*req.Data));
    ASSERT_TRUE(sent);
    EXPECT_EQ(device, sent->clienttime());
    const auto* conf = req.GetUserDataAs<BlockScreenConfig>(BlockScreenFilter::USER_DATA_KEY);
    ASSERT_NE(nullptr, conf);
    EXPECT_TRUE(conf->SkipBlockScreen);
    EXPECT_NE(nullptr, req.GetUserData("StartAt"));

    // The answer echoes the time sent before this step, which makes a 4 s exchange: 9000 + 2 =
    // 9002.
    device += 4;
    auto rsp = std::make_shared<DefaultHttpResponse>();
    proto::SyncTimeRes answer = Answer(9000, sent->clienttime(), 100);
    // The body has four bytes ahead of the message; with these at zero the callback reports code
    // 0.
    std::string bytes(4, '\0');
    bytes += answer.SerializeAsString();
    rsp->Deserialize(test::Bytes(bytes));
    Respond(rsp);
    EXPECT_EQ(1, calls);
    EXPECT_EQ(0, code);
    EXPECT_EQ(9002, svc.ServerTimestamp);
}

TEST_F(RefreshFixture, FailedRefreshChangesNothingAndStillCallsBack) {
    // Gives the service a known state, so that the failed refresh has something it could wrongly
    // overwrite.
    svc.Reset(Answer(5000, device, 42));
    test::LogCapture log;
    int code = 0;
    svc.Refresh([&](ServerTimeService&, std::int32_t c) { code = c; });
    auto rsp = std::make_shared<DefaultHttpResponse>();
    rsp->ErrorCode = -2;
    rsp->HttpCode = 0;
    Respond(rsp);
    EXPECT_EQ(-2, code);
    EXPECT_EQ(5000, svc.ServerTimestamp);
    EXPECT_TRUE(log.Has("refresh server time err:-2,0"));
}

} // namespace
} // namespace orn
