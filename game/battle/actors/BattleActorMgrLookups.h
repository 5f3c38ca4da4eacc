#pragma once
// Internal to the actor manager's sources: the look-ups its parts share.
#include <cstdint>

namespace orn {
class Actor;
class GameMgr;
} // namespace orn

namespace skarn {

namespace actors_detail {
orn::GameMgr* Gm();
orn::Actor* FindActor(std::int64_t id);
// Its scene object is there, or its loader gave up (and logged it).
bool HasSettled(const orn::Actor& actor);
} // namespace actors_detail

} // namespace skarn
