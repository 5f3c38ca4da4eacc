#pragma once
// The store's dialogs that ship with the client, in the built-in template catalogue under their asset names:
// "ui_honor_chest_dialog" and "ui_chest_confirm_dialog", each with the box's "Body/ChestName", "Body/Chest",
// "Body/AmountGold", "Body/ContentLabel", the content rows' inactive template
// "Body/ContentList/Viewport/Content/ContentItem" (with "Icon" and "Amount"), the buttons
// "BottomButtons/Cancel" and "BottomButtons/Purchase" (a price button), and their own "Body/progress_bar"
// (honor) or "Body/FreeIcon" (box). Main thread only; Register is idempotent per host.
#include "platform/engine/ui/Tpl.h"

namespace skarn {

class StoreTemplates {
public:
    static eng::Tpl HonorChestDialog();
    static eng::Tpl ChestConfirmDialog();
    static void Register();
};

} // namespace skarn
