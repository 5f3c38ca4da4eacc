#pragma once
// What the start-up makes through libraries above it: the application's manager factory and the four modules
// of later issues (exception reporter, push-notification service, set-up state, log-in state). Set by the
// composition root or a test before the engine entry starts.
// - Main thread only. An empty factory makes its step log "<step> not available" and skip; with no next
//   state the initial state logs "no next state".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "game/config/ServerInfo.h"
#include "game/config/UserInfo.h"

namespace orn {
class AppFactory;
}

namespace skarn {

// How the exception reporter treats a crash report in this build.
struct ExceptionReportConfig {
    bool enableScreenShot = false;
    bool restartAfterReport = false;
    bool quitAfterReport = false;
};

// Push-notification provider: 0 none, 1 the "jpush" provider.
enum class PushNotificationProviderType : int { None = 0, JPush = 1 };

struct StartupFactories {
    static inline std::shared_ptr<orn::AppFactory> appFactory;
    static inline std::function<std::unique_ptr<orn::Service>(const ExceptionReportConfig&)> exceptionReport;
    static inline std::function<std::unique_ptr<orn::Service>(PushNotificationProviderType)>
        pushNotificationService;
    static inline std::function<std::unique_ptr<orn::State>()> setupState;
    static inline std::function<std::unique_ptr<orn::State>(const ServerInfo&, const UserInfo&)> loginState;

    // The names of the factories not set, in the order above.
    static std::vector<std::string> Missing();
    static void Reset();
};

} // namespace skarn
