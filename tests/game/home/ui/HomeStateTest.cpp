// The home state over the kit's screens: the preload's order and deadlines, the three ways in, leaving, and
// the level-up toast.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/screens/CommonToast.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/economy/EconomyController.h"
#include "game/garage/ui/SequenceImageController.h"
#include "game/home/HomeOpMgr.h"
#include "game/home/ui/HomeMap.h"
#include "game/home/ui/HomeState.h"
#include "game/home/ui/HomeTemplates.h"
#include "game/home/ui/HomeView.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/ui/RoomTemplates.h"
#include "game/rooms/ui/RoomView.h"
#include "game/social/settings/ui/SettingsTemplates.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/game/home/ui/TopBarFixture.h"
#include "tests/support/uikit/gui/CommonKit.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {
namespace {

using GGE = orn::GameGeneralEvents;

// Stands in for the tutorials, and its answers hang on avatarDone. With it true the home sees a
// player who is past every tutorial; with it false, one who has yet to choose an avatar. It starts
// true, so a test that says nothing about tutorials takes the ordinary way in.
class RecordingTutorial : public orn::Controller, public ITutorialBridge {
public:
    std::string ID() const override { return "TutorialController"; }
    // Every key but "fte_avatar" counts as finished whatever the flag says, so a new player here
    // differs by the avatar step alone.
    bool IsTutorialFinished(const std::string& key) const override {
        return key != "fte_avatar" || avatarDone;
    }
    bool IsAllTutorialFinished() const override { return avatarDone; }
    std::shared_ptr<orn::GUIFrameLogic> MakeTutorialMatchLoadingLogic() override { return nullptr; }
    // Only counts the call: no screen opens, and avatarDone stays as the test set it.
    void ChooseAvatarForNewUser() override { ++avatarChoices; }
    bool avatarDone = true;
    int avatarChoices = 0;
};

// Counts collections, which lets the tests pin when the state asks for one: 1 while the scene is
// awaited, 3 once the home is active, 4 after leaving.
class CountingGC : public orn::Service, public IGarbageCollector {
public:
    std::string ID() const override { return "GCService"; }
    void GC() override { ++runs; }
    int runs = 0;
};

using CameraCalls = std::vector<std::pair<IShowroom::CamFocusPos, bool>>;

// The kit has no showroom scene: camera moves are recorded and arrive at once.
class KitMap : public HomeMap {
public:
    // The list is shared with the fixture because the state drops its map on leaving, while the
    // recorded moves must stay readable.
    explicit KitMap(std::shared_ptr<CameraCalls> calls) : calls_(std::move(calls)) {}
    void ChangeCameraFocusPos(CamFocusPos pos, bool instant, std::function<void()> cb) override {
        // Recorded before the callback runs, so a move made by the callback lands after this one.
        calls_->emplace_back(pos, instant);
        if (cb) cb();
    }

private:
    std::shared_ptr<CameraCalls> calls_;
};

// Somewhere to go: making it active is how the tests leave HomeState.
class OtherState : public orn::State {
public:
    std::string ID() const override { return "OtherState"; }
};

constexpr const char* LOBBY_HOME = RoomView::HOME_ROOM_FRAME_ID;
constexpr const char* LOBBY_MATCH = RoomView::MATCH_ROOM_FRAME_ID;
constexpr const char* FLY = SequenceImageController::RES_ID;

// Adds the home state to the top bar fixture. A test starts an entry with EnterHome or Preload,
// lets the scene arrive by hand and steps frames. It then judges by the records kept here: every
// frame state change, the first appearance of each frame, and the camera moves.
class HomeStateTest : public TopBarTest {
protected:
    HomeStateTest() {
        Screen("ui_invite_room_dialogue.prefab", RoomTemplates::InviteRoomDialogue());
        Screen("ui_user_setting.prefab", SettingsTemplates::Panel());
        Screen(HomeTemplates::SEQUENCE_IMAGE, HomeTemplates::SequenceImage());
        Screen(HomeTemplates::SEQ_IMG_ITEM, HomeTemplates::SeqImgItemTpl());
        // These panels matter only as frames that load, so a bare root is enough.
        for (const char* id : {"ui_friends", "ui_leaderboard", "ui_achievement"}) {
            const uikit::Tpl t = uikit::Tpl(id).Root();
            store_->Add(t);
            res_->AddAsset(t.assetName(), store_->bundle());
        }
        for (const uikit::Tpl& t : {skarnkit::CommonDialog(), guikit::ToastScreen(), guikit::ToastItem()}) {
            store_->Add(t);
            res_->AddAsset(t.assetName(), store_->bundle());
        }
        // Names count from 0, so the last number is GOLD_SEQ_IMG_NUM - 1. Taking the bound from
        // the controller keeps the fakes in step with the number it declares.
        for (int i = 0; i < SequenceImageController::GOLD_SEQ_IMG_NUM; ++i)
            imgs.AddImage("rotation_coin_" + std::to_string(i) + ".png", "seq");
        for (int i = 0; i < SequenceImageController::DIAMOND_SEQ_IMG_NUM; ++i)
            imgs.AddImage("rotation_diamond_" + std::to_string(i) + ".png", "seq");
        hooks.loc.texts["ID_COMMON_NETWORK_ERROR_TITLE"] = "network error";
        hooks.loc.texts["ID_COMMON_NETWORK_ERROR_TEXT_FORMAT"] = "code {0}";
        hooks.loc.texts["ID_COMMON_RETRY"] = "retry";
        // Ownership goes to the manager with the unique_ptr; the pointers kept here only steer and
        // check the objects.
        gc = gm().AddService(std::make_unique<CountingGC>());
        tutorial = gm().AddController(std::make_unique<RecordingTutorial>());
        gm().AddController(std::make_unique<EconomyController>());
        table = gm().AddModel(std::make_unique<CounterpartTableModel>());
        rooms = gm().AddController(std::make_unique<RoomController>());
        gm().AddController(std::make_unique<SequenceImageController>());
        homeView = gm().AddView(std::make_unique<HomeView>());
        roomView = gm().AddView(std::make_unique<RoomView>());
        gm().AddState(std::make_unique<OtherState>());
        // The state takes a factory and not a map, since leaving drops the map and the next entry
        // needs another. The capture copies the shared_ptr, so each KitMap writes to the same
        // list.
        home =
            gm().AddState(std::make_unique<HomeState>([c = camera] { return std::make_unique<KitMap>(c); }));
        OnState([this](const orn::GUIFrameInfoPtr& info, FS s) {
            if (info == nullptr) return;
            events.push_back({info->ID, s});
            // Keeps first appearances only: changes of A, B, A give A, B. Later transitions
            // therefore cannot disturb the load order.
            if (std::find(seen.begin(), seen.end(), info->ID) == seen.end()) seen.push_back(info->ID);
            // Counts the home frames that exist but lack their root at this moment. Two loading
            // side by side would raise maxLoading to 2, and it never falls again within a test.
            int loading = 0;
            for (const char* id : HomeView::FRAME_ID_LIST) {
                orn::GUIFrame* f = fm().GetFrame(id);
                loading += f != nullptr && !f->IsRootLoaded();
            }
            maxLoading = std::max(maxLoading, loading);
        });
    }

