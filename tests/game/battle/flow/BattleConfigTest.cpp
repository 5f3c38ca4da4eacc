// The battle configuration asset and the stage reconnection overlay.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/AppFactory.h"
#include "framework/core/app/AppSlots.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/events/EventMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/flow/BattleConfMgr.h"
#include "game/battle/flow/BattleStageReconnController.h"
#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/game/battle/flow/StageKit.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn {
namespace {

using test::KitFactory;
using test::KitHandle;
using test::KitRes;

// Starts the application on a factory that fills in `res`, which nothing else in the fixture
// assigns, so each load request lands in `res->asked` and waits there until the test answers it.
// The app is up before a test body builds its manager and is destroyed after that manager has left
// scope.
class BattleConfMgrTest : public orn::testing::CoreFixture {
protected:
    BattleConfMgrTest() {
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<KitFactory>(res);
        orn::App::Start(std::move(conf));
    }
    ~BattleConfMgrTest() override { orn::App::Destroy(); }
    // Plays the resource system's part by completing the one outstanding request. The manager must
    // already have been constructed, since that is when it asks, and `asked` must hold exactly one
    // entry. Answering doesn't remove the entry, so a test that builds a second manager clears the
    // list first. Each call also replaces `handle`, so the reference count of an earlier answer
    // has to be checked before the next one.
    void Answer(eng::Object* asset, int err) {
        ASSERT_EQ(res->asked.size(), 1u);
        EXPECT_EQ(res->asked[0].first, "battle_curves.asset");
        handle = std::make_unique<KitHandle>("battle_curves.asset", asset);
        // A failed load delivers a null handle along with the error code, so the callback can't
        // rely on having a handle to release.
        res->asked[0].second("battle_curves.asset", err == 0 ? handle.get() : nullptr, err);
    }
    KitRes* res = nullptr;
    std::unique_ptr<KitHandle> handle;
};

TEST_F(BattleConfMgrTest, ALoadedCurveAssetMakesItReadyUntilDestroy) {
    eng::CurveAsset asset;
    // The decoy curve comes first so that picking the first entry instead of searching by name
    // would be noticed: it would evaluate to 9 at 0.5, while the line from 0 to 2 gives 1.
    asset.curves.emplace_back("Other", eng::AnimationCurve::Constant(0, 1, 9));
    asset.curves.emplace_back("DeadBlur", eng::AnimationCurve::Linear(0, 0, 1, 2));
    BattleConfMgr mgr;
    EXPECT_FALSE(mgr.IsReady());
    Answer(&asset, 0);
    EXPECT_TRUE(mgr.IsReady());
    EXPECT_EQ(handle->refs, 1);
    ASSERT_NE(mgr.DeadBlurCurve(), nullptr);
    EXPECT_FLOAT_EQ(mgr.DeadBlurCurve()->Evaluate(0.5f), 1.0f);
    // Destroy gives back the single reference taken on success and clears the curves, so readiness
    // drops at once and not only when the object dies.
    mgr.Destroy();
    EXPECT_FALSE(mgr.IsReady());
    EXPECT_EQ(handle->refs, 0);
    EXPECT_EQ(mgr.BattleCurves(), nullptr);
    mgr.Destroy(); // twice: nothing more to release
    EXPECT_EQ(handle->refs, 0);
}

// Three ways to stay unready: the load fails, the asset has another type, or the curve asset lacks
// the entry named DeadBlur. Each block scopes its manager, so its destructor runs before the next
// request is made.
TEST_F(BattleConfMgrTest, FailuresAndForeignAssetsNeverBecomeReady) {
    {
        BattleConfMgr mgr;
        Answer(nullptr, -2);
        EXPECT_FALSE(mgr.IsReady());
        EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "load asset failed: battle_curves.asset"));
    }
    res->asked.clear();
    {
        // The asset is declared before the manager and so outlives it, and `handle` belongs to the
        // fixture, which lets the count be read after the block has closed.
        eng::TextAsset other("text", "x");
        BattleConfMgr mgr;
        Answer(&other, 0);
        EXPECT_FALSE(mgr.IsReady());
        EXPECT_EQ(handle->refs, 1) << "the reference is held all the same";
    }
    EXPECT_EQ(handle->refs, 0) << "released with the manager";
    res->asked.clear();
    {
        eng::CurveAsset noBlur;
        noBlur.curves.emplace_back("Other", eng::AnimationCurve::Constant(0, 1, 9));
        BattleConfMgr mgr;
        Answer(&noBlur, 0);
        EXPECT_FALSE(mgr.IsReady());
    }
}

