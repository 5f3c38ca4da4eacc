// The garage's four paths against the local test server's economy world.
#include <chrono>
#include <map>
#include <thread>

#include "framework/core/events/EventMgr.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/net/stream/StreamAppFactory.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/garage/GarageController.h"
#include "game/garage/TankUpgradeController.h"
#include "game/garage/UserGarageModel.h"
#include "game/social/user/UserController.h"
#include "game/social/user/UserSeams.h"
#include "tests/game/home/HomeTestSupport.h"
#include "server/TestServer.h"
#include "server/economy/EconomyWorld.h"
#include "server/metadata/MetadataRoutes.h"
#include "tests/support/localhttp/LocalHttp.h"

namespace skarn::test {
namespace {

// Swaps in the real HTTP manager so that requests travel over a local connection. The rest comes
// from the stream factory.
class NetAppFactory : public orn::StreamAppFactory {
public:
    std::unique_ptr<orn::IManagerSlot> MakeHttpMgr() override { return orn::MakeHttpMgrSlot(); }
};

// Runs the garage controllers over HTTP against a server in the same process. The world holds the
// server's side, cars, items and prices, and the garage model holds the client's, so a test can
// compare the two after an exchange.
class GarageServerTest : public orn::testing::CoreFixture {
protected:
    GarageServerTest() {
        // The tests count log lines, so the level has to let the messages through.
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<NetAppFactory>();
        // The app is started before the tables are filled and before SetUp adds models to its game
        // manager.
        orn::App::Start(std::move(conf));
        FillGarageTables();
        eng::Prefs::DeleteAll();
    }
    ~GarageServerTest() override {
        orn::App::Destroy();
        ClearGarageTables();
    }
    void SetUp() override {
        TestServerConfig c;
        c.https = false;
        server = std::make_unique<TestServer>(c);
        // The routes and the world are attached to the server before it starts to take requests.
        metadata = std::make_unique<MetadataRoutes>(*server);
        world = std::make_unique<EconomyWorld>(*server);
        ASSERT_TRUE(server->Start());
        router = orn::testing::InstallLocalRouter(server->HttpUrl(), {});
        auto user = std::make_unique<UserModel>();
        // The world files cars and items under this id, so it must be the same "u1" used in the
        // calls below.
        user->Uid = "u1";
        gm().AddModel(std::move(user));
        proto::CarInfo a = Car("car_a", 1);
        world->SetCar("u1", a);
        // Nothing is needed to unlock this car. Reaching level 2 costs 20 blueprints and 1000
        // gold, the same price as in the client's tables.
        world->SetCarRule(
            "car_a", CarRule{{}, "skin_a", "paint_a", {{2, {{"car_a_bp", 20}, {"resource_gold", 1000}}}}});
        // Unlocking costs 10 blueprints and brings a skin and a paint. There are no level steps.
        world->SetCarRule("car_b", CarRule{{{"car_b_bp", 10}}, "skin_a", "paint_b", {}});
        gm().EventMgr().RegisterHandler(orn::GameGeneralEvents::GARAGE_MY_GARAGE_LIST_CHANGED,
                                        orn::EventMgr::EventHandler(this, &GarageServerTest::OnList));
        auto* login = gm().AddModel(std::make_unique<LoginModel>());
        // The world fills the log-in answer with the user's cars. This must come after SetCar and
        // before the garage model is added, as the model reads its cars from here.
        login->LoginData = world->Install(*metadata, proto::AuthUserLoginResult{});
        garage = gm().AddModel(std::make_unique<UserGarageModel>());
        ctl = gm().AddController(std::make_unique<GarageController>());
        upgrade = gm().AddController(std::make_unique<TankUpgradeController>());
    }
    void TearDown() override {
        gm().EventMgr().UnRegisterHandler(orn::GameGeneralEvents::GARAGE_MY_GARAGE_LIST_CHANGED,
                                          orn::EventMgr::EventHandler(this, &GarageServerTest::OnList));
        // The order matters: the world goes while the server it is attached to still exists,
        // stalled requests are released, and the client stops its HTTP work before the server
        // stops.
        world.reset();
        server->ReleaseStalled();
        orn::App::HttpMgr().Shutdown();
        server->Stop();
    }
    void OnList(const orn::Event&) { ++listEvents; }
    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    // Answers are delivered by the app's Update on this thread, so just sleeping would not bring
    // them. The condition is tested before the deadline, so one that already holds returns at
    // once, and false means that the time ran out.
    bool Pump(const std::function<bool()>& pred, int ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            orn::App::Instance()->Update();
            std::this_thread::yield();
        }
        return true;
    }
    // Sends through `send`, whose handler is given, and pumps until it answers; the answer's code.
    std::int32_t Exchange(const std::function<void(orn::HttpHandler)>& send) {
        // Empty until the handler runs, which keeps "no answer yet" apart from code 0.
        std::optional<std::int32_t> code;
        send([&](orn::HttpRequest&, orn::HttpResponse& rsp) { code = rsp.ErrorCode; });
        EXPECT_TRUE(Pump([&] { return code.has_value(); }));
        // The fallback is not 0, so a missing answer cannot pass for success.
        return code.value_or(-100);
    }
    int CountContaining(std::string_view part) {
        int n = 0;
        for (const auto& l : th().Lines())
            n += l.text.find(part) != std::string::npos;
        return n;
    }
    // Counts what reached the server, including requests it refused.
    std::size_t Sent(const std::string& path) { return world->Requests(path).size(); }

