#pragma once
// Parameter records read from data-table JSON columns (keys are the field names; absent keys stay zero).
// - Parse gives the zero record for an empty or unreadable text.
#include <cstdint>
#include <string_view>
#include <vector>

namespace skarn {

struct BattleAimParams {
    float camera_lift = 0;
    float camera_forward = 0;
    float camera_delay = 0;
    static BattleAimParams Parse(std::string_view json);
};

struct BattleSpecialSkillParams {
    std::int32_t mana_cost = 0;
    std::int32_t mana_max = 0;
    static BattleSpecialSkillParams Parse(std::string_view json);
};

// Base of the map element parameter records.
struct BattleMapElementParams {
    virtual ~BattleMapElementParams() = default;
};

struct BattleDashBuffParam {
    float collisionModifier = 0;
    float dashSpeed = 0;
    static BattleDashBuffParam Parse(std::string_view json);
};

struct BattleGameModeParams {
    float duration = 0;
    std::vector<float> tank_respawn_cd;
    static BattleGameModeParams Parse(std::string_view json);
};

} // namespace skarn
