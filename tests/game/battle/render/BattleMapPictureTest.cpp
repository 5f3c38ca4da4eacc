/*
 * Draws hand-made picture scenes and checks the resulting pixels, with no match or engine scene
 * behind them. Kit builds a scene holding one or more of each drawable kind, spaced so that each
 * can be sampled alone. The first test reads colours back through PixelOf and sends the raster
 * through a PNG round trip. The second covers the size limit and values that are not finite.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/battle/render/BattleMapPicture.h"
#include "platform/engine/ui/PngCodec.h"

namespace skarn::test {
namespace {

using P = BattleMapPicture;
using S = BattleMapPictureScene;

// The map spans x from -15 to 15 and z from -7 to 7. Tiles are given by their centre, but cells by
// their minimum corner and size, so the cell at (-9, -1) sized 2 by 2 has its middle at (-8, 0).
// Moving an item here means moving its probe too.
S Kit() {
    S s;
    s.mapMin = {-15, -7};
    s.mapSize = {30, 14};
    s.tiles = {{{-13, -5}, 2, true}, {{13, 5}, 2, false}};
    s.cells = {{S::Block::StaticBarrier, {-9, -1}, {2, 2}},
               {S::Block::DestructibleBarrier, {-5, -1}, {2, 2}},
               {S::Block::Grass, {-1, -5}, {2, 2}},
               {S::Block::Base, {-15, 3}, {4, 4}, true},
               {S::Block::Goal, {11, -7}, {4, 4}, false}};
    // The last flag marks a dead tank. The third tank has it set and shows just a ring.
    s.tanks = {{{5, 0}, {0, 1}, 0.75f, true, true, false},
               {{9, 0}, {1, 0}, 0.75f, false, false, false},
               {{5, -5}, {1, 0}, 0.75f, false, false, true}};
    s.ball = eng::Vector2{0, 3};
    s.gems = {{-3, 5}};
    s.skillActors = {{3, 5}};
    s.summons = {{7, 5}};
    s.aim = {{-10, 4}, {-6, 4}};
    s.camera = {{-8, -6}, {8, -6}, {12, 6}, {-12, 6}};
    return s;
}

TEST(BattleMapPictureTest, ElementsShowTheirPaletteColoursAtTheirWorldPoints) {
    const S s = Kit();
    const P pic(s);
    const eng::Raster r = pic.Draw();
    // One unit of margin on each side at 8 pixels per unit: (30 + 2) * 8 = 256 by (14 + 2) * 8 =
    // 128.
    ASSERT_EQ(r.width(), 32 * 8);
    ASSERT_EQ(r.height(), 16 * 8);
    const auto at = [&](eng::Vector2 w) {
        int x = 0, y = 0;
        pic.PixelOf(w, x, y);
        return r.At(x, y).value_or(eng::Rgb{1, 2, 3});
    };
    const auto half = [](eng::Rgb a, eng::Rgb b) {
        return eng::Rgb{static_cast<std::uint8_t>((a.r + b.r) / 2),
                        static_cast<std::uint8_t>((a.g + b.g) / 2),
                        static_cast<std::uint8_t>((a.b + b.b) / 2)};
    };
    struct Probe {
        const char* what;
        eng::Vector2 world;
        eng::Rgb colour;
    };
    // A pixel covers 1/8 = 0.125 unit, so the edge probe at -15.06 falls just outside the border
    // at -15 and the base outline at -14.95 just inside it. The tank probes use the radius of
    // 0.75: the forward line still shows 1 unit ahead, the player's ring lies outside the body at
    // 0.875, and the dead ring inside it at 0.66.
    const Probe probes[] = {
        {"outside", {-15.5f, 0}, P::OUTSIDE},
        {"ground", {0, -2}, P::GROUND},
        {"edge", {-15.06f, 0}, P::EDGE},
        {"local tile", {-13, -5}, P::LOCAL_CAMP},
        {"other tile", {13, 5}, P::OTHER_CAMP},
        {"static barrier", {-8, 0}, P::STATIC_BARRIER},
        {"destructible barrier", {-4, 0}, P::DESTRUCTIBLE_BARRIER},
        {"grass", {0, -4}, half(P::GROUND, P::GRASS)},
        {"base inside", {-13, 5}, half(P::GROUND, P::LOCAL_CAMP)},
        {"base outline", {-14.95f, 5}, P::LOCAL_CAMP},
        {"goal inside", {13, -5}, half(P::GROUND, P::OTHER_CAMP)},
        {"local tank", {5.3f, -0.3f}, P::LOCAL_TANK},
        {"local tank forward", {5, 1}, P::WHITE},
        {"local player ring", {5, -0.875f}, P::WHITE},
        {"other tank", {9, -0.4f}, P::OTHER_TANK},
        {"dead tank ring", {5.66f, -5}, P::DEAD},
        {"dead tank inside", {5, -5}, P::GROUND},
        {"ball", {0, 3}, P::BALL},
        {"gem", {-3, 5}, P::GEM},
        {"skill actor", {3, 5}, P::SKILL_ACTOR},
        {"summon", {7, 5}, P::SUMMON},
        {"aim", {-8, 4}, P::WHITE},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(at(p.world), p.colour) << p.what;
    for (const eng::Vector2& c : s.camera)
        EXPECT_EQ(at(c), P::CAMERA) << c.x << "," << c.y;
    EXPECT_EQ(at({0, -6}), P::CAMERA) << "along the near edge";

    eng::PngImage img;
    ASSERT_TRUE(eng::DecodePng(r.Png(), img));
    EXPECT_EQ(img.width, r.width());
    EXPECT_EQ(img.height, r.height());
}

TEST(BattleMapPictureTest, LargeMapsShrinkToTheDecoderCapAndBadSizesGiveNoPicture) {
    S s;
    // With margins the width is 1024 units. At 8 pixels each that would be 8192, so the scale
    // drops to 4, giving 4096 by (10 + 2) * 4 = 48.
    s.mapSize = {1022, 10};
    P wide(s);
    EXPECT_EQ(wide.pixelsPerUnit(), 4.0f);
    eng::Raster r = wide.Draw();
    EXPECT_EQ(r.width(), 4096);
    EXPECT_EQ(r.height(), 48);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A size that is NaN, negative or infinite gives an empty raster of width 0.
    for (eng::Vector2 size : {eng::Vector2{nan, 4}, eng::Vector2{-3, 4},
                              eng::Vector2{std::numeric_limits<float>::infinity(), 1}}) {
        s.mapSize = size;
        EXPECT_EQ(P(s).Draw().width(), 0);
    }
    s.mapSize = {10, 10};
    // The map size is valid again, so the picture keeps its full 12 * 8 pixels while the NaN tank
    // and the camera list with a NaN point are passed over.
    s.tanks = {{{nan, nan}, {nan, 0}, nan, true, true, false}};
    s.camera = {{nan, 0}, {1, 1}};
    EXPECT_EQ(P(s).Draw().width(), 12 * 8) << "bad points draw nothing";
}

} // namespace
} // namespace skarn::test
