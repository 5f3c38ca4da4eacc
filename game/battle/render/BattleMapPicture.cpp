/*
 * Turns a BattleMapPictureScene into a raster. The constructor settles scale, canvas size and the
 * world position of the top left corner once, and ToPixel applies them to every point that Draw
 * paints. Draw works from back to front, so later elements cover earlier ones. The scene is held
 * by reference: it must outlive the picture, and Draw reads it as it is at the time of the call.
 */
#include "game/battle/render/BattleMapPicture.h"

#include <algorithm>
#include <cmath>

#include "framework/core/math/CheckedNumbers.h"
#include "platform/engine/ui/PngCodec.h"

namespace skarn {

namespace {

using Scene = BattleMapPictureScene;

bool Finite(eng::Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

BattleMapPicture::BattleMapPicture(const BattleMapPictureScene& scene) : scene_(scene) {
    const eng::Vector2 size = scene.mapSize;
    // A negative or non-finite input leaves width_ and height_ at 0, which Draw answers with a
    // raster it paints nothing on. A size of 0 passes and still gets its margin.
    if (!Finite(size) || !Finite(scene.mapMin) || size.x < 0 || size.y < 0) return;
    // The 2 is the margin of one unit on both sides: a 60 by 100 map spans 62 by 102 units, so 496
    // by 816 pixels at the full scale of 8.
    const double w = static_cast<double>(size.x) + 2, h = static_cast<double>(size.y) + 2;
    const double side = eng::PNG_MAX_SIDE;
    const double ppu = std::min({static_cast<double>(PIXELS_PER_UNIT), side / w, side / h});
    ppu_ = static_cast<float>(ppu);
    // When ppu is side / w, the product can land a hair above side; taking off 1e-6 keeps ceil
    // from adding a pixel for it.
    width_ = std::min(orn::SaturateCast<int>(std::ceil(w * ppu - 1e-6)), static_cast<int>(side));
    height_ = std::min(orn::SaturateCast<int>(std::ceil(h * ppu - 1e-6)), static_cast<int>(side));
    origin_ = {scene.mapMin.x - 1, scene.mapMin.y + size.y + 1};
}

// Vertical is flipped because pixel rows grow downwards. With mapMin (0, 0), size (60, 100) and 8
// pixels per unit, origin_ is (-1, 101) and world (0, 0) maps to (8, 808).
eng::Vector2 BattleMapPicture::ToPixel(eng::Vector2 world) const {
    return {(world.x - origin_.x) * ppu_, (origin_.y - world.y) * ppu_};
}

void BattleMapPicture::PixelOf(eng::Vector2 world, int& x, int& y) const {
    const eng::Vector2 p = ToPixel(world);
    // Floor, not truncation: -0.3 must become -1, or a point left of the canvas would count as
    // pixel 0.
    x = orn::SaturateCast<int>(std::floor(p.x));
    y = orn::SaturateCast<int>(std::floor(p.y));
}

eng::Raster BattleMapPicture::Draw() const {
    eng::Raster r(width_, height_, OUTSIDE);
    if (width_ == 0 || height_ == 0) return r;
    const Scene& s = scene_;
    const auto rect = [&](eng::Vector2 min, eng::Vector2 size, eng::Rgb c, bool half) {
        const eng::Vector2 a = ToPixel(min), b = ToPixel({min.x + size.x, min.y + size.y});
        r.FillRect(a.x, a.y, b.x, b.y, c, half);
    };
    const auto stroke = [&](eng::Vector2 min, eng::Vector2 size, float px, eng::Rgb c) {
        const eng::Vector2 a = ToPixel(min), b = ToPixel({min.x + size.x, min.y + size.y});
        r.StrokeRect(a.x, a.y, b.x, b.y, px, c);
    };
    const auto square = [&](eng::Vector2 at, float px, eng::Rgb c) {
        const eng::Vector2 p = ToPixel(at);
        r.FillRect(p.x - px, p.y - px, p.x + px, p.y + px, c);
    };

    rect(s.mapMin, s.mapSize, GROUND, false);
    // 1 / ppu_ is one pixel in world units, 0.125 at full scale, so the outline's rectangle starts
    // one pixel outside the ground.
    stroke({s.mapMin.x - 1 / ppu_, s.mapMin.y - 1 / ppu_}, {s.mapSize.x + 2 / ppu_, s.mapSize.y + 2 / ppu_},
           1, EDGE);
    for (const Scene::Tile& t : s.tiles) {
        const float h = t.size * 0.5f;
        rect({t.centre.x - h, t.centre.y - h}, {t.size, t.size}, t.localCamp ? LOCAL_CAMP : OTHER_CAMP,
             false);
    }
    // One pass per kind makes the layering independent of the order of cells: grass goes over any
    // barrier it overlaps.
    for (const Scene::Block kind :
         {Scene::Block::StaticBarrier, Scene::Block::DestructibleBarrier, Scene::Block::Grass}) {
        const eng::Rgb c = kind == Scene::Block::StaticBarrier ? STATIC_BARRIER
                           : kind == Scene::Block::Grass       ? GRASS
                                                               : DESTRUCTIBLE_BARRIER;
        for (const Scene::Cell& cell : s.cells)
            if (cell.kind == kind) rect(cell.min, cell.size, c, kind == Scene::Block::Grass);
    }
    for (const Scene::Cell& cell : s.cells) {
        if (cell.kind != Scene::Block::Base && cell.kind != Scene::Block::Goal) continue;
        const eng::Rgb c = cell.localCamp ? LOCAL_CAMP : OTHER_CAMP;
        rect(cell.min, cell.size, c, true);
        stroke(cell.min, cell.size, 2, c);
    }
    for (const Scene::Tank& t : s.tanks) {
        if (t.dead) continue;
        const eng::Vector2 p = ToPixel(t.pos);
        // Keeps a tank visible at small scales: radius 0.5 is 4 pixels at scale 8, but would be 2
        // at scale 4 and is raised to 3.
        const float rad = std::max(t.radius * ppu_, 3.0f);
        r.FillDisc(p.x, p.y, rad, t.localCamp ? LOCAL_TANK : OTHER_TANK);
        eng::Vector2 f = t.forward;
        const float len = std::sqrt(f.x * f.x + f.y * f.y);
        // A zero or non-finite forward cannot be normalised, so such a tank gets its disc without
        // a direction line.
        if (std::isfinite(len) && len > 0) {
            f = {f.x / len, f.y / len};
            r.Line(p.x, p.y, p.x + f.x * rad * 1.5f, p.y - f.y * rad * 1.5f, 1, WHITE);
        }
    }
    // Rings wait for a second pass so that no other tank's disc covers them. Dead wins over
    // localPlayer.
    for (const Scene::Tank& t : s.tanks) {
        const eng::Vector2 p = ToPixel(t.pos);
        const float rad = std::max(t.radius * ppu_, 3.0f);
        if (t.dead)
            r.Ring(p.x, p.y, rad, 1.5f, DEAD);
        else if (t.localPlayer)
            r.Ring(p.x, p.y, rad + 2, 1.5f, WHITE);
    }
    if (s.ball) {
        const eng::Vector2 p = ToPixel(*s.ball);
        r.FillDisc(p.x, p.y, std::max(s.ballRadius * ppu_, 2.0f), BALL);
    }
    for (const eng::Vector2& g : s.gems)
        square(g, 2, GEM);
    for (const eng::Vector2& a : s.skillActors) {
        const eng::Vector2 p = ToPixel(a);
        r.FillDisc(p.x, p.y, 1.5f, SKILL_ACTOR);
    }
    for (const eng::Vector2& m : s.summons)
        square(m, 2.5f, SUMMON);
    for (std::size_t i = 1; i < s.aim.size(); ++i) {
        const eng::Vector2 a = ToPixel(s.aim[i - 1]), b = ToPixel(s.aim[i]);
        r.Line(a.x, a.y, b.x, b.y, 1, WHITE);
    }
    if (s.camera.size() >= 2) {
        std::vector<eng::Vector2> pts;
        pts.reserve(s.camera.size());
        for (const eng::Vector2& c : s.camera)
            pts.push_back(ToPixel(c));
        r.PolygonOutline(pts, 1.5f, CAMERA); // wide enough to cover the corner pixels
    }
    return r;
}

} // namespace skarn
