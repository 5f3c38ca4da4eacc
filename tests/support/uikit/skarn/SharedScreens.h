#pragma once
// Templates of the game's shared screens with the child names their logics look up. AddPriceButton,
// CommonDialog, the redeemer toast and FadeScreen are the shipped ones (skarn::UiTemplates).
// - `animated` adds a frame transition whose clip events end each transition in its third frame.
#include <string>
#include <utility>
#include <vector>

#include "game/ui/UiSeams.h"
#include "platform/engine/scene/Component.h"

#include "tests/support/uikit/Tpl.h"

namespace skarnkit {

// A price button at `path` with the parts "Content", "Icon", "Price", "CommonBG" and "DiamondBG".
void AddPriceButton(uikit::Tpl& t, const std::string& path, bool withButton = true);
uikit::Tpl CommonDialog(bool animated = false);
uikit::Tpl CommonPopup(bool animated = false);
uikit::Tpl InfoPopup(bool animated = false);
// "RedeemerItem.prefab": a RedeemerItem root with "Button", "Icon", "Right/Text" and "Bottom/Text".
uikit::Tpl RedeemerItemTpl();
// "RedeemerToastItem.prefab": position and alpha tweeners, a canvas group and the toast item on the root,
// with "Icon" (image), "Name" and "Amount"; and the bare toast screen "ui_redeemer_toast".
uikit::Tpl RedeemerToastItemTpl();
uikit::Tpl RedeemerToastScreen();
// A portrait stand-in that records every SetPortrait.
class RecordingPortrait : public eng::Behaviour, public skarn::IPlayerPortrait {
public:
    void SetPortrait(const std::string& url, const std::string& frame) override {
        calls.emplace_back(url, frame);
    }
    std::vector<std::pair<std::string, std::string>> calls;
};
// The shipped "ui_match_loading" with a RecordingPortrait on each card's "player_portrait".
uikit::Tpl MatchLoadingScreen();
// A screen `name` whose root holds a canvas group (for fades).
uikit::Tpl FadeScreen(const std::string& name);

} // namespace skarnkit
