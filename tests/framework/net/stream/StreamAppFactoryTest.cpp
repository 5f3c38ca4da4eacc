/*
 * Starts and destroys a whole application twice, with ENet off and then on, to check which
 * managers StreamAppFactory supplies and that the ENet library is initialised just when enabled.
 */
#include "framework/net/stream/StreamAppFactory.h"

#include <gtest/gtest.h>

#include "framework/core/app/App.h"
#include "framework/net/enet/EnetMgr.h"
#include "framework/net/stream/SockMgr.h"
#include "platform/engine/testing/TestHost.h"

namespace orn {
namespace {

TEST(StreamAppFactoryTest, TheApplicationGetsTheRealSocketAndEnetManagers) {
    for (bool enableEnet : {false, true}) {
        eng::TestHost host;
        // The count carries over between passes, so the increase is compared, not the total.
        const int inits = EnetMgr::LibraryInitCount();
        App::AppConfig conf;
        conf.EnableEnet = enableEnet;
        conf.Factory = std::make_shared<StreamAppFactory>();
        App::Start(conf);
        ASSERT_TRUE(App::Instance());
        EXPECT_TRUE(App::SockMgr().Socks().empty());
        EXPECT_EQ(App::EnetMgr().Enable, enableEnet);
        EXPECT_EQ(EnetMgr::LibraryInitCount(), inits + (enableEnet ? 1 : 0));
        EXPECT_EQ(App::EnetMgr().CreateServer(0) != nullptr, enableEnet);
        host.Step(3);
        // Destroyed inside the loop, so the second pass starts a new application.
        App::Destroy();
    }
}

} // namespace
} // namespace orn
