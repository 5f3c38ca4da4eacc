/*
 * Opens the chest popup with a new config and close callback, reusing the frame the manager keeps
 * under the same id.
 */
#include "game/store/OpenChestPopupLogic.h"

#include <memory>
#include <utility>

#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/economy/ChestData.h"
#include "game/ui/UiSeams.h"

namespace skarn {

void OpenChestPopupLogic::Open(const Config& config, CloseCallback onClose) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    if (orn::GUIFrame* f = fm->GetFrame(ID)) {
        // A kept frame whose logic is of another type falls through to a fresh frame info below.
        if (auto* logic = dynamic_cast<OpenChestPopupLogic*>(f->Logic())) {
            // The data is set before opening, so the logic never opens with the previous chest's
            // config.
            logic->SetChestData(config, std::move(onClose));
            fm->Open(ID);
            return;
        }
    }
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = ID;
    info->Layer = fm->GetGUIFrameLayer(LAYER);
    info->ClosedType = orn::GUIFrameClosedType::Deactive;
    auto logic = std::make_shared<OpenChestPopupLogic>();
    logic->SetChestData(config, std::move(onClose));
    info->Logic = std::move(logic);
    fm->Open(info);
}

void OpenChestPopupLogic::SetChestData(const Config& config, CloseCallback onClose) {
    curConfig_ = config;
    closeCallback_ = std::move(onClose);
}

} // namespace skarn
