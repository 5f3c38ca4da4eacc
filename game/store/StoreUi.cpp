/*
 * Shows store dialogs and pages with the common dialog and the frame manager, for use when no
 * other presenter is installed. Requests come in through IStoreUi::Current, which prefers the
 * installed presenter and else uses one static default. Closing a frame or opening a page quietly
 * does nothing when there is no frame manager.
 */
#include "game/store/StoreUi.h"

#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/store/StoreLogic.h"
#include "game/ui/UiSeams.h"

namespace skarn {
namespace {

class DefaultStoreUi : public IStoreUi {
public:
    void OpenDialog(CommonDialogDataPtr data) override { CommonDialogLogic::Open(std::move(data)); }

    std::function<void(Completion)> DialogFlyIn() override {
        auto logic = CommonDialogLogic::GetLogic();
        return logic ? logic->PlayAnim : nullptr;
    }

    void OpenBoxDialog(RedeemerDataPtr box, RedeemerDataPtr price, bool special,
                       Completion confirm) override {
        // Until the box dialog is packaged, the common dialog asks with the box as its one icon.
        (void)special;
        // The log line reads the box's id, so it must come before box is moved into the data.
        orn::Logger::LogWarning("box dialog not available:{0}", box ? box->ID : std::string());
        auto data = std::make_shared<CommonDialogData>();
        data->RedeemerData = std::move(box);
        data->CancelButtonData = std::make_shared<CommonDialogData::ButtonData>(
            seams::LocString("ID_COMMON_CANCEL"), nullptr, true, nullptr);
        data->PurchaseButtonData = std::make_shared<CommonDialogData::ButtonData>(
            seams::LocString("ID_COMMON_BUY"), std::move(confirm), true, std::move(price));
        CommonDialogLogic::Open(std::move(data));
    }

    void ClosePopupAndDialog() override {
        orn::GUIFrameMgr* fm = seams::FrameMgr();
        if (fm == nullptr) return;
        orn::GUIFrame* top = fm->GetTopFrameInReady("ui_popup");
        if (top == nullptr) top = fm->GetTopFrameInReady("ui_dialog");
        if (top == nullptr || top->FrameInfo() == nullptr) return;
        // Copied first, so the id does not depend on the frame while Close works on it.
        const std::string id = top->FrameInfo()->ID;
        fm->Close(id, nullptr, true);
    }

    void OpenStorePage(const std::string& link, bool reuseReady) override {
        orn::GUIFrameMgr* fm = seams::FrameMgr();
        if (fm == nullptr) return;
        if (reuseReady) {
            orn::GUIFrame* top = fm->GetTopFrameInReady(StoreLogic::LAYER);
            // With the store already on top the call ends in this branch even if its logic has
            // another type, so no second open is requested.
            if (top != nullptr && top->FrameInfo() != nullptr && top->FrameInfo()->ID == StoreLogic::RES_ID) {
                if (auto* logic = dynamic_cast<StoreLogic*>(top->Logic())) {
                    // The link goes in first because Select acts on the pending one.
                    logic->SelectWhenReady(link);
                    logic->Select();
                }
                return;
            }
        }
        // The completion may run after this call returns, so it owns a copy of the link and looks
        // the logic up afresh.
        fm->Open(StoreLogic::RES_ID, [link] {
            if (StoreLogic* logic = StoreLogic::Live()) logic->SelectWhenReady(link);
        });
    }
};

DefaultStoreUi& Default() {
    static DefaultStoreUi ui;
    return ui;
}

IStoreUi*& Installed() {
    static IStoreUi* ui = nullptr;
    return ui;
}

} // namespace

IStoreUi& IStoreUi::Current() {
    IStoreUi* ui = Installed();
    return ui != nullptr ? *ui : Default();
}

void IStoreUi::Install(IStoreUi* ui) {
    Installed() = ui;
}

} // namespace skarn