    // A screen needs both halves: its builder in the store, and its asset name tied to the store's
    // bundle in the resources.
    void Screen(const char* asset, eng::TemplateBuilder b) {
        store_->Add(asset, std::move(b));
        res_->AddAsset(asset, store_->bundle());
    }
    // The showroom scene arrives (the kit has no scene of its own).
    void SceneArrives() {
        // Does nothing while no map is installed, so it has to come after EnterHome or Preload.
        if (HomeMap* m = home->Map()) m->SetIsSceneLoaded(true);
    }
    bool Active() { return gm().GetActiveState().ID() == "HomeState"; }
    void EnterUntilActive() {
        home->EnterHome();
        SceneArrives();
        ASSERT_TRUE(StepUntil([&] { return Active(); })) << "home never active";
    }
    // The ids that reached `state`, in order.
    std::vector<std::string> Reached(FS state) {
        // An id appears once for each time it reached the state, so a screen that opened twice
        // shows up twice.
        std::vector<std::string> out;
        for (const auto& [id, s] : events)
            if (s == state) out.push_back(id);
        return out;
    }
    bool Opened(const std::string& id) {
        // TransitionIn stands for opening; a frame that has merely been loaded is not meant to
        // count.
        const std::vector<std::string> r = Reached(FS::TransitionIn);
        return std::find(r.begin(), r.end(), id) != r.end();
    }
    orn::GUIFrame* Frame(const std::string& id) { return fm().GetFrame(id); }
    // One event speaks for the room handlers: above zero they are registered, at zero they are
    // gone.
    std::size_t RoomHandlers() { return gm().EventMgr().HandlerCount(GGE::ROOM_DESTROY); }

