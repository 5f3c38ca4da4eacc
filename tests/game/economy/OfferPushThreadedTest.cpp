// Offer pushes (20200) over the real push connection on loopback reach the model while it is started, and
// not after it is gone.
#include <gtest/gtest.h>

#include <memory>

#include "framework/net/codes/Opcode.h"
#include "framework/net/http/ServerTimeService.h"
#include "game/economy/OfferModel.h"
#include "protocol/stream_push_chat.pb.h"
#include "tests/game/economy/EconomyServerSupport.h"
#include "server/economy/OfferWorld.h"

namespace skarn::test {
namespace {

// Sends offer pushes from the test server through the real push connection and waits until the
// model shows them. SetUp opens the connection before the model is added, so the model can
// register its handler with the running push service. Pump keeps the client going until a
// condition holds, as the messages arrive some time after the send.
class OfferPushThreadedTest : public EconomyServerTest {
protected:
    void SetUp() override {
        EconomyServerTest::SetUp();
        StartPush();
        offersWorld = std::make_unique<OfferWorld>(*server, *world, peer.get());
        model = gm().AddModel(std::make_unique<OfferModel>());
    }
    void TearDown() override {
        // The offer world was built on the base fixture's server, world and peer, so it goes
        // first.
        offersWorld.reset();
        EconomyServerTest::TearDown();
    }
    void Send(std::vector<std::string> ids) {
        std::vector<proto::UserOffer> list;
        for (const auto& id : ids) {
            proto::UserOffer o;
            o.set_setid(id);
            o.set_createdat(0);
            // Counted from creation time 0, this end lies far enough ahead that the offers do not
            // expire during the test.
            o.set_validduration(2'000'000'000);
            o.set_popupinhome(true);
            list.push_back(o);
        }
        offersWorld->PushOffers(list);
    }
    std::unique_ptr<OfferWorld> offersWorld;
    OfferModel* model = nullptr;
};

TEST_F(OfferPushThreadedTest, PushedOffersReplaceTheListUntilTheModelGoes) {
    Send({"a"});
    ASSERT_TRUE(Pump([&] { return model->Offers().has_value(); }));
    EXPECT_FALSE(model->popupInHome) << "the first list sets no flag";
    Send({"b", "c"});
    ASSERT_TRUE(Pump([&] { return model->Offers()->size() == 2; }));
    EXPECT_TRUE(model->popupInHome);
    // Both offers ask for a pop-up, so the last one, at index 1, is selected.
    EXPECT_EQ(model->activeIndex, 1);

    EXPECT_TRUE(push->Router().HasHandler(orn::Opcode::SC_USER_OFFERS));
    gm().RemoveModel("OfferModel");
    EXPECT_FALSE(push->Router().HasHandler(orn::Opcode::SC_USER_OFFERS));
    // A push service removed first leaves nothing for the model to undo.
    gm().AddModel(std::make_unique<OfferModel>());
    // Reverses the usual order: the model's own removal then has to cope with a push service that
    // no longer exists.
    gm().RemoveService("PushService");
    gm().RemoveModel("OfferModel");
    EXPECT_EQ(gm().GetModel("OfferModel"), nullptr);
}

} // namespace
} // namespace skarn::test
