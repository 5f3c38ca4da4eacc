/*
 * Checks the control textures that paint is written to. At start the controller gives each group
 * with usable targets its textures and an array of per-texel animation records. Paint only marks
 * records, and the controller's update turns running records into pixels, uploading while an entry
 * is dirty. The tests therefore go through three stages in order: start the controller, paint,
 * then set dirty and step a frame. The random choice of marked texels is made repeatable by
 * seeding.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/battle/render/BattleSplatControllTextures.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/math/Random.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Texture2D.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn::test {
namespace {

using Ch = BattleSplatable::PaintChannel;

class ControlTexturesTest : public orn::testing::CoreFixture {
protected:
    // The shader declares both texture slots, so the tests can see which of them the controller
    // fills.
    std::shared_ptr<eng::Material> Material() {
        return std::make_shared<eng::Material>(
            eng::Shader::Create("blend", {{"_mask", eng::ShaderPropertyType::Texture},
                                          {"_maskNormal", eng::ShaderPropertyType::Texture}}));
    }
    // The renderer and its material are in place before the paintable is added. Targets that share
    // a material object can belong to one group.
    BattleSplatable* Target(const std::shared_ptr<eng::Material>& m) {
        eng::SceneObject* so = eng::SceneObject::Create("paintable");
        so->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(m);
        return so->AddComponent<BattleSplatable>();
    }
    // The infos must be set before the step, because the component starts in that frame and builds
    // its textures from them.
    BattleSplatControllTextures* Controller(std::vector<ControllTextureInfo> infos) {
        auto* c = eng::SceneObject::Create("control")->AddComponent<BattleSplatControllTextures>();
        c->controllTexInfos = std::move(infos);
        th().Step(); // start
        return c;
    }
    ControllTextureInfo Group(std::string name, std::vector<BattleSplatable*> targets) {
        ControllTextureInfo i;
        i.name = std::move(name);
        i.controlTargets = std::move(targets);
        return i;
    }
    std::vector<std::string> Errors() { return th().Lines(eng::LogKind::Error); }
    bool Logged(const std::string& text) {
        for (const std::string& l : Errors())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // A uniform shape of n texels, by default enough for 3 by 3. Since the texels are equal, the
    // result does not depend on how the shape is stretched over the painted area. Red drives
    // marking and timing.
    static std::vector<eng::Color> Shape(float r, float b = 0, int n = 9) {
        return std::vector<eng::Color>(static_cast<std::size_t>(n), eng::Color(r, 0, b, 1));
    }
    // Records lie row by row: in a texture 100 wide, (50, 50) is index 50 + 50 * 100 = 5050. The
    // target must already have its texture.
    static const PaintAnim& Anim(BattleSplatable* t, int x, int y) {
        return (*t->paintAnims)[static_cast<std::size_t>(x + y * t->controlTex->width())];
    }
};

TEST_F(ControlTexturesTest, GroupsGetTheirTexturesAndStartColours) {
    auto shared = Material();
    BattleSplatable* floor = Target(Material());
    BattleSplatable* wallA = Target(shared);
    BattleSplatable* wallB = Target(shared);
    BattleSplatable* odd = Target(Material());
    // The odd target sits between two that share a material, so the group must skip it and still
    // go on to the next one. The empty group is there for its error message.
    auto* c = Controller({Group("ground", {floor}), Group("empty", {}), Group("walls", {wallA, odd, wallB})});

    ASSERT_TRUE(floor->controlTex);
    EXPECT_FALSE(floor->controlNormalTex);
    EXPECT_EQ(c->GroundPaintTexture(), floor->controlTex);
    EXPECT_EQ(floor->controlTex->width(), 100);
    EXPECT_EQ(floor->controlTex->format(), eng::TextureFormat::RGB24);
    EXPECT_TRUE(floor->controlTex->mipmap());
    EXPECT_EQ(floor->controlTex->wrapMode, eng::TextureWrapMode::Clamp);
    EXPECT_EQ(floor->controlTex->filterMode, eng::FilterMode::Trilinear);
    auto* floorMat = floor->sceneObject()->GetComponent<eng::MeshRenderer>()->sharedMaterial().get();
    EXPECT_EQ(floorMat->GetTexture("_mask"), floor->controlTex.get());
    EXPECT_EQ(floorMat->GetTexture("_maskNormal"), nullptr);

    ASSERT_TRUE(wallA->controlNormalTex);
    EXPECT_EQ(wallB->controlTex, wallA->controlTex) << "one texture per group";
    EXPECT_EQ(wallB->paintAnims, wallA->paintAnims);
    EXPECT_EQ(shared->GetTexture("_maskNormal"), wallA->controlNormalTex.get());
    EXPECT_FALSE(odd->controlTex) << "a different material is skipped";
    // The empty group still has an entry, so entry indices match the order of the groups.
    EXPECT_EQ(c->Entries().size(), 3u);

    const eng::Color32 control = wallA->controlTex->GetPixel32(99, 99);
    const eng::Color32 normal = wallA->controlNormalTex->GetPixel32(0, 0);
    // A start value of one half is 127.5 in bytes, so 127 and 128 must both pass.
    EXPECT_NEAR(control.r, 128, 1);
    EXPECT_EQ(control.b, 255);
    EXPECT_NEAR(normal.r, 128, 1);
    EXPECT_EQ(normal.g, 0);
    EXPECT_EQ(wallA->paintAnims->size(), 100u * 100u);

    EXPECT_TRUE(Logged("no paintable target belong to this controll texture:empty"));
    EXPECT_TRUE(Logged("paintable targets with different material can not be in the same group!"));
}

TEST_F(ControlTexturesTest, UnanimatedPaintAppearsInTheNextUpdateAndUploadsStopOnceNothingRuns) {
    BattleSplatable* t = Target(Material());
    auto* c = Controller({Group("walls", {t})});
    // Paint points are fractions of the texture, so 0.5 of 100 texels is texel 50.
    const eng::Vector2 p[] = {{0.5f, 0.5f}};
    const auto shape = Shape(1, 0.25f);
    // The start frame's update found nothing running and stopped; a painter sets the flag again.
    ASSERT_FALSE(c->Entries()[0].dirty.dirty);
    t->Paint(Ch::G, 99, p, 10, shape, 3, 3, false, {0, 0, 1});
    // The value 1 is the running bit alone, with a frame count of 0: the texel is finished in the
    // next update.
    EXPECT_EQ(Anim(t, 50, 50).controlInfo, 1);
    // Painting alone does not wake the controller; each texture has to be set dirty by the
    // painter.
    c->SetDirty(t->controlTex.get());
    c->SetDirty(t->controlNormalTex.get());
    const int uploads = t->controlTex->applyCount();
    th().Step();
    const eng::Color got = t->controlTex->GetPixel(50, 50);
    // Painting green sets green to 1 and takes red down to 0, while blue comes from the shape's
    // blue of 0.25.
    EXPECT_NEAR(got.r, 0, 1e-6f);
    EXPECT_NEAR(got.g, 1, 1e-6f);
    EXPECT_NEAR(got.b, 0.25f, 1.0f / 255);
    const eng::Color n = t->controlNormalTex->GetPixel(50, 50);
    // Normals are stored as n * 0.5 + 0.5, so (0, 0, 1) becomes blue 1 and red 0.5.
    EXPECT_NEAR(n.b, 1, 1e-6f);
    EXPECT_NEAR(n.r, 0.5f, 1.0f / 255);
    EXPECT_EQ(Anim(t, 50, 50).controlInfo, 0);
    EXPECT_EQ(t->controlTex->applyCount(), uploads + 1);
    th().Step(); // nothing runs: the texture stops updating
    EXPECT_FALSE(c->Entries()[0].dirty.dirty);
    // This paint is not followed by SetDirty, so three frames pass without an upload and the texel
    // stays green.
    t->Paint(Ch::R, 0, p, 10, shape, 3, 3, false, {0, 0, 1});
    th().Step(3);
    EXPECT_EQ(t->controlTex->applyCount(), uploads + 1);
    EXPECT_NEAR(t->controlTex->GetPixel(50, 50).g, 1, 1e-6f) << "kept until something sets dirty again";
}

TEST_F(ControlTexturesTest, AnimatedFrameCountsFollowShapeRedAndFrameTimeWithTheCap) {
    BattleSplatable* t = Target(Material());
    Controller({Group("ground", {t})});
    struct Case {
        double frameDelta;
        float red;
        int frames;
    };
    const eng::Vector2 p[] = {{0.5f, 0.5f}};
    // The counts agree with (1 - red) times the smaller of 2 / delta and 127. At 1/30 that is 0.5
    // * 60 = 30; at 1/100 the 200 is capped at 127, and half of it, 63.5, is cut to 63. The done
    // count has just seven bits, so it can't go beyond 127.
    for (const Case k : {Case{1.0 / 30, 0.5f, 30}, Case{1.0 / 30, 1.0f, 0}, Case{1.0 / 100, 0.5f, 63},
                         Case{1.0 / 100, 0.0f, 127}}) {
        SCOPED_TRACE(k.red);
        th().SetFrameDelta(k.frameDelta);
        // A frame runs with the new delta before painting, so the frame count is worked out from
        // it.
        th().Step();
        eng::Random::InitState(3);
        for (PaintAnim& a : *t->paintAnims)
            a = PaintAnim{};
        const auto shape = Shape(k.red);
        t->Paint(Ch::R, 0, p, 10, shape, 3, 3, true, {0, 1, 0});
        const PaintAnim& a = Anim(t, 50, 50);
        // At red 0 the seeded draw may leave this texel unmarked, and then there is no frame count
        // to compare.
        if (k.red == 0 && a.controlInfo == 0) continue; // a red 0 texel is marked only sometimes
        EXPECT_EQ(a.Frames(), k.frames);
        EXPECT_TRUE(a.Running());
    }
}

TEST_F(ControlTexturesTest, MarkingChancesFollowTheSeededDraws) {
    BattleSplatable* t = Target(Material());
    Controller({Group("ground", {t})});
    const eng::Vector2 p[] = {{0.5f, 0.5f}};
    // A texel is marked when red plus a draw from -0.4 to 0.1 is above 0. At 0.4 practically every
    // draw passes, at -0.1 none can, and at 0 just the draws above 0 do, which is 0.1 of a range
    // of 0.5, or one in five.
    for (const float red : {0.4f, 0.0f, -0.1f}) {
        SCOPED_TRACE(red);
        for (PaintAnim& a : *t->paintAnims)
            a = PaintAnim{};
        eng::Random::InitState(11);
        const auto shape = Shape(red);
        t->Paint(Ch::R, 0, p, 10, shape, 3, 3, false, {0, 1, 0});
        int marked = 0, inEllipse = 0;
        for (int x = 40; x <= 60; ++x)
            for (int y = 40; y <= 60; ++y) {
                // The border itself is outside: of the 21 by 21 texels scanned, 305 have a squared
                // distance below 100.
                if ((x - 50) * (x - 50) / 100.0 + (y - 50) * (y - 50) / 100.0 < 1) ++inEllipse;
                if (Anim(t, x, y).controlInfo != 0) ++marked;
            }
        // Seeding again replays the same draws. Paint must draw exactly once for each texel inside
        // the ellipse, and not for those outside, or the two counts drift apart.
        eng::Random::InitState(11);
        int expected = 0;
        for (int i = 0; i < inEllipse; ++i)
            if (red + eng::Random::Range(-0.4f, 0.1f) > 0) ++expected;
        EXPECT_EQ(marked, expected);
        if (red >= 0.4f) EXPECT_EQ(marked, inEllipse);
        if (red <= -0.1f) EXPECT_EQ(marked, 0);
        // One in five of 305 is 61, and the tolerance of about 30 leaves room for chance.
        if (red == 0.0f) EXPECT_NEAR(marked, inEllipse / 5.0, inEllipse / 10.0);
    }
}

TEST_F(ControlTexturesTest, OnePointPaintsTheFullRadiusSeveralHalfAroundTheirBox) {
    BattleSplatable* t = Target(Material());
    Controller({Group("ground", {t})});
    // With red at 1 the lowest draw still leaves 0.6, so every texel inside is marked and the
    // extent does not depend on the seed.
    const auto shape = Shape(1);
    // Returns the first and last marked texel of a row and then wipes all the records, so each
    // paint is measured alone. An unmarked row gives {1000, -1}.
    const auto row = [&](int y) {
        int lo = 1000, hi = -1;
        for (int x = 0; x < 100; ++x)
            if (Anim(t, x, y).controlInfo != 0) lo = std::min(lo, x), hi = std::max(hi, x);
        for (PaintAnim& a : *t->paintAnims)
            a = PaintAnim{};
        return std::pair{lo, hi};
    };
    const eng::Vector2 one[] = {{0.5f, 0.5f}};
    t->Paint(Ch::R, 0, one, 10, shape, 3, 3, false, {0, 1, 0});
    // The half axis is 10 around texel 50 and the border is excluded, so the row runs from 41 to
    // 59.
    EXPECT_EQ(row(50), (std::pair{41, 59}));
    const eng::Vector2 two[] = {{0.3f, 0.5f}, {0.7f, 0.5f}};
    t->Paint(Ch::R, 0, two, 10, shape, 3, 3, false, {0, 1, 0});
    // The points lie at texels 30 and 70, so their box reaches 20 from the centre. Adding half the
    // radius gives 25, and without the border the row runs from 26 to 74.
    EXPECT_EQ(row(50), (std::pair{26, 74}));
    // A radius of 0 leaves one texel with half axes of 0: its 0/0 terms keep it in.
    t->Paint(Ch::R, 0, one, 0, shape, 3, 3, false, {0, 1, 0});
    EXPECT_EQ(row(50), (std::pair{50, 50}));
    // Wholly outside the texture: nothing.
    const eng::Vector2 far[] = {{3, 3}};
    t->Paint(Ch::R, 0, far, 10, shape, 3, 3, false, {0, 1, 0});
    for (const PaintAnim& a : *t->paintAnims)
        ASSERT_EQ(a.controlInfo, 0);
}

TEST_F(ControlTexturesTest, BadShapesAndMissingInputPaintNothing) {
    BattleSplatable* bare = Target(Material());
    const eng::Vector2 p[] = {{0.5f, 0.5f}};
    const auto shape = Shape(1);
    // This target belongs to no group, so it has neither texture nor records, and Paint must
    // return before using them.
    bare->Paint(Ch::R, 0, p, 10, shape, 3, 3, false, {}); // no texture yet
    BattleSplatable* t = Target(Material());
    Controller({Group("ground", {t})});
    t->Paint(Ch::R, 0, {}, 10, shape, 3, 3, false, {});
    struct Case {
        int w, h, n;
    };
    // Zero width, negative height, 4 * 3 = 12 texels where 9 are given, and a pair of sizes whose
    // product does not fit in 32 bits. Each must be turned down before the shape is read.
    for (const Case k : {Case{0, 3, 9}, Case{3, -1, 9}, Case{4, 3, 9}, Case{0x7fffffff, 0x7fffffff, 9}}) {
        SCOPED_TRACE(k.w);
        t->Paint(Ch::R, 0, p, 10, Shape(1, 0, k.n), k.w, k.h, false, {});
        EXPECT_TRUE(Logged("bad paint shape:"));
    }
    for (const PaintAnim& a : *t->paintAnims)
        ASSERT_EQ(a.controlInfo, 0);
}

// Bit 0 is the running flag, bits 1 to 7 hold the done count and bits 8 to 15 the frame count. For
// 255 frames, 5 done and not running, that is 0xFF00 + (5 << 1) = 0xFF0A. Tests that compare
// controlInfo with 0 or 1 rely on this layout.
TEST(PaintAnimTest, ControlInfoPacksFramesDoneAndRunning) {
    struct Case {
        int frames, done;
        bool running;
        std::uint16_t packed;
    };
    for (const Case c : {Case{0, 0, true, 1}, Case{30, 0, true, 30 << 8 | 1}, Case{127, 127, true, 0x7FFF},
                         Case{255, 5, false, 0xFF0A}, Case{0, 0, false, 0}}) {
        SCOPED_TRACE(c.packed);
        PaintAnim a;
        a.controlInfo = PaintAnim::Pack(c.frames, c.done, c.running);
        EXPECT_EQ(a.controlInfo, c.packed);
        EXPECT_EQ(a.Frames(), c.frames);
        EXPECT_EQ(a.Done(), c.done);
        EXPECT_EQ(a.Running(), c.running);
    }
}

} // namespace
} // namespace skarn::test
