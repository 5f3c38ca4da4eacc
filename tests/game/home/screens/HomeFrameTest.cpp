// The home screen over its shipped template: the four calls and their retry dialog, the tutorial's ready
// event, the tier bar and the buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/widget/OrnProgressBars.h"
#include "game/economy/ChestController.h"
#include "game/home/screens/HomeFrameLogic.h"
#include "game/home/screens/HomeScreenTemplates.h"
#include "game/rooms/RankBattleController.h"
#include "game/rooms/RankBattleModel.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/metadata_features.pb.h"
#include "tests/game/home/screens/TopBarFixture.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {
namespace {

using HFL = HomeFrameLogic;

// Stands in for the tutorial and logs what the home screen tells it. The tests read the ready
// event from here, since that is how the screen announces that both its entrance and its data are
// complete.
class RecordingTargets : public orn::Controller, public ITutorialTargets {
public:
    std::string ID() const override { return "TutorialTargets"; }
    void RegisterTarget(const std::string& id, eng::SceneObject*) override { targets.push_back(id); }
    void Emit(const std::string& name) override { events.push_back(name); }
    // Counts exact matches over the whole test, so repeated events can be told from a single one.
    int Count(const std::string& name) const {
        return static_cast<int>(std::count(events.begin(), events.end(), name));
    }
    std::vector<std::string> targets;
    std::vector<std::string> events;
};

// Sets up everything the home screen asks for, so that each test only scripts how its four calls
// are answered: two through the router, the map call through `mapReport`, and the rank
// configuration by being there already.
class HomeFrameTest : public TopBarTest {
protected:
    HomeFrameTest() {
        store_->Add(HomeScreenTemplates::HOME, HomeScreenTemplates::Home());
        // Besides the retry dialog, these are bare roots: the button test only needs a frame that
        // can load and become ready.
        for (const uikit::Tpl& t :
             {skarnkit::CommonDialog(), uikit::Tpl("ui_friends").Root(), uikit::Tpl("ui_achievement").Root(),
              uikit::Tpl("ui_leaderboard").Root()}) {
            store_->Add(t);
            res_->AddAsset(t.assetName(), store_->bundle());
        }
        targets = gm().AddController(std::make_unique<RecordingTargets>());
        rank = gm().AddModel(std::make_unique<RankBattleModel>());
        gm().AddController(std::make_unique<RankBattleController>());
        gm().AddController(std::make_unique<ChestController>());
        proto::RankBattleConfigRes conf;
        // Thresholds 0, 100 and 300 in rising order; the tier bar's fill is worked out between two
        // neighbours of this list.
        for (auto [name, points] :
             {std::pair{"bronze", 0}, std::pair{"silver", 100}, std::pair{"gold", 300}}) {
            proto::RankBattleTier* t = conf.add_tiers();
            t->set_name(name);
            t->set_points(points);
            t->set_img(std::string("tier_") + name);
        }
        // Set before any screen opens, so the configuration call finds its data present and sends
        // no request.
        rank->SetRankBattleConfig(conf);
        using W = TableBlobWriter;
        W r = W::fromSchema("redeemers");
        for (const char* id : {"resource_gold", "resource_diamond", "resource_xp", "resource_rb_point"})
            r.row({{"id", Str(id)}, {"type", Str("resource")}});
        ResetTable<redeemers>(r);
        logic = std::make_shared<HFL>();
    }

    // Opens the home; the map call is scripted (no metadata service here): it reports `mapOk` at once
    // unless `holdMap`.
    void OpenHome(bool mapOk = true, bool holdMap = false) {
        // Called by hand ahead of Open, so that the map call's action can be replaced before the
        // screen runs its calls.
        logic->OnRootLoaded("", 0);
        logic->SetServerCallAction(HFL::SERVER_CALL_ID_BATTLE_MAP_DATA, [this, mapOk, holdMap] {
            ++mapCalls;
            // The reporter is kept even when it is used at once. With `holdMap` a test can report
            // later, or not at all, to leave one call pending.
            mapReport = logic->Reporter(HFL::SERVER_CALL_ID_BATTLE_MAP_DATA);
            if (!holdMap) mapReport(mapOk);
        });
        fm().Open(Info(HFL::RES_ID, "ui_panel", logic));
        ASSERT_TRUE(StepUntil([&] { return StateOf(HFL::RES_ID) == FS::Ready; }));
    }
    std::size_t Sent(const std::string& path) {
        const auto p = router->Paths();
        return static_cast<std::size_t>(std::count(p.begin(), p.end(), path));
    }
    // Finds the position of the nth request for a path, counting from 0, for use with Answer. In a
    // log of A, B, A, Index(A, 1) passes the first A, which lowers `nth` to 0, and returns 2. When
    // nothing matches it returns the size of the log, which is no valid index.
    std::size_t Index(const std::string& path, std::size_t nth = 0) {
        const auto p = router->Paths();
        for (std::size_t i = 0; i < p.size(); ++i)
            if (p[i] == path && nth-- == 0) return i;
        return p.size();
    }
    // Any state but Closed counts, so a dialog that is still loading is noticed too.
    bool DialogOpen() { return StateOf("ui_common_dialog") != FS::Closed; }
    // An empty path gives the root of the home frame, which the button and bar lookups start from.
    eng::SceneObject* HomeObj(const std::string& path) {
        return ui::FindObj(fm().GetFrame(HFL::RES_ID)->Root(), path);
    }

