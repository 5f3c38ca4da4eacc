#pragma once
// Bits of a client collider's Mask (what it is) and CollisionMask (what it reacts to).
namespace skarn {

struct ClientPhxCollisionMask {
    static constexpr int NONE = 0;
    static constexpr int TANK = 1;
    static constexpr int SKILL_ACTOR_CLIENT_SYN = 2;
    static constexpr int STATIC_BARRIER = 4;
    static constexpr int DESTRUCTIBLE_BARRIER = 8;
    static constexpr int BARRIER = 12;
    static constexpr int GRASS = 16;
    static constexpr int BASE = 32;
    static constexpr int SKILL_SUMMON = 64;
    static constexpr int SKILL_ACTOR_SERVER_SYN = 128;
    static constexpr int SKILL_EXPLODE = 256;
    static constexpr int STATIC_WALL = 512;
};

} // namespace skarn
