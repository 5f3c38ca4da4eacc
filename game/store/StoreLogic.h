#pragma once
// The logic of the store screen "ui_store" (layer "ui_panel"). This shell records which page link was asked
// for; the store screen builds its pages and selects it. Main thread only.
#include <string>

#include "framework/ui/frames/GUIFrame.h"

namespace skarn {

class StoreLogic : public orn::GUIFrameLogic {
public:
    static constexpr const char* RES_ID = "ui_store";
    static constexpr const char* LAYER = "ui_panel";

    // The page link selected once the pages are built.
    void SelectWhenReady(std::string link) { pendingLink_ = std::move(link); }
    // Selects the pending link now.
    void Select() { ++selects_; }

    const std::string& PendingLink() const { return pendingLink_; }
    int Selects() const { return selects_; }

    // The logic of the live "ui_store" frame, or null.
    static StoreLogic* Live();

private:
    std::string pendingLink_;
    int selects_ = 0;
};

} // namespace skarn
