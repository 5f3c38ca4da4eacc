#pragma once
// A top-down picture of a match: 8 pixels per world unit (fewer when a side would pass PNG_MAX_SIDE),
// covering the map and one unit around it, world +x to the right and +z up. Elements are drawn in the
// order of the record's fields, with no text. Pure drawing; any thread for a record the caller owns.
#include <optional>
#include <vector>

#include "platform/engine/math/Vector.h"
#include "platform/engine/render/pixels/Raster.h"

namespace skarn {

struct BattleMapPictureScene {
    enum class Block { StaticBarrier, DestructibleBarrier, Grass, Base, Goal };
    struct Cell {
        Block kind = Block::StaticBarrier;
        eng::Vector2 min; // world (x, z) of the low corner
        eng::Vector2 size;
        bool localCamp = false; // bases and goals
    };
    struct Tile {
        eng::Vector2 centre;
        float size = 2;
        bool localCamp = false;
    };
    struct Tank {
        eng::Vector2 pos;
        eng::Vector2 forward{0, 1};
        float radius = 0.5f;
        bool localCamp = false;
        bool localPlayer = false;
        bool dead = false;
    };

    eng::Vector2 mapMin;  // world (x, z) of the map's low corner
    eng::Vector2 mapSize; // width (x) and height (z) in world units
    std::vector<Tile> tiles;
    std::vector<Cell> cells;
    std::vector<Tank> tanks;
    std::optional<eng::Vector2> ball;
    float ballRadius = 0.5f;
    std::vector<eng::Vector2> gems;
    std::vector<eng::Vector2> skillActors;
    std::vector<eng::Vector2> summons;
    std::vector<eng::Vector2> aim;    // a polyline
    std::vector<eng::Vector2> camera; // the main camera's four ground corners, in order
};

class BattleMapPicture {
public:
    static constexpr float PIXELS_PER_UNIT = 8;
    static constexpr eng::Rgb OUTSIDE = eng::Rgb::Hex(0x1E1E1E);
    static constexpr eng::Rgb GROUND = eng::Rgb::Hex(0x505050);
    static constexpr eng::Rgb EDGE = eng::Rgb::Hex(0xFFFFFF);
    static constexpr eng::Rgb LOCAL_CAMP = eng::Rgb::Hex(0x3C78D8);
    static constexpr eng::Rgb OTHER_CAMP = eng::Rgb::Hex(0xD83C3C);
    static constexpr eng::Rgb STATIC_BARRIER = eng::Rgb::Hex(0x9A9A9A);
    static constexpr eng::Rgb DESTRUCTIBLE_BARRIER = eng::Rgb::Hex(0xA0703C);
    static constexpr eng::Rgb GRASS = eng::Rgb::Hex(0x3CA03C);
    static constexpr eng::Rgb LOCAL_TANK = eng::Rgb::Hex(0x6FA8FF);
    static constexpr eng::Rgb OTHER_TANK = eng::Rgb::Hex(0xFF6F6F);
    static constexpr eng::Rgb WHITE = eng::Rgb::Hex(0xFFFFFF);
    static constexpr eng::Rgb DEAD = eng::Rgb::Hex(0xB0B0B0);
    static constexpr eng::Rgb BALL = eng::Rgb::Hex(0xFFD700);
    static constexpr eng::Rgb GEM = eng::Rgb::Hex(0x00E5FF);
    static constexpr eng::Rgb SKILL_ACTOR = eng::Rgb::Hex(0xFF9900);
    static constexpr eng::Rgb SUMMON = eng::Rgb::Hex(0xB040FF);
    static constexpr eng::Rgb CAMERA = eng::Rgb::Hex(0xFFFF99);

    explicit BattleMapPicture(const BattleMapPictureScene& scene);

    float pixelsPerUnit() const { return ppu_; }
    // Pixel-space point of a world (x, z) point.
    eng::Vector2 ToPixel(eng::Vector2 world) const;
    // The pixel holding a world point (may lie outside the canvas).
    void PixelOf(eng::Vector2 world, int& x, int& y) const;

    eng::Raster Draw() const;

private:
    const BattleMapPictureScene& scene_;
    float ppu_ = PIXELS_PER_UNIT;
    eng::Vector2 origin_; // world (x, z) of the picture's top left corner
    int width_ = 0;
    int height_ = 0;
};

} // namespace skarn
