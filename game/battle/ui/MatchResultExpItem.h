#pragma once
// The reward half's experience bar: the level text, the bar with its label and front fill, and the delta.
// Its routine counts the match's experience into the player's level, one point per frame with the count
// sound each (more per frame for a reward past MAX_COUNT_FRAMES, so that any count ends within that many
// frames), pausing at each level-up until PauseAnimation is cleared.
// - Main thread only. The item owns its one running routine (stopped when the item goes); widgets are held
//   weakly. Negative experience counts as none.
#include <cstdint>
#include <functional>
#include <string>

#include "game/battle/ui/MatchResultBarItem.h"

namespace skarn {

class MatchResultExpItem : public MatchResultBarItem {
public:
    static constexpr std::int32_t PROGRESS_ANIM_SPEED = 1;
    static constexpr const char* PROGRESS_FORMAT =
        "<color=#FFFFFFFF>{0}</color><color=#F08C16FF>/{1}</color>";
    static constexpr const char* COUNT_SOUND = "afx_ui_count_change";
    static constexpr const char* LEVEL_UP_SOUND = "afx_ui_player_upgrade";

    MatchResultExpItem() = default;
    explicit MatchResultExpItem(eng::SceneObject* root) : MatchResultBarItem(root) {}
    // Stores a copy of `reward` (null: none), finds the widgets and shows the bar as before the match.
    void SetData(const proto::Redeemer* reward);

    void InitExpProgress();
    void ResetProgressBar();
    void ChangeLevel();
    eng::Routine PlayExpProgressAnimation();
    // Sets the callbacks and starts the routine (a running one is stopped first).
    void PlayAnimation(std::function<void()> finish, std::function<void()> levelUp);

    void SetExpProgress(std::int32_t total, std::int32_t delta, bool noDelta, bool fullFill);
    void SetFrontProgressBar(bool enable, std::int32_t total, bool fullFill);

    // The player's total experience now: experience within the level plus the level row's total_exp.
    static std::int32_t TotalExp();

    std::function<void()> levelUpCb;
    std::function<void()> finishCb;
    std::int32_t expWhenLevelup = 0;
    std::int32_t deltaExpWhenLevelup = 0;
    // How far the last routine has counted from the experience before the match.
    std::int32_t Counted() const { return counted_; }

private:
    eng::Weak<eng::Text> levelText;
    std::int32_t counted_ = 0;
};

} // namespace skarn
