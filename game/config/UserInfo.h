#pragma once
// The device identity of the log-in. A plain record.
#include <string>

namespace skarn {

struct UserInfo {
    std::string deviceId;
};

} // namespace skarn
