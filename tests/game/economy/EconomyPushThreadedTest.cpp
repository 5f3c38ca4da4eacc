// Pushes 1031 and 1032 over the real push connection on loopback reach the inventory and the economy; a
// destroyed controller's handler is gone from the router.
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/economy/EconomyController.h"
#include "game/economy/InventoryController.h"
#include "game/economy/UserEconomyModel.h"
#include "tests/game/economy/EconomyServerSupport.h"

namespace skarn::test {
namespace {

// Sends pushes through a loopback peer and checks what they change in the inventory model, the
// economy model and the push router. The fixture brings the push service up first, then adds the
// models, and adds the controllers last. Where a test pushes something, it then calls Pump, which
// runs application updates until a condition holds or the time limit passes. The other test only
// adds and removes controllers and looks at the router's handlers directly.
class EconomyPushThreadedTest : public EconomyServerTest {
protected:
    void SetUp() override {
        EconomyServerTest::SetUp();
        // Replaces the world from the base SetUp with one bound to the peer; the push calls in the
        // tests go through that new world.
        StartPush();
        economy = gm().AddModel(std::make_unique<UserEconomyModel>());
        model = gm().AddModel(std::make_unique<UserInventoryModel>());
        gm().AddController(std::make_unique<InventoryController>());
        gm().AddController(std::make_unique<EconomyController>());
    }
    UserEconomyModel* economy = nullptr;
    UserInventoryModel* model = nullptr;
};

TEST_F(EconomyPushThreadedTest, BalancesAndLevelUpsArriveOverThePush) {
    ASSERT_NE(push, nullptr);
    world->PushRedeemers({{"resource_gold", 1234}, {"tank_t1", 1}});
    ASSERT_TRUE(Pump([&] { return model->HeldQuantity("resource", "resource_gold") == 1234; }));
    // One log line for two records shows that they came in a single push, so the tank and the
    // economy need no further Pump.
    EXPECT_EQ(CountLines("OnSCPushRedeemerChanged"), 1);
    EXPECT_EQ(model->HeldQuantity("tank", "tank_t1"), 1);
    EXPECT_EQ(economy->Gold(), 1234);

    std::vector<std::int32_t> levels;
    struct Rec {
        std::vector<std::int32_t>* out;
        void On(const orn::Event& e) {
            const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
            // The pointer form of any_cast gives null for another body type, so such events are
            // skipped instead of throwing.
            if (const auto* l = g ? std::any_cast<proto::UserLevelUp>(&g->body) : nullptr)
                out->push_back(l->level());
        }
    } rec{&levels};
    gm().EventMgr().RegisterHandler(orn::GameGeneralEvents::USER_LEVEL_UP, {&rec, &Rec::On});
    world->PushLevelUps({4, 5});
    ASSERT_TRUE(Pump([&] { return levels.size() == 2; }));
    EXPECT_EQ(levels, (std::vector<std::int32_t>{4, 5}));
    EXPECT_LT(IndexOf("OnSCUserLevelUp"), IndexOf("user levelup:4"));
    // Level 5 arrived after 4 and replaced it; the model keeps one level-up, not a list.
    EXPECT_EQ(economy->LevelUpData()->level(), 5);
    gm().EventMgr().UnRegisterHandler(orn::GameGeneralEvents::USER_LEVEL_UP, {&rec, &Rec::On});
}

TEST_F(EconomyPushThreadedTest, DestroyedControllersLeaveTheRouter) {
    // Without this check the later "no handler" results would also pass if nothing had ever
    // registered.
    EXPECT_TRUE(push->Router().HasHandler(1031));
    EXPECT_TRUE(push->Router().HasHandler(1032));
    gm().RemoveController("InventoryController");
    gm().RemoveController("EconomyController");
    EXPECT_FALSE(push->Router().HasHandler(1031));
    EXPECT_FALSE(push->Router().HasHandler(1032));
    // A push service removed first leaves nothing for the controllers to undo.
    gm().AddController(std::make_unique<InventoryController>());
    // `push` must not be used after this line, since the manager owned the service. TearDown
    // removes the service by name once more.
    gm().RemoveService("PushService");
    gm().RemoveController("InventoryController");
    EXPECT_EQ(gm().GetController("InventoryController"), nullptr);
}

TEST_F(EconomyPushThreadedTest, AControllerRemovedDuringAPushLeavesTheRouterBeforeItIsFreed) {
    // Removed from inside the push's own broadcast, the controller lives on until the update returns; its
    // handler must be gone from the router already.
    std::optional<bool> handlerLeft;
    struct Rec {
        orn::GameMgr* gm;
        orn::StreamMsgRouter* router;
        std::optional<bool>* out;
        void On(const orn::Event&) {
            // A second "resource" event must not remove the controller again or overwrite the
            // first answer.
            if (out->has_value()) return;
            gm->RemoveController("InventoryController");
            *out = router->HasHandler(1031);
        }
    } rec{&gm(), &push->Router(), &handlerLeft};
    const std::string name = orn::GameGeneralEvents::RedeemerDictChanged("resource");
    gm().EventMgr().RegisterHandler(name, {&rec, &Rec::On});
    world->PushRedeemers({{"resource_gold", 1234}});
    // An empty optional means the broadcast has not run yet, which keeps "not yet" apart from a
    // recorded false.
    ASSERT_TRUE(Pump([&] { return handlerLeft.has_value(); }));
    EXPECT_FALSE(*handlerLeft);
    gm().EventMgr().UnRegisterHandler(name, {&rec, &Rec::On});
}

} // namespace
} // namespace skarn::test
