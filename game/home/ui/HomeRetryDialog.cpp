/*
 * Fills a shared dialog description with localized texts and a single retry button, then hands it
 * to the common dialog.
 */
#include "game/home/ui/HomeRetryDialog.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/net/codes/Errcode.h"
#include "framework/ui/text/Localization.h"
#include "game/ui/CommonDialog.h"

namespace skarn {

void OpenHomeRetryDialog(std::function<void()> retry) {
    auto data = std::make_shared<CommonDialogData>();
    data->Title = orn::Localization::GetLocString("ID_COMMON_NETWORK_ERROR_TITLE");
    // The numeric client error code is the only argument of the localized text.
    const std::vector<std::string> args{std::to_string(orn::ClientErrCode::WERR_HOME_SERVER_CALL_FAILED)};
    data->Content = orn::Localization::GetLocFormatString("ID_COMMON_NETWORK_ERROR_TEXT_FORMAT", args);
    // `retry` is moved into the button, so nothing after this may call it.
    data->ConfirmButtonData = std::make_shared<CommonDialogData::ButtonData>(
        orn::Localization::GetLocString("ID_COMMON_RETRY"), std::move(retry), true, nullptr);
    CommonDialogLogic::Open(std::move(data));
}

} // namespace skarn