    RecordingTargets* targets = nullptr;
    RankBattleModel* rank = nullptr;
    std::shared_ptr<HFL> logic;
    std::function<void(bool)> mapReport;
    int mapCalls = 0;
};

constexpr const char* USER = RankBattleController::USERDATA_PATH;
// The router puts the leading slash the controller leaves out.
const std::string CHESTS = std::string("/") + ChestController::USERDATA_PATH;

// With the map call held back, this shows the state just after opening: the configuration is
// settled without a request and the other two are under way.
TEST_F(HomeFrameTest, APresentRankConfigReportsInsideItsActionAndTheOthersGoOut) {
    OpenHome(true, true);
    const HFL::ServerCall* conf = logic->ServerCalls().try_get(HFL::SERVER_CALL_ID_RANK_BATTLE_CONFIG);
    ASSERT_NE(conf, nullptr);
    EXPECT_TRUE(conf->IsDataReady);
    EXPECT_FALSE(conf->IsWaitingForResponse);
    EXPECT_EQ(Sent(USER), 1u);
    EXPECT_EQ(Sent(CHESTS), 1u);
    // The ids are compared in iteration order, so the list pins the order of the calls as well as
    // their number.
    std::vector<std::string> ids;
    for (const auto& [id, call] : logic->ServerCalls())
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::string>{
                       HFL::SERVER_CALL_ID_RANK_BATTLE_CONFIG, HFL::SERVER_CALL_ID_RANK_BATTLE_USER_DATA,
                       HFL::SERVER_CALL_ID_CHEST_DATA, HFL::SERVER_CALL_ID_BATTLE_MAP_DATA}));
}

// Failures are gathered and not reported one by one: the dialog waits until all four calls have
// reported, and its confirm button repeats only what failed.
TEST_F(HomeFrameTest, OneFailureAmongFourGivesOneDialogAfterTheLastReportAndItsRetrySendsOnlyThatCall) {
    OpenHome(true, true);
    router->Answer(Index(USER), orn::HttpResponse::ERR_NETWORK);
    router->Answer(Index(CHESTS), orn::HttpResponse::ERR_NO);
    th().Step(3);
    EXPECT_FALSE(DialogOpen()) << "the map call is still due";
    mapReport(true);
    ASSERT_TRUE(StepUntil([&] { return StateOf("ui_common_dialog") == FS::Ready; }));
    EXPECT_EQ(targets->Count(HFL::HOME_READY_EVENT), 0);
    // Taken before the click, so that exactly one more request proves the retry left the other
    // calls alone.
    const std::size_t before = router->sent.size();
    ui::FindComp<eng::Button>(fm().GetFrame("ui_common_dialog")->Root(), "BottomButtons/Confirm")
        ->onClick.Invoke();
    ASSERT_EQ(router->sent.size(), before + 1);
    EXPECT_EQ(router->Paths().back(), USER);
    // The map call does not go through the router, so its own counter has to show that it was not
    // run again.
    EXPECT_EQ(mapCalls, 1);
    router->Answer(router->sent.size() - 1, orn::HttpResponse::ERR_NO);
    EXPECT_TRUE(logic->IsAllDataReady());
    EXPECT_EQ(targets->Count(HFL::HOME_READY_EVENT), 1) << "complete after the entrance ended";
    // A late answer of an earlier attempt fills again and tells the tutorial again.
    router->Answer(Index(CHESTS), orn::HttpResponse::ERR_NO);
    EXPECT_EQ(targets->Count(HFL::HOME_READY_EVENT), 2);
}

// The reverse order of the test before: the data is complete first, and the ready event must wait
// for the entrance and then come exactly once.
TEST_F(HomeFrameTest, ReadyComesAtTheEntranceEndWhenTheDataIsAlreadyComplete) {
    logic->OnRootLoaded("", 0);
    // Every call answers inside its action: complete before the entrance ends.
    for (const char* id : {HFL::SERVER_CALL_ID_RANK_BATTLE_USER_DATA, HFL::SERVER_CALL_ID_CHEST_DATA,
                           HFL::SERVER_CALL_ID_BATTLE_MAP_DATA})
        logic->SetServerCallAction(id, [this, id] { logic->Reporter(id)(true); });
    fm().Open(Info(HFL::RES_ID, "ui_panel", logic));
    ASSERT_TRUE(StepUntil([&] { return StateOf(HFL::RES_ID) == FS::Ready; }));
    EXPECT_EQ(targets->Count(HFL::HOME_READY_EVENT), 1);
    EXPECT_FALSE(DialogOpen());
}

