#pragma once
// Changes one server-side setting at a time and fetches the server's render-performance profile for a
// graphics level. Registry id "UserSettingController".
// - The controller's handler runs first for every answer, then the caller's with the same request and
//   response, so callers read the model (or the profile in force) already updated.
// - A failure logs "<what> failed: [uri]<path>, [method]<m>, [errcode]<c>, [httpcode]<h>", goes to the
//   shared error handling and changes nothing.
// - Without a performance manager nothing is sent: "no performance manager", and the chain ends with -1.
// - Main thread only; the model is looked up when the answer comes.
#include <cstdint>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/http/HttpRequest.h"

namespace skarn {

class UserSettingController : public orn::Controller {
public:
    static constexpr const char* SET_PATH = "/user_setting/set";
    static constexpr const char* PERFORMANCE_PATH = "/performance/profile/";

    UserSettingController();
    std::string ID() const override { return "UserSettingController"; }

    // `key` is a setting key ("music", "sound", "pmOfStranger", ...); success replaces the whole record.
    void SetUserSetting(const std::string& key, bool on, orn::HttpHandler handler);
    // `level` is a quality level (10, 5, 1, or 0 for automatic), appended to the path in decimal.
    void GetPerformanceProfile(std::int32_t level, orn::HttpHandler handler);
};

} // namespace skarn
