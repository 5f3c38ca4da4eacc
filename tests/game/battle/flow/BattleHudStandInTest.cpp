// The battle view stand-in: frame loading share and the movement control's parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "game/battle/flow/BattleInputActions.h"
#include "game/battle/ui/BattleView.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {
namespace {

// Registers the view's layer and both of its screens before any view is added, because the view
// loads its HUD and countdown frames from them.
class BattleHudStandInTest : public orn::testing::GuiFixture {
protected:
    BattleHudStandInTest() {
        orn::GUIFrameLayer l;
        l.SetName(BattleView::LAYER);
        l.Order = 5;
        l.AllowMulti = true;
        Prepare(MakeConfig({l}));
        AddScreen(skarnkit::FadeScreen(BattleView::HUD));
        AddScreen(skarnkit::FadeScreen(BattleView::COUNTDOWN));
    }
    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    BattleView* LoadedView() {
        BattleView* v = gm().AddView(std::make_unique<BattleView>());
        EXPECT_TRUE(th().StepUntil([v] { return v->IsReady(); }, 30));
        return v;
    }
};

// Each of the two frames is worth five points. Their latencies differ, 2 against 6, so that the
// halfway value lasts long enough to be seen between steps.
TEST_F(BattleHudStandInTest, LoadingGoesFromZeroThroughFiveToTen) {
    store().SetLatency(std::string(BattleView::HUD) + ".prefab", 2);
    store().SetLatency(std::string(BattleView::COUNTDOWN) + ".prefab", 6);
    BattleView* v = gm().AddView(std::make_unique<BattleView>());
    // Seeded with the value before the first step. After that only changes are appended, so the
    // list holds the distinct stages however many steps each one lasts.
    std::vector<float> seen{v->LoadingPercent()};
    for (int i = 0; i < 20; ++i) {
        th().Step();
        if (v->LoadingPercent() != seen.back()) seen.push_back(v->LoadingPercent());
    }
    EXPECT_EQ(seen, (std::vector<float>{0, 5, 10}));
    EXPECT_TRUE(v->IsReady());
}

TEST_F(BattleHudStandInTest, ARollQueuesItsDirectionClampedToOne) {
    BattleView* v = LoadedView();
    std::vector<BattleContext::InputActionParam> got;
    auto add = [&](const BattleContext::InputActionParam& p) { got.push_back(p); };
    // The roll starts at (960, 300), the point from which the offsets in the cases below are
    // counted. Starting alone yields no movement parameter.
    v->CaptureInputAction(orn::MakeInputAction<BattleRollStartAction>(eng::Vector2{960, 300}, 1, 0), add);
    EXPECT_TRUE(got.empty());
    struct Case {
        eng::Vector2 to;
        float x, y;
    };
    // Full deflection is 120 units: an offset of 60 gives 0.5 and one of 120 gives 1. Beyond that
    // the length is clamped and the direction kept, so (300, 400), which is 500 long, becomes
    // (0.6, 0.8) rather than having each axis cut to 1.
    const Case cases[] = {{{1080, 300}, 1, 0},
                          {{1020, 300}, 0.5f, 0},
                          {{960, 360}, 0, 0.5f},
                          {{1560, 300}, 1, 0},
                          {{960 + 300, 300 + 400}, 0.6f, 0.8f}};
    for (const Case& c : cases) {
        got.clear();
        v->CaptureInputAction(orn::MakeInputAction<BattleRollMoveAction>(eng::Vector2{}, c.to, 1, 0), add);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].Id, 2);
        EXPECT_NEAR(got[0].arg0, c.x, 1e-5f);
        EXPECT_NEAR(got[0].arg1, c.y, 1e-5f);
    }
    got.clear();
    v->CaptureInputAction(orn::MakeInputAction<BattleRollEndAction>(1, 0), add);
    EXPECT_TRUE(got.empty()) << "a roll end queues nothing";

    // The first movement runs the first-move callbacks once, only while asked.
    int first = 0;
    v->MoveRoller()->FirstMoveFn.Add([&] { ++first; });
    // Arms the check after the callback is added. The two identical moves that follow then raise
    // the count only once, so the first of them must disarm it.
    v->MoveRoller()->CheckFirstMove = true;
    for (int i = 0; i < 2; ++i)
        v->CaptureInputAction(
            orn::MakeInputAction<BattleRollMoveAction>(eng::Vector2{}, eng::Vector2{970, 300}, 1, 0), add);
    EXPECT_EQ(first, 1);
}

} // namespace
} // namespace skarn::test
