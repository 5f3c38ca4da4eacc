/*
 * Steps a test host's clock and counts the posts a HeartBeat sends through a router that ends in a
 * recorder. The coroutine manager is set up before the beat starts and torn down after each test.
 */
#include "framework/net/http/HeartBeat.h"

#include <gtest/gtest.h>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpRouter.h"
#include "platform/engine/testing/TestHost.h"
#include "tests/framework/net/http/HttpTestSupport.h"

namespace orn {
namespace {

struct HeartBeatFixture : ::testing::Test {
    eng::TestHost host;
    test::HookDoubles hooks;
    std::vector<std::string> journal;
    DefaultHttpRouter router;
    std::shared_ptr<test::RecordingFilter> sink =
        std::make_shared<test::RecordingFilter>("sink", &journal, false);

    void SetUp() override {
        CoroutineMgr::Init();
        router.SetHttpRequestFactoty(std::make_shared<DefaultHttpRequestFactory>());
        router.SetHttpResponseFactoty(std::make_shared<DefaultHttpResponseFactory>());
        router.ServerUrl = "http://h";
        router.AddFilter(std::make_shared<BlockScreenFilter>());
        router.AddFilter(sink);
    }
    void TearDown() override { CoroutineMgr::DeInit(); }
};

TEST_F(HeartBeatFixture, OneEmptyPostPerPeriodWithoutBlockingAndNoneAfterDestroy) {
    HeartBeat beat(2, &router);
    EXPECT_EQ("HeartBeat", beat.ID());
    beat.OnStart();
    // With a period of 2, nothing is sent by 1.9 and the first post is there by 2.1, so the start
    // itself sends none. The steps to 4.1 and 6.1 bring the second and third.
    host.StepFor(1.9);
    EXPECT_EQ(0u, sink->requests.size());
    host.StepFor(0.2);
    ASSERT_EQ(1u, sink->requests.size());
    host.StepFor(2.0);
    host.StepFor(2.0);
    ASSERT_EQ(3u, sink->requests.size());
    const HttpRequest& req = *sink->requests[0];
    EXPECT_EQ("POST", req.Method);
    EXPECT_EQ("/heartbeat", req.Uri);
    EXPECT_FALSE(req.Data.has_value());
    EXPECT_FALSE(req.Gzip);
    EXPECT_EQ(5000, req.Timeout);
    EXPECT_FALSE(static_cast<bool>(req.Handler));
    // The chain holds a BlockScreenFilter, so an empty call list shows that the heartbeat opts out
    // of blocking.
    EXPECT_TRUE(hooks.blocker.calls.empty());
    beat.OnDestroy();
    // Long enough for five more periods, had the beat not stopped.
    host.StepFor(10.0);
    EXPECT_EQ(3u, sink->requests.size());
}

} // namespace
} // namespace orn
