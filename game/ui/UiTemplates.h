#pragma once
// The game's shared frame templates that ship with the client, added to the host's built-in template
// catalogue under their asset names ("<name>.prefab"), with the child names their logics look up:
// - FadeScreen(name): a screen whose root holds a canvas group (for fades); shipped as "ui_reconn_stage".
// - CommonDialog(): "ui_common_dialog", title, text, remark, one redeemer and a row of three, a toggle, the
//   buttons "BottomButtons/Cancel" and "Confirm" (each with "IconText/Text") and the price button
//   "BottomButtons/Purchase"; stretched full screen.
// - RedeemerToastItemTpl(): "RedeemerToastItem", position and alpha tweeners, a canvas group and the toast
//   item on the root, with "Icon" (image), "Name" and "Amount".
// - RedeemerToastScreen(): the bare "ui_redeemer_toast".
// - RedeemerItemTpl(): "RedeemerItem", the reward cell the Redeemers rows clone: "Button", "Icon",
//   "Right/Text" and "Bottom/Text".
// - MatchLoadingScreen(): "ui_match_loading", a canvas group on the root, the inactive card templates
//   "left_loading_item_prefab" and "right_loading_item_prefab" (with "name", "player_portrait",
//   "progress_bar", "country", "tank_img") and the containers "con_camp1" and "con_camp2".
// - Main thread only. Register is idempotent per host and keeps a template already registered by that name.
#include <string>

#include "platform/engine/ui/Tpl.h"

namespace orn {
class OrnDynamicScrollView;
class OrnDynamicScrollViewItem;
} // namespace orn

namespace skarn {

class UiTemplates {
public:
    // A price button at `path` with the parts "Content", "Icon", "Price", "CommonBG" and "DiamondBG",
    // wired to its PriceButton; `withButton` adds the Image and Button it clicks through.
    static void AddPriceButton(eng::Tpl& t, const std::string& path, bool withButton = true);
    // A vertical recycling list on `view` (sized `size`): "Viewport/Content" held at the top left, so rows
    // bind from the first one, an "EmptyListLabel" and rows made from `prefab`, `itemHeight` tall.
    static orn::OrnDynamicScrollView* AddScrollList(eng::SceneObject& view, eng::Vector2 size,
                                                    orn::OrnDynamicScrollViewItem* prefab, float itemHeight);
    static eng::Tpl FadeScreen(const std::string& name);
    static eng::Tpl CommonDialog();
    static eng::Tpl RedeemerToastItemTpl();
    static eng::Tpl RedeemerToastScreen();
    static eng::Tpl RedeemerItemTpl();
    static eng::Tpl MatchLoadingScreen();
    static void Register();
};

} // namespace skarn
