// Match loading: the view's screens and readiness, the player cards of both camps, flags and car pictures,
// the loading bars, the tutorial path and the fade-out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/core/sound/MusicMgr.h"
#include "framework/ui/frames/GUIFrameTransition.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/ui/MatchLoading.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/framework/core/support/FakeAssetSource.h"
#include "tests/framework/ui/images/ImgFakes.h"
#include "tests/game/ui/UiTestSupport.h"
#include "tests/support/uikit/gui/GuiKit.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {
namespace {

using View = BattleMatchLoadingView;
// Both ids come from the view, so the screens registered by the fixture are the ones the view asks
// for.
constexpr const char* MATCH = View::MATCH_LOADING;
constexpr const char* TUTORIAL = View::TUTORIAL_MATCH_LOADING;

// Stands in for the match data. Tests write the public fields directly, and later reads see the
// change because nothing is cached here. The defaults give two cards for camp 1 and three for camp
// 2.
class FakeMatch : public orn::Model, public IMatchLoadingModel {
public:
    std::string ID() const override { return "BattleModel"; }
    bool IsTutorialMap() const override { return tutorial; }
    // Any camp other than 1 gets camp2's count.
    std::int32_t GetCampIndexCount(std::int32_t camp) const override { return camp == 1 ? camp1 : camp2; }
    std::int32_t LocalPlayerCamp() const override { return localCamp; }
    std::optional<MatchLoadingUser> GetMatchAllianceByCampIndex(std::int32_t i) const override {
        return Find(allies, i);
    }
    std::optional<MatchLoadingUser> GetMatchEnemyByCampIndex(std::int32_t i) const override {
        return Find(enemies, i);
    }
    std::int32_t GetActorIdByCampAndCampIndex(std::int32_t camp, std::int32_t i) const override {
        // Gives each card its own key into pct as long as a camp has at most ten players: camp 2,
        // index 1 becomes 21, the key used by the bar test.
        return camp * 10 + i;
    }
    float LoadingPercentOf(std::int32_t actor) const override {
        auto it = pct.find(actor);
        // An actor without an entry counts as 0 percent, so tests only fill in the players they
        // care about.
        return it == pct.end() ? 0.0f : it->second;
    }
    float LocalPlayerLoadingPercent() const override {
        // Takes the local player to be index 0 of its camp, so local camp 1 reads actor 10.
        return LoadingPercentOf(GetActorIdByCampAndCampIndex(localCamp, 0));
    }
    static std::optional<MatchLoadingUser> Find(const std::map<int, MatchLoadingUser>& m, int i) {
        auto it = m.find(i);
        // An index without an entry gives no user at all, which is how a test gets an empty card.
        if (it == m.end()) return std::nullopt;
        return it->second;
    }
    bool tutorial = false;
    int camp1 = 2, camp2 = 3, localCamp = 1;
    std::map<int, MatchLoadingUser> allies, enemies;
    std::map<int, float> pct;
};

// Only records the calls in order and opens no frame, so a test can tell that the view passed its
// start and end on to the tutorial logic.
class FakeTutorialLogic : public orn::GUIFrameLogic, public ITutorialMatchLoading {
public:
    void StartLoading() override { calls.push_back("start"); }
    void EndLoading() override { calls.push_back("end"); }
    std::vector<std::string> calls;
};

class FakeTutorial : public orn::Controller, public ITutorialBridge {
public:
    std::string ID() const override { return "TutorialController"; }
    // Finished holds for the key fte_battle only; any other key reports false even when the flag
    // is set.
    bool IsTutorialFinished(const std::string& key) const override { return key == "fte_battle" && finished; }
    void ChooseAvatarForNewUser() override {}
    bool IsAllTutorialFinished() const override { return finished; }
    std::shared_ptr<orn::GUIFrameLogic> MakeTutorialMatchLoadingLogic() override {
        if (!givesLogic) return nullptr;
        // A new logic is made on each call and the last one is kept, so tests can read its calls
        // after the view has taken its own reference. A refused request leaves the previous one in
        // place.
        logic = std::make_shared<FakeTutorialLogic>();
        return logic;
    }
    bool finished = false;
    bool givesLogic = true;
    std::shared_ptr<FakeTutorialLogic> logic;
};

class FakeGC : public orn::Service, public IGarbageCollector {
public:
    std::string ID() const override { return "GCService"; }
    void GC() override {
        ++calls;
        // The probe runs inside the GC call, which lets a test capture what has already been torn
        // down at that very moment.
        if (probe) probe();
    }
    int calls = 0;
    std::function<void()> probe;
};

class MatchLoadingTest : public UiTest {
protected:
    MatchLoadingTest() {
        AddScreen(skarnkit::MatchLoadingScreen());
        AddScreen(skarnkit::FadeScreen(TUTORIAL));
        using W = TableBlobWriter;
        // Two countries: us leads to an image that loads, xx to one that is made to fail below.
        // This separates a failed load from an id that has no row.
        const std::string flags = W::fromSchema("country_code")
                                      .row({{"id", Str("us")}, {"icon", Str("flag_us")}})
                                      .row({{"id", Str("xx")}, {"icon", Str("flag_bad")}})
                                      .bytes();
        country_code::Reset(std::string_view(flags));
        const std::string paints =
            W::fromSchema("tank_paint").row({{"id", Str("p1")}, {"icon_large", Str("paint_l")}}).bytes();
        tank_paint::Reset(std::string_view(paints));
        imgs.AddImage("flag_us");
        imgs.AddImage("flag_bad");
        imgs.Fail("flag_bad", -3);
        imgs.AddImage("paint_l");
    }
    // The tables are global and would otherwise keep these rows for whichever test runs next in
    // the process.
    ~MatchLoadingTest() override {
        country_code::ResetForTest();
        tank_paint::ResetForTest();
    }
    FakeMatch& match() {
        // The model is added on first use, so a test that never calls match() runs without one.
        // The game manager owns it and match_ only points to it.
        if (!match_) match_ = gm().AddModel(std::make_unique<FakeMatch>());
        return *match_;
    }
    View* AddView() {
        // The manager owns the view; the returned pointer must not be used after RemoveView.
        View* v = gm().AddView(std::make_unique<View>());
        EXPECT_TRUE(th().StepUntil([v] { return v->IsReady(); }, 20));
        return v;
    }
    // Starts the loading screen and steps until its cards are built.
    View* Started() {
        View* v = AddView();
        v->StartLoading();
        EXPECT_TRUE(StepTo(MATCH, FS::Ready));
        th().Step();
        return v;
    }
    static std::string Name(const BattleReadyInfoItem& i) { return i.playerNameTxt->text(); }
    // Reads the image object's own flag, so a hidden parent does not count as hidden here.
    static bool Shown(orn::OrnImage* img) { return img->sceneObject()->activeSelf(); }

