#pragma once
// The reward half's rank-point bar and tier badge. Its routine counts the match's rank points (gains or
// losses) one per frame (more for a reward past MAX_COUNT_FRAMES, so that any count ends within that many
// frames), pausing at each promotion until PauseAnimation is cleared; a demotion is marked
// only at the end.
// - Main thread only. The item owns its one running routine (stopped when the item goes); widgets are held
//   weakly.
#include <cstdint>
#include <functional>
#include <string>

#include "game/battle/ui/MatchResultBarItem.h"

namespace orn {
class OrnImage;
}

namespace skarn {

class MatchResultTierItem : public MatchResultBarItem {
public:
    static constexpr const char* GAIN_COLOUR = "0xC2F61FFF";
    static constexpr const char* LOSS_COLOUR = "0xFF0000FF";
    static constexpr const char* PROMOTE_SOUND = "afx_ui_rank_promote";
    static constexpr const char* DEMOTE_SOUND = "afx_ui_rank_demote";

    MatchResultTierItem() = default;
    explicit MatchResultTierItem(eng::SceneObject* root) : MatchResultBarItem(root) {}
    void SetData(const proto::Redeemer* reward);

    void InitTierProgress();
    void ResetProgressBar();
    void ChangeBadge();
    eng::Routine PlayTierProgressAnimation();
    void PlayAnimation(std::function<void()> finish, std::function<void()> upgrade);

    void SetTierProgress(std::int32_t points, std::int32_t delta, bool noDelta, bool fullFill);
    void SetFrontProgressBar(bool enable, std::int32_t points, bool fullFill);

    static std::int32_t RankPoints();

    std::function<void()> finishCb;
    std::function<void()> upgradeCb;
    std::int32_t pointsWhenTierup = 0;
    std::int32_t deltaPointsWhenTierup = 0;
    std::string curBadgeImg;
    std::string nextBadgeImg;
    // -1 demoted, 0 the same tier, 1 promoted.
    std::int32_t tierStatus = 0;

private:
    eng::Weak<orn::OrnImage> tierIcon;
};

} // namespace skarn