    // Stands in for the platform's hooks and records the toasts shown.
    orn::test::HookDoubles hooks;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<MetadataRoutes> metadata;
    std::unique_ptr<EconomyWorld> world;
    std::shared_ptr<orn::DefaultHttpRouter> router;
    UserGarageModel* garage = nullptr;
    GarageController* ctl = nullptr;
    TankUpgradeController* upgrade = nullptr;
    int listEvents = 0;
};

TEST_F(GarageServerTest, TheLogInCarsComeFromTheWorldAndCarInfosAnswersOnce) {
    ASSERT_EQ(garage->CarCount(), 1);
    EXPECT_EQ(garage->CurCar()->id, "car_a");
    // These cars are added after the log-in, so the client does not know them until it asks.
    world->SetCar("u1", Car("car_b", 3));
    world->SetCar("u1", Car("car_free", 1));
    const int before = listEvents;
    EXPECT_EQ(Exchange([&](orn::HttpHandler h) { ctl->GetCarsInfo({"car_a", "car_b", "car_free"}, h); }), 0);
    // The answer brings three cars, one of them already owned, and still raises one event.
    EXPECT_EQ(listEvents, before + 1);
    EXPECT_EQ(garage->CarCount(), 3);
    EXPECT_EQ(garage->GetMyCar("car_b")->Level, 3);
    // A refusal by the server reaches the caller's handler with its code unchanged.
    EXPECT_EQ(Exchange([&](orn::HttpHandler h) { ctl->GetCarsInfo({"car_unknown"}, h); }),
              EconomyWorld::ERR_UNKNOWN_CAR);
}

TEST_F(GarageServerTest, UnlockSpendsTheItemsAndSelectsTheCar) {
    // No blueprints are held yet, so the server refuses the unlock.
    EXPECT_EQ(Exchange([&](orn::HttpHandler h) { ctl->UnlockTank("car_b", h); }),
              EconomyWorld::ERR_NOT_ENOUGH);
    world->SetHolding("u1", "car_b_bp", 12);
    EXPECT_EQ(Exchange([&](orn::HttpHandler h) { ctl->UnlockTank("car_b", h); }), 0);
    // 12 held less the price of 10 leaves 2.
    EXPECT_EQ(world->Holding("u1", "car_b_bp"), 2);
    EXPECT_EQ(world->Holding("u1", "paint_b"), 1) << "the unlock trade redeems the looks";
    EXPECT_EQ(garage->CurCar()->id, "car_b");
    EXPECT_EQ(garage->CarCount(), 2);

    // Owned already: the car is read again before the toast.
    const std::size_t toasts = hooks.toast.shown.size();
    EXPECT_EQ(Exchange([&](orn::HttpHandler h) { ctl->UnlockTank("car_a", h); }),
              EconomyWorld::ERR_HAS_OWNED);
    EXPECT_EQ(hooks.toast.shown.size(), toasts + 1);
    // The new read is a separate request, so it may reach the server after the handler has run and
    // has to be waited for.
    ASSERT_TRUE(Pump([&] { return Sent("/car/infos") == 1; }));
    const auto reread = world->Requests("/car/infos");
    proto::CarInfosReq body;
    ASSERT_TRUE(body.ParseFromString(reread[0].body));
    EXPECT_EQ(body.carids(0), "car_a");
}

TEST_F(GarageServerTest, UpgradeReplacesTheCarAndALevelMismatchReReadsIt) {
    world->SetHolding("u1", "car_a_bp", 20);
    // One gold short of the price, so the refusal comes from the gold alone: the blueprints are
    // exactly enough.
    world->SetHolding("u1", "resource_gold", 999);
    EXPECT_EQ(Exchange([&](orn::HttpHandler h) { upgrade->UpgradeTank("car_a", 1, h); }),
              EconomyWorld::ERR_NOT_ENOUGH);
    world->SetHolding("u1", "resource_gold", 1000);
    // A second upgrade while the first is on its way is dropped.
    world->HoldPath("/tank/upgrade");
    // Declared outside the handler because the answer arrives later, while Pump is running.
    std::optional<std::int32_t> code;
    std::optional<proto::CarLevelupRes> answer;
    upgrade->UpgradeTank("car_a", 1, [&](orn::HttpRequest&, orn::HttpResponse& rsp) {
        code = rsp.ErrorCode;
        answer = rsp.PbMsg<proto::CarLevelupRes>();
    });
    // Sent while the first is held back at the server, so the car is still marked as busy. It is
    // dropped with a log line and does not reach the server.
    upgrade->UpgradeTank("car_a", 1);
    // Without this the held request would get no answer and the wait below would run out.
    world->ReleaseHeld();
    ASSERT_TRUE(Pump([&] { return code.has_value(); }));
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(Sent("/tank/upgrade"), 2u) << "the refused one and the first of the two";
    EXPECT_EQ(CountContaining("car request in flight:car_a"), 1);
    EXPECT_EQ(garage->CurCarInfo()->Level, 2);
    EXPECT_EQ(world->Holding("u1", "resource_gold"), 0);
    // The answer reports what the step spent and the balances after it, so the client's follow.
    ASSERT_TRUE(answer.has_value());
    ASSERT_EQ(answer->base().trades_size(), 1);
    const proto::RedeemerTradeResult& trade = answer->base().trades(0);
    EXPECT_EQ(trade.source(), "upgrade_tank");
    // Puts the list into a map by id, so the comparison does not depend on the order in which the
    // server lists the items.
    auto listed = [](const auto& list) {
        std::map<std::string, std::int32_t> out;
        for (const proto::Redeemer& r : list) out[r.id()] = r.quantity();
        return out;
    };
    const std::map<std::string, std::int32_t> spent{{"car_a_bp", 20}, {"resource_gold", 1000}};
    // Items that were used up must be listed with 0. If they were left out, the client could not
    // tell that its balance had dropped.
    const std::map<std::string, std::int32_t> after{{"car_a_bp", 0}, {"resource_gold", 0}};
    EXPECT_EQ(listed(trade.spendresult()), spent);
    EXPECT_EQ(listed(trade.afterchange()), after);

    const int before = listEvents;
    // The car is at level 2 by now, so asking from level 1 does not match the server. The refusal
    // makes the client read the car again, which raises one list event.
    EXPECT_EQ(Exchange([&](orn::HttpHandler h) { upgrade->UpgradeTank("car_a", 1, h); }),
              EconomyWorld::ERR_LEVEL_NOT_REACH);
    ASSERT_TRUE(Pump([&] { return listEvents == before + 1; })) << "the re-read car arrives";
    EXPECT_EQ(Sent("/car/infos"), 1u);
}

// Stands for the inventory: notes when the answer's trades arrive, beside the garage's list events.
class OrderSink : public orn::Controller, public IInventorySink {
public:
    // The log is held by reference, so it must outlive this controller's last use of it.
    explicit OrderSink(std::vector<std::string>& log) : log_(log) {}
    std::string ID() const override { return "OrderSink"; }
    void OnRedeemerUpdate(const ProtoTradeList& trades) override {
        // Notes the number of trades too, so an empty update can be told from one that carries the
        // unlock.
        log_.push_back("trades:" + std::to_string(trades.size()));
    }
    void UpdateInventory(const RedeemerDataList&) override {}

private:
    std::vector<std::string>& log_;
};

TEST_F(GarageServerTest, TheAnswersBaseReachesTheUserControllerBeforeTheCars) {
    std::vector<std::string> log;
    gm().AddController(std::make_unique<UserController>());
    gm().AddController(std::make_unique<OrderSink>(log));
    // The handler takes its target as a plain pointer, so the lambda captures nothing and casts it
    // back to the log.
    orn::EventMgr::EventHandler onList(&log, [](void* l, const orn::Event&) {
        static_cast<std::vector<std::string>*>(l)->push_back("list");
    });
    gm().EventMgr().RegisterHandler(orn::GameGeneralEvents::GARAGE_MY_GARAGE_LIST_CHANGED, onList);
    // The list handler was added after the garage had started, so the log holds no entry from the
    // start. Ten blueprints is exactly the unlock price.
    world->SetHolding("u1", "car_b_bp", 10);
    EXPECT_EQ(Exchange([&](orn::HttpHandler h) { ctl->UnlockTank("car_b", h); }), 0);
    // The log is a local of this test, so the handler has to go before it does.
    gm().EventMgr().UnRegisterHandler(orn::GameGeneralEvents::GARAGE_MY_GARAGE_LIST_CHANGED, onList);
    // One entry from the inventory side and one from the garage. Their order is the point: the
    // balances must be up to date before the screens hear of the new car.
    ASSERT_EQ(log.size(), 2u) << (log.empty() ? "" : log[0]);
    EXPECT_NE(log[0], "trades:0") << "the unlock's trade is in the answer's base";
    EXPECT_EQ(log[1], "list");
    EXPECT_EQ(CountContaining("no UserController"), 0);
}

TEST_F(GarageServerTest, SlotUpgradeHandsTheRawAnswerOver) {
    // The level passed is the slot's current one, not the one to reach.
    EXPECT_EQ(Exchange([&](orn::HttpHandler h) { ctl->UpgradeTankSlot("car_a", "ability", 2, h); }), 0);
    const auto sent = world->Requests("/tank/slot/upgrade");
    ASSERT_EQ(sent.size(), 1u);
    proto::CarSlotLevelupReq body;
    // The request is decoded from the bytes the server received, which checks what was really
    // sent.
    ASSERT_TRUE(body.ParseFromString(sent[0].body));
    EXPECT_EQ(body.slotid(), "ability");
    EXPECT_EQ(body.currentlevel(), 2);
}

} // namespace
} // namespace skarn::test
