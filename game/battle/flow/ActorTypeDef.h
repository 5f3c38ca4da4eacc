#pragma once
// The type strings of battle actors, in the order the actor manager removes them.
#include <array>
#include <string_view>

namespace skarn {

struct ActorTypeDef {
    static constexpr std::string_view TANK = "tank";
    static constexpr std::string_view SKILL_ACTOR = "skill_actor";
    static constexpr std::string_view SKILL_SUMMON = "skill_summon";
    static constexpr std::string_view EFFECT = "effect";
    static constexpr std::string_view SPAWNER_CONTENT = "spawner_content";
    static constexpr std::string_view DROPS = "drops";
    static constexpr std::string_view SPAWNER = "spawner";
    static constexpr std::string_view BALL = "ball";
    static constexpr std::string_view GEM = "gem";
    // The spelling is the servers' and the stored scenes'.
    static constexpr std::string_view MAP_ELEMENT_IMPORTAL = "map_element_immportal";
    static constexpr std::string_view MAP_ELEMENT_DESTRUCTIBLE = "map_element_destructible";

    static constexpr std::array<std::string_view, 11> ALL = {
        TANK, SKILL_ACTOR, SKILL_SUMMON, EFFECT, SPAWNER_CONTENT, DROPS, SPAWNER, BALL, GEM,
        MAP_ELEMENT_IMPORTAL, MAP_ELEMENT_DESTRUCTIBLE};
};

} // namespace skarn
