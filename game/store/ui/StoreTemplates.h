#pragma once
// The store screen that ships with the client, as "ui_store.prefab" (listed in the package's "home.bundle"):
// the strip "Content" (centre anchors), the three inactive page templates "page_bundle", "page_regular" and
// "page_single" with every child their builders look up, the tab row "Bottom" (an animator taking "In" and
// "Out"), the inactive tab template "BottomBtn", the waiting indicator "Loading" and the error text
// "LoadMetadataErrText"; the offers frame "ui_offer.prefab" and the system-mail popup. Main thread only;
// Register is idempotent per host and keeps a template already registered by that name.
// Also the store's chest dialogs "ui_honor_chest_dialog" and "ui_chest_confirm_dialog", each with the box's
// "Body/ChestName", "Body/Chest", "Body/AmountGold", "Body/ContentLabel", the content rows' inactive template
// "Body/ContentList/Viewport/Content/ContentItem" (with "Icon" and "Amount"), the buttons
// "BottomButtons/Cancel" and "BottomButtons/Purchase" (a price button), and their own "Body/progress_bar"
// (honor) or "Body/FreeIcon" (box).
// Also the chest-opening show "ui_open_chest": the inactive card template "redeemer_prefab" (an
// OpenChestRedeemerItem with its animator: "idle", "flip" and "out"), "reward_container", the press area
// "chest_area", the bottom buttons' animator "bottom_btns" ("in" and "out", ending with their events) with
// "share", "price_button", "flip_all_cards", "continue", "finish" and "try_car", and "title_container" with
// "name_bg/tank_name"; the card's leaving effect "fx_p_Getcard.prefab", the rarity idle effects; and the
// chest popup "ui_open_chest_popup" with the paths OpenChestPopupLogic looks up.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/ui/Tpl.h"

namespace eng {
struct AnimatorScript;
class SceneObject;
} // namespace eng

namespace skarn {

class StoreTemplates {
public:
    static constexpr const char* STORE = "ui_store.prefab";
    static constexpr const char* OFFER = "ui_offer.prefab";
    static constexpr const char* SYS_MAIL_POPUP = "ui_sys_mail_popup.prefab";
    static constexpr const char* OPEN_CHEST = "ui_open_chest.prefab";
    static constexpr const char* OPEN_CHEST_POPUP = "ui_open_chest_popup.prefab";
    static constexpr float CARD_WIDTH = 200.0f;
    static constexpr float CARD_HEIGHT = 280.0f;
    static constexpr float CARD_FLIP_SECONDS = 0.4f;
    static constexpr float CARD_OUT_SECONDS = 0.3f;
    static constexpr float BUTTONS_SECONDS = 0.25f;
    static constexpr float POPUP_WIDTH = 400.0f;
    static constexpr float POPUP_HEIGHT = 300.0f;
    static constexpr float POPUP_ARROW_Y = -40.0f;

    static eng::TemplateBuilder Store();
    // The offers frame: "Content" with the tabs under "Left" ("Item", "Item (1)" to "Item (4)", each with
    // "Icon" and "Selected"), "Title/Text", the count-down "timer", "Body/Label/Text", "Body/Mask", the slots
    // "Body/Bg/Slot0" to 2 and the buy button "Body/ButtonBuy" with its price parts.
    static eng::TemplateBuilder Offer();
    // The system-mail popup: "Title/Text", "Title/CloseButton", under "Body/Scroll View/Viewport/Content" the
    // banner (800 wide), "Text" and "LinkArea/LinkButton" (with "Text"), and "Body/Bottom" with the icon
    // container "Redeemers" and the claim button "Button" (with "IconText/Text").
    static eng::TemplateBuilder SysMailPopup();
    static eng::Tpl HonorChestDialog();
    static eng::Tpl ChestConfirmDialog();
    static eng::TemplateBuilder OpenChestFrame();
    static eng::TemplateBuilder OpenChestPopup();
    static std::vector<std::string> RarityEffectNames();
    // The chest models the showroom and the show load.
    static std::vector<std::string> ChestNames();
    // The chest model's clips: "drop_down", "press" and "open".
    static std::shared_ptr<eng::AnimatorScript> ChestScript();
    // A chest model: its lid and its animator on ChestScript(). Register adds the clips' hook.
    static void BuildChest(eng::SceneObject& root);
    static void Register();
};

} // namespace skarn
