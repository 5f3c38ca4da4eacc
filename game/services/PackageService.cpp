/*
 * Forwards two AppDef settings as references, so the service stores nothing of its own.
 */
#include "game/services/PackageService.h"

#include "game/config/AppDef.h"

namespace skarn {

const std::string& PackageService::Authenticator() const {
    return AppDef::Authenticator;
}

const std::string& PackageService::Channel() const {
    return AppDef::Channel;
}

} // namespace skarn
