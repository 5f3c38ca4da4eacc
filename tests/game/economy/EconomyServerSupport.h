#pragma once
// The economy tests against the local test server: the application with the real HTTP and socket managers,
// the router (with the block-screen filter) on the server's economy world and metadata routes, the hook
// doubles recording blocks and toasts, and the metadata service. Push tests add the push service on a
// loopback peer (StartPush).
#include <chrono>
#include <functional>
#include <thread>

#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/stream/StreamAppFactory.h"
#include "framework/res/metadata/MetadataService.h"
#include "game/services/PushService.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "tests/game/economy/EconomyTestSupport.h"
#include "server/TestServer.h"
#include "server/economy/EconomyWorld.h"
#include "server/metadata/MetadataRoutes.h"
#include "server/stream/StreamPeer.h"
#include "tests/support/localhttp/LocalHttp.h"

namespace skarn::test {

class NetAppFactory : public orn::StreamAppFactory {
public:
    std::unique_ptr<orn::IManagerSlot> MakeHttpMgr() override { return orn::MakeHttpMgrSlot(); }
};

class EconomyServerTest : public orn::testing::CoreFixture {
protected:
    EconomyServerTest() {
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<NetAppFactory>();
        orn::App::Start(std::move(conf));
        FillEconomyTables();
    }
    ~EconomyServerTest() override {
        orn::App::Destroy();
        redeemers::ResetForTest();
        player_level_up::ResetForTest();
    }
    void SetUp() override {
        TestServerConfig c;
        c.https = false;
        server = std::make_unique<TestServer>(c);
        metadata = std::make_unique<MetadataRoutes>(*server);
        world = std::make_unique<EconomyWorld>(*server);
        ASSERT_TRUE(server->Start());
        router = orn::testing::InstallLocalRouter(server->HttpUrl());
        svc = gm().AddService(std::make_unique<orn::MetadataService>(
            orn::testing::LocalMetadataConfig("com.test.economy", router)));
        ASSERT_NE(svc, nullptr);
    }
    void TearDown() override {
        gm().RemoveService("PushService");
        if (peer) peer->Stop();
        world.reset();
        server->ReleaseStalled();
        orn::App::HttpMgr().Shutdown();
        server->Stop();
    }
    // A push service logged in on a loopback peer, which the world pushes through.
    void StartPush() {
        peer = std::make_unique<StreamPeer>();
        ASSERT_TRUE(peer->Start());
        world.reset();
        world = std::make_unique<EconomyWorld>(*server, peer.get());
        push = gm().AddService(
            std::make_unique<PushService>("127.0.0.1:" + std::to_string(peer->Port()), "tok"));
        ASSERT_NE(push, nullptr);
        ASSERT_TRUE(Pump([&] { return push->Ready(); }));
    }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    // Application updates (no game time passes) until `pred` holds; real-time bounded.
    bool Pump(const std::function<bool()>& pred, int ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            orn::App::Instance()->Update();
            std::this_thread::yield();
        }
        return true;
    }
    int CountLines(std::string_view part) {
        int n = 0;
        for (const auto& l : th().Lines())
            n += l.text.find(part) != std::string::npos;
        return n;
    }
    int IndexOf(std::string_view part) {
        const auto lines = th().Lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text.find(part) != std::string::npos) return static_cast<int>(i);
        return -1;
    }

    orn::test::HookDoubles hooks;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<MetadataRoutes> metadata;
    std::unique_ptr<EconomyWorld> world;
    std::shared_ptr<orn::DefaultHttpRouter> router;
    orn::MetadataService* svc = nullptr;
    std::unique_ptr<StreamPeer> peer;
    PushService* push = nullptr;
};

} // namespace skarn::test
