// The log-in world's catch-all: a path no route serves answers 404 and is logged by method and path alone.
#include "server/world/LoginWorld.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

namespace skarn::test {
namespace {

TEST(LoginWorldTest, AnUnroutedPathAnswers404AndIsLoggedWithoutItsQuery) {
    TestServer server({std::string(48, 'a'), "v", false});
    ASSERT_TRUE(server.Start());
    LoginWorld world(server, {"127.0.0.1:1", "127.0.0.1:2"});
    httplib::Client cli("127.0.0.1", server.HttpPort());
    struct Case {
        const char* method;
        const char* target;
        int status;
    };
    // Unsigned requests all: a routed path refuses them with its code, an unrouted one still says 404.
    const Case cases[] = {
        {"GET", "/heartbeat", 200},
        {"GET", "/no/such/path", 404},
        {"POST", "/user/unknown?stoken=abcdef&ts=1", 404},
        {"GET", "/", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const auto res = std::string(c.method) == "GET"
                             ? cli.Get(c.target)
                             : cli.Post(c.target, "body", "application/octet-stream");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
    }
    EXPECT_EQ(world.Unrouted(),
              (std::vector<std::string>{"unrouted GET /no/such/path", "unrouted POST /user/unknown", "unrouted GET /"}));
    server.Stop();
}

} // namespace
} // namespace skarn::test
