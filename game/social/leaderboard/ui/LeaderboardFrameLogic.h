#pragma once
// The leaderboard screen "ui_leaderboard" on "ui_panel": a tab row of board types, inside each a tab row of
// regions, each region a ranked list with its header and the player's own row beside it. Every tap asks
// the board afresh; the model's answer fills the list only while its tabs are still selected.
// - The configuration ("leaderboard" block) labels the type tabs and hides, or shows again, the type and
//   region tabs it turns off or on. Without one the tabs stay as the template has them and "leaderboard
//   config missing" is logged once per opening.
// - Closed by deactivation. The next-frame step and tab listeners reach the logic weakly. Main thread only.
#include <cstdint>
#include <string>

#include "framework/core/events/HandlerSet.h"
#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
}
namespace orn {
class Event;
class OrnDynamicScrollView;
class OrnTabPanel;
} // namespace orn
namespace proto {
class LeaderboardConfigContent;
}

namespace skarn {

class LeaderboardController;
class LeaderboardModel;
class UserModel;

class LeaderboardFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* ID = "ui_leaderboard";
    static constexpr const char* LAYER = "ui_panel";

    static orn::GUIFrameInfoPtr MakeFrameInfo(std::shared_ptr<LeaderboardFrameLogic> logic);

    LeaderboardFrameLogic();
    ~LeaderboardFrameLogic() override;

    void OnInitialize() override;
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnTransitionInEnd() override;
    void OnDestroy() override;

    orn::OrnDynamicScrollView* GetView(const std::string& type, const std::string& region) const;
    orn::OrnDynamicScrollView* GetSelectedView(const std::string& type, const std::string& region) const;
    void GetUserLeaderboard(orn::OrnDynamicScrollView* view, const std::string& type, const std::string& region);
    void GetAllianceLeaderboard(orn::OrnDynamicScrollView* view, const std::string& type, const std::string& region);
    void setupButtons(const std::string& type, const proto::LeaderboardConfigContent& content);

    orn::OrnTabPanel* TypePanel() const { return vPanel.Get(); }

private:
    void OnUserDataChanged(const orn::Event& e);
    void OnAllianceDataChanged(const orn::Event& e);
    // Reset list, hidden header and own row, loading up.
    void Prepare(orn::OrnDynamicScrollView* view);
    void Ask(const std::string& type, const std::string& region);
    eng::SceneObject* TypeContent(const std::string& type) const;
    void Unregister();

    eng::Weak<orn::OrnTabPanel> vPanel;
    eng::Weak<eng::SceneObject> loading;
    LeaderboardController* controller = nullptr;
    LeaderboardModel* model = nullptr;
    UserModel* userModel = nullptr;
    orn::HandlerSet registered;
};

} // namespace skarn
