#pragma once
// What the experience and rank-point items share: the root, the reward, the bar "exp_progress_bar" with its
// front fill "mask_ft" and delta ("con/delta", "con/icon_up", "con/icon_down"), and the one running routine.
// - Main thread only. Widgets are held weakly; the routine stops when the item goes.
#include <cstdint>
#include <memory>
#include <string>

#include "game/rooms/RoomSeams.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Image;
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class OrnProgressBar;
}
namespace proto {
class Redeemer;
}

namespace skarn {

class MatchResultBarItem {
public:
    static constexpr const char* PROGRESS_FORMAT =
        "<color=#FFFFFFFF>{0}</color><color=#F08C16FF>/{1}</color>";
    static constexpr const char* COUNT_SOUND = "afx_ui_count_change";
    // A count-up takes at most this many frames (level- and tier-ups aside), whatever the reward.
    static constexpr std::int64_t MAX_COUNT_FRAMES = 3000;

    MatchResultBarItem(const MatchResultBarItem&) = delete;
    MatchResultBarItem& operator=(const MatchResultBarItem&) = delete;

    eng::SceneObject* Root() const { return root.Get(); }
    void SetRoot(eng::SceneObject* r) { root = r; }
    std::string RewardType() const;
    std::int32_t RewardCount() const;
    void Destroy() {}

    static std::string ProgressText(std::int32_t cur, std::int32_t max);

    bool PauseAnimation = false;

protected:
    MatchResultBarItem() = default;
    explicit MatchResultBarItem(eng::SceneObject* r) : root(r) {}
    ~MatchResultBarItem();

    // Stores a copy of `reward` (null: none) and finds the bar's widgets.
    void StoreReward(const proto::Redeemer* reward);
    // The front fill at cur / max (full at cur 0 with fullFill and max > 0), or hidden.
    void ShowFront(bool enable, std::int32_t cur, std::int32_t max, bool fullFill);
    void SetLabel(const std::string& text, float fill);
    void SetDelta(const std::string& text, bool up, bool down);
    void ScaleBar(float y);
    void ShowBar();
    void Start(eng::Routine r);
    // The points a count-up over `quantity` moves per frame: 1, or more for a quantity past MAX_COUNT_FRAMES.
    static std::int64_t CountStep(std::int64_t quantity);
    // v < mn gives mn, else v > mx gives mx; the counts run in 64 bits, so no step wraps.
    static std::int64_t ClampCount(std::int64_t v, std::int64_t mn, std::int64_t mx) {
        return v < mn ? mn : (v > mx ? mx : v);
    }
    // A count as the widgets take it.
    static std::int32_t Shown(std::int64_t v);
    // On the home showroom map only: its standing avatar plays `anim`.
    static void PlayAvatarAnim(IShowroom::AvatarAnim anim);

    eng::Weak<eng::SceneObject> root;
    eng::Weak<orn::OrnProgressBar> progressBar;
    eng::Weak<eng::Image> frontFill;
    eng::Weak<eng::Text> progressDeltaTxt;
    eng::Weak<eng::SceneObject> upIcon;
    eng::Weak<eng::SceneObject> downIcon;
    std::unique_ptr<proto::Redeemer> rewardData;

private:
    eng::RoutineHandle routine;
};

} // namespace skarn
