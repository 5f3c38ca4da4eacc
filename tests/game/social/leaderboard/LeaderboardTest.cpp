/*
 * Checks how leaderboard requests are built and when their answers reach the model. HTTP is
 * captured: a test asks the controller, keeps the request and answers it by hand, so it decides
 * the delay and the order of answers. Frames last one millisecond, which lets a step count be read
 * as elapsed time. Stored boards show up in the model and in two records, the event names in
 * events and "type/region" in boards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/social/leaderboard/LeaderboardController.h"
#include "game/social/leaderboard/LeaderboardModel.h"
#include "protocol/social.pb.h"
#include "tests/game/social/support/CapturedHttp.h"

namespace skarn::test {
namespace {

using GGE = orn::GameGeneralEvents;
using LM = LeaderboardModel;

// Ranks start at 1 and scores fall from 99, so Users(3) has scores 99, 98 and 97. Users(0) is an
// empty list.
proto::LeaderboardUser Users(int n) {
    proto::LeaderboardUser a;
    for (int i = 1; i <= n; ++i) {
        auto* row = a.add_list();
        row->set_uid("u" + std::to_string(i));
        row->set_rank(i);
        row->set_score(100 - i);
    }
    return a;
}

class LeaderboardTest : public CapturedHttpTest {
protected:
    void SetUp() override {
        CapturedHttpTest::SetUp();
        th().SetFrameDelta(0.001); // one frame per millisecond
        model = gm().AddModel(std::make_unique<LM>());
        controller = gm().AddController(std::make_unique<LeaderboardController>());
        RecordEvents({std::string(GGE::LEADERBOARD_USER_CHAGED), std::string(GGE::LEADERBOARD_ALLIANCE_CHAGED)});
    }
    void OnEvent(const orn::Event& e) override {
        // The base runs first for its own record; the cast then picks out the events that carry a
        // board's type and region.
        CapturedHttpTest::OnEvent(e);
        if (const auto* c = dynamic_cast<const LeaderboardModelChangeEvent*>(&e)) boards.push_back(c->type + "/" + c->region);
    }
    // Returns the request just captured, so a test can hold several and answer them in its own
    // order.
    std::shared_ptr<orn::HttpRequest> AskUsers(const char* type, const char* region, orn::HttpHandler h = {}) {
        controller->GetUserLeaderboard(type, region, std::move(h));
        return Last();
    }

    LM* model = nullptr;
    LeaderboardController* controller = nullptr;
    std::vector<std::string> boards;
};

TEST_F(LeaderboardTest, TheRequestCarriesTypeRegionAndSkipsTheBlocker) {
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "init loeaderboard controller"));
    // A caller without a handler passes nullptr.
    controller->GetAllianceLeaderboard(LM::TypeRbAlliance, LM::RegionLocal, nullptr);
    const auto req = Last();
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(req->Uri, "/leaderboard/alliance");
    EXPECT_EQ(req->Method, "GET");
    // The query has region before type, although the call takes them the other way round.
    EXPECT_EQ(req->EncodeQueries(), "region=local&type=rb_alliance");
    EXPECT_TRUE(SkipsBlocker(*req));
    EXPECT_EQ(req->Timeout, 5000);
    EXPECT_FALSE(req->Gzip);
}

// An answer is stored no sooner than 500 ms after its request.
TEST_F(LeaderboardTest, AnEarlyAnswerWaitsUntilHalfASecondHasPassed) {
    struct Case {
        int answerAfterMs;
        bool atOnce;
    };
    // The middle case sits on the limit: at exactly 500 ms nothing is left to wait for, and the
    // answer is stored at once.
    for (const Case c : {Case{120, false}, Case{500, true}, Case{700, true}}) {
        // Without clearing, the board stored by the case before would satisfy the checks of this
        // one.
        model->UserData.clear();
        boards.clear();
        const auto req = AskUsers(LM::TypeMVPTimes, LM::RegionGlobal);
        th().Step(c.answerAfterMs);
        Answer(req, Users(2));
        EXPECT_EQ(model->User(LM::TypeMVPTimes, LM::RegionGlobal) != nullptr, c.atOnce) << c.answerAfterMs;
        if (c.atOnce) continue;
        // Answered at 120 ms, the board is due 380 ms later. These 370 frames reach 490 ms, where
        // it must still be missing, and the next 20 reach 510 ms, where it must be there.
        th().Step(370);
        EXPECT_EQ(model->User(LM::TypeMVPTimes, LM::RegionGlobal), nullptr) << "before 380 ms";
        th().Step(20);
        EXPECT_NE(model->User(LM::TypeMVPTimes, LM::RegionGlobal), nullptr) << "by 380 ms";
        EXPECT_EQ(boards, (std::vector<std::string>{"mvp_times/global"}));
    }
}

TEST_F(LeaderboardTest, ASecondAnswerCancelsTheDeferredFirst) {
    std::vector<std::string> order;
    const auto first = AskUsers(LM::TypeUserLikes, LM::RegionGlobal);
    // The handler looks into the model while it runs, which shows that the caller hears of the
    // answer before it is stored.
    const auto second = AskUsers(LM::TypeUserLikes, LM::RegionFriends, [&](orn::HttpRequest&, orn::HttpResponse&) {
        order.push_back(model->User(LM::TypeUserLikes, LM::RegionFriends) ? "caller after store" : "caller first");
    });
    th().Step(50);
    // Arrives at 50 ms and is put off until 500 ms, which leaves a pending update for the second
    // answer to replace.
    Answer(first, Users(1));
    EXPECT_TRUE(controller->HasPendingUpdate());
    th().Step(50);
    Answer(second, Users(3));
    // Goes well past both due times, so a first answer that was still pending would have been
    // stored by now.
    th().Step(1000);
    EXPECT_EQ(order, (std::vector<std::string>{"caller first"}));
    EXPECT_EQ(model->User(LM::TypeUserLikes, LM::RegionGlobal), nullptr) << "never stored";
    ASSERT_NE(model->User(LM::TypeUserLikes, LM::RegionFriends), nullptr);
    // There is one pending update for all boards: the friends answer displaces the global one,
    // although their regions differ.
    EXPECT_EQ(boards, (std::vector<std::string>{"user_likes/friends"}));
    EXPECT_FALSE(controller->HasPendingUpdate());
}

TEST_F(LeaderboardTest, ADestroyedControllerStoresNothingLate) {
    const auto req = AskUsers(LM::TypeCarRatings, LM::RegionGlobal);
    // Answered with no time passed, so the store is still ahead when the controller goes.
    Answer(req, Users(1));
    gm().RemoveController(controller->ID());
    // Passes the 500 ms mark at which the deferred store would have run. The controller pointer
    // must not be used after the removal.
    th().Step(600);
    EXPECT_EQ(model->User(LM::TypeCarRatings, LM::RegionGlobal), nullptr);
    EXPECT_TRUE(boards.empty());
}

TEST_F(LeaderboardTest, ListsGainOneBlankRowAndEmptyOnesStayEmpty) {
    model->UpdateUserData(LM::TypeRbIndividual, LM::RegionGlobal, Users(3));
    const auto stored = model->User(LM::TypeRbIndividual, LM::RegionGlobal);
    ASSERT_NE(stored, nullptr);
    // Three rows plus the blank one, which lands at index 3 with rank -1, an empty uid and score
    // 0.
    ASSERT_EQ(stored->list_size(), 4);
    EXPECT_EQ(stored->list(3).rank(), -1);
    EXPECT_TRUE(stored->list(3).uid().empty());
    EXPECT_EQ(stored->list(3).score(), 0);

    model->UpdateUserData(LM::TypeRbIndividual, LM::RegionGlobal, proto::LeaderboardUser());
    EXPECT_EQ(model->User(LM::TypeRbIndividual, LM::RegionGlobal)->list_size(), 0);
    EXPECT_EQ(stored->list_size(), 4) << "a held answer is not touched by its replacement";

    proto::LeaderboardAlliance a;
    a.add_list()->set_aid("a1");
    model->UpdateAllianceData(LM::TypeRbAlliance, LM::RegionLocal, a);
    ASSERT_EQ(model->Alliance(LM::TypeRbAlliance, LM::RegionLocal)->list_size(), 2);
    EXPECT_EQ(model->Alliance(LM::TypeRbAlliance, LM::RegionLocal)->list(1).rank(), -1);
    // Each update sends its event, the one with an empty list included.
    EXPECT_EQ(events, (std::vector<std::string>{std::string(GGE::LEADERBOARD_USER_CHAGED),
                                                std::string(GGE::LEADERBOARD_USER_CHAGED),
                                                std::string(GGE::LEADERBOARD_ALLIANCE_CHAGED)}));
}

TEST_F(LeaderboardTest, AFailureToastsOnceAndStoresAnEmptyAnswerAtOnce) {
    controller->GetAllianceLeaderboard(LM::TypeRbAlliance, LM::RegionFriends, nullptr);
    const auto req = Last();
    // A number instead of a body answers with that error code.
    Answer(req, 1320);
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    const auto stored = model->Alliance(LM::TypeRbAlliance, LM::RegionFriends);
    // No frame has passed since the request, so a failure skips the 500 ms wait. The stored board
    // is empty rather than null, which sets it apart from one that was never answered.
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->list_size(), 0);
    EXPECT_FALSE(stored->has_self());
    EXPECT_EQ(boards, (std::vector<std::string>{"rb_alliance/friends"}));
    EXPECT_EQ(events, (std::vector<std::string>{std::string(GGE::LEADERBOARD_ALLIANCE_CHAGED)}));
}

} // namespace
} // namespace skarn::test
