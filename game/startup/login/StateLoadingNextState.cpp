/*
 * Ends the log-in chain by preparing the tutorial and the retention reminders, or restarts the
 * application when it is started again after a failed log-in.
 */
#include "game/startup/login/StateLoadingNextState.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "game/tutorial/TutorialManager.h"
#include "game/services/PushNotificationEvents.h"
#include "game/services/PushNotificationService.h"
#include "game/startup/login/LoginStepUi.h"

namespace skarn {

void StateLoadingNextState::Init() {
    TutorialManager::GetInstance().Init();
}

void StateLoadingNextState::Start() {
    LoginSubState::Start();
    // The increment comes first, so every Start is counted. With the failure flag set, the first
    // Start makes the count 1 and goes on normally; the second makes it 2 and restarts.
    if (++starts_ > 1 && loginFailed_) {
        // The error dialog's retry after a failed log-in: nothing here can bring the connections back.
        orn::Logger::LogMsg("restart application after failed login");
        if (orn::App* app = orn::App::Instance()) app->Restart();
        return;
    }
    loginstep::ShowStatus(Props(), "ID_LOGIN_STATUS_LOADING_NEXT_STATE");
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    if (auto* pns = gm ? gm->GetService<PushNotificationService>() : nullptr) {
        if (PushNotificationEvents* ev = pns->Events()) ev->InitUserRetentionsNotifications();
    }
}

} // namespace skarn
