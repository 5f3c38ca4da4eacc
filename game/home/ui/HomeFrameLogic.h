#pragma once
// The logic of the home screen "ui_home": game-mode banners from the weekly schedule, the rank tier, the
// honor chest, the four chest slots (ChestItem), the buttons to the other screens, and a touch area that
// turns the car. Every entrance plays the main music and runs four server calls in parallel; when all are in
// the view is filled and the tutorial hears "ui_home_ready", when one failed a retry dialog restarts the
// failed ones. The end of each entrance asks for the system mails that pop up at home.
// - Each call has a deadline: one that has not reported after SERVER_CALL_DEADLINE_MS counts as failed; a
//   later report is still applied. Reports after the logic is gone do nothing.
// - Main thread only; the frame manager owns it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "framework/core/events/HandlerSet.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class SceneObject;
class Transform;
} // namespace eng
namespace orn {
class Event;
class OrnImage;
class OrnPressButton;
class OrnProgressBar;
class BlueProgressBar;
struct InputAction;
} // namespace orn

namespace skarn {

class ChestItem;

class HomeFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_home";
    static constexpr const char* SERVER_CALL_ID_RANK_BATTLE_CONFIG = "SERVER_CALL_ID_RANK_BATTLE_CONFIG";
    static constexpr const char* SERVER_CALL_ID_RANK_BATTLE_USER_DATA =
        "SERVER_CALL_ID_RANK_BATTLE_USER_DATA";
    static constexpr const char* SERVER_CALL_ID_CHEST_DATA = "SERVER_CALL_ID_CHEST_DATA";
    static constexpr const char* SERVER_CALL_ID_BATTLE_MAP_DATA = "SERVER_CALL_ID_BATTLE_MAP_DATA";
    static constexpr const char* HOME_READY_EVENT = "ui_home_ready";
    static constexpr const char* MAIN_MUSIC = "bgm_main.mp3";
    static constexpr float MAIN_MUSIC_VOLUME = 0.6f;
    static constexpr std::int32_t MAX_CHEST_COUNT = 4;
    // The longest request time-out and a margin.
    static constexpr int SERVER_CALL_DEADLINE_MS = 35000;
    static constexpr eng::Vector3 ROTATION_RATE{0.0f, -0.6f, 0.0f};
    static constexpr const char* TIER_LABEL = "<color=#FFFFFFFF>{0}</color><color=#F08C16FF>/{1}</color>";

    struct ServerCall {
        std::string Id;
        std::function<void()> ServerCallAction;
        bool IsWaitingForResponse = false;
        bool IsDataReady = false;
        orn::CoroutineMgr::TimeoutHandle Deadline;
    };

    HomeFrameLogic();
    ~HomeFrameLogic() override;

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnPreShow(Callback frameEnterShow) override;
    void OnTransitionInBegin() override;
    void OnTransitionInEnd() override;
    void OnTransitionOutBegin() override;
    void OnDestroy() override;

    bool IsAllDataReady() const;
    void OnServerCallFinished(const std::string& id, bool ready);
    void PerformAllServerCalls();
    void PerformServerCalls();
    void UpdateView();
    void UpdateMapView();
    void UpdateHonorChestView();
    void UpdateSysMails();
    void CaptureInputAction(const std::shared_ptr<orn::InputAction>& action);

    const orn::OrderedMap<std::string, ServerCall>& ServerCalls() const { return serverCallDict; }
    // Replaces the action of call `id` (tools and tests script a call); an unknown id is ignored.
    void SetServerCallAction(const std::string& id, std::function<void()> action);
    // The report handler of call `id`, bound weakly to this logic.
    std::function<void(bool)> Reporter(const std::string& id);
    const std::vector<std::unique_ptr<ChestItem>>& ChestItems() const { return chestItemList; }
    bool IsTransitionInEnded = false;

private:
    void AddCall(const char* id, std::function<void()> action);
    void RegisterHandlers();
    void UnregisterHandlers();
    void OnMapScheduleDataChanged(const orn::Event& e);
    void OnCurMapScheduleTimeUp();
    void UpdateTierView();
    void WireButtons(bool on);

    eng::Weak<eng::SceneObject> gameModeContainer;
    eng::Weak<eng::SceneObject> bannerProto;
    eng::Weak<eng::Transform> gameModeScrollViewContent;
    eng::Weak<orn::OrnImage> tierBadge;
    eng::Weak<orn::OrnProgressBar> tierProgressBar;
    eng::Weak<eng::Button> tierInfoBtn;
    eng::Weak<eng::SceneObject> honorChestContainer;
    eng::Weak<eng::Button> honorChestBtn;
    eng::Weak<orn::OrnImage> honorChestIcon;
    eng::Weak<orn::BlueProgressBar> honorChestProgress;
    eng::Weak<eng::Button> achievementBtn;
    eng::Weak<eng::Button> rankBtn;
    eng::Weak<eng::Button> friendBtn;
    eng::Weak<eng::Button> allianceBtn;
    eng::Weak<eng::Button> garageBtn;
    eng::Weak<eng::Button> storeBtn;
    eng::Weak<orn::OrnPressButton> carAreaBtn;
    bool startDetectTouchPos = false;
    std::vector<std::unique_ptr<ChestItem>> chestItemList;
    bool isHandlerRegistered = false;
    orn::HandlerSet scheduleHandlers; // on the map schedule model's bus
    std::uint64_t inputToken_ = 0;
    std::vector<std::uint64_t> carAreaTokens_;
    orn::OrderedMap<std::string, ServerCall> serverCallDict;
};

} // namespace skarn
