/*
 * Ends the response chain for a maintenance answer and turns its payload into one message. The
 * payload refills the map, the current language picks an entry, and either the handler or the
 * dialog shows it; other responses pass on unchanged.
 */
#include "framework/net/http/MaintenanceFilter.h"

#include <nlohmann/json.hpp>

#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/NetHooks.h"

namespace orn {

void MaintenanceFilter::OnResponse(const std::shared_ptr<HttpRequest>& req,
                                   const std::shared_ptr<HttpResponse>& rsp) {
    if (rsp->OK() || rsp->ErrorCode != WERR_MAINTENANCE) {
        NextResponse(req, rsp);
        return;
    }
    // Each answer carries the current texts; an old map would show a stale message.
    _maintenanceMap.clear();
    if (auto json = rsp->JsonMsg(); json && json->is_object()) {
        for (const auto& [lang, text] : json->items()) {
            // Values that are not strings are skipped: {"en":"Back soon","de":5} stores only "en",
            // so "de" ends up with an empty message.
            if (text.is_string()) _maintenanceMap[lang] = text.get<std::string>();
        }
    } else {
        Logger::LogWarning("maintenance payload is not a json object");
    }
    std::string lang = NetHooks::Localiser().GetCurLanguage();
    auto it = _maintenanceMap.find(lang);
    std::string message = it != _maintenanceMap.end() ? it->second : std::string();
    if (_customErrorHandler) {
        // The handler replaces the dialog, and it is called even when the message is empty.
        _customErrorHandler(message);
        return;
    }
    NetDialogData data;
    data.Title = NetHooks::Localiser().GetLocString("ID_LOGIN_MAINTENANCE_TITLE");
    data.Content = message;
    data.ConfirmLabel = NetHooks::Localiser().GetLocString("ID_COMMON_QUIT_GAME");
    data.ConfirmAction = [] { NetHooks::Quit(); };
    data.CloseAfterClick = true;
    NetHooks::CommonDialog().Open(data);
}

} // namespace orn
