#include "tests/support/startup/StartupDoubles.h"

#include "framework/net/http/HttpAppFactory.h"
#include "framework/ui/frames/GUIAppFactory.h"

namespace skarn::test {

std::unique_ptr<orn::IManagerSlot> StartupAppFactory::MakeHttpMgr() {
    return orn::MakeHttpMgrSlot();
}

std::unique_ptr<orn::IGUIMgr> StartupAppFactory::MakeGUIMgr() {
    return orn::MakeGUIMgrSlot();
}

void InstallRecordingFactories(FactoryCalls& calls) {
    StartupFactories::appFactory = std::make_shared<StartupAppFactory>();
    StartupFactories::exceptionReport =
        [&calls](const ExceptionReportConfig& cfg) -> std::unique_ptr<orn::Service> {
        calls.exceptionReport.push_back(cfg);
        return std::make_unique<NamedService>("ExceptionReport");
    };
    StartupFactories::pushNotificationService =
        [&calls](PushNotificationProviderType type) -> std::unique_ptr<orn::Service> {
        calls.push.push_back(type);
        return std::make_unique<NamedService>("PushNotificationService");
    };
    StartupFactories::setupState = [&calls]() -> std::unique_ptr<orn::State> {
        ++calls.setupState;
        return std::make_unique<NamedState>("SetupState");
    };
    StartupFactories::loginState = [&calls](const ServerInfo& s,
                                            const UserInfo& u) -> std::unique_ptr<orn::State> {
        // Copies both records into the journal, so a test can still read them after the state
        // built from them is gone.
        calls.loginState.emplace_back(s, u);
        return std::make_unique<FakeLoginState>(s, u);
    };
}

} // namespace skarn::test
