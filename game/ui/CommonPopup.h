#pragma once
// The two shared screens of the "ui_popup" layer.
// - The common popup ("ui_common_popup", reused, closed type Deactive): title with a close button, text,
//   remark, one redeemer and up to three buttons. Button actions run as closing starts; after a closing click
//   the buttons do nothing until the next show. An open while the popup is displayed waits in a first-in,
//   first-out queue and is shown, one frame after the popup reaches Hide, with its own data; an open of a
//   Hide popup shows at once.
// - The info popup ("ui_info_popup", a new frame per open, closed type Destroy): a title and a long
//   scrolling text with a close button. While one is live, the first one wins.
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "game/ui/CommonBox.h"
#include "game/ui/QueuedFrameOpen.h"

namespace orn {
class OrnImage;
}

namespace skarn {

class CommonPopupData : public CommonBoxData {};
using CommonPopupDataPtr = std::shared_ptr<CommonPopupData>;

class CommonPopupLogic : public CommonBoxLogic,
                         public QueuedFrameOpen<CommonPopupLogic, CommonPopupData>,
                         public std::enable_shared_from_this<CommonPopupLogic> {
public:
    static constexpr const char* RES_ID = "ui_common_popup";
    static constexpr const char* LAYER = "ui_popup";

    static void Open(CommonPopupDataPtr data);
    static void Open(const std::string& title, const std::string& content);

    void OnInitialize() override;
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnDestroy() override;

private:
    void OnButton(ButtonEntry entry) override;
    void CloseSelf();

    bool closing_ = false; // a closing click was taken since the last show

    orn::OrnImage* redeemerIcon_ = nullptr;
    eng::Text* redeemerQuantity_ = nullptr;
    eng::Weak<eng::Button> closeWeak_;
};

class CommonInfoPopupLogic : public orn::GUIFrameLogic {
public:
    static constexpr const char* RES_ID = "ui_info_popup";
    static constexpr const char* LAYER = "ui_popup";

    static void Open(const std::string& title, const std::string& content);

    CommonInfoPopupLogic(std::string t, std::string c) : title(std::move(t)), content(std::move(c)) {}

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnDestroy() override;

    std::string title;
    std::string content;

private:
    eng::Text* titleText_ = nullptr;
    eng::Text* contentText_ = nullptr;
    eng::Weak<eng::Button> closeWeak_;
};

} // namespace skarn
