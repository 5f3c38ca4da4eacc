/*
 * Starts an application with HttpAppFactory and sends one post through its HTTP manager to a local
 * server. The answer arrives only because the test calls the application's Update while it steps
 * the host.
 */
#include "framework/net/http/HttpAppFactory.h"

#include <gtest/gtest.h>

#include "framework/core/app/App.h"
#include "framework/net/http/HttpMgr.h"
#include "platform/engine/testing/TestHost.h"
#include "server/TestServer.h"

namespace orn {
namespace {

TEST(HttpAppFactoryTest, TheApplicationRunsTheRealHttpManagerEachFrame) {
    skarn::test::TestServer server({});
    ASSERT_TRUE(server.Start());
    eng::TestHost host;
    App::AppConfig conf;
    conf.Factory = std::make_shared<HttpAppFactory>();
    App::Start(conf);
    ASSERT_TRUE(App::Instance());
    HttpMgr& mgr = App::HttpMgr();
    EXPECT_TRUE(mgr.Running());
    // The manager starts out with a null router, so a working one has to be set before anything
    // can be sent.
    EXPECT_NE(nullptr, dynamic_cast<NullHttpRouter*>(&mgr.Router()));
    auto router = std::make_shared<DefaultHttpRouter>();
    router->ServerUrl = server.HttpUrl();
    router->SetHttpRequestFactoty(std::make_shared<DefaultHttpRequestFactory>());
    router->SetHttpResponseFactoty(std::make_shared<DefaultHttpResponseFactory>());
    mgr.SetRouter(router);
    bool handled = false;
    // The handler writes to a local by reference, so the wait below must finish before the test
    // returns.
    router->PostEmpty("/x", [&](HttpRequest&, HttpResponse& rsp) { handled = rsp.OK(); });
    // The application's frame update (called by the entry each frame) dispatches the answer.
    EXPECT_TRUE(host.StepUntil(
        [&] {
            App::Instance()->Update();
            return handled;
        },
        5'000'000));
    App::Destroy();
    EXPECT_EQ(nullptr, App::Instance());
}

} // namespace
} // namespace orn