    struct Change {
        std::string id;
        FS state;
    };
    std::vector<Change> events;
    std::shared_ptr<CameraCalls> camera = std::make_shared<CameraCalls>();
    std::vector<std::string> seen;
    int maxLoading = 0;
    CountingGC* gc = nullptr;
    RecordingTutorial* tutorial = nullptr;
    CounterpartTableModel* table = nullptr;
    RoomController* rooms = nullptr;
    HomeView* homeView = nullptr;
    RoomView* roomView = nullptr;
    HomeState* home = nullptr;
};

TEST_F(HomeStateTest, EntryInstallsTheMapThenLoadsOneFrameAtATimeThenOpensTheBarAndTheHome) {
    home->EnterHome();
    // The map comes first; no screen is asked for before its scene has loaded.
    ASSERT_NE(home->Map(), nullptr);
    // Three frames give a load that did not wait for the scene time to show up in seen.
    th().Step(3);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(gc->runs, 1);
    SceneArrives();
    int flyDone = -1;
    int activeAt = -1;
    home->AddStartListener([&](orn::State&) { activeAt = eng::Time::frameCount(); });
    ASSERT_TRUE(StepUntil([&] {
        auto* seq = gm().GetController<SequenceImageController>();
        // The check for a negative value keeps the first frame on which the preload reads as
        // finished; later steps must not move it.
        if (flyDone < 0 && seq->IsPreloadFinished()) flyDone = eng::Time::frameCount();
        return Active();
    }));
    std::vector<std::string> order(HomeView::FRAME_ID_LIST.begin(), HomeView::FRAME_ID_LIST.end());
    for (const char* id : {LOBBY_HOME, LOBBY_MATCH, FLY})
        order.push_back(id);
    // Other frames may turn up in seen, so ids outside the expected order are dropped. A missing
    // frame still fails the comparison, because the lists then differ.
    std::vector<std::string> loaded;
    for (const std::string& id : seen)
        if (std::find(order.begin(), order.end(), id) != order.end()) loaded.push_back(id);
    EXPECT_EQ(loaded, order);
    // Exactly 1 also proves that the handler caught a frame in the middle of loading; 0 would mean
    // it had observed nothing.
    EXPECT_EQ(maxLoading, 1);
    EXPECT_TRUE(Opened(FLY));
    // A value of -1 would mean the finish was never seen, and the differences below would say
    // nothing.
    ASSERT_GE(flyDone, 0);
    // Activation follows two or three frames later: with the finish at frame 100, 102 and 103 pass
    // while 101 and 104 fail.
    EXPECT_LE(activeAt - flyDone, 3);
    EXPECT_GE(activeAt - flyDone, 2);
    EXPECT_EQ(gc->runs, 3);
    EXPECT_NE(home->OpMgr(), nullptr);
    EXPECT_TRUE(home->Running());
    EXPECT_GT(RoomHandlers(), 0u);
    // The bar and the home open at the end of the activation frame, the bar first.
    EXPECT_FALSE(Opened("ui_home"));
    th().Step();
    const std::vector<std::string> opened = Reached(FS::TransitionIn);
    // Both iterators point into the same list, so the smaller one is the screen that opened
    // earlier.
    const auto bar = std::find(opened.begin(), opened.end(), "ui_top_bar");
    const auto homeAt = std::find(opened.begin(), opened.end(), "ui_home");
    ASSERT_NE(bar, opened.end());
    ASSERT_NE(homeAt, opened.end());
    EXPECT_LT(bar, homeAt);
    // Only the kit's: the showroom has no resource manager here, and no publisher SDK.
    EXPECT_EQ(th().CountLines(eng::LogKind::Error), 2);
}

// Each case runs preload, activation and leaving on the same state object, so the cases also check
// that nothing carries over from one to the next.
TEST_F(HomeStateTest, ActivationChoosesTheAvatarTheLobbyOrTheHome) {
    struct Case {
        const char* name;
        bool avatarDone;
        bool toMatch;
        const char* matchType;
        std::vector<std::string> opens;
    };
    // The opened screens are compared as a whole list: their order counts, and an empty list means
    // that nothing may open.
    const Case cases[] = {
        {"new player", false, false, "", {}},
        {"again, rank", true, true, "rank", {LOBBY_MATCH}},
        {"again, quick", true, true, "quick", {LOBBY_HOME}},
        {"again, room", true, true, "room", {LOBBY_HOME}},
        {"again, other", true, true, "practice", {}},
        {"home", true, false, "", {"ui_top_bar", "ui_home"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tutorial->avatarDone = c.avatarDone;
        tutorial->avatarChoices = 0;
        table->SetMatchType(c.matchType);
        bool preloaded = false;
        // Preload and activation run apart here, so that the enter-to-match flag can be set and
        // the preload's own events discarded between them.
        home->Preload([&](orn::State*, bool ok) { preloaded = ok; });
        SceneArrives();
        ASSERT_TRUE(StepUntil([&] { return preloaded; }));
        events.clear();
        home->SetEnterToMatch(c.toMatch);
        gm().SetActiveState("HomeState");
        // A full second also gives a screen that should stay closed the time to betray itself.
        th().StepFor(1.0);
        std::vector<std::string> opened;
        // The home screen's own calls fail here (no server): their retry dialog is not the state's.
        for (const std::string& id : Reached(FS::TransitionIn))
            if (id != FLY && id != "ui_common_dialog") opened.push_back(id);
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(tutorial->avatarChoices, c.avatarDone ? 0 : 1);
        // The first move since the last clear must be an instant one to the avatar. The empty
        // check comes first because front() on an empty vector is undefined.
        const bool jumped = !camera->empty() && camera->front().first == IShowroom::CamFocusPos::Avatar &&
                            camera->front().second;
        EXPECT_EQ(jumped, !c.avatarDone);
        // Otherwise the new player's jump would stay at the front of the list and be found again
        // in the following cases.
        camera->clear();
        gm().SetActiveState("OtherState");
        // Leaving must reset the flag, or the next plain entry would be taken for a return to a
        // match.
        EXPECT_FALSE(home->EnterToMatch);
        th().Step(2);
    }
}

TEST_F(HomeStateTest, LeavingDropsScreensHandlersMapAndInputAndTheNextEntryLoadsAgain) {
    EnterUntilActive();
    th().Step();
    gm().SetActiveState("OtherState");
    // Three collections belong to the entry and the fourth to leaving. The map, the operations and
    // the handlers must also be gone before any further frame runs.
    EXPECT_EQ(gc->runs, 4);
    EXPECT_EQ(home->Map(), nullptr);
    EXPECT_EQ(home->OpMgr(), nullptr);
    EXPECT_EQ(RoomHandlers(), 0u);
    EXPECT_FALSE(home->Running());
    // Frames get two steps to disappear, unlike the map and the handlers above.
    th().Step(2);
    for (const char* id : HomeView::FRAME_ID_LIST)
        EXPECT_EQ(Frame(id), nullptr) << id;
    for (const char* id : {LOBBY_HOME, LOBBY_MATCH})
        EXPECT_EQ(Frame(id), nullptr) << id;
    // Without this the ids of the first entry would satisfy the loop below even if nothing were
    // loaded again.
    seen.clear();
    EnterUntilActive();
    for (const char* id : HomeView::FRAME_ID_LIST)
        EXPECT_NE(std::find(seen.begin(), seen.end(), id), seen.end()) << id;
}

TEST_F(HomeStateTest, LeavingBeforeTheModulesStartRegistersAndOpensNothing) {
    bool preloaded = false;
    home->Preload([&](orn::State*, bool ok) { preloaded = ok; });
    SceneArrives();
    ASSERT_TRUE(StepUntil([&] { return preloaded; }));
    // A fresh map whose scene is not there yet: activation waits a frame before its main step.
    gm().SceneMgr().SetMap(std::make_unique<HomeMap>());
    events.clear();
    // No step separates the two switches, so the work that activation put off is still pending
    // when the state is left. The steps that follow would let it run if it had not been dropped.
    gm().SetActiveState("HomeState");
    gm().SetActiveState("OtherState");
    th().Step(3);
    EXPECT_EQ(RoomHandlers(), 0u);
    EXPECT_TRUE(Reached(FS::TransitionIn).empty());
    EXPECT_EQ(tutorial->avatarChoices, 0);
}

TEST_F(HomeStateTest, ALevelUpWhileLoadedToastsOnceAndClearsTheRecord) {
    EnterUntilActive();
    proto::UserLevelUp up;
    up.set_level(7);
    eco->SetLevelUpData(up);
    // Checked before any step: the record must already be cleared when SetLevelUpData returns.
    EXPECT_FALSE(eco->LevelUpData().has_value());
    ASSERT_TRUE(StepUntil([&] {
        orn::GUIFrame* f = Frame(orn::CommonToastLogic::RES_ID);
        return f != nullptr && f->Root() != nullptr;
    }));
    th().StepFor(1.0);
    // Counts matching texts instead of looking for one, so a doubled toast would give 2 and fail.
    int shown = 0;
    for (eng::Text* t :
         Frame(orn::CommonToastLogic::RES_ID)->Root()->GetComponentsInChildren<eng::Text>(true))
        shown += std::string(t->text()) == "level Up 7";
    EXPECT_EQ(shown, 1);
}

// Both cases block one part of the preload, outlast its deadline, then unblock it and confirm the
// dialog.
TEST_F(HomeStateTest, AStuckPartTimesOutWithTheRetryDialogWhoseRetryFinishesTheEntry) {
    struct Case {
        const char* name;
        const char* part;
        bool failFrame;
    };
    for (const Case& c : {Case{"a frame whose load fails", "home frames", true},
                          Case{"a scene without its root", "scene", false}}) {
        SCOPED_TRACE(c.name);
        if (c.failFrame) res_->Fail("ui_friends.prefab", -3);
        // The timeout line of the first case would otherwise fail the 29-second check of the
        // second.
        th().ClearLines();
        home->EnterHome();
        // With the scene in place only the failed frame can hold up the preload; in the other case
        // the absent scene is itself the blockage.
        if (c.failFrame) SceneArrives();
        // Silence at 29 seconds and the error by 31 place the deadline between the two.
        th().StepFor(29.0);
        EXPECT_FALSE(th().HasLine(eng::LogKind::Error, "HomeState preload timeout:"));
        th().StepFor(2.0);
        EXPECT_TRUE(th().HasLine(eng::LogKind::Error, std::string("HomeState preload timeout: ") + c.part));
        ASSERT_TRUE(StepUntil([&] { return StateOf("ui_common_dialog") == FS::Ready; }));
        EXPECT_FALSE(Active());
        // Lifted before the click, since the retry has to load the very frame that failed.
        res_->ClearFailures();
        const HomeMap* waited = home->Map();
        orn::GUIFrame* dialog = Frame("ui_common_dialog");
        ui::FindComp<eng::Button>(dialog->Root(), "BottomButtons/Confirm")->onClick.Invoke();
        EXPECT_EQ(home->Map(), waited) << "the retry asks the showroom it has";
        if (!c.failFrame) SceneArrives();
        ASSERT_TRUE(StepUntil([&] { return Active(); }));
        EXPECT_TRUE(homeView->IsReady());
        // Leaving and two steps clear the frames, so the next case starts a full entry.
        gm().SetActiveState("OtherState");
        th().Step(2);
    }
}

TEST_F(HomeStateTest, AFrameThatAlreadyExistsWithItsRootCountsAsLoaded) {
    // Loaded ahead of the entry, so the preload meets a frame that already has its root.
    homeView->LoadFrame("ui_leaderboard", nullptr);
    ASSERT_TRUE(
        StepUntil([&] { return Frame("ui_leaderboard") && Frame("ui_leaderboard")->IsRootLoaded(); }));
    EnterUntilActive();
    EXPECT_TRUE(homeView->IsReady());
    // No such warning means the preload took the frame as it stood instead of asking for it again.
    EXPECT_FALSE(th().HasLine(eng::LogKind::Warning, "load exist frame:"));
}

} // namespace
} // namespace skarn::test
