#pragma once
// The logic of the upgrade popup "ui_upgrade_tank" about one car: title, picture, rarity, description, the
// blueprint progress, six property rows (current values and the next level's gain) and the price button
// (owned car with a next level), the maximum-level text or the unlock button (locked car).
// - Upgrading and unlocking check the holdings first (ICurrencyCheck); a shortfall closes the popup and the
//   dialog that opens gets actions reopening it for the same car.
// - The price and unlock buttons take no click from a click until its answer: one request at a time.
// - Main thread only; one logic is kept and reused with each car.
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/frames/GUIFrame.h"
#include "game/garage/CarInfo.h"
#include "game/garage/GarageSeams.h"
#include "game/garage/ui/TankUpgradePropertyItem.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class Image;
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class BlueProgressBar;
class OrnPoolImage;
} // namespace orn

namespace skarn {

class NotificationItem;
class PriceButton;

class TankUpgradeFrameLogic : public orn::GUIFrameLogic, public ITankUpgradeScreen, public eng::Tracked {
public:
    static constexpr std::size_t MAX_PROPERTY_ITEM_NUM = 6;
    static constexpr const char* RES_ID = "ui_upgrade_tank";
    static constexpr const char* TITLE_FORMAT = "{0} ({1})";
    static constexpr const char* LEVEL_TEXT = "ID_COMMON_LEVEL_FORMAT";
    static constexpr const char* RARITY_FORMAT = "ID_GARAGE_TANK_RARITY_FORMAT";
    static constexpr const char* UPGRADE_CAPTION = "ID_GARAGE_UPGRADE_TANK_BUTTON";
    static constexpr const char* UPGRADE_SOUND = "afx_ui_tank_upgrade";
    static constexpr const char* UNLOCK_TARGET = "tank_upgrade_popup_btn";
    static constexpr const char* TRANSITION_IN_END_EVENT = "tank_upgrade_popup_transition_in_end";
    static constexpr float RARITY_ALPHA = 180.0f / 255.0f;

    void SetData(const std::string& carId) override;
    void CloseFrame();
    void UpdateView();
    void OnUpgrade();
    void OnUnlock();

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnTransitionInEnd() override;
    void OnTransitionOutBegin() override;
    void OnDestroy() override;

    const std::string& CurTankID() const override { return curTankID; }
    const CarInfoPtr& CurTankInfo() const { return curTankInfo; }
    const std::vector<TankUpgradePropertyItem>& PropertyItems() const { return propertyItemList; }
    bool RequestInFlight() const { return requestInFlight; }

private:
    bool IsReady() const;
    void RegisterHandlers(bool on);
    void UpdateProgressBar();
    void UpdatePropertyItem();
    void UpdateButtons();
    void SetBusy(bool busy);
    // A check's success and cancel: the popup again for the same car.
    std::function<void()> Reopen() const;

    std::string curTankID;
    CarInfoPtr curTankInfo;
    std::vector<TankUpgradePropertyItem> propertyItemList;
    bool isHandlersRegistered = false;
    bool requestInFlight = false;

    eng::Weak<eng::Text> title;
    eng::Weak<eng::Button> closeBtn;
    eng::Weak<orn::OrnPoolImage> tankIcon;
    eng::Weak<eng::Image> rarityBg;
    eng::Weak<eng::SceneObject> upgradeIcon;
    eng::Weak<eng::SceneObject> lockIcon;
    eng::Weak<NotificationItem> upgradeDot;
    eng::Weak<NotificationItem> unlockDot;
    eng::Weak<eng::Text> rarityText;
    eng::Weak<eng::Text> tankDesc;
    eng::Weak<eng::SceneObject> propertyContainer;
    eng::Weak<PriceButton> priceBtn;
    eng::Weak<eng::Button> unlockBtn;
    eng::Weak<eng::SceneObject> maxLevelText;
    eng::Weak<orn::BlueProgressBar> progressBar;
};

} // namespace skarn
