// The home screen over its shipped template: the four calls and their retry dialog, the tutorial's ready
// event, the tier bar and the buttons; over the real showroom map, the camera's move before the home shows
// and the car turned by drags on the car area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/assets/AssetSource.h"
#include "framework/core/input/InputAction.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnButtons.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/battle/render/ArtScripts.h"
#include "game/economy/ChestController.h"
#include "game/economy/HonorChestModel.h"
#include "game/economy/InventoryController.h"
#include "game/economy/SysMailController.h"
#include "game/economy/SysMailModel.h"
#include "game/economy/UserInventoryModel.h"
#include "game/garage/UserGarageModel.h"
#include "game/home/HomeOpMgr.h"
#include "game/home/HomePopupController.h"
#include "game/home/ui/HomeFrameLogic.h"
#include "game/home/ui/HomeMap.h"
#include "game/home/ui/HomeScreenTemplates.h"
#include "game/home/ui/HomeTemplates.h"
#include "game/rooms/MapScheduleModel.h"
#include "game/rooms/RankBattleController.h"
#include "game/rooms/RankBattleModel.h"
#include "game/rooms/ui/GameModePopupFrameLogic.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/Timer.h"
#include "game/store/ui/ChestItem.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/metadata_features.pb.h"
#include "tests/game/home/ui/TopBarFixture.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {
namespace {

using HFL = HomeFrameLogic;

// Stands in for the tutorial: the home finds it through the game manager, and the tests read back
// which targets were registered and which events were emitted, in order and with repeats.
class RecordingTargets : public orn::Controller, public ITutorialTargets, public ITutorialBridge {
public:
    std::string ID() const override { return "TutorialTargets"; }
    // Tutorials unfinished keep the home popup queue from opening what it gets.
    bool IsTutorialFinished(const std::string&) const override { return false; }
    bool IsAllTutorialFinished() const override { return false; }
    std::shared_ptr<orn::GUIFrameLogic> MakeTutorialMatchLoadingLogic() override { return nullptr; }
    void ChooseAvatarForNewUser() override {}
    // Keeps the id alone. Repeats are kept too, so a target registered twice shows up as a count
    // of 2.
    void RegisterTarget(const std::string& id, eng::SceneObject*) override { targets.push_back(id); }
    void Emit(const std::string& name) override { events.push_back(name); }
    // Counts emissions by exact name; 0 means the event has not been emitted so far.
    int Count(const std::string& name) const {
        return static_cast<int>(std::count(events.begin(), events.end(), name));
    }
    std::vector<std::string> targets;
    std::vector<std::string> events;
};

// Opens the real home logic over its template with the network answered by hand. Requests pile up
// in the router until a test answers them by index, the map call is replaced by a scripted action,
// and the recording tutorial shows when the home calls itself ready.
class HomeFrameTest : public TopBarTest {
protected:
    HomeFrameTest() {
        store_->Add(HomeScreenTemplates::HOME, HomeScreenTemplates::Home());
        // Apart from the common dialog these are bare roots, enough for a button to bring the
        // frame to Ready.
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
        // Three tiers starting at 0, 100 and 300 points. The tier bar test derives its labels and
        // fill values from these thresholds.
        for (auto [name, points] :
             {std::pair{"bronze", 0}, std::pair{"silver", 100}, std::pair{"gold", 300}}) {
            proto::RankBattleTier* t = conf.add_tiers();
            t->set_name(name);
            t->set_points(points);
            t->set_img(std::string("tier_") + name);
        }
        // With the config in place before the home opens, the config call has nothing to fetch and
        // can report at once.
        rank->SetRankBattleConfig(conf);
        using W = TableBlobWriter;
        W r = W::fromSchema("redeemers");
        for (const char* id : {"resource_gold", "resource_diamond", "resource_xp", "resource_rb_point"})
            r.row({{"id", Str(id)}, {"type", Str("resource")}});
        ResetTable<redeemers>(r);
        // A test that opens the home more than once makes a new logic for each opening, since the
        // old one goes down with its frame.
        logic = std::make_shared<HFL>();
    }

    // Opens the home; the map call is scripted (no metadata service here): it reports `mapOk` at once
    // unless `holdMap`.
    void OpenHome(bool mapOk = true, bool holdMap = false) {
        logic->OnRootLoaded("", 0);
        // The action is replaced after OnRootLoaded and before the frame opens, so the scripted
        // version is the one that runs for this call.
        logic->SetServerCallAction(HFL::SERVER_CALL_ID_BATTLE_MAP_DATA, [this, mapOk, holdMap] {
            ++mapCalls;
            // The reporter is fetched anew on each run and kept in the fixture, so a test can
            // report later for the latest attempt.
            mapReport = logic->Reporter(HFL::SERVER_CALL_ID_BATTLE_MAP_DATA);
            if (!holdMap) mapReport(mapOk);
        });
        fm().Open(Info(HFL::RES_ID, "ui_panel", logic));
        ASSERT_TRUE(StepUntil([&] { return StateOf(HFL::RES_ID) == FS::Ready; }));
    }
    // Counts requests sent to this path since the record was last cleared, whether they have been
    // answered or not.
    std::size_t Sent(const std::string& path) {
        const auto p = router->Paths();
        return static_cast<std::size_t>(std::count(p.begin(), p.end(), path));
    }
    // Index of the nth request to a path, counted from 0, for use with the router's Answer. The
    // counter drops on a matching path alone: with paths a, b, a and nth = 1, the first a lowers
    // it to 0 and the second returns 2. Without a match the result is the number of requests,
    // which is no valid index.
    std::size_t Index(const std::string& path, std::size_t nth = 0) {
        const auto p = router->Paths();
        for (std::size_t i = 0; i < p.size(); ++i)
            if (p[i] == path && nth-- == 0) return i;
        return p.size();
    }
    // True from the moment the dialog leaves Closed, so a dialog still on its way in counts as
    // open.
    bool DialogOpen() { return StateOf("ui_common_dialog") != FS::Closed; }
    // An empty path is used below to get the screen's root. The home frame must exist, as it is
    // used without a null check.
    eng::SceneObject* HomeObj(const std::string& path) {
        return ui::FindObj(fm().GetFrame(HFL::RES_ID)->Root(), path);
    }

