#pragma once
// The dialog "ui_blueprint_confirm_dialog" shown when blueprints are missing: the blueprint's icon and the
// missing count, and two buttons that close the dialog and then, 150 ms later, run the caller's action.
// - The first click disables both buttons until the next SetData, so one showing runs at most one action.
// - The delayed action holds the dialog weakly; an action that is none only closes.
// - A blueprint without a `redeemers` row shows the default icon.
// - Main thread only.
#include <functional>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "game/data/RedeemerData.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class Text;
} // namespace eng
namespace orn {
class OrnImage;
}

namespace skarn {

class BlueprintConfirmDialogLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_blueprint_confirm_dialog";
    static constexpr const char* LAYER = "ui_dialog";
    static constexpr int CLOSE_DELAY_MS = 150;
    using Action = std::function<void()>;

    static void Open(const RedeemerData& blueprint, Action confirm, Action cancel);

    void SetData(const RedeemerData& blueprint, Action confirm, Action cancel);
    void Close(Action next);

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnDestroy() override;

private:
    void OnClick(bool confirm);
    void SetButtonsInteractable(bool v);

    Action confirm_, cancel_;
    eng::Weak<orn::OrnImage> icon_;
    eng::Weak<eng::Text> quantity_;
    eng::Weak<eng::Button> cancelBtn_, confirmBtn_;
};

} // namespace skarn
