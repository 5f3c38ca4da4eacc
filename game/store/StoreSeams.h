#pragma once
// What the store controller shows: dialogs, the closing of the top popup or dialog, the store screen's pages
// and the chest show. The installed presenter is used (tests install recorders); by default the one the store
// screens' library installs at set-up (StoreScreens::Install): the common dialog, the box dialog and the
// frame manager. Before that set-up nothing is shown and each call logs "no store screens". Main thread only.
#include <functional>
#include <string>

#include "game/data/RedeemerData.h"
#include "game/ui/CommonDialog.h"

namespace skarn {

class IStoreUi {
public:
    using Completion = std::function<void()>;
    virtual ~IStoreUi() = default;

    virtual void OpenDialog(CommonDialogDataPtr data) = 0;
    // The live common dialog's fly-in hook, or null.
    virtual std::function<void(Completion)> DialogFlyIn() = 0;
    virtual void OpenBoxDialog(RedeemerDataPtr box, RedeemerDataPtr price, bool special,
                               Completion confirm) = 0;
    // The top Ready frame of "ui_popup", else of "ui_dialog", closed with the previous one reopened.
    virtual void ClosePopupAndDialog() = 0;
    // The store screen on the page `link`. With `reuseReady`, a store screen already on top of "ui_panel" in
    // state Ready selects it at once; otherwise "ui_store" opens and takes the link in its completion.
    virtual void OpenStorePage(const std::string& link, bool reuseReady) = 0;

    // The installed presenter (the default one when none is installed).
    static IStoreUi& Current();
    // Null restores the default.
    static void Install(IStoreUi* ui);
};

// What the store screens' library installs at set-up.
struct StoreScreenSeams {
    using ChestShow = std::function<void(const std::string& boxId, const std::string& purchaseItemId,
                                         RedeemerDataList rewards, std::function<void()> closeCb,
                                         bool backwardForbidden, bool honorChest)>;
    // The default of IStoreUi::Current(); it outlives every use.
    IStoreUi* DefaultUi = nullptr;
    // Opens the chest-opening screen on a chest's rewards.
    ChestShow SetChest;
};

namespace seams {
// A later install replaces the earlier one.
void InstallStoreScreens(StoreScreenSeams screens);
const StoreScreenSeams& StoreScreens();
} // namespace seams

} // namespace skarn
