/*
 * Decides which presenter store calls reach. Two function-local slots hold the explicitly
 * installed presenter and the hooks from InstallStoreScreens; both come into being at first use,
 * so set-up order across files does not matter. Current reads them anew each time.
 */
#include "game/store/StoreSeams.h"

#include <utility>

#include "framework/core/log/Logger.h"

namespace skarn {
namespace {

// Before the screens' set-up: shows nothing, says so.
class MissingStoreUi : public IStoreUi {
public:
    void OpenDialog(CommonDialogDataPtr) override { Missing("dialog"); }
    std::function<void(Completion)> DialogFlyIn() override { return nullptr; }
    void OpenBoxDialog(RedeemerDataPtr, RedeemerDataPtr, bool, Completion) override { Missing("box dialog"); }
    void ClosePopupAndDialog() override { Missing("close"); }
    void OpenStorePage(const std::string& link, bool) override { Missing(link); }

private:
    static void Missing(const std::string& what) { orn::Logger::LogWarning("no store screens:{0}", what); }
};

IStoreUi*& Installed() {
    static IStoreUi* ui = nullptr;
    return ui;
}

StoreScreenSeams& Screens() {
    static StoreScreenSeams screens;
    return screens;
}

} // namespace

// An explicit install wins over DefaultUi, and the static fallback gives callers a usable
// reference even before set-up.
IStoreUi& IStoreUi::Current() {
    if (IStoreUi* ui = Installed()) return *ui;
    if (IStoreUi* ui = Screens().DefaultUi) return *ui;
    static MissingStoreUi missing;
    return missing;
}

void IStoreUi::Install(IStoreUi* ui) {
    Installed() = ui;
}

namespace seams {

void InstallStoreScreens(StoreScreenSeams screens) {
    Screens() = std::move(screens);
}

const StoreScreenSeams& StoreScreens() {
    return Screens();
}

} // namespace seams
} // namespace skarn
