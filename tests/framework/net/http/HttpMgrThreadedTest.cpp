#include "framework/net/http/HttpMgr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "framework/net/http/AuthFilter.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "tests/server/TestServer.h"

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

TEST(HttpMgrThreaded, ShutdownDuringAStalledExchangeAbortsAndJoins) {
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
    int handled = 0;
    router->PostEmpty(
        "/stall", [&](HttpRequest&, HttpResponse&) { ++handled; }, false, 60000);
    router->PostEmpty(
        "/stall", [&](HttpRequest&, HttpResponse&) { ++handled; }, false, 60000);
    arrived.get_future().wait();
    auto started = std::chrono::steady_clock::now();
    mgr.Shutdown();
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::seconds(10)); // far below the 60 s time-out
    EXPECT_FALSE(mgr.Running());
    EXPECT_EQ(0u, mgr.QueuedCount());
    mgr.Update();
    router->Dispatch();
    EXPECT_EQ(0, handled);      // the old router was shut down with the exchange
    EXPECT_EQ(1, count.load()); // the second request was never performed
    server.Stop();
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