    RecordingTargets* targets = nullptr;
    RankBattleModel* rank = nullptr;
    std::shared_ptr<HFL> logic;
    // Reporter of the last map call. With a held map call this is the one thing that can complete
    // it before the deadline.
    std::function<void(bool)> mapReport;
    // Counts runs of the map action, so a retry that repeats the map call would show here.
    int mapCalls = 0;
};

// Unlike the chest path below, this one is compared with the router's paths as it stands.
constexpr const char* USER = RankBattleController::USERDATA_PATH;
// The router puts the leading slash the controller leaves out.
const std::string CHESTS = std::string("/") + ChestController::USERDATA_PATH;

TEST_F(HomeFrameTest, APresentRankConfigReportsInsideItsActionAndTheOthersGoOut) {
    OpenHome(true, true);
    // The map call is held, so the home stays incomplete and the state of the single calls can be
    // looked at.
    const HFL::ServerCall* conf = logic->ServerCalls().try_get(HFL::SERVER_CALL_ID_RANK_BATTLE_CONFIG);
    ASSERT_NE(conf, nullptr);
    // Ready and no longer waiting without an answer from the router: the config was taken from the
    // model.
    EXPECT_TRUE(conf->IsDataReady);
    EXPECT_FALSE(conf->IsWaitingForResponse);
    EXPECT_EQ(Sent(USER), 1u);
    EXPECT_EQ(Sent(CHESTS), 1u);
    std::vector<std::string> ids;
    for (const auto& [id, call] : logic->ServerCalls())
        ids.push_back(id);
    // The order is checked as well as the content: iterating the calls must give config, user
    // data, chests, map.
    EXPECT_EQ(ids, (std::vector<std::string>{
                       HFL::SERVER_CALL_ID_RANK_BATTLE_CONFIG, HFL::SERVER_CALL_ID_RANK_BATTLE_USER_DATA,
                       HFL::SERVER_CALL_ID_CHEST_DATA, HFL::SERVER_CALL_ID_BATTLE_MAP_DATA}));
}

TEST_F(HomeFrameTest, OneFailureAmongFourGivesOneDialogAfterTheLastReportAndItsRetrySendsOnlyThatCall) {
    OpenHome(true, true);
    // One failure and one success are reported while the map call is still open. The home must
    // hold the dialog back until the last of the four has reported.
    router->Answer(Index(USER), orn::HttpResponse::ERR_NETWORK);
    router->Answer(Index(CHESTS), orn::HttpResponse::ERR_NO);
    // A few frames give a dialog opened too early the time to show up.
    th().Step(3);
    EXPECT_FALSE(DialogOpen()) << "the map call is still due";
    mapReport(true);
    ASSERT_TRUE(StepUntil([&] { return StateOf("ui_common_dialog") == FS::Ready; }));
    EXPECT_EQ(targets->Count(HFL::HOME_READY_EVENT), 0);
    // The count before the retry lets the next check prove that exactly one request was added.
    const std::size_t before = router->sent.size();
    ui::FindComp<eng::Button>(fm().GetFrame("ui_common_dialog")->Root(), "BottomButtons/Confirm")
        ->onClick.Invoke();
    ASSERT_EQ(router->sent.size(), before + 1);
    EXPECT_EQ(router->Paths().back(), USER);
    // The map call had succeeded, so the retry must not run its action again.
    EXPECT_EQ(mapCalls, 1);
    // The retry is the newest request, hence the last index; searching for the path from the start
    // would find the failed first attempt.
    router->Answer(router->sent.size() - 1, orn::HttpResponse::ERR_NO);
    EXPECT_TRUE(logic->IsAllDataReady());
    EXPECT_EQ(targets->Count(HFL::HOME_READY_EVENT), 1) << "complete after the entrance ended";
    // A late answer of an earlier attempt fills again and tells the tutorial again.
    router->Answer(Index(CHESTS), orn::HttpResponse::ERR_NO);
    EXPECT_EQ(targets->Count(HFL::HOME_READY_EVENT), 2);
}

TEST_F(HomeFrameTest, ReadyComesAtTheEntranceEndWhenTheDataIsAlreadyComplete) {
    // The logic is set up by hand instead of through OpenHome, because here the user data, chest
    // and map calls all get scripted actions.
    logic->OnRootLoaded("", 0);
    // Every call answers inside its action: complete before the entrance ends.
    for (const char* id : {HFL::SERVER_CALL_ID_RANK_BATTLE_USER_DATA, HFL::SERVER_CALL_ID_CHEST_DATA,
                           HFL::SERVER_CALL_ID_BATTLE_MAP_DATA})
        logic->SetServerCallAction(id, [this, id] { logic->Reporter(id)(true); });
    fm().Open(Info(HFL::RES_ID, "ui_panel", logic));
    ASSERT_TRUE(StepUntil([&] { return StateOf(HFL::RES_ID) == FS::Ready; }));
    // The data is complete before the entrance is over, yet the event comes once: completion alone
    // does not emit it, the end of the entrance does.
    EXPECT_EQ(targets->Count(HFL::HOME_READY_EVENT), 1);
    EXPECT_FALSE(DialogOpen());
}

TEST_F(HomeFrameTest, ACallThatNeverReportsFailsAtItsDeadlineAndALateReportIsStillApplied) {
    OpenHome(true, true);
    // Both requests succeed, so the held map call is the one open item that can bring up the
    // dialog.
    router->Answer(Index(USER), orn::HttpResponse::ERR_NO);
    router->Answer(Index(CHESTS), orn::HttpResponse::ERR_NO);
    // The two waits enclose the deadline: 34 s after the home became ready nothing has failed, and
    // within the following 2 s and the dialog's own opening the call counts as failed.
    th().StepFor(34.0);
    EXPECT_FALSE(DialogOpen());
    th().StepFor(2.0);
    ASSERT_TRUE(StepUntil([&] { return StateOf("ui_common_dialog") == FS::Ready; }));
    // The reporter of the timed-out attempt stays valid, and its success replaces the failure
    // without a retry.
    mapReport(true);
    EXPECT_TRUE(logic->IsAllDataReady());
}

TEST_F(HomeFrameTest, TheTierBarShowsThePointsOverTheNextThresholdOrTheCurrentOneAtTheTop) {
    struct Case {
        std::int32_t points;
        const char* label;
        float fill;
    };
    // The fill is measured inside the current tier. 150 points lie between 100 and 300, so (150 -
    // 100) / (300 - 100) = 0.25, while the label shows the next threshold, 300. 0 points give 0 of
    // 100. 420 points are past the last tier: with no next threshold the label keeps 300 and the
    // bar is full.
    for (const Case& c : {Case{150, "<color=#FFFFFFFF>150</color><color=#F08C16FF>/300</color>", 0.25f},
                          Case{0, "<color=#FFFFFFFF>0</color><color=#F08C16FF>/100</color>", 0.0f},
                          Case{420, "<color=#FFFFFFFF>420</color><color=#F08C16FF>/300</color>", 1.0f}}) {
        SCOPED_TRACE(c.points);
        RedeemerChangeBody body{std::make_shared<RedeemerData>("resource_rb_point", c.points)};
        // The points arrive the way a reward does, through the economy, before the home is built
        // and reads them.
        eco->FilterAndUpdateRedeemers(&body);
        logic = std::make_shared<HFL>();
        OpenHome();
        // The size is read again on each pass, so requests sent in reaction to an answer are
        // answered too.
        for (std::size_t i = 0; i < router->sent.size(); ++i)
            router->Answer(i, orn::HttpResponse::ERR_NO);
        ASSERT_TRUE(logic->IsAllDataReady());
        auto* bar =
            ui::FindComp<orn::OrnProgressBar>(HomeObj(""), "right_container/tier_container/progress_bar");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->m_Txt->text(), c.label);
        EXPECT_FLOAT_EQ(bar->Percent(), c.fill);
        // The frame goes down, two frames pass and the record is cleared, so the next case opens a
        // new home and finds its own requests from index 0.
        fm().Destroy(HFL::RES_ID);
        th().Step(2);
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
        // The target screen is loaded ahead of the click, so the click itself has to bring it from
        // loaded to Ready.
        fm().Load(Info(frame, "ui_panel"));
        ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(frame) && fm().GetFrame(frame)->IsRootLoaded(); }));
        ui::FindComp<eng::Button>(HomeObj(""), path)->onClick.Invoke();
        EXPECT_TRUE(StepUntil([&] { return StateOf(frame) == FS::Ready; }));
        // Removes the opened screen before the next row, so that each click starts with the home
        // alone.
        fm().Destroy(frame);
        th().Step(2);
    }
    eng::Button* friends = ui::FindComp<eng::Button>(HomeObj(""), "main_btn_group/friend_btn");
    // OnDestroy is called on the logic directly and the frame stays, so the button still exists
    // when its listeners are counted.
    logic->OnDestroy();
    EXPECT_EQ(friends->onClick.GetRuntimeListenerCount(), 0u);
}

