/*
 * Runs a request on a second thread against a route that stalls, aborts it from the test thread,
 * and checks that the request returns early with status -2.
 */
#include "platform/android/HttpsConn.h"

#include "server/TestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

TEST(HttpsConnThreaded, AbortFromAnotherThreadEndsAStalledExchange) {
    skarn::test::TestServer server({});
    ASSERT_TRUE(server.Start());
    skarn::test::Reply stall = skarn::test::Reply::Raw(200, "never");
    stall.stall = true;
    std::promise<void> arrived;
    server.RouteFn("GET", "/stall", [&](const skarn::test::RecordedRequest&) {
        arrived.set_value();
        return stall;
    });
    eng::HttpsConn conn;
    auto started = std::chrono::steady_clock::now();
    auto result = std::async(std::launch::async, [&] {
        return conn.Request(server.HttpUrl() + "/stall", "GET", std::nullopt, std::nullopt, true, 60000,
                            false);
    });
    // The handler fulfils this promise once the server has the request, so Abort meets an exchange
    // in flight, not one that has yet to begin.
    arrived.get_future().wait();
    conn.Abort();
    auto r = result.get();
    EXPECT_EQ(-2, r.statusCode);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_TRUE(conn.Aborted());
    server.Stop();
}

} // namespace