// Covers both ways a manager can stop caring before its load completes: destruction of the object
// and an explicit Destroy. The callback stays in the request list and is still invoked, so it must
// not touch a dead manager or take a reference that nobody would release.
TEST_F(BattleConfMgrTest, AnAnswerAfterTheManagerIsGoneTakesNoReference) {
    eng::CurveAsset asset;
    asset.curves.emplace_back("DeadBlur", eng::AnimationCurve::Linear(0, 0, 1, 2));
    { BattleConfMgr mgr; }
    Answer(&asset, 0);
    EXPECT_EQ(handle->refs, 0);
    res->asked.clear();
    BattleConfMgr mgr;
    mgr.Destroy();
    Answer(&asset, 0);
    EXPECT_EQ(handle->refs, 0);
    EXPECT_FALSE(mgr.IsReady());
}

// Builds a GUI with a single layer and the overlay's screen, then adds the controller last,
// because the layer and the screen have to exist by the time it loads its frame. The handlers note
// event names in arrival order, so tests can check the sequence as well as the presence of events.
class ReconnOverlayTest : public orn::testing::GuiFixture {
protected:
    ReconnOverlayTest() {
        orn::GUIFrameLayer l;
        l.SetName("ui_foreground");
        l.Order = 12;
        l.AllowMulti = true;
        Prepare(MakeConfig({l}));
        AddScreen(skarnkit::FadeScreen(BattleStageReconnController::RES_ID));
        for (auto name : {orn::GameGeneralEvents::SHOW_DARK_CORNER, orn::GameGeneralEvents::HIDE_DARK_CORNER,
                          orn::GameGeneralEvents::HIDE_RED_CORNER})
            orn::App::GameMgr().EventMgr().RegisterHandler(
                name, orn::EventMgr::EventHandler(this, &ReconnOverlayTest::On));
        ctl = orn::App::GameMgr().AddController(std::make_unique<BattleStageReconnController>());
    }
    void On(const orn::Event& e) { events.push_back(e.Name()); }
    // A frame that doesn't exist yet counts as closed, so this can be asked at any moment, even
    // before loading.
    bool Open() {
        orn::GUIFrame* f = fm().GetFrame(BattleStageReconnController::RES_ID);
        return f != nullptr && f->IsDisplayed();
    }
    BattleStageReconnController* ctl = nullptr;
    std::vector<std::string> events;
};

TEST_F(ReconnOverlayTest, ShowOpensOnceOnTheNextTickAndHideCancels) {
    ASSERT_TRUE(th().StepUntil([&] { return ctl->IsReady(); }));
    EXPECT_NE(ctl->StageReconnFrameLogic(), nullptr);
    EXPECT_FALSE(Open());
    // Asked and cancelled before any tick: never opens, no dark corner.
    ctl->Show();
    // Hide announces the dark corner's removal even though nothing was opened, which is why one
    // event is expected below.
    ctl->Hide();
    th().Step(3);
    EXPECT_FALSE(Open());
    EXPECT_EQ(events, (std::vector<std::string>{std::string(orn::GameGeneralEvents::HIDE_DARK_CORNER)}));
    events.clear();
    // Two asks before a tick: one opening.
    ctl->Show();
    ctl->Show();
    th().Step(3);
    EXPECT_TRUE(Open());
    // One SHOW_DARK_CORNER for two Show calls proves that the requests merged. The vector
    // comparison also fixes the order: the dark corner is shown before the red one is hidden.
    EXPECT_EQ(events, (std::vector<std::string>{std::string(orn::GameGeneralEvents::SHOW_DARK_CORNER),
                                                std::string(orn::GameGeneralEvents::HIDE_RED_CORNER)}));
    ctl->Hide();
    th().Step(3);
    EXPECT_FALSE(Open());
}

} // namespace
} // namespace skarn
