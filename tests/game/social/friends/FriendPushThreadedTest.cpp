// Pushes 20000 and 20001 over the real push connection on loopback reach the friend model; a destroyed
// controller's handlers are gone from the router.
#include <memory>
#include <string>

#include "framework/net/stream/StreamMsgRouter.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationModel.h"
#include "game/social/friends/FriendController.h"
#include "game/social/friends/FriendModel.h"
#include "protocol/social.pb.h"
#include "tests/game/economy/EconomyServerSupport.h"
#include "server/social/SocialWorld.h"

namespace skarn::test {
namespace {

// Pushes leave `social`, cross the connection to the client's router and end in `model` through
// the handlers of the FriendController. Nothing arrives within the pushing call, so each test
// pumps until an effect shows before it checks the rest.
class FriendPushThreadedTest : public EconomyServerTest {
protected:
    void SetUp() override {
        EconomyServerTest::SetUp();
        // The connection has to be started first, since `peer` is handed to `social` below.
        StartPush();
        social = std::make_unique<SocialWorld>(*server);
        social->SetPushPeer(peer.get());
        gm().AddModel(std::make_unique<NotificationModel>());
        gm().AddService(std::make_unique<NotificationCountService>());
        model = gm().AddModel(std::make_unique<FriendModel>());
        gm().AddController(std::make_unique<FriendController>());
    }
    void TearDown() override {
        // `social` was built on `*server` and holds the push peer, so it goes before the base
        // class takes its own state down.
        social.reset();
        EconomyServerTest::TearDown();
    }
    static proto::FriendRes Friend(const std::string& uid, int level = 1) {
        proto::FriendRes f;
        f.set_uid(uid);
        f.set_name(uid);
        f.set_level(level);
        f.set_status("online");
        return f;
    }

    std::unique_ptr<SocialWorld> social;
    FriendModel* model = nullptr;
};

TEST_F(FriendPushThreadedTest, RequestsAndNewFriendsArriveOverThePush) {
    ASSERT_NE(push, nullptr);
    EXPECT_TRUE(push->Router().HasHandler(SocialWorld::PUSH_FRIEND_NEW_REQUEST));
    social->PushFriendRequest(Friend("r1"));
    ASSERT_TRUE(Pump([&] { return model->MyFriendReqInfoList.size() == 1; }));
    EXPECT_EQ(CountLines("OnSCNewFriendRequest"), 1);
    social->PushFriendRequest(Friend("r1", 4));
    // Waits on the level, not the size: the list already holds one entry, so a wait for size 1
    // would end before the second push arrived.
    ASSERT_TRUE(Pump([&] { return model->MyFriendReqInfoList.front()->level() == 4; }));
    EXPECT_EQ(model->MyFriendReqInfoList.size(), 1u) << "the same requester replaces its entry";

    social->PushFriendAccepted(Friend("f1"));
    ASSERT_TRUE(Pump([&] { return model->MyFriendInfoList.size() == 1; }));
    EXPECT_EQ(model->MyFriendInfoList.front()->uid(), "f1");

    gm().RemoveController("FriendController");
    EXPECT_FALSE(push->Router().HasHandler(SocialWorld::PUSH_FRIEND_NEW_REQUEST));
    EXPECT_FALSE(push->Router().HasHandler(SocialWorld::PUSH_FRIEND_ACCEPTED));
    social->PushFriendRequest(Friend("r2"));
    // The log line proves that the push did reach the router. Without this wait, the unchanged
    // size below could just mean that r2 was still on its way.
    ASSERT_TRUE(Pump([&] { return CountLines("unknown msg: 20000") == 1; }));
    EXPECT_EQ(model->MyFriendReqInfoList.size(), 1u);
}

} // namespace
} // namespace skarn::test