TEST_F(HomeFrameTest, ACallThatNeverReportsFailsAtItsDeadlineAndALateReportIsStillApplied) {
    OpenHome(true, true);
    router->Answer(Index(USER), orn::HttpResponse::ERR_NO);
    router->Answer(Index(CHESTS), orn::HttpResponse::ERR_NO);
    // The two waits bracket the deadline: nothing after 34 seconds, and the dialog once 2 more
    // have passed.
    th().StepFor(34.0);
    EXPECT_FALSE(DialogOpen());
    th().StepFor(2.0);
    ASSERT_TRUE(StepUntil([&] { return StateOf("ui_common_dialog") == FS::Ready; }));
    // The call has already been counted as failed, yet its report still completes the data with
    // the dialog open.
    mapReport(true);
    EXPECT_TRUE(logic->IsAllDataReady());
}

// The fill measures progress inside the current tier, while the label shows total points over the
// threshold.
TEST_F(HomeFrameTest, TheTierBarShowsThePointsOverTheNextThresholdOrTheCurrentOneAtTheTop) {
    struct Case {
        std::int32_t points;
        const char* label;
        float fill;
    };
    // With 150 points the tier runs from 100 to 300, so the fill is (150 - 100) / (300 - 100) =
    // 0.25. With 420 there is no next tier: the label keeps 300 and the fill stops at 1.
    for (const Case& c : {Case{150, "<color=#FFFFFFFF>150</color><color=#F08C16FF>/300</color>", 0.25f},
                          Case{0, "<color=#FFFFFFFF>0</color><color=#F08C16FF>/100</color>", 0.0f},
                          Case{420, "<color=#FFFFFFFF>420</color><color=#F08C16FF>/300</color>", 1.0f}}) {
        SCOPED_TRACE(c.points);
        RedeemerChangeBody body{std::make_shared<RedeemerData>("resource_rb_point", c.points)};
        eco->FilterAndUpdateRedeemers(&body);
        // Each round destroys its frame at the end, so the next needs a logic object of its own.
        logic = std::make_shared<HFL>();
        OpenHome();
        // The size is read anew on each pass, so a request added by an answer would be answered
        // too.
        for (std::size_t i = 0; i < router->sent.size(); ++i)
            router->Answer(i, orn::HttpResponse::ERR_NO);
        ASSERT_TRUE(logic->IsAllDataReady());
        auto* bar =
            ui::FindComp<orn::OrnProgressBar>(HomeObj(""), "right_container/tier_container/progress_bar");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->m_Txt->text(), c.label);
        EXPECT_FLOAT_EQ(bar->Percent(), c.fill);
        fm().Destroy(HFL::RES_ID);
        th().Step(2);
        // The loop above answers from index 0, so old requests must not remain in the log.
        router->sent.clear();
    }
}

TEST_F(HomeFrameTest, TheButtonsReachTheirScreensAndDestructionRemovesTheirListeners) {
    OpenHome();
    const std::pair<const char*, const char*> rows[] = {{"main_btn_group/friend_btn", "ui_friends"},
                                                        {"main_btn_group/achievement_btn", "ui_achievement"},
                                                        {"main_btn_group/rank_btn", "ui_leaderboard"},
                                                        {"shop_btn_group/store_btn", "ui_store"}};
    for (const auto& row : rows) {
        const char* path = row.first;
        const std::string frame = row.second;
        SCOPED_TRACE(path);
        // The target is loaded before the click, so the click only has to open a frame whose root
        // is there.
        fm().Load(Info(frame, "ui_panel"));
        ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(frame) && fm().GetFrame(frame)->IsRootLoaded(); }));
        ui::FindComp<eng::Button>(HomeObj(""), path)->onClick.Invoke();
        EXPECT_TRUE(StepUntil([&] { return StateOf(frame) == FS::Ready; }));
        fm().Destroy(frame);
        th().Step(2);
    }
    // The button is looked up before OnDestroy. Only the logic is torn down, the scene object
    // stays, and so the listeners left on it can still be counted.
    eng::Button* friends = ui::FindComp<eng::Button>(HomeObj(""), "main_btn_group/friend_btn");
    logic->OnDestroy();
    EXPECT_EQ(friends->onClick.GetRuntimeListenerCount(), 0u);
}

} // namespace
} // namespace skarn::test
