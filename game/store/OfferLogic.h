#pragma once
// The logic of the offers frame "ui_offer". This shell only opens the frame; the offers screen fills it.
// Main thread only.
#include "framework/ui/frames/GUIFrame.h"

namespace skarn {

class OfferLogic : public orn::GUIFrameLogic {
public:
    static constexpr const char* RES_ID = "ui_offer";

    // Opens "ui_offer" by id when the offer model has an offer; nothing without one (or without a model).
    static void OpenOfferPopup();
};

} // namespace skarn
