// Home's friends, leaderboard and achievement screens tried as a new player would, on the real host: each
// frame comes from the packaged bundle through HomeView's factory with the social world's data.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "game/social/achievements/AchievementController.h"
#include "game/social/achievements/AchievementModel.h"
#include "platform/engine/ui/Selectable.h"
#include "game/social/achievements/ui/AchievementLogic.h"
#include "game/social/friends/ui/FriendFrameLogic.h"
#include "game/social/friends/ui/FriendInfoItem.h"
#include "game/social/leaderboard/LeaderboardModel.h"
#include "game/social/leaderboard/ui/LeaderboardFrameLogic.h"
#include "game/social/leaderboard/ui/LeaderboardItems.h"
#include "protocol/social.pb.h"
#include "tests/game/startup/newuser/ClientAtHomeFixture.h"

namespace skarn::test {
namespace {

using LM = LeaderboardModel;

// The bound rows of a recycling list, in list order, as components of type T.
template <class T> std::vector<T*> BoundRows(orn::OrnDynamicScrollView* view) {
    std::vector<std::pair<int, T*>> used;
    for (std::size_t i = 0; view != nullptr && i < view->itemPool().items().size(); ++i) {
        const auto& item = view->itemPool().items()[i];
        T* row = item.inUse && item.obj.Get() ? item.obj.Get()->template GetComponent<T>() : nullptr;
        if (row != nullptr) used.emplace_back(item.index, row);
    }
    std::sort(used.begin(), used.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T*> out;
    for (const auto& [i, row] : used)
        out.push_back(row);
    return out;
}

class NewUserSocialTest : public ClientAtHomeTest {
protected:
    void SetUp() override {
        ClientAtHomeTest::SetUp();
        if (HasFatalFailure()) return;
        // u1's friends are the chat partners; the ranked board lists three players with u1 second.
        proto::FriendListRes friends;
        for (const char* uid : {"u2", "u3"}) {
            proto::FriendRes* f = friends.add_list();
            f->set_uid(uid);
            f->set_name(std::string("Friend ") + uid);
        }
        social_->SetFriends("u1", friends);
        proto::LeaderboardUser board;
        for (int i = 1; i <= 3; ++i) {
            proto::LeaderboardUserItem* r = board.add_list();
            r->set_uid(i == 2 ? "u1" : "p" + std::to_string(i));
            r->set_rank(i);
            r->set_nickname("Ranked " + std::to_string(i));
            r->set_score(1000 - i);
        }
        *board.mutable_self() = board.list(1);
        social_->SetUserBoard(LM::TypeRbIndividual, LM::RegionGlobal, board);
    }
    // Taps home's `button` as a player does, and waits until `frame` is ready.
    void OpenFromHome(const std::string& button, const std::string& frame) {
        Tap("ui_home", "main_btn_group/" + button);
        ASSERT_TRUE(RunUntil([&] { return Ready(frame); })) << frame;
    }
    // The top bar's back button, as a player leaves a panel: home shows again, and the player waits until its
    // requests no longer block the screen.
    void Back(const std::string& frame) {
        Tap("ui_top_bar", "container/back_button");
        ASSERT_TRUE(RunUntil([&] { return !Ready(frame) && Ready("ui_home") && !Blocked(); })) << frame;
    }
};

TEST_F(NewUserSocialTest, HomesThreeButtonsOpenTheirScreensWithTheWorldsData) {
    ASSERT_TRUE(StartAtHome());

    OpenFromHome("friend_btn", FriendFrameLogic::ID);
    ASSERT_NE(LogicOf<FriendFrameLogic>(FriendFrameLogic::ID), nullptr);
    auto* friendList = ui::FindComp<orn::OrnDynamicScrollView>(
        RootOf(FriendFrameLogic::ID), "orn_vertical_tab_panel/con/con_tab_content/FriendList/Bottom/ScrollView");
    ASSERT_NE(friendList, nullptr);
    std::vector<std::string> uids;
    ASSERT_TRUE(RunUntil([&] {
        uids.clear();
        for (FriendInfoItem* r : BoundRows<FriendInfoItem>(friendList))
            if (r->Data()) uids.push_back(r->Data()->uid());
        return uids.size() == 2;
    }));
    std::sort(uids.begin(), uids.end());
    EXPECT_EQ(uids, (std::vector<std::string>{"u2", "u3"}));
    Back(FriendFrameLogic::ID);

    OpenFromHome("rank_btn", LeaderboardFrameLogic::ID);
    auto* board = LogicOf<LeaderboardFrameLogic>(LeaderboardFrameLogic::ID);
    ASSERT_NE(board, nullptr);
    std::vector<std::string> ranked;
    ASSERT_TRUE(RunUntil([&] {
        ranked.clear();
        for (LeaderboardUserItem* r : BoundRows<LeaderboardUserItem>(board->GetView(LM::TypeRbIndividual,
                                                                                     LM::RegionGlobal)))
            if (r->userData() && r->userData()->rank() > 0) ranked.push_back(r->userData()->uid());
        return ranked.size() == 3;
    }));
    EXPECT_EQ(ranked, (std::vector<std::string>{"p1", "u1", "p3"}));
    Back(LeaderboardFrameLogic::ID);

    OpenFromHome("achievement_btn", AchievementLogic::ID);
    ASSERT_NE(LogicOf<AchievementLogic>(AchievementLogic::ID), nullptr);
    auto* tasks = ui::FindComp<orn::OrnDynamicScrollView>(
        RootOf(AchievementLogic::ID), "orn_vertical_tab_panel_anim/con/con_tab_content/achievement");
    ASSERT_NE(tasks, nullptr);
    ASSERT_TRUE(RunUntil([&] {
        const auto rows = BoundRows<AchievementItem>(tasks);
        return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](AchievementItem* r) {
            return r->Task() && r->Task()->Task;
        });
    })) << "the package's task table";
    EXPECT_GE(social_->Requests(AchievementController::LIST_PATH).size(), 1u);
    EXPECT_EQ(NotShipped(), 0);
}

} // namespace
} // namespace skarn::test
