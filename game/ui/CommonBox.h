#pragma once
// What the common dialog and the common popup share: the data's title, text, remark, redeemer and three
// buttons, and the logic that finds those parts under the same paths of both templates, captions the
// buttons, hands their clicks to the screen and lets them go when the frame is destroyed.
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "game/data/RedeemerData.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class SceneObject;
class Text;
} // namespace eng

namespace skarn {

class PriceButton;

class CommonButtonData {
public:
    CommonButtonData(std::string text, std::function<void()> callback, bool closeAfterClicked,
                     RedeemerDataPtr redeemer)
        : ButtonText(std::move(text)), ButtonCallback(std::move(callback)),
          CloseAfterClicked(closeAfterClicked), RedeemerData(std::move(redeemer)) {}
    std::string ButtonText;
    std::function<void()> ButtonCallback;
    bool CloseAfterClicked = false;
    RedeemerDataPtr RedeemerData;
};

class CommonBoxData {
public:
    using ButtonData = CommonButtonData;
    using ButtonPtr = std::shared_ptr<ButtonData>;

    std::string Title;
    std::string Content;
    std::string Remark;
    RedeemerDataPtr RedeemerData;
    ButtonPtr CancelButtonData;
    ButtonPtr ConfirmButtonData;
    ButtonPtr PurchaseButtonData;
};

class CommonBoxLogic : public orn::GUIFrameLogic, public eng::Tracked {
protected:
    using ButtonEntry = CommonBoxData::ButtonPtr CommonBoxData::*;

    // The shared parts under `root`; the three buttons call OnButton with their entry.
    void FindParts(eng::SceneObject& root);
    // Each button shown when its entry is set, with its caption (the purchase button with its price).
    void ShowButtons(const CommonBoxData& d);
    void ReleaseButtons();
    virtual void OnButton(ButtonEntry entry) = 0;

    eng::Text* titleText_ = nullptr;
    eng::Text* contentText_ = nullptr;
    eng::Text* remarkText_ = nullptr;
    eng::SceneObject* redeemer_ = nullptr;
    eng::Button* cancelButton_ = nullptr;
    eng::Button* confirmButton_ = nullptr;
    PriceButton* purchaseButton_ = nullptr;
    eng::Weak<eng::Button> cancelWeak_, confirmWeak_;
    eng::Weak<PriceButton> purchaseWeak_;
};

} // namespace skarn