// The mail list request, answered by the test.
class HeldMails : public SysMailController {
public:
    // Nothing is answered here; the handler waits until the test calls Answer.
    void RequestMails(orn::HttpHandler handler) override { pending.push_back(std::move(handler)); }
    // The waiting handlers are moved out before they run. A handler that asks for the mails again
    // then adds to the emptied list instead of the one being walked, and its request waits for the
    // next Answer.
    void Answer(std::int32_t code) {
        auto due = std::move(pending);
        pending.clear();
        for (auto& h : due) {
            orn::DefaultHttpRequest req;
            orn::DefaultHttpResponse rsp;
            rsp.ErrorCode = code;
            // An empty handler is skipped, since calling an empty function object would throw.
            if (h) h(req, rsp);
        }
    }
    std::vector<orn::HttpHandler> pending;
};

TEST_F(HomeFrameTest, TheBannersShowTheRunningAndTheNextSlotsAndTapOpenTheirPopup) {
    auto st = std::make_unique<orn::ServerTimeService>();
    // The clock is set 10 hours after this week start, and the schedule's slots are counted from
    // the same point.
    constexpr std::int64_t WEEK = 1'767'225'600 - 3 * 86400;
    st->ServerTimestamp = WEEK + 10 * 3600;
    st->ClientTimestamp = st->ServerTimestamp;
    // The device clock is frozen at the client timestamp, so no time appears to pass and the test
    // always runs at hour 10. The value is copied into the lambda because the service is moved
    // away on the next line.
    st->DeviceClock = [t = st->ServerTimestamp] { return t; };
    gm().AddService(std::move(st));
    const uikit::Tpl popup = uikit::Tpl(GameModePopupFrameLogic::ID).Root();
    store_->Add(popup);
    res_->AddAsset(popup.assetName(), store_->bundle());
    using W = TableBlobWriter;
    // Titles come from the map rows, and the three images of a banner from the rows of its game
    // mode.
    W maps = W::fromSchema("map_list");
    maps.row({{"id", Str("map_rank")}, {"game_mode", Str("mode_rank")}, {"title", Str("Rank Map")}});
    maps.row({{"id", Str("map_turf")}, {"game_mode", Str("mode_turf")}, {"title", Str("Turf Map")}});
    ResetTable<map_list>(maps);
    W modes = W::fromSchema("game_mode");
    for (const char* m : {"mode_rank", "mode_turf"})
        modes.row({{"id", Str(m)},
                   {"home_bg", Str(std::string(m) + "_bg")},
                   {"home_icon", Str(std::string(m) + "_icon")},
                   {"home_banner", Str(std::string(m) + "_banner")}});
    ResetTable<game_mode>(modes);
    auto* schedule = gm().AddModel(std::make_unique<MapScheduleModel>());
    // The week start is set before Rebuild, so the slots are built against it.
    schedule->WeekStartTime = WEEK;
    proto::MapConfResp conf;
    // In hours from the week start, the first slot covers 0 to 24 and is running at hour 10. The
    // second covers 30 to 34 and is 20 hours away, which gives one running and one coming banner.
    for (auto [mode, map, start, hours] :
         {std::tuple{"rank", "map_rank", 0, 24}, std::tuple{"turf", "map_turf", 30, 4}}) {
        proto::MapSchedule* s = conf.add_schedulelist();
        s->set_matchmode(mode);
        proto::MapScheduleItem* item = s->add_items();
        item->set_mapid(map);
        item->set_start(start);
        item->set_duration(hours);
    }
    schedule->Rebuild(conf);
    OpenHome();
    for (std::size_t i = 0; i < router->sent.size(); ++i)
        router->Answer(i, orn::HttpResponse::ERR_NO);
    ASSERT_TRUE(logic->IsAllDataReady());
    eng::SceneObject* content = HomeObj("right_container/game_mode_container/Scroll View/Viewport/Content");
    // One copy per slot, the running one first; the loop below relies on this order.
    ASSERT_EQ(content->transform()->childCount(), 2);
    struct Case {
        const char* mode;
        const char* title;
        bool active;
        const char* prefix;
    };
    const Case cases[] = {{"mode_rank", "Rank Map", true, "<ID_HOME_GAME_MODE_ONGOING_LABEL>"},
                          {"mode_turf", "Turf Map", false, "<ID_HOME_GAME_MODE_STARTS_IN_LABEL>"}};
    for (int i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.mode);
        eng::SceneObject* b = content->transform()->GetChild(i)->sceneObject();
        EXPECT_TRUE(b->activeSelf());
        auto* bg = b->GetComponent<orn::OrnImage>();
        EXPECT_EQ(bg->AssetName(), std::string(c.mode) + "_bg");
        EXPECT_EQ(bg->AssetBorder(), eng::Vector4(18, 18, 18, 20));
        EXPECT_EQ(ui::FindComp<orn::OrnImage>(b, "icon")->AssetName(), std::string(c.mode) + "_icon");
        EXPECT_EQ(ui::FindComp<orn::OrnImage>(b, "img")->AssetName(), std::string(c.mode) + "_banner");
        EXPECT_EQ(ui::FindComp<eng::Text>(b, "name")->text(), c.title);
        // The mask and the start timer belong to a coming slot, the end timer to a running one, so
        // each banner shows exactly one of the two timers.
        EXPECT_EQ(ui::FindObj(b, "mask")->activeSelf(), !c.active);
        EXPECT_EQ(ui::FindObj(b, "endTimer_bg")->activeSelf(), c.active);
        EXPECT_EQ(ui::FindObj(b, "startTimer_bg")->activeSelf(), !c.active);
        Timer* t = ui::FindComp<Timer>(b, c.active ? "endTimer_bg/endTimer" : "startTimer_bg/startTimer");
        EXPECT_EQ(t->Mode(), Timer::TimerMode::CountDown);
        // One frame lets the timer write its text.
        th().Step();
        // rfind with position 0 finds the prefix only at the very start, so this is a starts-with
        // check. The remaining time after the label is not compared.
        EXPECT_EQ(std::string(t->timeText->text()).rfind(c.prefix, 0), 0u) << t->timeText->text();
    }
    // Copy 0 is the tutorial's target, once.
    EXPECT_EQ(std::count(targets->targets.begin(), targets->targets.end(), "home_game_mode_0"), 1);
    eng::SceneObject* second = content->transform()->GetChild(1)->sceneObject();
    // The second copy is tapped so that slot number 1 cannot be mistaken for a default of 0.
    second->GetComponent<orn::OrnAnimButton>()->OnClick(eng::PointerEvent{});
    ASSERT_TRUE(StepUntil([&] { return StateOf(GameModePopupFrameLogic::ID) == FS::Ready; }));
    auto* pop = dynamic_cast<GameModePopupFrameLogic*>(fm().GetFrame(GameModePopupFrameLogic::ID)->Logic());
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->SlotNum(), 1);
    // The popup must get the screen point of the tapped banner itself, so the expected value is
    // projected from that banner's world position.
    const eng::Vector3 p = gm().SceneMgr().Camera().WorldToScreenPoint(second->transform()->position());
    EXPECT_EQ(pop->ScreenPoint(), eng::Vector2(p.x, p.y));

    // An empty schedule hides the box and registers nothing more.
    targets->targets.clear();
    // Rebuilding the model with the home open must reach the screen without reopening it.
    schedule->Rebuild(proto::MapConfResp{});
    EXPECT_FALSE(HomeObj("right_container/game_mode_container")->activeSelf());
    EXPECT_TRUE(targets->targets.empty());
    // The tables are static and outlive the test, so rows added for this test are taken out again.
    map_list::ResetForTest();
    game_mode::ResetForTest();
}

