#pragma once
// Two start-up settings of the installed package, as a service ("PackageService").
// - Main thread only.
#include <string>

#include "framework/core/app/Modules.h"

namespace skarn {

class PackageService : public orn::Service {
public:
    std::string ID() const override { return "PackageService"; }
    // The configured authenticator name and distribution channel.
    const std::string& Authenticator() const;
    const std::string& Channel() const;
};

} // namespace skarn
