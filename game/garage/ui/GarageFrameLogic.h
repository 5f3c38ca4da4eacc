#pragma once
// The logic of the garage frame "ui_garage" over the showroom: the car list (cars ready to unlock first),
// the selected car on the turntable (with the player seated only in an owned car), its rating counting to
// its value, five property bars, three skill icons, the unlock or upgrade area and the OK button to a room
// or practice (offered only when opened for a battle).
// - Selections ("GameGeneralEvents.GARAGE_CAR_ITEM_CLICKED") are handled from the root's load to the
//   frame's destruction, also while hidden; the list and blueprint handlers only while visible.
// - The upgrade feedback's "end" comes 500 ms after "start" unless the frame or its root is gone by then.
// - Main thread only; the frame manager owns it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/events/HandlerSet.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/garage/CarInfo.h"
#include "game/garage/GarageSeams.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/ui/event/Multicast.h"

namespace eng {
class Animator;
class Button;
class Image;
class SceneObject;
class Text;
class Transform;
} // namespace eng
namespace orn {
class BlueProgressBar;
class Event;
class OrnImage;
class OrnDynamicScrollView;
class OrnPressButton;
class ScrollElement;
struct InputAction;
} // namespace orn

namespace skarn {

class NotificationItem;
class RoomSelectCarPropertyInfoItem;
class TankSkillInfoItem;

class GarageFrameLogic : public orn::GUIFrameLogic, public IGarageScreen, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_garage";
    static constexpr const char* RENDER_STAGE = "garage";
    static constexpr const char* BLUEPRINT_TYPE = "tank_blueprint";
    static constexpr float RATING_ANIM_DURATION = 0.5f;
    static constexpr int UPGRADE_END_DELAY_MS = 500;
    static constexpr std::int32_t numActiveSkillInfoItem = 3;
    static constexpr eng::Vector3 ROTATION_RATE{0.0f, -0.6f, 0.0f};
    static constexpr const char* UPGRADE_EFFECT = "fx_p_TankSkillUpgrade.prefab";
    static constexpr const char* UNLOCK_TARGET = "garage_unlock_btn";
    static constexpr const char* MATCHING_TARGET = "garage_matching_btn";
    static constexpr const char* TRANSITION_IN_END_EVENT = "garage_transition_in_end";
    static constexpr const char* UNLOCK_READY_EVENT = "garage_unlock_btn_ready";
    static constexpr const char* UNLOCK_TUTORIAL = "fte_unlock_tank";
    static constexpr const char* TUTORIAL_CAR = "tank_defender";
    static constexpr const char* UPGRADE_CAPTION = "ID_GARAGE_UPGRADE_TANK_BUTTON";
    static constexpr const char* DETAILS_CAPTION = "ID_GARAGE_VIEW_DETAILS";

    GarageFrameLogic();
    ~GarageFrameLogic() override;

    void SetGarageData(bool isPickingTankToBattle) override;
    void EnableGarageChangeListener(bool enable) override;
    void SetRating(std::int32_t value, bool skipAnim);
    std::function<void()> CloseCallback;

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnPreShow(Callback frameEnterShow) override;
    void OnTransitionInBegin() override;
    void OnTransitionInEnd() override;
    void OnTransitionOutBegin() override;
    void OnDestroy() override;
    void Update() override;

    void UpdateView();
    void UpdateCarModel();
    void CaptureInputAction(const std::shared_ptr<orn::InputAction>& action);
    void OnClickBtnOK();

    const CarInfoPtr& CurrentCar() const { return currentCar; }
    const std::vector<CarInfoPtr>& SortedGarageList() const { return sortedGarageList; }
    bool CanProceedToBattle() const { return canProceedToBattle; }
    bool IsListListening() const { return listListening.Registered(); }
    bool IsHandlerRegistered() const { return isHandlerRegistered.Registered(); }
    bool IsPlayingRatingAnim() const { return isPlayingAnim; }
    const std::vector<std::unique_ptr<RoomSelectCarPropertyInfoItem>>& PropertyInfos() const {
        return propertyInfos;
    }
    const std::vector<std::unique_ptr<TankSkillInfoItem>>& SkillInfos() const { return skillInfos; }

private:
    void FindWidgets(eng::SceneObject* root);
    void BuildItems(eng::SceneObject* root);
    void WireWidgets(bool on);
    void RegisterListHandlers(bool on);
    void SetListListening(bool on);
    void UpdateTankList();
    void UpdateCarDetails();
    void UpdateUpgradeTankContainer();
    void RatingAnimUpdate();
    void ShowRating(std::int32_t value);
    void SelectCar(const std::string& carId);
    void OnCarItemClicked(const orn::Event& e);
    void OnMyCarListChanged(const orn::Event& e);
    void OnBlueprintChanged(const orn::Event& e);
    void OnUpgradeSucceeded(const orn::Event& e);
    void OnTopBarBack(const orn::Event& e);
    void OpenUpgradeFrame();
    void UnsubscribeInput();

    std::array<std::string, 5> propertyIds;
    std::vector<std::unique_ptr<RoomSelectCarPropertyInfoItem>> propertyInfos;
    std::vector<std::unique_ptr<TankSkillInfoItem>> skillInfos;
    std::shared_ptr<std::vector<std::shared_ptr<const orn::ScrollElement>>> carItemDataList;
    std::vector<CarInfoPtr> sortedGarageList;
    CarInfoPtr currentCar;
    bool canProceedToBattle = false;
    bool frameInited = false;
    orn::HandlerSet isHandlerRegistered;
    orn::HandlerSet listListening;
    orn::HandlerSet guiWired;  // with the widgets, on the frame manager's bus
    orn::HandlerSet gameWired; // with the widgets, on the game manager's bus
    bool widgetsWired = false;
    bool startDetectTouchPos = false;
    eng::Weak<eng::Transform> carRotateTransform;
    std::int32_t originNum = 0;
    std::int32_t targetNum = 0;
    bool isPlayingAnim = false;
    float timePassed = 0.0f;
    std::uint64_t inputToken = 0;
    bool inputSubscribed = false;
    orn::CoroutineMgr::TimeoutHandle upgradeEndTimer;

    eng::Weak<eng::Animator> ratingAnimator;
    eng::Weak<eng::Text> ratingText;
    eng::Weak<eng::Button> btnOK;
    eng::Weak<orn::OrnPressButton> btnCarRotate;
    std::vector<eng::ListenerId> rotateTokens;
    eng::Weak<eng::SceneObject> propertyContainer;
    eng::Weak<eng::SceneObject> skillContainer;
    eng::Weak<orn::OrnDynamicScrollView> carScrollView;
    eng::Weak<eng::SceneObject> redeemContainer;
    eng::Weak<orn::OrnImage> blueprintIcon;
    eng::Weak<orn::BlueProgressBar> blueprintBar;
    eng::Weak<eng::Button> redeemBtn;
    eng::Weak<eng::Button> upgradeBtn;
    eng::Weak<eng::SceneObject> upgradeIcon;
    eng::Weak<eng::SceneObject> lockIcon;
    eng::Weak<eng::Text> upgradeBtnText;
    eng::Weak<NotificationItem> upgradeDot;
    eng::Weak<NotificationItem> unlockDot;
    eng::Weak<eng::SceneObject> handContainer;
};

} // namespace skarn
