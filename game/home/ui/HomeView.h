#pragma once
// The view of the home screens: their ids, loading order, layers, closing types and logics. Loads them one at
// a time (each next load at the end of the frame the previous root arrived in), opens the top bar and the
// home screen, and toasts a level-up while they are loaded.
// - A screen that already exists with its root counts as loaded and the chain goes on.
// - It is the purchase flow's new-car reveal ("ui_show_tank") and blueprint dialog, and the avatar tab's
//   avatar reveal.
// - Main thread only; the game manager owns it.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/core/events/HandlerSet.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/data/HomeStoreSeams.h"

namespace orn {
class Event;
class GUIFrame;
} // namespace orn

namespace skarn {

class HomeFrameLogic;
class HomeRoomFrameLogic;

class HomeView : public orn::View, public INewCarReveal, public IBlueprintDialog, public IAvatarReveal {
public:
    static constexpr std::array<const char*, 10> FRAME_ID_LIST = {
        "ui_home",        "ui_garage",     "ui_invite_room_dialogue", "ui_friends",
        "ui_leaderboard", "ui_top_bar",    "ui_user_setting",         "ui_store",
        "ui_offer",       "ui_achievement"};
    static constexpr const char* HOME_FRAME_ID = "ui_home";
    static constexpr const char* TOP_BAR_FRAME_ID = "ui_top_bar";

    HomeView();
    ~HomeView() override;
    std::string ID() const override { return "HomeView"; }
    void OnDestroy() override;

    void OpenReveal(const std::string& carId, const std::string& skin, const std::string& paint) override;
    void ShowAvatarReveal(const std::string& avatarId) override;
    // Without a blueprint, nothing opens.
    void OpenBlueprintDialog(RedeemerDataPtr missing, std::function<void()> confirm,
                             std::function<void()> cancel) override;

    // Asks the frame manager to load (not show) one screen; `callback` (may be null) runs on its root.
    void LoadFrame(const std::string& id, std::function<void()> callback);
    void InitViewOneByOne();
    void InitView();
    // Every screen of the list exists with its root.
    bool IsReady() const;
    // The listed screens that do not exist or have no root yet, in list order.
    std::vector<std::string> MissingFrames() const;
    // Drops the listed screens that have no root and loads the missing ones again, one by one.
    void ReloadMissing();
    void OpenFrames();
    void DeInitView();
    void RegisterEventHandler();
    void UnregisterEventHandler();

    orn::GUIFrame* OnlineBattleFrame() const;
    HomeFrameLogic* OnlineBattleLogic() const;
    orn::GUIFrame* RoomFrame() const;
    HomeRoomFrameLogic* RoomLogic() const;
    std::int32_t CurFrameIdx() const { return curFrameIdx; }

private:
    void DoLoadFramesOneByOne();
    void ScheduleNext();
    void OnPlayerLevelUp(const orn::Event& e);

    std::int32_t curFrameIdx = 0;
    orn::HandlerSet handlerRegistered_;
    orn::CoroutineMgr::TimeoutHandle nextJob_;
};

} // namespace skarn
