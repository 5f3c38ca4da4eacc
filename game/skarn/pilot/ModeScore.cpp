/*
 * Reads the match's mode and, for turf, gem and football, both camps' counts from the battle
 * model, and words them for output.
 */
#include "game/skarn/pilot/ModeScore.h"

#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"

namespace skarn {

std::string ModeScore::ModeWord() const {
    constexpr std::string_view PREFIX = "game_mode_";
    // A mode without the prefix comes back whole, so an empty mode stays empty.
    return mode.starts_with(PREFIX) ? mode.substr(PREFIX.size()) : mode;
}

// A mode outside the three branches keeps its name but has an empty label, so HasFigures is false
// and both figures stay -1.
ModeScore CurrentModeScore(const BattleModel& model) {
    ModeScore s;
    if (!model.MapData) return s;
    s.mode = BattleHelper::GetGameMode();
    if (s.mode == "game_mode_turf") {
        s.label = "turf, tiles", s.unit = "tiles";
        s.a = model.Camp1TurfScore, s.b = model.Camp2TurfScore;
    } else if (s.mode == "game_mode_gem") {
        s.label = "gems, held", s.unit = "gems";
        s.a = model.GetGemScoreByCamp(1), s.b = model.GetGemScoreByCamp(2);
    } else if (s.mode == "game_mode_football") {
        s.label = "football, goals", s.unit = "goals";
        s.a = model.Camp1BallScore, s.b = model.Camp2BallScore;
    }
    return s;
}

std::string CampFigures(const std::string& what, const std::string& a, const std::string& b) {
    return what + " camp A " + a + " - camp B " + b;
}

} // namespace skarn
