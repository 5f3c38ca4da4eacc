#pragma once
// Opens the country popup and sends a country change ("/user/changeloc", 30000 ms, screen blocked with the
// loading icon). ID "SelectCountryController"; no state. Main thread only.
// - Its own handling runs before the caller's: on success the player's flag (its event only on a change)
//   and one more country change counted; a failure changes nothing.
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/http/HttpRequest.h"

namespace skarn {

class SelectCountryController : public orn::Controller {
public:
    static constexpr const char* RES_ID = "ui_select_country";
    static constexpr const char* CHANGE_LOC_PATH = "/user/changeloc";
    static constexpr int CHANGE_LOC_TIMEOUT_MS = 30000;

    std::string ID() const override { return "SelectCountryController"; }

    // The registered controller, or null.
    static SelectCountryController* Instance();
    void Open();
    void PostChangeProfileCountry(const std::string& country, orn::HttpHandler handler);
};

} // namespace skarn
