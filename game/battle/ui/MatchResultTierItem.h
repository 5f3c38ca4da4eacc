#pragma once
// The reward half's rank-point bar and tier badge. Its routine counts the match's rank points (gains or
// losses) one per frame, pausing at each promotion until PauseAnimation is cleared; a demotion is marked
// only at the end.
// - Main thread only. The item owns its one running routine (stopped when the item goes); widgets are held
//   weakly.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/host/Routine.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Animator;
class Image;
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class OrnImage;
class OrnProgressBar;
} // namespace orn
namespace proto {
class Redeemer;
}

namespace skarn {

class MatchResultTierItem {
public:
    static constexpr const char* GAIN_COLOUR = "0xC2F61FFF";
    static constexpr const char* LOSS_COLOUR = "0xFF0000FF";
    static constexpr const char* PROMOTE_SOUND = "afx_ui_rank_promote";
    static constexpr const char* DEMOTE_SOUND = "afx_ui_rank_demote";

    MatchResultTierItem() = default;
    explicit MatchResultTierItem(eng::SceneObject* root) : root(root) {}
    ~MatchResultTierItem();
    MatchResultTierItem(const MatchResultTierItem&) = delete;
    MatchResultTierItem& operator=(const MatchResultTierItem&) = delete;

    eng::SceneObject* Root() const { return root.Get(); }
    void SetRoot(eng::SceneObject* r) { root = r; }
    void SetData(const proto::Redeemer* reward);
    std::string RewardType() const;
    std::int32_t RewardCount() const;

    void InitTierProgress();
    void ResetProgressBar();
    void ChangeBadge();
    eng::Routine PlayTierProgressAnimation();
    void PlayAnimation(std::function<void()> finish, std::function<void()> upgrade);
    void Destroy() {}

    void SetTierProgress(std::int32_t points, std::int32_t delta, bool noDelta, bool fullFill);
    void SetFrontProgressBar(bool enable, std::int32_t points, bool fullFill);

    static std::int32_t RankPoints();

    bool PauseAnimation = false;
    std::function<void()> finishCb;
    std::function<void()> upgradeCb;
    std::int32_t pointsWhenTierup = 0;
    std::int32_t deltaPointsWhenTierup = 0;
    std::string curBadgeImg;
    std::string nextBadgeImg;
    // -1 demoted, 0 the same tier, 1 promoted.
    std::int32_t tierStatus = 0;

private:
    void Find();

    eng::Weak<eng::SceneObject> root;
    eng::Weak<orn::OrnImage> tierIcon;
    eng::Weak<orn::OrnProgressBar> progressBar;
    eng::Weak<eng::Image> frontFill;
    eng::Weak<eng::Text> progressDeltaTxt;
    eng::Weak<eng::SceneObject> upIcon;
    eng::Weak<eng::SceneObject> downIcon;
    std::unique_ptr<proto::Redeemer> rewardData;
    eng::RoutineHandle routine;
};

} // namespace skarn
