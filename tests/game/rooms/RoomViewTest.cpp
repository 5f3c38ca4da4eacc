// The room view: one-by-one loading, readiness, opening by match type, the open test and closing.
#include "game/rooms/ui/RoomView.h"

#include "game/rooms/ui/HomeRoomFrameLogic.h"
#include "game/rooms/ui/MatchRoomFrameLogic.h"
#include "tests/game/rooms/RoomsTestSupport.h"

namespace skarn::test {
namespace {

// Drives the room view against the real frame manager of the rooms fixture, moving time on by
// stepping the host. The tests load the two lobby frames through the view, open and close them
// through the view or the frame manager, and read the result from frame states, the view's own
// answers and the log. Where the order inside one engine frame matters, a state handler on the
// frame manager records it. Loading takes several steps, so a test waits for readiness before it
// opens anything.
class RoomViewTest : public RoomsTest {};

TEST_F(RoomViewTest, MatchRoomStartsLoadingAtTheEndOfTheFrameOfTheHomeRoomCallback) {
    RoomView& v = View();
    // The handler holds this counter by reference and stamps each event with the step it came in.
    int frame = 0;
    int homeLoadedAt = -1;
    int matchLoadingAt = -1;
    std::size_t loadsWhenHomeLoaded = 0;
    std::vector<std::string> loads;
    const auto id = fm().AddStateChangedHandler([&](const orn::GUIFrameInfoPtr& info, FS state) {
        if (state == FS::Loading) loads.push_back(info->ID);
        if (state == FS::Loading && info->ID == "ui_match_room") matchLoadingAt = frame;
        if (state == FS::Loaded && info->ID == "ui_home_room") {
            homeLoadedAt = frame;
            // A count of 1 means the match room had not begun to load when the home room became
            // Loaded, even though it begins in the same step.
            loadsWhenHomeLoaded = loads.size();
        }
    });
    v.LoadFramesOneByOne();
    EXPECT_EQ(loads, (std::vector<std::string>{"ui_home_room"}));
    EXPECT_FALSE(v.IsReady());
    // The counter goes up only after Step returns, so two equal stamps mean that both events fell
    // in one engine frame. The loop ends as soon as the match room starts to load.
    for (; frame < 60 && matchLoadingAt < 0; ++frame) {
        if (homeLoadedAt >= 0 && matchLoadingAt < 0) EXPECT_FALSE(v.IsReady()) << "one root only";
        th().Step();
    }
    ASSERT_GE(homeLoadedAt, 0);
    EXPECT_EQ(loadsWhenHomeLoaded, 1u) << "no two room frames load at once";
    EXPECT_EQ(matchLoadingAt, homeLoadedAt) << "in the same engine frame, at its end";
    EXPECT_EQ(loads, (std::vector<std::string>{"ui_home_room", "ui_match_room"}));
    ASSERT_TRUE(th().StepUntil([&] { return v.IsReady(); }, 60));
    EXPECT_EQ(StateOf("ui_home_room"), FS::Loaded) << "ready without being shown";
    // The handler refers to locals of this test, so it has to go before they do; the application
    // lives on until the fixture's destructor.
    fm().RemoveStateChangedHandler(id);
    EXPECT_NE(v.HomeRoomLogic(), nullptr);
    EXPECT_NE(v.MatchRoomLogic(), nullptr);
    EXPECT_EQ(fm().GetFrame("ui_home_room")->FrameInfo()->Layer, fm().GetGUIFrameLayer("ui_panel"));
    EXPECT_FALSE(fm().GetFrame("ui_match_room")->FrameInfo()->Persistent);
}

TEST_F(RoomViewTest, AnExistingFrameIsSkippedAndTheChainGoesOn) {
    RoomView& v = View();
    v.LoadFrame("ui_home_room", nullptr);
    // The chain is started only once the home frame exists with its root, so it meets a finished
    // frame and not one that is still loading.
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame("ui_home_room")->IsRootLoaded(); }, 60));
    v.LoadFramesOneByOne();
    ASSERT_TRUE(th().StepUntil([&] { return v.IsReady(); }, 60));
    EXPECT_EQ(CountLines("load exist frame:"), 0);
}

TEST_F(RoomViewTest, ClosingLeavesFramesThatAreLoadedOrClosedAsTheyAre) {
    RoomView& v = View();
    v.LoadFrames();
    ASSERT_TRUE(th().StepUntil([&] { return v.IsReady(); }, 60));
    // Loaded ahead, never shown; then the match room shown and closed twice over (a home left twice).
    v.CloseFrames();
    fm().Open("ui_match_room");
    ASSERT_TRUE(StepTo("ui_match_room", FS::Ready));
    v.CloseFrames();
    // Thirty steps give the out transition time to end, so the next CloseFrames meets a frame that
    // is already closed.
    th().Step(30);
    v.CloseFrames();
    EXPECT_FALSE(v.IsMatchRoomFrameOpened());
    EXPECT_EQ(StateOf("ui_home_room"), FS::Loaded);
    EXPECT_EQ(CountLines("frame is not ready"), 0);
}

