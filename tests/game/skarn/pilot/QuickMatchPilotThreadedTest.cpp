/*
 * Drives the quick match pilot by calling its Tick and judges it by what leaves it: the requests
 * the test server recorded, the lines it logged and its current step. The fixture first gets a
 * push service signed in to a local stream peer, then each test sets up the room controller, the
 * garage car or neither. Entering the home state and ticking starts the road: a create request,
 * the group's announcement, then a start request. Tests that expect silence pump for a while and
 * count the requests again.
 */
#include "game/skarn/pilot/QuickMatchPilot.h"

#include "game/data/Tables.h"
#include "game/services/PushService.h"
#include "server/stream/StreamPeer.h"
#include "platform/engine/ui/input/InputSnapshot.h"
#include "tests/game/skarn/pilot/PilotTestSupport.h"

namespace skarn::test {
namespace {

// Over a real push connection: the room controller asks for a group only while its push is signed in.
class QuickMatchPilotTest : public PilotTest {
protected:
    // The base's world is destroyed before its successor is built around the running peer, so the
    // two never overlap. The peer must have started before its port can go into the push address,
    // and the wait for Ready keeps tests from ticking a pilot before the push is signed in.
    void SetUp() override {
        PilotTest::SetUp();
        peer = std::make_unique<StreamPeer>();
        ASSERT_TRUE(peer->Start());
        world.reset();
        world = std::make_unique<RoomsWorld>(*server, peer.get());
        model->InitMetadata();
        push = gm().AddService(std::make_unique<PushService>("127.0.0.1:" + std::to_string(peer->Port()), "tok"));
        ASSERT_NE(push, nullptr);
        ASSERT_TRUE(Pump([&] { return push->Ready(); }));
    }
    // Made at first use with the default type, unless a test has already put its own pilot into
    // pilot_.
    QuickMatchPilot& Pilot() {
        if (!pilot_) pilot_ = std::make_unique<QuickMatchPilot>([this](const std::string& l) { lines.push_back(l); });
        return *pilot_;
    }
    // The pilot goes first, while the game manager and the lines its callback writes to still
    // exist. The peer stops only after the push service connected to it is removed.
    void TearDown() override {
        pilot_.reset();
        world.reset();
        gm().RemoveController("RoomController");
        gm().RemoveService("PushService");
        if (peer) peer->Stop();
        PilotTest::TearDown();
    }
    std::unique_ptr<QuickMatchPilot> pilot_;
    std::unique_ptr<StreamPeer> peer;
    PushService* push = nullptr;
};

TEST_F(QuickMatchPilotTest, FromHomeItCreatesAGroupOfItsTypeWithTheGarageCarThenStartsFootballMatching) {
    Ctl();
    Garage().car = CarRef{"car_9", "p", "s"};
    for (const char* type : {QuickMatchPilot::MATCH_TYPE, QuickMatchPilot::RANK_TYPE}) {
        SCOPED_TRACE(type);
        // The new pilot is constructed before the assignment destroys the old one; the lines are
        // cleared after both, so lines[0] below is the new pilot's.
        pilot_ =
            std::make_unique<QuickMatchPilot>([this](const std::string& l) { lines.push_back(l); }, type);
        lines.clear();
        // Requests pile up over both rounds of the loop, so each round compares against the counts
        // it started with.
        const std::size_t creates = Sent("/match/create").size(), starts = Sent("/match/start").size();
        gm().SetActiveState("OtherState");
        Pilot().Tick(0);
        EXPECT_EQ(Sent("/match/create").size(), creates) << "nothing before the home state";
        Home();
        Pilot().Tick(0.1);
        ASSERT_TRUE(Pump([&] { return Sent("/match/start").size() == starts + 1; }));
        const auto create = Sent("/match/create");
        ASSERT_EQ(create.size(), creates + 1);
        proto::MatchCreateGroupRequest c;
        ASSERT_TRUE(c.ParseFromString(create.back().body));
        EXPECT_EQ(c.car(), "car_9");
        EXPECT_EQ(c.matchtype(), type);
        proto::MatchStartReq s;
        ASSERT_TRUE(s.ParseFromString(Sent("/match/start").back().body));
        EXPECT_EQ(s.matchmode(), "game_mode_football");
        EXPECT_EQ(s.matchtype(), type);
        EXPECT_EQ(model->MatchType(), type) << "the table's type, which the result's quit leaves by";
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], std::string("pilot: ") + type + " match requested (car car_9)");
        EXPECT_EQ(Pilot().CurrentStep(), QuickMatchPilot::Step::Matching);

        // Home again, or the group announced again, asks for nothing more.
        gm().SetActiveState("OtherState");
        Home();
        Pilot().Tick(0.2);
        gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::MATCH_GROUP_CREATE_SUCCESS)));
        // The condition is never true, so this pumps for the whole limit and gives an unwanted
        // request time to arrive.
        Pump([] { return false; }, 200);
        EXPECT_EQ(Sent("/match/create").size(), creates + 1);
        EXPECT_EQ(Sent("/match/start").size(), starts + 1);
    }
}

TEST_F(QuickMatchPilotTest, WithoutAGarageTheCarIsTheFirstTankRowAndWithNeitherThereIsNoMatch) {
    bool refreshed = false;
    Ctl().RefreshMetadata([&](bool ok) { refreshed = ok; });
    ASSERT_TRUE(Pump([&] { return refreshed; })) << "the tables load";
    ASSERT_FALSE(tank::dic().empty());
    const std::string first = tank::dic().begin()->second->id;
    EXPECT_EQ(QuickMatchPilot::CurrentCar(), first);
    Garage().car = CarRef{"car_3", "", ""};
    EXPECT_EQ(QuickMatchPilot::CurrentCar(), "car_3");
    Garage().car.reset();
    EXPECT_EQ(QuickMatchPilot::CurrentCar(), first) << "a garage without a current car";

    // With the rows gone and no current car in the garage both sources are empty, so the first
    // tick at home fails without a request.
    tank::ResetForTest();
    EXPECT_EQ(QuickMatchPilot::CurrentCar(), "");
    Home();
    Pilot().Tick(0);
    EXPECT_EQ(Pilot().CurrentStep(), QuickMatchPilot::Step::Failed);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "pilot: no car, no match");
    Pump([] { return false; }, 200);
    EXPECT_TRUE(Sent("/match/create").empty());
}

TEST_F(QuickMatchPilotTest, WithoutARoomControllerThereIsNoMatch) {
    Garage();
    Home();
    Pilot().Tick(0);
    EXPECT_EQ(Pilot().CurrentStep(), QuickMatchPilot::Step::Failed);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "pilot: no room controller, no match");
}

TEST_F(QuickMatchPilotTest, APilotGoneBeforeTheGroupIsAnnouncedIsNotCalled) {
    Ctl();
    Garage();
    Home();
    Pilot().Tick(0);
    // Destroyed after its tick but before the announcement sent by hand below, which must find no
    // handler left from it.
    pilot_.reset();
    gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::MATCH_GROUP_CREATE_SUCCESS)));
    Pump([] { return false; }, 200);
    EXPECT_TRUE(Sent("/match/start").empty());
    EXPECT_TRUE(eng::Input::Script().touches.empty());
}

} // namespace
} // namespace skarn::test
