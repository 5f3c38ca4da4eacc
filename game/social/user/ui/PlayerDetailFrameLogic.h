#pragma once
// The player detail frame "ui_player_detail" on "ui_panel": a player's profile in three tabs (info,
// statistics, avatar) in front of the showroom, whose camera turns to the avatar before the frame shows.
// - Opened by Open only once the profile has arrived; closed out of screen, so later opens reuse this logic
//   and its views, replace the profile and go back to the info tab.
// - A showroom camera that never answers must not keep the frame off screen: it shows after
//   kShowroomWaitSeconds of game time with a warning, and a late answer then does nothing.
// - Answers, the wait and the camera callback reach the logic weakly. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"
#include "protocol/user.pb.h"

namespace eng {
class SceneObject;
}
namespace orn {
class OrnTabPanel;
}

namespace skarn {

class PlayerAvatarView;
class PlayerInfoView;
class PlayerStatisticsView;

class PlayerDetailFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_player_detail";
    static constexpr const char* LAYER = "ui_panel";
    static constexpr std::int32_t DEFAULT_TAB_PANEL_SELECT_INDEX = 0;
    static constexpr int kShowroomWaitSeconds = 2;
    static constexpr const char* INFO_CONTENT = "info_content";
    static constexpr const char* RESULT_CONTENT = "result_content";
    static constexpr const char* AVATAR_CONTENT = "avatar_content";

    // Fetches the profile of `uid`, then opens the frame on it (or refreshes the open one) on the info tab.
    // `instant`: the showroom camera jumps to the avatar instead of moving there.
    static void Open(const std::string& uid, bool instant);

    PlayerDetailFrameLogic();
    ~PlayerDetailFrameLogic() override;

    void SetUserProfile(const proto::UserProfile& profile, std::int32_t tabIndex);
    // What every Open sets: the profile, the camera flag and the info tab.
    void SetOpenState(const proto::UserProfile& profile, bool instant);
    // Hands the profile to every tab view that exists.
    void UpdateView();

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnPreShow(Callback frameEnterShow) override;
    void OnTransitionInBegin() override;
    void OnTransitionOutBegin() override;
    void OnDestroy() override;

    void OnInfoContentShow();
    void OnResultContentShow();
    void OnAvatarContentShow();
    void OnTabPanelTransitionBegin();
    void OnTabPanelTransitionEnd();

    const proto::UserProfile& CurProfile() const { return curProfile; }
    std::int32_t TabPanelCurSelectIndex() const { return tabPanelCurSelectIndex; }
    bool MoveCameraInstantly() const { return moveCameraInstantly; }
    PlayerInfoView* InfoView() const { return playerInfoView.get(); }
    PlayerStatisticsView* StatisticsView() const { return playerStatisticsView.get(); }
    PlayerAvatarView* AvatarView() const { return playerAvatarView.get(); }
    orn::OrnTabPanel* TabPanel() const { return tabPanel.Get(); }

private:
    void DestroyViews();
    void CancelWait();

    proto::UserProfile curProfile;
    eng::Weak<orn::OrnTabPanel> tabPanel;
    std::unique_ptr<PlayerInfoView> playerInfoView;
    eng::Weak<eng::SceneObject> playerInfoContainerObj;
    std::unique_ptr<PlayerStatisticsView> playerStatisticsView;
    eng::Weak<eng::SceneObject> playerStatisticsObj;
    std::unique_ptr<PlayerAvatarView> playerAvatarView;
    eng::Weak<eng::SceneObject> playerAvatarObj;
    std::int32_t tabPanelCurSelectIndex = DEFAULT_TAB_PANEL_SELECT_INDEX;
    bool moveCameraInstantly = false;
    // One showing waits on the camera at a time; a newer one makes the older answer stale.
    std::uint64_t showTicket_ = 0;
    orn::CoroutineMgr::TimeoutHandle wait_;
};

} // namespace skarn