TEST_F(RoomViewTest, OpenFramesByMatchType) {
    RoomView& v = View();
    v.LoadFrames();
    ASSERT_TRUE(th().StepUntil([&] { return v.IsReady(); }, 60));
    struct Row {
        const char* type;
        const char* opened;
    };
    // An empty second column stands for a type that opens neither room: it equals neither frame
    // name, so both checks below expect false.
    for (const Row& r : {Row{"room", "ui_home_room"}, Row{"quick", "ui_home_room"}, Row{"rank", "ui_match_room"},
                         Row{"practice", ""}, Row{"none", ""}, Row{"", ""}}) {
        SCOPED_TRACE(r.type);
        // The frame left open by the previous row has to be closed and its transition run out, or
        // it would still count as opened in this row.
        v.CloseFrames();
        th().Step(30);
        model->SetMatchType(r.type);
        v.OpenFrames();
        th().Step(30);
        EXPECT_EQ(v.IsHomeRoomFrameOpened(), std::string(r.opened) == "ui_home_room");
        EXPECT_EQ(v.IsMatchRoomFrameOpened(), std::string(r.opened) == "ui_match_room");
    }
}

TEST_F(RoomViewTest, OpenedDuringTheInTransitionNotDuringTheOut) {
    RoomView& v = View();
    std::vector<std::string> seen;
    const auto id = fm().AddStateChangedHandler([&](const orn::GUIFrameInfoPtr& info, FS state) {
        if (info->ID != "ui_match_room") return;
        if (state == FS::TransitionIn) seen.push_back(std::string("in:") + (v.IsMatchRoomFrameOpened() ? "1" : "0"));
        if (state == FS::TransitionOut)
            seen.push_back(std::string("out:") + (v.IsMatchRoomFrameOpened() ? "1" : "0"));
        if (state == FS::Loaded) seen.push_back(std::string("loaded:") + (v.IsMatchRoomFrameOpened() ? "1" : "0"));
    });
    v.LoadFrame("ui_match_room", nullptr);
    ASSERT_TRUE(th().StepUntil([&] { return StateOf("ui_match_room") == FS::Loaded; }, 60));
    fm().Open("ui_match_room");
    ASSERT_TRUE(StepTo("ui_match_room", FS::Ready));
    EXPECT_TRUE(v.IsMatchRoomFrameOpened());
    fm().Close("ui_match_room");
    th().Step(30);
    fm().RemoveStateChangedHandler(id);
    // The single "loaded" entry comes from the load ahead of opening; the close at the end adds
    // only the out transition. The view's answer turns to false when that transition starts, not
    // when it ends.
    EXPECT_EQ(seen, (std::vector<std::string>{"loaded:0", "in:1", "out:0"}));
    EXPECT_FALSE(v.IsMatchRoomFrameOpened());
}

TEST_F(RoomViewTest, CloseWithoutFramesDoesNothingAndDestroyCloses) {
    RoomView& v = View();
    v.CloseFrames();
    EXPECT_FALSE(v.IsReady());
    EXPECT_EQ(v.HomeRoomLogic(), nullptr);
    v.LoadFrames();
    ASSERT_TRUE(th().StepUntil([&] { return v.IsReady(); }, 60));
    model->SetMatchType("room");
    v.OpenFrames();
    ASSERT_TRUE(StepTo("ui_home_room", FS::Ready));
    // The view is removed by its ID. Neither `v` nor View() may be used after this, since the
    // fixture keeps its old pointer, so the result is read from the frame manager.
    gm().RemoveView("RoomView");
    th().Step(30);
    EXPECT_NE(StateOf("ui_home_room"), FS::Ready);
}

TEST_F(RoomViewTest, ALogicOfAnotherKindIsNoLobbyLogic) {
    // Info without a logic argument installs the null logic. The frame is therefore open like a
    // real match room, but its logic is not the lobby's, which separates the two answers below.
    fm().Open(Info("ui_match_room", "ui_panel"));
    ASSERT_TRUE(StepTo("ui_match_room", FS::Ready));
    EXPECT_EQ(View().MatchRoomLogic(), nullptr);
    EXPECT_TRUE(View().IsMatchRoomFrameOpened());
}

} // namespace
} // namespace skarn::test

namespace skarn::test {
namespace {

// The fixture puts the templates into its own bundle store; this test looks at the built-in
// catalog instead. The second Register call must leave the entries in place.
TEST_F(RoomViewTest, ShippedTemplatesAreRegisteredOnce) {
    RoomTemplates::Register();
    auto cat = eng::TemplateCatalog::Builtin();
    EXPECT_TRUE(cat->Has("ui_home_room.prefab"));
    EXPECT_TRUE(cat->Has("ui_match_room.prefab"));
    RoomTemplates::Register();
    EXPECT_TRUE(cat->Has("ui_match_room.prefab"));
}

} // namespace
} // namespace skarn::test
