/*
 * Checks which splats the painter puts into the shared SplatManagerSystem queue. A round paint
 * with a delay runs as a coroutine and adds one growing splat per frame, while a bullet stroke
 * adds a single splat at once. Each splat carries an inverse placement matrix, so the tests push
 * world points through it and see where they land on the unit cube. Camp picks the colour channel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/ground/BattleSplatV2.h"
#include "game/battle/render/Splat.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn::test {
namespace {

class BattleSplatV2Test : public orn::testing::CoreFixture {
protected:
    // The coroutine manager must be ready before a delayed paint starts its routine. The 4 by 2
    // atlas makes one cell 1/4 wide and 1/2 high, the scale the tests expect.
    BattleSplatV2Test() {
        orn::CoroutineMgr::Init();
        q().splatsX = 4;
        q().splatsY = 2;
    }
    // The queue is a singleton and outlives the fixture, so leftovers would reach the next test.
    ~BattleSplatV2Test() override { q().Clear(); }
    static SplatManagerSystem& q() { return SplatManagerSystem::instance(); }
};

TEST_F(BattleSplatV2Test, DelayedRoundPaintGrowsOverSixFramesToTheFullRadius) {
    q().AddSplat(Splat{});
    BattleSplatV2 splat; // empties the queue
    EXPECT_TRUE(q().splats.empty());
    // A radius of 0 queues nothing, so the splats counted below come from the second call alone.
    splat.RadiusPaint(0, {1, 0, 1}, 1, false);
    splat.RadiusPaint(1.5f, {3, 0, -2}, 2, true);
    // The routine starts inside the call; its three one-frame waits end in the third frame from here.
    th().Step(2);
    EXPECT_TRUE(q().splats.empty()) << "still waiting";
    // One splat is added per frame, so at step k the queue holds k - 8 of them: 1 at k = 9 and 6
    // at k = 14.
    for (int k = 9; k <= 14; ++k) {
        th().Step();
        ASSERT_EQ(q().splats.size(), static_cast<std::size_t>(k - 8)) << k;
        const Splat& s = q().splats.back();
        // The radius eases out along a quarter sine: k = 9 gives about 0.85 of it, or 1.27 units,
        // and k = 14 gives exactly the full 1.5.
        const float factor = std::sin(static_cast<float>(k) / 14 * std::numbers::pi_v<float> / 2);
        // The inverse placement maps a point one scaled radius away onto the unit cube's face (0.5).
        const eng::Vector3 edge = s.splatMatrix.MultiplyPoint({3 + 1.5f * factor, 0, -2});
        EXPECT_NEAR(edge.x, 0.5f, 1e-4f) << k;
        EXPECT_EQ(s.channelMask, eng::Vector4(0, 1, 0, 1));
        EXPECT_EQ(s.scaleBias.x, 0.25f);
        EXPECT_EQ(s.scaleBias.y, 0.5f);
        // The offset must be the start of a cell, a multiple of 1/4 across and 1/2 down; which
        // cell is left open.
        EXPECT_TRUE(s.scaleBias.z == 0 || s.scaleBias.z == 0.25f || s.scaleBias.z == 0.5f ||
                    s.scaleBias.z == 0.75f);
        EXPECT_TRUE(s.scaleBias.w == 0 || s.scaleBias.w == 0.5f);
        EXPECT_EQ(s.shapeTexIndex, SplatShapeTexIndex::ROUND);
    }
    th().Step(3);
    EXPECT_EQ(q().splats.size(), 6u) << "the paint has ended";
    splat.Destroy();
    EXPECT_TRUE(q().splats.empty());
}

TEST_F(BattleSplatV2Test, StrokeRunsFlatBetweenItsEndsInTheFirstAtlasCell) {
    BattleSplatV2 splat;
    SkillActorMoveSplatEvent e;
    // The ends differ in height, yet the matrix is probed at y = 0 below, because the stroke is
    // laid flat.
    e.newPos = {4, 3, 0};
    e.lastPos = {0, 7, 0};
    e.PaintWidth = 0.5f;
    e.CasterPlayerId = 77; // no such player: camp 0, red
    splat.OnSniperBulletFlyPaint(e);
    ASSERT_EQ(q().splats.size(), 1u);
    const Splat& s = q().splats.front();
    EXPECT_EQ(s.channelMask, eng::Vector4(1, 0, 0, 1));
    EXPECT_EQ(s.scaleBias, eng::Vector4(0.25f, 0.5f, 0, 0));
    EXPECT_EQ(s.shapeTexIndex, SplatShapeTexIndex::SQUARD);
    const eng::Vector3 a = s.splatMatrix.MultiplyPoint({4, 0, 0});
    const eng::Vector3 b = s.splatMatrix.MultiplyPoint({0, 0, 0});
    // The ends must land on opposite faces, one at 0.5 and the other at -0.5. Which is which is
    // left open, hence the absolute value and the sum.
    EXPECT_NEAR(std::fabs(a.x), 0.5f, 1e-5f);
    EXPECT_NEAR(a.x + b.x, 0, 1e-5f);
    EXPECT_NEAR(a.z, 0, 1e-5f);
    // Halfway along, points 0.25 to either side are half the width of 0.5 away, so they map to z
    // of 0.5 and -0.5, whose product is -0.25 whichever sign comes first.
    EXPECT_NEAR(s.splatMatrix.MultiplyPoint({2, 0, 0.25f}).z * s.splatMatrix.MultiplyPoint({2, 0, -0.25f}).z,
                -0.25f, 1e-5f)
        << "the width runs across the stroke";
}

TEST_F(BattleSplatV2Test, CampTwoPaintsGreenEveryOtherCampRed) {
    for (const int camp : {0, 1, 3, -2, 2}) {
        SCOPED_TRACE(camp);
        const bool g = camp == 2;
        EXPECT_EQ(BattleSplatV2::GetColorByCamp(camp),
                  g ? eng::Vector4(0, 1, 0, 1) : eng::Vector4(1, 0, 0, 1));
        EXPECT_EQ(BattleSplatV2::GetPaintChannelByCamp(camp),
                  g ? BattleSplatV2::PaintChannel::G : BattleSplatV2::PaintChannel::R);
    }
}

} // namespace
} // namespace skarn::test
