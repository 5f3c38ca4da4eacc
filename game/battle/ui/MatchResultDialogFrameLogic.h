#pragma once
// The chest-slots-full dialog "ui_match_result_dialog": its texts, the won chest's icon, a give-up button and
// an open-now price button. Reset fills it before each opening; the view is refreshed at every opening.
// - Main thread only. A click with no handler set closes the dialog (reopening the previous frame).
#include <functional>
#include <memory>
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

class PriceButton;

class MatchResultDialogFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_match_result_dialog";
    using ClickHandler = std::function<void()>;

    struct MatchResultDialogData {
        std::string titleText;
        std::string contentText;
        std::string iconName;
        std::string closeText;
        std::string okText;
        RedeemerDataPtr price;
    };

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnDestroy() override;

    void Reset(ClickHandler okCb, ClickHandler closeCb);
    void UpdateView();

    const std::shared_ptr<MatchResultDialogData>& Data() const { return data; }

private:
    void OnClose();
    void OnOk();
    void CloseSelf();

    ClickHandler closeCb;
    ClickHandler okCb;
    std::shared_ptr<MatchResultDialogData> data;
    eng::Weak<eng::Text> titleText;
    eng::Weak<eng::Text> contentText;
    eng::Weak<orn::OrnImage> contentIcon;
    eng::Weak<eng::Text> closeText;
    eng::Weak<eng::Button> closeBtn;
    eng::Weak<PriceButton> okBtn;
};

} // namespace skarn
