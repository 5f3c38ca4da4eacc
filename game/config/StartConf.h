#pragma once
// What one reading of the start-up configuration gives to that start alone, handed on by value and never
// kept in a static: the application's delegate made for the start keeps it, and the log-in set-up takes the
// signing secret from there. The secret is never written to any line.
#include <string>

namespace skarn {

struct StartConf {
    // Empty unless a deployment setting or "config.txt" gives it: the signing filter then refuses requests.
    std::string Secret;
};

// The application's delegate that keeps its start's configuration.
class IStartConfHolder {
public:
    virtual ~IStartConfHolder() = default;
    virtual const StartConf& StartConfig() const = 0;
};

// The running application's start configuration: its delegate's, else an empty one (no secret).
StartConf RunningStartConf();

} // namespace skarn
