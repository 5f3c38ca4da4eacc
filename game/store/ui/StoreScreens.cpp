/*
 * Connects the store's controllers to its concrete screens. A presenter without state of its own
 * forwards dialogs to their frame logics, closes the popup or dialog on top, and opens the store
 * at a linked page. Install hands that presenter and the chest setter over to the seams together.
 */
#include "game/store/ui/StoreScreens.h"

#include <utility>

#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/store/StoreSeams.h"
#include "game/store/ui/ChestDialogs.h"
#include "game/store/ui/OpenChestFrameLogic.h"
#include "game/store/ui/StoreLogic.h"
#include "game/ui/UiSeams.h"

namespace skarn {
namespace {

class DefaultStoreUi : public IStoreUi {
public:
    void OpenDialog(CommonDialogDataPtr data) override { CommonDialogLogic::Open(std::move(data)); }

    std::function<void(Completion)> DialogFlyIn() override {
        auto logic = CommonDialogLogic::GetLogic();
        // An empty function means that there is no dialog logic to animate.
        return logic ? logic->PlayAnim : nullptr;
    }

    void OpenBoxDialog(RedeemerDataPtr box, RedeemerDataPtr price, bool special,
                       Completion confirm) override {
        BoxConfirmDialogLogic::Open(std::move(box), std::move(price), special, std::move(confirm));
    }

    void ClosePopupAndDialog() override {
        orn::GUIFrameMgr* fm = seams::FrameMgr();
        if (fm == nullptr) return;
        // A popup is taken before a dialog, and one call closes at most one frame.
        orn::GUIFrame* top = fm->GetTopFrameInReady("ui_popup");
        if (top == nullptr) top = fm->GetTopFrameInReady("ui_dialog");
        if (top == nullptr || top->FrameInfo() == nullptr) return;
        // Copied, since closing may tear down the frame that owns the string.
        const std::string id = top->FrameInfo()->ID;
        fm->Close(id, nullptr, true);
    }

    void OpenStorePage(const std::string& link, bool reuseReady) override {
        orn::GUIFrameMgr* fm = seams::FrameMgr();
        if (fm == nullptr) return;
        if (reuseReady) {
            // A store already on top only changes its page; with another frame on top, or none, it
            // is opened as usual.
            orn::GUIFrame* top = fm->GetTopFrameInReady(StoreLogic::LAYER);
            if (top != nullptr && top->FrameInfo() != nullptr && top->FrameInfo()->ID == StoreLogic::RES_ID) {
                if (auto* logic = dynamic_cast<StoreLogic*>(top->Logic())) {
                    logic->SelectWhenReady(link);
                    logic->Select();
                }
                return;
            }
        }
        // The link is captured by value because the callback may run after this call has returned.
        fm->Open(StoreLogic::RES_ID, [link] {
            if (StoreLogic* logic = StoreLogic::Live()) logic->SelectWhenReady(link);
        });
    }
};

} // namespace

void StoreScreens::Install() {
    // The seams get a bare pointer, so the presenter needs static storage.
    static DefaultStoreUi ui;
    StoreScreenSeams s;
    s.DefaultUi = &ui;
    s.SetChest = &OpenChestFrameLogic::SetChest;
    seams::InstallStoreScreens(std::move(s));
}

} // namespace skarn
