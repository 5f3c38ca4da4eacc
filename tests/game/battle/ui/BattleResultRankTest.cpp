// A ranked match's result screen from its first continue to home, against the local test server: the
// scripted result gives +30 experience (crossing level 2), +12 rank points, 50 gold and a won chest; the
// screen's buttons are pressed as a player does.
#include "game/social/user/UserModel.h"
#include "platform/engine/anim/Animator.h"
#include "protocol/car_chest.pb.h"
#include "tests/game/battle/ui/MatchResultScreenKit.h"

namespace skarn::test {
namespace {

using Steps_ = std::vector<std::string>;

class BattleResultRankTest : public MatchResultScreenTest {
protected:
    // Plays the ranked result through its first continue to the reward half's buttons.
    void ToRewardButtons(bool slotsFull) {
        Match("rank");
        chestModel->full = slotsFull;
        Experience(110); // 80 before the match: the +30 crosses level 2 at 100
        Won();
        Rewards({{"resource_xp", 30}, {"resource_rb_point", 12}, {"resource_gold", 50}}, {}, true);
        EnterResult();
        ASSERT_TRUE(UntilButtons(1));
        Continue();
        ASSERT_TRUE(UntilButtons(2));
    }
    int Triggers(const std::string& path, const std::string& trigger) {
        eng::Animator* a = Anim(path);
        return a ? static_cast<int>(std::count(a->calls().begin(), a->calls().end(), "SetTrigger:" + trigger))
                 : -1;
    }
    // The paths of the requests to `paths`, in the order the server got them.
    std::vector<std::string> Order(std::initializer_list<const char*> paths) {
        std::vector<std::string> out;
        for (const RecordedRequest& r : world->Requests())
            for (const char* p : paths)
                if (r.path == p) out.push_back(r.path);
        return out;
    }
};

TEST_F(BattleResultRankTest, ContinueTurnsTheCameraToTheAvatarAndPlaysTheRewardsInOrder) {
    // The real user model in place of the rooms fixture's stand-in: the camera move reads its avatar.
    gm().RemoveModel("UserModel");
    UserModel* user = gm().AddModel(std::make_unique<UserModel>());
    ASSERT_NE(user, nullptr);
    user->SetAvatarID("avatar_7");
    ToRewardButtons(true);
    // The camera turned to the avatar on the left, which then cheered the one level-up.
    EXPECT_EQ(showroom, (std::vector<std::string>{"Focus:3:1", "UpdateAvatarModel:avatar_7",
                                                  "PlayAvatarAnim:Level_Up"}));
    EXPECT_EQ(Steps(), (Steps_{"detail", "mvp", "buttons", "continue", "rewards", "exp", "tier", "gold",
                               "chest", "buttons"}));
    EXPECT_EQ(Triggers("rewards_state/reward_container_exp", "level_up"), 1) << "the bar paused once";
    EXPECT_EQ(Screen()->ExpItem()->Counted(), 30);
    EXPECT_EQ(Triggers("rewards_state/reward_container_tier", "tier_upgrade"), 0);
    EXPECT_EQ(Screen()->TierItem()->RewardCount(), 12);
    ASSERT_NE(Screen()->GoldItem(), nullptr);
    EXPECT_EQ(ui::FindComp<eng::Text>(Screen()->GoldItem()->Root(), "count_text")->text(), "50");
    ASSERT_NE(Screen()->ChestItem(), nullptr);
    eng::SceneObject* chest = Screen()->ChestItem()->Root();
    EXPECT_TRUE(ui::FindObj(chest, "price_text")->activeSelf())
        << "every slot full: the chest shows its price";
    EXPECT_FALSE(ui::FindObj(chest, "count_text")->activeSelf());
    EXPECT_EQ(ui::FindComp<eng::Text>(chest, "price_text")->text(), "6");
    EXPECT_TRUE(Shown("bottom_buttons/again_button"));
    EXPECT_TRUE(Shown("bottom_buttons/continue_button"));
    EXPECT_FALSE(Shown("bottom_buttons/share_button"));
    EXPECT_EQ(Count("/match/leave"), 0u);
}

TEST_F(BattleResultRankTest, AgainWithFullSlotsOpensTheChestDialogAndOpenNowGoesHomeWithoutMatching) {
    holdings->diamonds = 6; // exactly the price
    proto::OpenChestRes res;
    res.set_boxid("chest_wood");
    world->SetAnswer("/chest/open", 0, Bytes(res));
    ToRewardButtons(true);
    Again();
    Again(); // a second press while the first acts does nothing
    ASSERT_TRUE(Play([&] { return StateOf(MatchResultView::DIALOG_FRAME) == FS::Ready; }));
    EXPECT_EQ(Count("/match/status"), 1u);
    Press("Ok");
    ASSERT_TRUE(Pump([&] { return !chests->shown.empty(); }));
    EXPECT_EQ(Order({"/match/leave", "/chest/open"}),
              (std::vector<std::string>{"/match/leave", "/chest/open"}));
    EXPECT_EQ(chests->shown[0].box, "chest_wood");
    chests->close();
    EXPECT_EQ(Active(), "HomeState");
    EXPECT_FALSE(home->EnterToMatch) << "the chest opened now: home without matching";
}

TEST_F(BattleResultRankTest, OpenNowWithTooFewDiamondsToastsAndTheDialogStays) {
    holdings->diamonds = 5;
    ToRewardButtons(true);
    Again();
    ASSERT_TRUE(Play([&] { return StateOf(MatchResultView::DIALOG_FRAME) == FS::Ready; }));
    Press("Ok");
    Pump([] { return false; }, 100);
    EXPECT_EQ(hooks.toast.shown, std::vector<std::string>{"<ID_RESULT_NOT_ENOUGH_GEMS>"});
    EXPECT_EQ(Count("/match/leave"), 0u);
    EXPECT_EQ(Count("/chest/open"), 0u);
    EXPECT_EQ(StateOf(MatchResultView::DIALOG_FRAME), FS::Ready);
    EXPECT_EQ(Active(), MatchResultState::STATE_ID);
}

TEST_F(BattleResultRankTest, AgainWithFreeSlotsAsksTheStatusAndHomeMatchesAgain) {
    ToRewardButtons(false);
    eng::SceneObject* chest = Screen()->ChestItem()->Root();
    EXPECT_TRUE(ui::FindObj(chest, "count_text")->activeSelf()) << "a free slot: the chest shows its count";
    EXPECT_FALSE(ui::FindObj(chest, "price_text")->activeSelf());
    home->EnterToMatch = false;
    Again();
    ASSERT_TRUE(Play([&] { return Active() == "HomeState"; }));
    EXPECT_EQ(Count("/match/status"), 1u);
    EXPECT_TRUE(home->EnterToMatch);
    EXPECT_EQ(Count("/match/leave"), 0u);
    EXPECT_NE(StateOf(MatchResultView::DIALOG_FRAME), FS::Ready);
}

TEST_F(BattleResultRankTest, AgainActsOncePerPressAndAgainAfterAFailedStatus) {
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        ToRewardButtons(full);
        const std::size_t statuses = Count("/match/status");
        world->SetAnswer("/match/status", 1234);
        Again();
        Again(); // while the first is under way
        ASSERT_TRUE(Pump([&] { return Count("/match/status") == statuses + 1; }));
        Pump([] { return false; }, 100);
        EXPECT_EQ(Count("/match/status"), statuses + 1);
        EXPECT_EQ(Active(), MatchResultState::STATE_ID);
        // The failure was handled: the player may press again, and this time the status comes.
        world->SetAnswer("/match/status", 0, "");
        home->EnterToMatch = false;
        Again();
        ASSERT_TRUE(Pump([&] { return Count("/match/status") == statuses + 2; }));
        if (full) {
            ASSERT_TRUE(Play([&] { return StateOf(MatchResultView::DIALOG_FRAME) == FS::Ready; }));
            Press("Close"); // give the chest up: match again
        }
        ASSERT_TRUE(Play([&] { return Active() == "HomeState"; }));
        EXPECT_TRUE(home->EnterToMatch);
        th().Step(30);
        world->RemoveMember(gid, "u1");
    }
}

TEST_F(BattleResultRankTest, ContinueInTheRewardHalfQuitsOrOffersTheChestFirst) {
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        ToRewardButtons(full);
        const std::size_t leaves = Count("/match/leave");
        Continue();
        if (full) {
            ASSERT_TRUE(Play([&] { return StateOf(MatchResultView::DIALOG_FRAME) == FS::Ready; }));
            EXPECT_EQ(Count("/match/leave"), leaves);
            Press("Close"); // give up the chest
        }
        ASSERT_TRUE(Play([&] { return Active() == "HomeState"; }));
        EXPECT_EQ(Count("/match/leave"), leaves + 1);
        EXPECT_FALSE(home->EnterToMatch);
        th().Step(30);
        world->RemoveMember(gid, "u1");
    }
}

} // namespace
} // namespace skarn::test
