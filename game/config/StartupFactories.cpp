/*
 * Reports and clears the start-up factory slots, which are shared by the whole process.
 */
#include "game/config/StartupFactories.h"

#include "framework/core/app/AppFactory.h"

namespace skarn {

// A newly added factory needs its own line here and in Reset.
std::vector<std::string> StartupFactories::Missing() {
    std::vector<std::string> out;
    if (!appFactory) out.emplace_back("appFactory");
    if (!exceptionReport) out.emplace_back("exceptionReport");
    if (!pushNotificationService) out.emplace_back("pushNotificationService");
    if (!setupState) out.emplace_back("setupState");
    if (!loginState) out.emplace_back("loginState");
    return out;
}

// Drops this struct's share of appFactory; other holders keep it alive.
void StartupFactories::Reset() {
    appFactory.reset();
    exceptionReport = nullptr;
    pushNotificationService = nullptr;
    setupState = nullptr;
    loginState = nullptr;
}

} // namespace skarn
