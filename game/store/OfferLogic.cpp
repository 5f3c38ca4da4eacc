/*
 * Opens the offers frame by its id, but just when the offer model reports an offer and a frame
 * manager exists.
 */
#include "game/store/OfferLogic.h"

#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/economy/OfferModel.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"

namespace skarn {

void OfferLogic::OpenOfferPopup() {
    auto* offers = seams::FirstModel<OfferModel>();
    if (offers == nullptr || !offers->HasOffer()) return;
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Open(RES_ID);
}

} // namespace skarn
