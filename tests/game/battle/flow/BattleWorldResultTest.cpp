// What the battle world's "/match/result" answers: both camps' statistics with the top scorer's title, the
// winner by goals, the group's match type, and the rewards only for a ranked match.
#include <gtest/gtest.h>

#include <algorithm>

#include "protocol/car_chest.pb.h"
#include "protocol/item_store.pb.h"
#include "protocol/match_room.pb.h"
#include "server/battle/BattleWorld.h"
#include "tests/support/battle/BattleTables.h"

namespace skarn::test {
namespace {

// Both types are played by goals, since no tile counts are passed. Everything up to the rewards
// must be the same for a quick and a ranked match.
TEST(BattleWorldResultTest, BothCampsStatisticsTheWinnerByGoalsAndRewardsOnlyForRank) {
    for (const char* type : {"quick", "rank"}) {
        SCOPED_TRACE(type);
        const proto::MatchRtAndRdResult r = BattleWorld::ResultReply("u9", type);
        EXPECT_EQ(r.matchtype(), type);
        // These sizes are asserted, not just expected, because the checks below index into both
        // lists.
        ASSERT_EQ(r.campa().statisdatas_size(), 3);
        ASSERT_EQ(r.campb().statisdatas_size(), 3);
        EXPECT_EQ(r.campa().statisdatas(0).uid(), "u9");
        EXPECT_EQ(r.campa().statisdatas(0).actorid(), 1);
        EXPECT_TRUE(r.campa().statisdatas(0).matchvalid());
        // Counted over both camps, so a title given once in each camp would fail as 2.
        int mvps = 0;
        for (const auto* camp : {&r.campa(), &r.campb()})
            for (const proto::BattleStatis& s : camp->statisdatas()) {
                // Only actor 1, the local player, may carry a user id; an empty id is accepted for
                // anyone.
                EXPECT_TRUE(s.uid().empty() || s.actorid() == 1) << "bots have no user id";
                for (const std::string& t : s.titles())
                    mvps += t == "mvp";
            }
        EXPECT_EQ(mvps, 1);
        // This single goal decides the match at 0:1, which the scores and win flags below have to
        // agree with.
        EXPECT_EQ(r.campb().statisdatas(0).goals(), 1);
        ASSERT_EQ(r.campb().statisdatas(0).titles_size(), 1) << "the top scorer is the MVP";
        EXPECT_EQ(r.campb().score(), 1);
        EXPECT_EQ(r.campa().score(), 0);
        EXPECT_TRUE(r.campb().win());
        EXPECT_FALSE(r.campa().win());
        const bool rank = std::string(type) == "rank";
        ASSERT_EQ(r.result().traderesults_size(), rank ? 1 : 0);
        EXPECT_EQ(r.result().has_matchchest(), rank);
        // A quick match has no trade result, so index 0 below would be out of range.
        if (!rank) continue;
        // A vector and not a map, so the order of the rewards is compared too.
        std::vector<std::pair<std::string, std::int32_t>> got;
        for (const proto::Redeemer& x : r.result().traderesults(0).redeemresult())
            got.emplace_back(x.id(), x.quantity());
        // Camp A, the local player's, lost: the defeat costs rank points.
        EXPECT_EQ(got, BattleWorld::RankRewards(-1));
        // The check above ties the reply to RankRewards for a defeat; this one fixes the amounts
        // themselves, so a change in both places at once is still noticed.
        EXPECT_EQ(got, (std::vector<std::pair<std::string, std::int32_t>>{
                           {"resource_xp", 30}, {"resource_rb_point", -12}, {"resource_gold", 50}}));
        EXPECT_EQ(r.result().matchchest().box().id(), BattleTables::CHEST_BOX);
        EXPECT_FALSE(r.result().matchchest().chestid().empty());
    }
}

// A turf match is won by tiles: the scores are the tiles, the rewards follow them and no one scored a goal.
TEST(BattleWorldResultTest, ATurfMatchIsWonByTiles) {
    // One win for each camp and a draw. At 20:20 neither camp has the win flag and the points stay
    // at 0. The points are those of camp A, the local player's.
    const struct {
        std::int32_t a, b;
        bool winA, winB;
        std::int32_t points;
    } cases[] = {{26, 17, true, false, 12}, {17, 26, false, true, -12}, {20, 20, false, false, 0}};
    for (const auto& c : cases) {
        // The pair holds the tiles of camp A and camp B, in that order. The type is ranked in each
        // case because only then are there points to check.
        const proto::MatchRtAndRdResult r = BattleWorld::ResultReply("u1", "rank", std::pair{c.a, c.b});
        EXPECT_EQ(r.campa().score(), c.a);
        EXPECT_EQ(r.campb().score(), c.b);
        EXPECT_EQ(r.campa().win(), c.winA);
        EXPECT_EQ(r.campb().win(), c.winB);
        ASSERT_EQ(r.result().traderesults_size(), 1);
        // Rank points come second in the reward list, after the experience and before the gold,
        // and the id check guards that position.
        EXPECT_EQ(r.result().traderesults(0).redeemresult(1).id(), "resource_rb_point");
        EXPECT_EQ(r.result().traderesults(0).redeemresult(1).quantity(), c.points) << c.a << ":" << c.b;
        // No goal is scored in turf; the best player keeps its title.
        int mvps = 0;
        for (const auto* camp : {&r.campa(), &r.campb()})
            for (const proto::BattleStatis& s : camp->statisdatas()) {
                EXPECT_EQ(s.goals(), 0) << "actor " << s.actorid();
                // Counts titles of every kind, so the total of 1 also rules out any title besides
                // the best player's.
                mvps += s.titles_size();
            }
        EXPECT_EQ(mvps, 1);
    }
}

// An outcome is 1 for a win, 0 for a draw and -1 for a defeat, seen from the rewarded player.
TEST(BattleWorldResultTest, RankPointsFollowTheOutcome) {
    const struct {
        int outcome;
        std::int32_t points;
    } cases[] = {{1, 12}, {0, 0}, {-1, -12}};
    for (const auto& c : cases) {
        const auto rewards = BattleWorld::RankRewards(c.outcome);
        // Looks the entry up by id, so this test does not depend on the order of the rewards.
        const auto it = std::find_if(rewards.begin(), rewards.end(),
                                     [](const auto& r) { return r.first == "resource_rb_point"; });
        // Stops here if the entry is absent, as the end iterator must not be dereferenced; a draw
        // still has to list its 0 points.
        ASSERT_NE(it, rewards.end());
        EXPECT_EQ(it->second, c.points) << "outcome " << c.outcome;
    }
}

} // namespace
} // namespace skarn::test