    orn::testing::FakeImgRes imgs;
    orn::testing::FakeAssetSource sounds; // outlives the application, which shuts the music down

private:
    FakeMatch* match_ = nullptr;
};

TEST_F(MatchLoadingTest, CardsOfBothCampsInCampIndexOrder) {
    // Camp 1's cards always come first, but who fills them depends on the local camp. With local
    // camp 1 they show the allies a0 and a1; with local camp 2 they show the enemies e0 and e1,
    // and the allies move to camp 2's three cards.
    struct Case {
        int localCamp;
        std::vector<std::string> names;
    } cases[] = {
        {1, {"a0", "a1", "e0", "e1", "e2"}},
        {2, {"e0", "e1", "a0", "a1", "a2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.localCamp);
        FakeMatch& m = match();
        m.localCamp = c.localCamp;
        // Three users on each side cover the larger camp whichever side fills it. The smaller camp
        // shows two, so a2 never appears in the first case.
        for (int i = 0; i < 3; ++i) {
            m.allies[i].Nick = "a" + std::to_string(i);
            m.enemies[i].Nick = "e" + std::to_string(i);
        }
        View* v = Started();
        auto* logic = v->MatchLoadingLogic();
        ASSERT_NE(logic, nullptr);
        const auto& items = logic->readyInfoItems();
        ASSERT_EQ(items.size(), 5u);
        eng::SceneObject* root = Root(MATCH);
        eng::Transform* con1 = ui::FindObj(root, "con_camp1")->transform();
        eng::Transform* con2 = ui::FindObj(root, "con_camp2")->transform();
        EXPECT_EQ(con1->childCount(), 2);
        EXPECT_EQ(con2->childCount(), 3);
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The list is flat, with camp 1's two cards ahead of camp 2's three: item 3 is camp 2,
            // index 1.
            const bool first = i < 2;
            EXPECT_EQ(items[i]->camp, first ? 1 : 2);
            EXPECT_EQ(items[i]->campIndex, static_cast<int>(first ? i : i - 2));
            EXPECT_EQ(items[i]->Root()->transform()->parent(), first ? con1 : con2);
            EXPECT_TRUE(items[i]->Root()->activeSelf());
            EXPECT_EQ(Name(*items[i]), c.names[i]);
        }
        // The next case adds a view that loads the same screen id, so this view and its frame have
        // to be gone first.
        gm().RemoveView(v);
        th().Step(2);
        EXPECT_EQ(Frame(MATCH), nullptr);
    }
}

TEST_F(MatchLoadingTest, FlagAndCarLoadOnceAndShowOnlyOnSuccess) {
    FakeMatch& m = match();
    m.camp1 = 3;
    m.camp2 = 1;
    // The fields are nick, portrait, tier frame, country and paint. The three allies cover
    // everything present, nothing set, and a flag that fails to load beside a paint id without a
    // table row.
    m.allies[0] = {"full", "pic0", "frame0", "us", "p1"};
    m.allies[1] = {"plain", "pic1", "", "", ""};
    m.allies[2] = {"bad flag", "", "", "xx", "no_paint"};
    View* v = Started();
    const auto& items = v->MatchLoadingLogic()->readyInfoItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_FALSE(Shown(items[0]->countryImg)) << "hidden until the load succeeds";
    // Image loads stay pending until answered, which is what lets the check above see the flag
    // still hidden. Three requests are expected: flag_us, paint_l and flag_bad.
    for (int i = 0; i < 3; ++i)
        imgs.Answer();
    // Besides settling the loads, these steps give the per-frame update many chances to ask again,
    // so the request counts below mean something.
    th().Step(30);
    EXPECT_TRUE(Shown(items[0]->countryImg));
    EXPECT_TRUE(Shown(items[0]->tankImg));
    EXPECT_FALSE(Shown(items[1]->countryImg));
    EXPECT_FALSE(Shown(items[1]->tankImg));
    EXPECT_FALSE(Shown(items[2]->countryImg));
    EXPECT_FALSE(Shown(items[2]->tankImg));
    // No enemy at camp index 0: empty card.
    EXPECT_EQ(Name(*items[3]), "");
    EXPECT_FALSE(Shown(items[3]->countryImg));
    // The per-frame update loads nothing after its first call.
    EXPECT_EQ(imgs.Requests("flag_us"), 1);
    EXPECT_EQ(imgs.Requests("paint_l"), 1);
    EXPECT_EQ(imgs.Requests("flag_bad"), 1);
    auto recording = [](const BattleReadyInfoItem& item) -> skarnkit::RecordingPortrait* {
        // A card's portrait list holds the real widget as well as the recording one, so the
        // recorder is picked out by type and not by position.
        for (IPlayerPortrait* pp : item.playerPortraits)
            if (auto* r = dynamic_cast<skarnkit::RecordingPortrait*>(pp)) return r;
        return nullptr;
    };
    auto* portrait = recording(*items[0]);
    ASSERT_NE(portrait, nullptr);
    // Exactly one entry: the portrait is set once, not again on each update.
    EXPECT_EQ(portrait->calls, (std::vector<std::pair<std::string, std::string>>{{"pic0", "frame0"}}));
    auto* empty = recording(*items[3]);
    ASSERT_NE(empty, nullptr);
    // A missing player still sets the portrait, with empty names, rather than leaving it
    // untouched.
    EXPECT_EQ(empty->calls, (std::vector<std::pair<std::string, std::string>>{{"", ""}}));
}

TEST_F(MatchLoadingTest, BarShowsTheRoundedUpClampedPercentage) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // Fractions round up, so 37.2 gives 38 and 99.01 already gives 100. NaN and negative values
    // give 0. 1e30 does not fit an int, so the clamp has to come before the conversion.
    const std::pair<float, int> cases[] = {{37.2f, 38},   {0.0f, 0},     {nan, 0},      {-5.0f, 0},
                                           {250.0f, 100}, {99.01f, 100}, {100.0f, 100}, {1e30f, 100}};
    for (const auto& [pct, bar] : cases)
        EXPECT_EQ(BattleReadyInfoItem::BarValue(pct), bar) << pct;

    match().pct[21] = 37.2f; // camp 2, index 1
    // The card has a progress bar and nothing else, so UpdateView also has to cope with the
    // missing name, flag, car and portrait parts.
    eng::SceneObject* card = eng::SceneObject::Create("card");
    auto* bar =
        eng::SceneObject::Create("progress_bar", card->transform())->AddComponent<orn::BlueProgressBar>();
    BattleReadyInfoItem item(card, 2, 1);
    item.UpdateView(); // one call: the bar's animation then settles
    th().Step(30);
    EXPECT_EQ(bar->curValue, 38);
    EXPECT_EQ(bar->maxValue, 100);
    EXPECT_TRUE(item.viewInited);
    item.Release();
    th().Step();
    // Release takes the card object with it; the item itself outlives it and then reports no root.
    EXPECT_EQ(item.Root(), nullptr);
}

TEST_F(MatchLoadingTest, TutorialScreenOnlyWhenTheTutorialMatchIsNotFinished) {
    // Without a tutorial controller the view asks for the normal screen alone, which is what the
    // first block checks.
    match();
    {
        View* v = AddView();
        EXPECT_FALSE(v->NeedTutorialAsset());
        EXPECT_EQ(Frame(TUTORIAL), nullptr);
        EXPECT_EQ(StateOf(MATCH), FS::Loaded) << "loaded without showing";
        gm().RemoveView(v);
        th().Step(2);
    }
    auto* tut = gm().AddController(std::make_unique<FakeTutorial>());
    match().tutorial = true;
    // Added directly and not through AddView, so that NeedTutorialAsset is checked before any step
    // has let the screens load.
    View* v = gm().AddView(std::make_unique<View>());
    EXPECT_TRUE(v->NeedTutorialAsset());
    ASSERT_TRUE(th().StepUntil([v] { return v->IsReady(); }, 20));
    EXPECT_NE(Frame(TUTORIAL), nullptr);
    v->StartLoading();
    // Gives the normal screen time to open if it had been started as well.
    th().Step(5);
    EXPECT_EQ(tut->logic->calls, std::vector<std::string>{"start"});
    EXPECT_EQ(StateOf(MATCH), FS::Loaded) << "the normal screen stays loaded and hidden";
    // Like the start, the end reaches the tutorial logic within the call itself; no step is needed
    // before the check.
    v->EndLoading();
    EXPECT_EQ(tut->logic->calls, (std::vector<std::string>{"start", "end"}));
}

// The view waits for the screens it asked for while they load; one it did not ask for (the bridge gave no
// tutorial logic) is not waited for, and one that fails is logged once and counts as done.
TEST_F(MatchLoadingTest, IsReadyWaitsOnlyForAskedScreensThatHaveNotFailed) {
    // Each case sets what the bridge gives and which asset fails, then says whether the tutorial
    // frame should exist. A failed match screen must not take the tutorial screen down with it.
    struct Case {
        const char* name;
        bool givesLogic;
        const char* failing; // asset failing to load, or null
        bool tutorialFrame;
    } cases[] = {
        {"all load", true, nullptr, true},
        {"no tutorial logic", false, nullptr, false},
        {"tutorial screen fails", true, TUTORIAL, false},
        {"match screen fails", true, MATCH, true},
    };
    match();
    auto* tut = gm().AddController(std::make_unique<FakeTutorial>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tut->givesLogic = c.givesLogic;
        // Must be set before the view is added, because adding it starts the loads.
        if (c.failing) res().Fail(std::string(c.failing) + ".prefab", -3);
        View* v = gm().AddView(std::make_unique<View>());
        EXPECT_FALSE(v->IsReady()) << "the screens are still loading";
        ASSERT_TRUE(th().StepUntil([v] { return v->IsReady(); }, 20));
        // Asks again after the view is ready, so a failure that was reported on each query would
        // show up in the count below.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(v->IsReady());
        EXPECT_EQ(Frame(TUTORIAL) != nullptr, c.tutorialFrame);
        int logged = 0;
        for (const auto& l : th().Lines(eng::LogKind::Error))
            logged += l.find("match loading screen failed to load, going on without it") != std::string::npos;
        EXPECT_EQ(logged, c.failing ? 1 : 0) << "a failure is logged once";
        v->StartLoading(); // goes on with what it has
        v->EndLoading();
        gm().RemoveView(v);
        ASSERT_TRUE(
            th().StepUntil([&] { return Frame(MATCH) == nullptr && Frame(TUTORIAL) == nullptr; }, 30));
        th().Step(2); // the registry lets the removed ids go
        // Without this the tutorial failure would carry over into the last case, which expects
        // that screen to load. The log lines are cleared so that each case counts only its own
        // errors.
        res().ClearFailures();
        th().ClearLines();
    }
}

// An end during the screen's transition in is carried out once it is shown: cards, fade-out, close.
TEST_F(MatchLoadingTest, EndDuringTheTransitionInFadesOutAndClosesOnceShown) {
    uikit::Tpl screen = skarnkit::MatchLoadingScreen();
    // The transition keeps the frame in TransitionIn until the test ends it by hand, which opens
    // the window for an early EndLoading.
    screen.With([](eng::SceneObject& root) { root.AddComponent<orn::GUIFrameTransition>(); });
    AddScreen(screen);
    match().camp1 = 1;
    match().camp2 = 1;
    View* v = AddView();
    v->StartLoading();
    ASSERT_TRUE(StepTo(MATCH, FS::TransitionIn));
    v->EndLoading();
    EXPECT_TRUE(v->MatchLoadingLogic()->IsEndPending());
    // Long enough for a fade-out and close to have happened if the end had been acted on at once.
    th().Step(30);
    EXPECT_EQ(StateOf(MATCH), FS::TransitionIn);
    Root(MATCH)->GetComponent<orn::GUIFrameTransition>()->OnTransitionInEnd();
    ASSERT_TRUE(StepTo(MATCH, FS::Ready, 2));
    // One card for each camp: the cards are built although the end was already pending when the
    // screen became Ready.
    EXPECT_EQ(v->MatchLoadingLogic()->readyInfoItems().size(), 2u);
    ASSERT_TRUE(StepTo(MATCH, FS::TransitionOut, 15)) << "the fade-out ends in a close that is taken";
    EXPECT_NEAR(Root(MATCH)->GetComponent<eng::CanvasGroup>()->alpha, 0.0f, 0.01f);
    Root(MATCH)->GetComponent<orn::GUIFrameTransition>()->OnTransitionOutEnd();
    // The frame disappears altogether after the way out, where the plain loading frame in its own
    // test only reaches Hide.
    EXPECT_TRUE(th().StepUntil([&] { return Frame(MATCH) == nullptr; }, 5));
    EXPECT_FALSE(Warned("frame is not ready,u should not close:" + std::string(MATCH)));
}

TEST_F(MatchLoadingTest, StartCollectsBeforeGcAndEndFadesClosesAndDestroys) {
    match();
    auto* gc = gm().AddService(std::make_unique<FakeGC>());
    AddScreen(guikit::FullScreen("ui_other"));
    // Gives the collection in StartLoading a frame to remove, so that the probe has something to
    // observe.
    fm().Open(Info("ui_other", "ui_foreground"));
    sounds.AddClip("bgm_lobby.mp3", 30.0f);
    orn::MusicMgr& music = gm().MusicMgr();
    music.SetAssetSource(&sounds);
    music.Play("bgm_lobby.mp3", 1.0f, true);
    // The music has to be playing first, or finding it stopped at the GC would prove nothing.
    ASSERT_TRUE(th().StepUntil([&] { return music.IsPlaying(); }, 5));
    View* v = AddView();
    bool otherGoneAtGc = false, musicStoppedAtGc = false;
    // Runs at both collections. EndLoading makes it write the two flags again, so they are checked
    // before that call.
    gc->probe = [&] {
        otherGoneAtGc = Frame("ui_other") == nullptr;
        musicStoppedAtGc = !music.IsPlaying();
    };
    v->StartLoading();
    // Checked without a step in between: the collection happens inside StartLoading and is not
    // left to a later frame.
    EXPECT_EQ(gc->calls, 1);
    EXPECT_TRUE(otherGoneAtGc) << "frames are collected before the GC";
    EXPECT_TRUE(musicStoppedAtGc);
    EXPECT_TRUE(music.IsRegister("bgm_lobby.mp3")) << "stopped without unregistering";
    ASSERT_TRUE(StepTo(MATCH, FS::Ready));
    // This screen is already opaque when it reaches Ready, so there is no fade-in to wait for.
    EXPECT_FLOAT_EQ(Root(MATCH)->GetComponent<eng::CanvasGroup>()->alpha, 1.0f);

    v->EndLoading();
    // The second collection also happens inside the call, while the screen is still fully visible
    // and before its fade-out has run.
    EXPECT_EQ(gc->calls, 2);
    // Half transparent after three steps puts this fade-out at about six steps, or 0.1 s, much
    // shorter than the plain loading frame's. The limit of 10 below covers the rest and the
    // destruction.
    th().Step(3);
    EXPECT_NEAR(Root(MATCH)->GetComponent<eng::CanvasGroup>()->alpha, 0.5f, 0.1f);
    EXPECT_EQ(StateOf(MATCH), FS::Ready);
    EXPECT_TRUE(th().StepUntil([&] { return Frame(MATCH) == nullptr; }, 10));
}

TEST_F(MatchLoadingTest, WithoutMatchModelNoCardsAndOneError) {
    // match() is deliberately not called here, so no model is registered.
    View* v = AddView();
    v->StartLoading();
    ASSERT_TRUE(StepTo(MATCH, FS::Ready));
    // Several updates pass, so an error logged on each of them would push the count above one.
    th().Step(3);
    EXPECT_TRUE(v->MatchLoadingLogic()->readyInfoItems().empty());
    int errors = 0;
    for (const auto& l : th().Lines(eng::LogKind::Error))
        errors += l.find("no match loading model") != std::string::npos;
    EXPECT_EQ(errors, 1);
}

TEST_F(MatchLoadingTest, RemovedViewDestroysBothScreens) {
    match();
    // The match is not a tutorial map here, yet the tutorial screen is loaded: an unfinished
    // tutorial is enough for the view to ask for it.
    gm().AddController(std::make_unique<FakeTutorial>());
    View* v = AddView();
    ASSERT_NE(Frame(TUTORIAL), nullptr);
    // StartLoading was never called, so both frames are destroyed straight from their loaded
    // state.
    gm().RemoveView(v);
    EXPECT_TRUE(th().StepUntil([&] { return Frame(MATCH) == nullptr && Frame(TUTORIAL) == nullptr; }, 10));
}

} // namespace
} // namespace skarn::test
