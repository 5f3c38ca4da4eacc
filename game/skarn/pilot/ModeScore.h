#pragma once
// The match's mode and the figure it counts per camp, as the battle's model holds them now: turf tiles, gems
// held, football goals. Base hit points come by event, not from the model, so a base match has no figures
// here.
#include <cstdint>
#include <string>

namespace skarn {

class BattleModel;

struct ModeScore {
    std::string mode;  // "game_mode_turf", ...; empty without a known map
    std::string label; // "turf, tiles", "gems, held", "football, goals"; empty without figures
    std::string unit;  // what a figure counts: "tiles", "gems", "goals"
    std::int32_t a = -1, b = -1;
    bool HasFigures() const { return !label.empty(); }
    // "turf" for "game_mode_turf"
    std::string ModeWord() const;
};

ModeScore CurrentModeScore(const BattleModel& model);

// "<what> camp A <a> - camp B <b>", the one shape of both camps' figures in the run's lines.
std::string CampFigures(const std::string& what, const std::string& a, const std::string& b);

} // namespace skarn
