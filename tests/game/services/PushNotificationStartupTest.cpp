// The push-notification service as the initial state makes it through its start-up factory.
#include <gtest/gtest.h>

#include "game/services/PushNotificationProvider_JPush.h"
#include "game/services/PushNotificationService.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/sdk/PushNotificationRecorder.h"
#include "tests/game/startup/StartupTestSupport.h"

namespace skarn {
namespace {

// Adds nothing to the start-up fixture and only gives these tests their own suite name.
class PushNotificationStartupTest : public test::StartupTest {};

TEST_F(PushNotificationStartupTest, InitStateRegistersTheServiceWithTheConfiguredProvider) {
    struct Case {
        std::string provider;
        int type;
    };
    // Only the exact text of JPUSH_PROVIDER selects type 1. Any other text, including the similar
    // JPush and the empty one, falls back to type 0.
    const Case cases[] = {{std::string(AppDef::JPUSH_PROVIDER), 1}, {"JPush", 0}, {"none", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.provider);
        // A fresh recorder per case keeps the Init count from carrying over.
        auto recorder = std::make_shared<eng::sdk::PushNotificationRecorder>();
        eng::sdk::PushNotifications::Install(recorder);
        test::InstallRecordingFactories(calls);
        // As the composition root installs it.
        StartupFactories::pushNotificationService =
            [](PushNotificationProviderType t) -> std::unique_ptr<orn::Service> {
            return PushNotificationService::Create(static_cast<int>(t));
        };
        // Has to be set before Boot, since the service is created during it.
        AppDef::PushNotificationProvider = c.provider;
        WriteConfig("environment=production\n");
        Boot();
        auto* svc = dynamic_cast<PushNotificationService*>(gm().GetService("PushNotificationService"));
        ASSERT_NE(svc, nullptr);
        EXPECT_EQ(static_cast<int>(svc->ProviderType()), c.type);
        ASSERT_NE(svc->Events(), nullptr);
        EXPECT_EQ(dynamic_cast<PushNotificationProvider_JPush*>(svc->Provider()) != nullptr, c.type == 1);
        // Init reaches the SDK only with the real provider.
        EXPECT_EQ(recorder->Count("Init"), c.type == 1 ? 1 : 0);
        // Takes the app and its main object down, then steps once so the destruction is done
        // before the next case boots again.
        orn::App::Destroy();
        eng::Destroy(eng::SceneObject::Find("/main"));
        th().Step();
    }
}

} // namespace
} // namespace skarn
