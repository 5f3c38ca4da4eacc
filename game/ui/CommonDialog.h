#pragma once
// The one modal message box ("ui_common_dialog" on "ui_dialog"): title, text, remark, one redeemer or a row
// of up to three, a toggle and up to three buttons. One frame and logic are reused (closed type Deactive).
// - Open with no dialog frame creates the logic with the data and opens it at once. Otherwise the data
//   joins a first-in, first-out queue and the live logic is returned at once; on a later engine frame in
//   which the frame is Hide (or loaded and not shown), the head is stored and the screen opened by id. So
//   the view shown and the data its click handlers read are always the same.
// - A CloseAfterClicked button closes the dialog and runs its action once the dialog is Hide.
// - PlayAnim flies the shown redeemers (the row when there is one) and runs its completion once.
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "framework/net/NetHooks.h"
#include "game/data/RedeemerData.h"
#include "game/ui/CommonBox.h"
#include "game/ui/QueuedFrameOpen.h"

namespace eng {
class Toggle;
}

namespace skarn {

class CommonDialogData : public CommonBoxData {
public:
    RedeemerDataList RedeemerIcons;
    bool ToggleValue = false;
    std::string Togglelabel;
    std::function<void(bool)> ToggleOnValueChanged;
    bool PlayAnim = false;
};
using CommonDialogDataPtr = std::shared_ptr<CommonDialogData>;

class CommonDialogLogic : public CommonBoxLogic,
                          public QueuedFrameOpen<CommonDialogLogic, CommonDialogData>,
                          public std::enable_shared_from_this<CommonDialogLogic> {
public:
    static constexpr const char* RES_ID = "ui_common_dialog";
    static constexpr const char* LAYER = "ui_dialog";
    using Completion = std::function<void()>;

    static std::shared_ptr<CommonDialogLogic> Open(CommonDialogDataPtr data);
    static std::shared_ptr<CommonDialogLogic> Open(const std::string& title, const std::string& content);
    static void Close(Completion next);

    // Set by each view update; null when the data asks for no flight or shows no redeemer.
    std::function<void(Completion)> PlayAnim;

    void OnInitialize() override;
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnDestroy() override;

private:
    void OnButton(ButtonEntry entry) override;
    void UpdateView();

    eng::SceneObject* redeemers_ = nullptr;
    eng::Toggle* toggle_ = nullptr;
    eng::Text* toggleLabel_ = nullptr;
};

// The HTTP client stack's common-dialog hook, shown as this dialog: one confirm button with the action.
class CommonDialogNetHook : public orn::ICommonDialog {
public:
    void Open(const orn::NetDialogData& data) override;
};

} // namespace skarn
