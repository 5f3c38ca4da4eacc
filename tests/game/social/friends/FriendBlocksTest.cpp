/*
 * Puts a friend block and a leaderboard block on the fake server, loads both through the metadata
 * service, and checks that each model decodes its own block into the values it offers.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/social/friends/FriendModel.h"
#include "game/social/leaderboard/LeaderboardModel.h"
#include "protocol/metadata_features.pb.h"
#include "tests/game/social/user/SocialHttpFixture.h"

namespace skarn::test {
namespace {

// The "friend" and "leaderboard" blocks through the metadata service and the server's routes.
TEST_F(SocialHttpTest, TheFriendAndLeaderboardBlocksReachTheirModels) {
    auto* friends = gm().AddModel(std::make_unique<FriendModel>());
    auto* boards = gm().AddModel(std::make_unique<LeaderboardModel>());
    // Both models have to sign up before the blocks are loaded. Until then the friend limit reads
    // 0 and the leaderboard config is null.
    friends->InitMetadata();
    boards->InitMetadata();
    EXPECT_EQ(friends->FriendListLimit, 0);
    EXPECT_EQ(boards->Config, nullptr);

    proto::FriendConf conf;
    conf.set_friendslimit(150);
    conf.set_nearbyrange(9);
    metadata->SetBlob("friend", "f-1", conf.SerializeAsString());
    proto::LeaderboardConfig lb;
    lb.mutable_rbindividual()->set_title("Ranked");
    lb.mutable_rbindividual()->set_global(true);
    metadata->SetBlob("leaderboard", "l-1", lb.SerializeAsString());
    // The capture must exist before the loads, because it counts the rebuild lines they write. One
    // line per block shows that each was rebuilt once.
    orn::test::LogCapture log;
    ASSERT_TRUE(LoadBlock("friend"));
    ASSERT_TRUE(LoadBlock("leaderboard"));
    EXPECT_EQ(log.Count("rebuild FriendConf:f-1"), 1);
    EXPECT_EQ(log.Count("rebuild leaderboard config"), 1);
    EXPECT_EQ(friends->FriendListLimit, 150);
    ASSERT_NE(boards->Config, nullptr);
    EXPECT_EQ(boards->Config->rbindividual().title(), "Ranked");
    EXPECT_TRUE(boards->Config->rbindividual().global());
}

} // namespace
} // namespace skarn::test
