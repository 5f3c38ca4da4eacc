/*
 * Runs the friend requests of the controller against a social world in the test server and
 * compares both ends after each answer. A test seeds the world's lists for u1, sends through Call,
 * which pumps until the answer is in, and then reads the client's model and the world's own lists.
 * The steps of the test build on each other: every check assumes the lists that the calls before
 * it left behind, so a new step in the middle shifts the numbers after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationModel.h"
#include "game/social/friends/FriendController.h"
#include "game/social/friends/FriendModel.h"
#include "protocol/social.pb.h"
#include "protocol/user.pb.h"
#include "tests/game/social/user/SocialHttpFixture.h"

namespace skarn::test {
namespace {

proto::FriendRes Entry(const std::string& uid, const std::string& status = "online") {
    proto::FriendRes f;
    f.set_uid(uid);
    f.set_name(uid);
    f.set_status(status);
    return f;
}

proto::FriendListRes List(const std::vector<proto::FriendRes>& v) {
    proto::FriendListRes l;
    for (const auto& f : v)
        *l.add_list() = f;
    return l;
}

// The friend requests against the social world: what the server holds afterwards and what the model shows.
class FriendWorldTest : public SocialHttpTest {
protected:
    void SetUp() override {
        SocialHttpTest::SetUp();
        gm().AddModel(std::make_unique<NotificationModel>());
        counts = gm().AddService(std::make_unique<NotificationCountService>());
        model = gm().AddModel(std::make_unique<FriendModel>());
        controller = gm().AddController(std::make_unique<FriendController>());
        // The world has to know a player before a request can name it: AddFriend works for u3
        // below and fails for "nobody", who is not added here.
        for (const char* uid : {"u1", "u2", "u3"}) {
            proto::UserProfile p;
            p.set_uid(uid);
            p.set_name(std::string("Name ") + uid);
            world->AddPlayer(p);
        }
    }
    // Sends through `send` and pumps until its answer.
    int Call(const std::function<void(orn::HttpHandler)>& send) {
        // A starting value that no check expects, so an answer that never arrives is not taken for
        // the success code 0.
        int code = 99;
        bool done = false;
        send([&](orn::HttpRequest&, orn::HttpResponse& rsp) {
            code = rsp.ErrorCode;
            done = true;
        });
        EXPECT_TRUE(Pump([&] { return done; }));
        return code;
    }

    NotificationCountService* counts = nullptr;
    FriendModel* model = nullptr;
    FriendController* controller = nullptr;
};

TEST_F(FriendWorldTest, ListsLoadAndAnAcceptMovesTheRequest) {
    world->SetFriends("u1", List({Entry("u3", "offline")}));
    world->SetFriendRequests("u1", List({Entry("u2")}));
    world->SetBlackList("u1", List({Entry("x9")}));
    EXPECT_EQ(Call([&](orn::HttpHandler h) { controller->GetFriendList(std::move(h)); }), 0);
    EXPECT_EQ(Call([&](orn::HttpHandler h) { controller->GetFriendReqList(std::move(h)); }), 0);
    EXPECT_EQ(Call([&](orn::HttpHandler h) { controller->GetBlackList(std::move(h)); }), 0);
    ASSERT_EQ(model->MyFriendInfoList.size(), 1u);
    ASSERT_EQ(model->MyFriendReqInfoList.size(), 1u);
    ASSERT_EQ(model->BlockedPlayerInfoList.size(), 1u);
    // The count follows from loading the request list, which holds u2 alone.
    EXPECT_EQ(counts->GetNotificationCount(GameNotificationIDs::FRIEND_REQUESTS), 1);

    // Accepting changes three lists: u1 goes from u3 to u2 and u3, u2 gains its first friend, and
    // the request disappears from the model as well as from the world.
    EXPECT_EQ(Call([&](orn::HttpHandler h) { controller->AcceptFriendRequest("u2", std::move(h)); }), 0);
    ASSERT_EQ(model->MyFriendInfoList.size(), 2u);
    EXPECT_EQ(model->MyFriendInfoList.front()->uid(), "u2") << "new friends first";
    EXPECT_TRUE(model->MyFriendReqInfoList.empty());
    EXPECT_EQ(world->Friends("u1").list_size(), 2);
    EXPECT_EQ(world->Friends("u2").list_size(), 1);
    EXPECT_EQ(world->FriendRequests("u1").list_size(), 0);

    // A second accept of the same request fails; the caller hears the code, the model keeps its lists.
    EXPECT_EQ(Call([&](orn::HttpHandler h) { controller->AcceptFriendRequest("u2", std::move(h)); }),
              SocialWorld::ERR_FRIEND_REQ_EXPIRED);
    EXPECT_EQ(model->MyFriendInfoList.size(), 2u);

    // Blocking also ends the friendship, which leaves u2 as the only friend. The world's black
    // list now has x9 and u3, while the model still shows x9 alone.
    EXPECT_EQ(Call([&](orn::HttpHandler h) { controller->BlockUser("u3", std::move(h)); }), 0);
    EXPECT_EQ(model->MyFriendInfoList.size(), 1u);
    EXPECT_EQ(model->BlockedPlayerInfoList.size(), 1u) << "refetched, not added locally";
    EXPECT_EQ(world->BlackList("u1").list_size(), 2);
    EXPECT_EQ(Call([&](orn::HttpHandler h) { controller->UnblockUser("x9", std::move(h)); }), 0);
    // Unblocking does edit the local list: x9 was its only entry, so it is empty although u3 was
    // blocked above.
    EXPECT_TRUE(model->BlockedPlayerInfoList.empty());

    // The world accepts a request to u3 even though u1 has just blocked that player.
    EXPECT_EQ(Call([&](orn::HttpHandler h) { controller->AddFriend("u3", std::move(h)); }), 0);
    EXPECT_EQ(world->FriendRequests("u3").list_size(), 1);
    EXPECT_EQ(Call([&](orn::HttpHandler h) { controller->AddFriend("nobody", std::move(h)); }),
              SocialWorld::ERR_FRIEND_USER_NOT_FOUND);
    EXPECT_EQ(Call([&](orn::HttpHandler h) { controller->UpdateFriendsState(std::move(h)); }), 0);
    // Exactly one post, so none of the calls before it sent a state update by itself.
    EXPECT_EQ(world->Requests("/friend/list/update").size(), 1u);
}

} // namespace
} // namespace skarn::test
