#pragma once
// The result screen's logic in its shell form: on its root it registers the hidden top bar and fills the
// team panels' rows from the battle model (each row asks for its player's profile); it records what the
// view asks of it (the loading indicator, the buttons' fade-in) and QUIT_AFTER_MS of game time after its
// root has loaded presses continue for the player (MatchResultController::DoQuitMatchResult), so that a
// match still returns home.
// - Main thread only. The pending quit does nothing once the logic is gone; the rows go with the logic.
#include <memory>
#include <vector>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
}

namespace skarn {

class MatchResultPlayerResultItem;

class MatchResultFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr int QUIT_AFTER_MS = 2000;
    static constexpr int TEAM_ROWS = 3;
    static constexpr const char* MY_TEAM_DETAIL = "player_detail_state/my_team_details";
    static constexpr const char* OPPONENT_TEAM_DETAIL = "player_detail_state/opponent_team_details";
    static constexpr const char* MY_ROW_PREFIX = "my_player_detail_";
    static constexpr const char* OPPONENT_ROW_PREFIX = "oppo_player_detail_";

    MatchResultFrameLogic();
    ~MatchResultFrameLogic() override;
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnDestroy() override;

    void SetLoadingStatus(bool loading);
    void FadeInButtons();

    bool Loading() const { return loading_; }
    int LoadingCalls() const { return loadingCalls_; }
    int FadeIns() const { return fadeIns_; }
    using RowList = std::vector<std::unique_ptr<MatchResultPlayerResultItem>>;
    const RowList& MyTeamRows() const { return myTeamResultItems; }
    const RowList& OpponentTeamRows() const { return opponentTeamResultItems; }

private:
    void InitPlayerRows(eng::SceneObject* root);
    void ClearPlayerDetailList();

    orn::CoroutineMgr::TimeoutHandle quitJob_;
    RowList myTeamResultItems;
    RowList opponentTeamResultItems;
    bool loading_ = false;
    int loadingCalls_ = 0;
    int fadeIns_ = 0;
};

} // namespace skarn
