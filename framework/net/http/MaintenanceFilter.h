#pragma once
// Catches the server's maintenance code 2: the response never reaches the handler; the message for the
// current language goes to the custom handler, or else to the common dialog whose only button quits.
// - The payload is a JSON object of language code to message, read again from every maintenance answer; a
//   missing language, or a payload that is not such an object, gives "".
// - Main thread only.
#include <functional>
#include <map>
#include <string>

#include "framework/net/http/HttpFilter.h"

namespace orn {

class MaintenanceFilter : public HttpFilter {
public:
    static constexpr int WERR_MAINTENANCE = 2;
    using Handler = std::function<void(const std::string& message)>;

    void OnResponse(const std::shared_ptr<HttpRequest>& req,
                    const std::shared_ptr<HttpResponse>& rsp) override;

    void SetCustomErrorHandler(Handler handler) { _customErrorHandler = std::move(handler); }
    void RemoveCustomErrorHandler() { _customErrorHandler = nullptr; }

private:
    std::map<std::string, std::string> _maintenanceMap;
    Handler _customErrorHandler;
};

} // namespace orn
