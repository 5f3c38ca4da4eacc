/*
 * Starts a local server first and then points the application's router and metadata service at it,
 * so requests travel over HTTP and are answered from other threads. A test sends a request and
 * drives the application's updates through Pump until the answer has been handled; LoadBlock does
 * the same for one metadata block. TearDown takes the parts down in a fixed order, the application
 * last among them, and then clears the redeemer and avatar tables.
 */
#pragma once
// Fixture of the profile and settings tests: the application with the real HTTP manager, the local test
// server with the social world and the metadata routes, the real router (block-screen filter) and the
// metadata service, the hook doubles, and the `redeemers` rows of gold and diamonds.
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/res/metadata/Metadata.h"
#include "framework/res/metadata/MetadataService.h"
#include "game/data/RedeemerData.h"
#include "game/data/Tables.h"
#include "server/TestServer.h"
#include "server/content/TableBlobWriter.h"
#include "server/metadata/MetadataRoutes.h"
#include "server/social/SocialWorld.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/core/support/Pump.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "tests/support/localhttp/LocalHttp.h"

namespace skarn::test {

class FakeHoldings : public orn::Model, public IRedeemerHoldings {
public:
    std::string ID() const override { return "UserInventoryModel"; }
    // A pair that was not entered gives nullopt rather than 0, which keeps an unknown item apart
    // from one that has run out.
    std::optional<std::int64_t> HeldQuantity(const std::string& type, const std::string& id) const override {
        auto it = held.find({type, id});
        if (it == held.end()) return std::nullopt;
        return it->second;
    }
    // The key is the type and then the id, as in {"resource", "resource_diamond"}; swapped, it
    // still compiles but is not found.
    std::map<std::pair<std::string, std::string>, std::int64_t> held;
};

class SocialHttpTest : public orn::testing::CoreFixture {
protected:
    void SetUp() override {
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<orn::HttpAppFactory>();
        orn::App::Start(std::move(conf));
        TestServerConfig c;
        c.https = false;
        server = std::make_unique<TestServer>(c);
        // Both route sets are built before Start, so the server has its routes when the first
        // request arrives.
        metadata = std::make_unique<MetadataRoutes>(*server);
        world = std::make_unique<SocialWorld>(*server);
        ASSERT_TRUE(server->Start());
        router = orn::testing::InstallLocalRouter(server->HttpUrl());
        svc = gm().AddService(std::make_unique<orn::MetadataService>(
            orn::testing::LocalMetadataConfig("com.test.social", router)));
        ASSERT_NE(svc, nullptr);
        FillRedeemers();
    }
    void TearDown() override {
        world.reset();
        server->ReleaseStalled();
        // HttpMgr() is reached through the application, so it has to shut down before Destroy.
        orn::App::HttpMgr().Shutdown();
        server->Stop();
        orn::App::Destroy();
        redeemers::ResetForTest();
        avatar::ResetForTest();
    }

    static skarn::TableValue Str(const std::string& s) {
        // Naming the index keeps an implicit conversion from choosing another alternative; it must
        // follow the order of the variant's alternatives.
        return skarn::TableValue(std::in_place_index<3>, s);
    }
    static void FillRedeemers() {
        using W = TableBlobWriter;
        const std::string blob = W::fromSchema("redeemers")
                                     .row({{"id", Str("resource_gold")}, {"type", Str("resource")}})
                                     .row({{"id", Str("resource_diamond")}, {"type", Str("resource")}})
                                     .bytes();
        redeemers::Reset(std::string_view(blob));
    }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    FakeHoldings& holdings() {
        // Added on first use, so a test that does not call this runs without the model. The
        // manager owns it; the pointer only saves the lookup.
        if (!holdings_) holdings_ = gm().AddModel(std::make_unique<FakeHoldings>());
        return *holdings_;
    }

    // Application updates until `pred` holds; bounded in real time (the server answers on its threads).
    bool Pump(const std::function<bool()>& pred) {
        return orn::testing::PumpWallUntil(pred, [] { orn::App::Instance()->Update(); });
    }
    // Refreshes a registered block from the metadata routes and waits for its answer.
    bool LoadBlock(const std::string& name) {
        std::shared_ptr<orn::Metadata> md = svc->GetMetadata(name);
        if (!md) return false;
        bool done = false;
        // The callback's arguments are ignored: true means that it was called, not that the block
        // holds data.
        md->Refresh(false, [&](const std::string&, int) { done = true; });
        return Pump([&] { return done; });
    }
    static std::string Body(const orn::Event& e) {
        const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
        const auto* s = g ? std::any_cast<std::string>(&g->body) : nullptr;
        return s ? *s : "<none>";
    }

    orn::test::HookDoubles hooks;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<MetadataRoutes> metadata;
    std::unique_ptr<SocialWorld> world;
    std::shared_ptr<orn::DefaultHttpRouter> router;
    orn::MetadataService* svc = nullptr;

private:
    FakeHoldings* holdings_ = nullptr;
};

} // namespace skarn::test
