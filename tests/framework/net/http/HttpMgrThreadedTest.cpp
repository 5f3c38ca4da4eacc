#include "framework/net/http/HttpMgr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "framework/net/http/AuthFilter.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "server/TestServer.h"

namespace orn {
namespace {

using skarn::test::Reply;

std::shared_ptr<DefaultHttpRouter> Router(const std::string& url) {
    auto r = std::make_shared<DefaultHttpRouter>();
    r->ServerUrl = url;
    r->SetHttpRequestFactoty(std::make_shared<DefaultHttpRequestFactory>());
    r->SetHttpResponseFactoty(std::make_shared<DefaultHttpResponseFactory>());
    return r;
}

TEST(HttpMgrThreaded, ShutdownDuringAStalledExchangeAbortsJoinsAndAnswersEveryHandler) {
    skarn::test::TestServer server({});
    ASSERT_TRUE(server.Start());
    std::promise<void> arrived;
    std::atomic<int> count{0};
    server.RouteFn("POST", "/stall", [&](const skarn::test::RecordedRequest&) {
        if (count++ == 0) arrived.set_value();
        Reply r = Reply::Code(0);
        r.stall = true;
        return r;
    });
    HttpMgr mgr;
    auto router = Router(server.HttpUrl());
    mgr.SetRouter(router);
    mgr.Start();
    std::vector<std::pair<std::string, int>> handled;
    auto into = [&](HttpRequest& req, HttpResponse& rsp) {
        handled.emplace_back(req.Uri, rsp.ErrorCode);
        // Asking again at shutdown meets the null router.
        mgr.Router().PostEmpty("/again");
    };
    router->PostEmpty("/stall", into, false, 60000);
    router->PostEmpty("/second", into, false, 60000);
    arrived.get_future().wait();
    router->PostEmpty("/queued", into, false, 60000);
    auto started = std::chrono::steady_clock::now();
    mgr.Shutdown();
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::seconds(10)); // far below the 60 s time-out
    EXPECT_FALSE(mgr.Running());
    EXPECT_EQ(0u, mgr.QueuedCount());
    // Each exchange answered once with an error, in the order asked, at the shutdown itself.
    const std::vector<std::pair<std::string, int>> want = {{"/stall", HttpResponse::ERR_UNKNOWN},
                                                           {"/second", HttpResponse::ERR_UNKNOWN},
                                                           {"/queued", HttpResponse::ERR_UNKNOWN}};
    EXPECT_EQ(want, handled);
    mgr.Update();
    router->Dispatch();
    EXPECT_EQ(3u, handled.size());
    EXPECT_EQ(1, count.load()); // the others were never performed
    server.Stop();
}

// The idle worker sleeps with no time-out: a stop that falls between its check of the queue and its sleep
// must still wake it (a lost wake-up hangs the join), and so must a request.
TEST(HttpMgrThreaded, AnIdleWorkerWakesForEachStopAndEachRequest) {
    for (int i = 0; i < 200; ++i) {
        HttpMgr mgr;
        mgr.Start();
        if (i % 2 == 0) std::this_thread::yield();
        if (i % 4 == 0) {
            mgr.Shutdown();
            EXPECT_FALSE(mgr.Running());
        }
    } // the rest stop in the destructor
    skarn::test::TestServer server({});
    ASSERT_TRUE(server.Start());
    server.RouteFn("POST", "/late", [](const skarn::test::RecordedRequest&) { return Reply::Code(0); });
    HttpMgr mgr;
    auto router = Router(server.HttpUrl());
    mgr.SetRouter(router);
    mgr.Start();
    int answered = -1;
    router->PostEmpty(
        "/late", [&](HttpRequest&, HttpResponse& rsp) { answered = rsp.ErrorCode; }, false, 60000);
    ASSERT_TRUE(test::PumpUntil([&] { return answered >= 0; }, [&] { mgr.Update(); }));
    EXPECT_EQ(answered, 0);
    mgr.Shutdown();
}

TEST(HttpMgrThreaded, ManyPostersAndTheWorkerShareTheQueues) {
    skarn::test::TestServer server({});
    ASSERT_TRUE(server.Start());
    HttpMgr mgr;
    auto router = Router(server.HttpUrl());
    mgr.SetRouter(router);
    mgr.Start();
    int handled = 0;
    for (int i = 0; i < 20; ++i) {
        router->PostEmpty("/x", [&](HttpRequest&, HttpResponse& rsp) {
            EXPECT_TRUE(rsp.OK());
            ++handled;
        });
        mgr.Update();
    }
    ASSERT_TRUE(test::PumpUntil([&] { return handled == 20; }, [&] { mgr.Update(); }));
    mgr.Shutdown();
}

} // namespace
} // namespace orn