TEST_F(HomeFrameTest, TheHonorChestShowsTheTrophiesTowardItsItemAndHidesWithoutItsBox) {
    gm().AddModel(std::make_unique<UserInventoryModel>());
    auto* inventory = gm().AddController(std::make_unique<InventoryController>());
    auto* honor = gm().AddModel(std::make_unique<HonorChestModel>());
    using W = TableBlobWriter;
    // The fixture's redeemer rows are repeated here, with the trophy and the box added.
    W r = W::fromSchema("redeemers");
    for (const char* id : {"resource_gold", "resource_diamond", "resource_xp", "resource_rb_point",
                           HonorChestModel::TROPHY_ID})
        r.row({{"id", Str(id)}, {"type", Str("resource")}});
    r.row({{"id", Str("box_honor")}, {"type", Str("box")}, {"icon_large", Str("box_honor_l")}});
    ResetTable<redeemers>(r);
    // 50 trophies are held in every case; the cases differ in the chest item alone.
    inventory->UpdateInventory({std::make_shared<RedeemerData>(HonorChestModel::TROPHY_ID, 50)});
    struct Case {
        const char* name;
        bool item;
        const char* box;
        std::int32_t require;
        bool shown;
        std::int32_t counter, barMax;
    };
    // The counter is how many chests the 50 trophies pay for: 50 / 20 = 2 in whole numbers. A
    // needed amount of 0 is treated as 1, so the counter is 50 and the bar's maximum 1. A hidden
    // chest counts 0 even where 20 would be affordable. The maximum is checked for the shown cases
    // alone.
    const Case cases[] = {
        {"no item", false, "", 0, false, 0, 1},
        {"a box without a row", true, "box_gone", 20, false, 0, 20},
        {"no amount needed", true, "box_honor", 0, true, 50, 1},
        {"twenty needed", true, "box_honor", 20, true, 2, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proto::HonorChestConf conf;
        if (c.item) {
            proto::HonorChestTradeItem* item = conf.add_items();
            item->set_boxid(c.box);
            item->set_requireamount(c.require);
        }
        honor->Rebuild(conf);
        // Resets the counter so that a value left by the previous case cannot pass for this one.
        reddots->SetNotificationCount(GameNotificationIDs::HONOR_CHEST_AMOUNT, 0);
        logic = std::make_shared<HFL>();
        OpenHome();
        auto* bar = ui::FindComp<orn::BlueProgressBar>(HomeObj(""),
                                                       "left_container/honor_chest/container/progress_bar");
        // Lets the bar's run finish, with a margin of 0.1 s, before its value is read.
        th().StepFor(orn::BlueProgressBar::ANIM_TIME + 0.1);
        EXPECT_EQ(HomeObj("left_container/honor_chest/container")->activeSelf(), c.shown);
        EXPECT_EQ(reddots->GetNotificationCount(GameNotificationIDs::HONOR_CHEST_AMOUNT), c.counter);
        if (c.shown) {
            EXPECT_EQ(
                ui::FindComp<orn::OrnImage>(HomeObj(""), "left_container/honor_chest/container/chest_icon")
                    ->AssetName(),
                "box_honor_l");
            // The current value is not cut to the maximum: 50 stays 50 over a maximum of 20.
            EXPECT_EQ(bar->curValue, 50) << "the bar runs up to the trophies after the entrance";
            EXPECT_EQ(bar->maxValue, c.barMax);
        }
        fm().Destroy(HFL::RES_ID);
        th().Step(2);
        router->sent.clear();
    }
}

TEST_F(HomeFrameTest, AnOkMailListQueuesItsHomeMailsAndAFailureAddsNothing) {
    auto* mails = gm().AddController(std::make_unique<HeldMails>());
    auto* model = gm().AddModel(std::make_unique<SysMailModel>());
    auto* queue = gm().AddController(std::make_unique<HomePopupController>());
    std::vector<proto::SysMail> list;
    // Just m1 and m2 are both marked for the home and unread. m3 lacks the mark and m4 has been
    // read, so neither may be queued.
    for (auto [id, priority, popup, read] :
         {std::tuple{"m1", 5, true, false}, std::tuple{"m2", 1, true, false},
          std::tuple{"m3", 2, false, false}, std::tuple{"m4", 3, true, true}}) {
        proto::SysMail m;
        m.set_setid(id);
        m.set_priority(priority);
        m.set_popupinhome(popup);
        m.set_readed(read);
        list.push_back(m);
    }
    // The mails are in the model beforehand, so an answer has to carry nothing but its error code.
    model->SetSysMails(list);
    OpenHome();
    ASSERT_EQ(mails->pending.size(), 1u) << "asked at the end of the entrance";
    // The list is filled already, so an empty queue shows that the failure code itself stops the
    // queuing.
    mails->Answer(orn::HttpResponse::ERR_NETWORK);
    EXPECT_TRUE(queue->Items().empty());
    // The first request was used up by the failure. Ending the entrance again makes the home ask a
    // second time.
    logic->OnTransitionInEnd();
    mails->Answer(orn::HttpResponse::ERR_NO);
    std::vector<std::tuple<std::string, std::int32_t, std::int32_t>> queued;
    for (const HomePopupItem& i : queue->Items())
        queued.emplace_back(i.Id(), i.Category(), i.Priority());
    // Sorted on both sides of the comparison, so the check covers which mails are queued with
    // which priority, not their order in the queue.
    std::sort(queued.begin(), queued.end());
    EXPECT_EQ(queued, (std::vector<std::tuple<std::string, std::int32_t, std::int32_t>>{
                          {"m1", HomePopupItem::SysMail, 5}, {"m2", HomePopupItem::SysMail, 1}}));
}

TEST_F(HomeFrameTest, DestructionStopsTheFourChestSlots) {
    OpenHome();
    ASSERT_EQ(logic->ChestItems().size(), static_cast<std::size_t>(HFL::MAX_CHEST_COUNT));
    // The dispatcher is shared and outlives the home. A chest slot that stayed registered would be
    // called after its objects are gone.
    auto& d = orn::AnimationEventDispatcher::Instance();
    EXPECT_EQ(d.ListenerCount(ChestItem::DROP_END_EVENT), 4u);
    std::vector<eng::Button*> buttons;
    for (int i = 0; i < HFL::MAX_CHEST_COUNT; ++i)
        buttons.push_back(ui::FindComp<eng::Button>(
            HomeObj("left_container/chest_container/ui_chest_item_" + std::to_string(i)), "Icon"));
    // One click listener per slot shows that each was set up once before the destruction is tried.
    for (eng::Button* b : buttons)
        EXPECT_EQ(b->onClick.GetRuntimeListenerCount(), 1u);
    // The button pointers must not be used from here on, since the frame takes its objects with
    // it.
    fm().Destroy(HFL::RES_ID);
    th().Step(2);
    EXPECT_EQ(d.ListenerCount(ChestItem::DROP_END_EVENT), 0u);
}

using Names = std::pair<std::string, std::string>; // the car's model, the seated avatar's

// Answers every model request at once with a template of that name, as a cached bundle would.
class InstantModels : public orn::IAssetSource {
public:
    // A handle that just counts: dropping to 0 references frees nothing, so a model can be
    // requested again at any time.
    struct Handle : orn::IAssetHandle {
        std::string name;
        eng::SceneObject* asset = nullptr;
        int refs = 0;
        const std::string& Name() const override { return name; }
        eng::Object* Asset() const override { return asset; }
        int RefCount() const override { return refs; }
        void AddRef() override { ++refs; }
        void Release() override { --refs; }
    };
    // The listener runs inside the call, so a model is there without a frame passing. The template
    // is created once per name, and later requests share it. It is kept inactive so that it does
    // not itself appear in the scene.
    void GetAssetAsync(const std::string& name, orn::AssetListener listener) override {
        requests.push_back(name);
        Handle& h = handles_[name];
        if (h.asset == nullptr) {
            h.name = name;
            h.asset = eng::SceneObject::Create(name, nullptr);
            h.asset->SetActive(false);
        }
        // A pointer to the map's element is handed out. It stays valid when other names are added,
        // because std::map does not move its elements.
        listener(name, &h, 0);
    }
    std::vector<std::string> requests;

private:
    // Owns the handles, so this source must outlive whatever still holds one of them.
    std::map<std::string, Handle> handles_;
};

// The home over the real showroom map: the exhibition scene's platforms and camera rig, the garage's current
// car car_a (skin_a, model "model_a"; skin_b is "model_b") once owned, the avatar "avatar_a" and the home
// input manager.
class HomeShowroomTest : public HomeFrameTest {
protected:
    // Builds by hand the part of the scene the map needs: two platforms and the camera rig. The
    // objects exist before OnSceneLoaded is called, so the map can find them by name at that
    // point.
    HomeShowroomTest() {
        using W = TableBlobWriter;
        W a = W::fromSchema("avatar");
        // Each avatar has a standing and a seated model; avatar_a gives avatar_a_standing and
        // avatar_a_in_tank. The tests compare the seated name.
        for (const char* id : {"avatar_a", "avatar_b"})
            a.row({{"id", Str(id)},
                   {"prefab", Str(std::string(R"({"standing":")") + id + R"(_standing","in_tank":")" + id +
                                  R"(_in_tank"})")}});
        ResetTable<avatar>(a);
        // The model name takes the part after "skin_": substr(5) of skin_a is a, which gives
        // model_a.
        W skins = W::fromSchema("tank_skin");
        for (const char* id : {"skin_a", "skin_b"})
            skins.row(
                {{"id", Str(id)}, {"appearance", Str(std::string("model_") + std::string(id).substr(5))}});
        ResetTable<tank_skin>(skins);
        eng::SceneObject* root = Child(nullptr, "root");
        Child(Child(root, "001_taizi_top"), "mid");
        Child(Child(root, "002_taizi_top"), "mid");
        eng::SceneObject* cam = Child(nullptr, "cam");
        cam->AddComponent<eng::Animator>()->SetScript(HomeTemplates::CameraScript());
        cam->AddComponent<CameraAnimatorHook>();
        Child(Child(cam, "point_cam"), "Camera");
        // No resource manager is passed; models come from the instant source. The raw pointer is
        // taken before ownership moves to the scene manager.
        auto m = std::make_unique<HomeMap>(nullptr, eng::RandomGenerator(5), &models);
        map = m.get();
        gm().SceneMgr().SetMap(std::move(m));
        map->OnSceneLoaded(HomeMap::SCENE_NAME, 0);
        gm().SceneMgr().SetOperationMgr(std::make_unique<HomeOpMgr>());
        garage = gm().AddModel(std::make_unique<UserGarageModel>());
        user().SetAvatarID("avatar_a");
    }
    // Adding a car does not by itself cover the second step here: the tests need it as the current
    // car. A test that wants no current car leaves this call out.
    void OwnCarA() {
        proto::CarInfo car;
        car.set_carid("car_a");
        car.set_skininuse("skin_a");
        car.set_paintinuse("paint_a");
        garage->AddCarToGarage(car);
        garage->SetCurCarById("car_a");
        ASSERT_NE(garage->CurCarInfo(), nullptr);
    }
    // The members of this class, the model source among them, are destroyed after this body but
    // before the base fixture. The map therefore has to go here and not with the base.
    ~HomeShowroomTest() override {
        // The map gives its models back while their source is still here.
        gm().SceneMgr().SetMap(nullptr);
        avatar::ResetForTest();
    }

    // A null parent creates the object at the top level of the scene.
    static eng::SceneObject* Child(eng::SceneObject* parent, const char* name) {
        return eng::SceneObject::Create(name, parent ? parent->transform() : nullptr);
    }
    UserModel& user() { return *gm().GetModel<UserModel>(); }
    // Both names are empty when nothing is shown, which is how the tests recognise destroyed
    // models.
    Names Shown() const {
        Names names;
        map->GetCurCarAndAvatarName(names.first, names.second);
        return names;
    }
    // Shows `car` with `avatarId` in it and waits until the camera rests.
    void ShowCar(const std::string& skin, const std::string& avatarId) {
        map->UpdateCarModel(CarModelData{"paint_a", skin}, avatarId, "", false);
        th().StepFor(1.0);
    }
    eng::Animator* Cam() const { return map->ExhibitionAnimator(); }
    // Euler angles wrap around at 360, so callers compare yaw differences by their remainder
    // instead of directly.
    float CarYaw() const { return map->CarRotateTransform()->eulerAngles().y; }
    // Goes straight to the input manager as a horizontal one-finger drag. Whether it turns the car
    // depends on the home's press state alone.
    void Drag(float dx) {
        gm().SceneMgr().GetOperationMgr<HomeOpMgr>()->CaptureInputAction(
            std::make_shared<orn::IA_OnePointDrag>(eng::Vector2{}, eng::Vector2{dx, 0.0f}, 0.016f));
    }
    orn::OrnPressButton* CarArea() { return ui::FindComp<orn::OrnPressButton>(HomeObj(""), "car_area"); }

    // Handed to the map by address, so it has to stay alive as long as any map built on it.
    InstantModels models;
    HomeMap* map = nullptr;
    UserGarageModel* garage = nullptr;
};

TEST_F(HomeShowroomTest, ModelsDifferingFromTheCurrentCarAreDestroyedBeforeTheEntranceLoadsThemAgain) {
    struct Case {
        const char* name;
        const char* skin; // shown before the home opens
        const char* model;
        const char* avatar; // seated before the home opens
        const char* userAvatar;
        bool destroyed;
    };
    // One difference is enough to drop both models: another car, another avatar, or no avatar id
    // at all. Only the full match keeps them.
    const Case cases[] = {
        {"the current car and avatar", "skin_a", "model_a", "avatar_a", "avatar_a", false},
        {"another car", "skin_b", "model_b", "avatar_a", "avatar_a", true},
        {"another avatar", "skin_a", "model_a", "avatar_b", "avatar_a", true},
        {"an avatar the player no longer has", "skin_a", "model_a", "avatar_a", nullptr, true},
    };
    OwnCarA();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowCar(c.skin, c.avatar);
        ASSERT_EQ(Shown(), Names(c.model, std::string(c.avatar) + "_in_tank"));
        // Kept to show that the matching model is the same object and not a reloaded one with the
        // same name.
        eng::SceneObject* before = map->CarModel();
        if (c.userAvatar) {
            user().SetAvatarID(c.userAvatar);
        } else {
            user().SetAvatarID("");
        }
        logic = std::make_shared<HFL>();
        logic->OnRootLoaded("", 0);
        Names atEntrance;
        // The names are read when the home is allowed to show. No frame runs between this call and
        // the checks, so in the matching case the callback must come from inside OnPreShow.
        logic->OnPreShow([&] { atEntrance = Shown(); });
        EXPECT_EQ(atEntrance.first.empty(), c.destroyed);
        EXPECT_EQ(atEntrance.second.empty(), c.destroyed);
        // Names left empty could also mean that the callback did not run, so the map is asked
        // directly as well.
        if (c.destroyed) EXPECT_EQ(map->CarModel(), nullptr);
        if (!c.destroyed) EXPECT_EQ(map->CarModel(), before);
        logic->OnDestroy();
        // Puts the fixture's avatar back, as the next case may change it again.
        user().SetAvatarID("avatar_a");
    }
}

TEST_F(HomeShowroomTest, TheHomeShowsWhenTheCameraHasMovedToTheCar) {
    OwnCarA();
    ShowCar("skin_a", "avatar_a");
    // Sends the camera away from the car first; resting on the car already, it would leave the
    // home nothing to wait for.
    map->ChangeCameraFocusPos(IShowroom::CamFocusPos::Avatar, false, nullptr);
    th().StepFor(1.0);
    ASSERT_TRUE(Cam()->GetBool(HomeMap::STATE_AVATAR));
    logic->OnRootLoaded("", 0);
    fm().Open(Info(HFL::RES_ID, "ui_panel", logic));
    // Stops 0.15 s short of the camera's move, so a home that ignores the camera would be Ready by
    // now.
    th().StepFor(HomeTemplates::CAMERA_MOVE_SECONDS - 0.15);
    EXPECT_NE(StateOf(HFL::RES_ID), FS::Ready) << "the camera is still on its way";
    EXPECT_TRUE(StepUntil([&] { return StateOf(HFL::RES_ID) == FS::Ready; }));
    EXPECT_TRUE(Cam()->GetBool(HomeMap::STATE_CAR_MID));
    EXPECT_EQ(Shown(), Names("model_a", "avatar_a_in_tank"));
}

TEST_F(HomeShowroomTest, WithoutACurrentCarTheShownModelsStayAndTheCameraStillMoves) {
    // OwnCarA is not called, so there is no current car to compare with. The seated avatar_b
    // differs from the player's avatar_a on purpose: even so nothing is destroyed.
    ShowCar("skin_a", "avatar_b");
    map->ChangeCameraFocusPos(IShowroom::CamFocusPos::Avatar, true, nullptr);
    th().StepFor(0.5);
    logic->OnRootLoaded("", 0);
    int shown = 0;
    logic->OnPreShow([&] { ++shown; });
    EXPECT_EQ(Shown(), Names("model_a", "avatar_b_in_tank"));
    // No frame has run yet. The callback must wait for the camera, unlike in the test where it
    // already rests on the car.
    EXPECT_EQ(shown, 0);
    th().StepFor(1.0);
    // Exactly one call after the move, not one per frame spent at the target.
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Cam()->GetBool(HomeMap::STATE_CAR_MID));
    logic->OnDestroy();
}

TEST_F(HomeShowroomTest, AShowroomWhoseSceneIsNotInYetLetsTheHomeShow) {
    OwnCarA();
    // A fresh showroom whose scene has not come yet.
    auto fresh = std::make_unique<HomeMap>(nullptr, eng::RandomGenerator(5), &models);
    // The fixture's pointer is moved to the new map, because the old one is given up when SetMap
    // takes its replacement.
    map = fresh.get();
    gm().SceneMgr().SetMap(std::move(fresh));
    ASSERT_FALSE(map->IsSceneLoaded());
    logic->OnRootLoaded("", 0);
    int shown = 0;
    logic->OnPreShow([&] { ++shown; });
    // Longer than a full camera move, so both a home that never shows and one that answers twice
    // would be noticed.
    th().StepFor(HomeTemplates::CAMERA_MOVE_SECONDS + 1.0);
    EXPECT_EQ(shown, 1) << "no camera move to wait for";
    logic->OnDestroy();
}

TEST_F(HomeShowroomTest, OnlyADragBetweenAPressAndAReleaseOnTheCarAreaTurnsTheCar) {
    OwnCarA();
    OpenHome();
    // The car's yaw at the opening is not fixed, so turns are measured from here.
    const float start = CarYaw();
    eng::PointerEvent e;
    struct Step {
        const char* what;
        int press; // 1 press, -1 release, 0 none
        float dx;
        float turned; // total degrees from the start
    };
    // The expected turn is the running total at -0.6 degrees per unit: 50 gives -30, then -25
    // gives +15 back to -15. The press lasts from the second row until the release in the fourth,
    // and the drag of that row changes nothing.
    const Step steps[] = {
        {"a drag before any press", 0, 50.0f, 0.0f},
        {"a drag after the press", 1, 50.0f, -30.0f},
        {"a drag back", 0, -25.0f, -15.0f},
        {"a drag after the release", -1, 50.0f, -15.0f},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        // Press and release come before the drag of the same row, so the fourth row's drag already
        // finds the area released.
        if (st.press > 0) CarArea()->onPressDown.Invoke(e);
        if (st.press < 0) CarArea()->onPressUp.Invoke(e);
        Drag(st.dx);
        // Starting at 0, a turn of -30 may read as 330; 330 + 30 = 360, whose remainder is 0.
        EXPECT_NEAR(std::remainder(CarYaw() - start - st.turned, 360.0f), 0.0f, 1e-3f);
    }
    // Hidden, the home hears no drags even when pressed.
    CarArea()->onPressDown.Invoke(e);
    // The area is pressed at this point, so it is the hiding that has to stop the drag. The yaw
    // must stay at the -15 reached above.
    logic->OnTransitionOutBegin();
    Drag(50.0f);
    EXPECT_NEAR(std::remainder(CarYaw() - start + 15.0f, 360.0f), 0.0f, 1e-3f);
}

} // namespace
} // namespace skarn::test
