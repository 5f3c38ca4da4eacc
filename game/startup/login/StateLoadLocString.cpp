/*
 * Loads the game's texts as one step of the log-in chain. Start shows a looping status, finds or
 * adds the text service, and gives it a completion that moves the chain on or opens the fatal
 * dialog. Having no service at all runs the same completion with false, so both kinds of failure
 * end alike.
 */
#include "game/startup/login/StateLoadLocString.h"

#include <memory>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "game/services/LocLangService.h"
#include "game/startup/login/LoginFrameLogic.h"
#include "game/startup/login/LoginStatus.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"

namespace skarn {

void StateLoadLocString::Start() {
    LoginSubState::Start();
    LoginSubStateSharedProps* p = Props();
    if (LoginFrameLogic* logic = p ? p->FrameLogic.get() : nullptr) {
        logic->SetStatus(loginstatus::Loc("ID_LOGIN_STATUS_LOAD_LOC_LANG_FILE"));
        logic->ShowLoopProgerss();
    }
    // Built before the service lookup, because the path without a service calls it too.
    auto done = orn::SafeAction::Wrap<bool>(this, [this](bool ok) {
        if (ok) {
            if (LoginSubStateManager* m = Manager()) m->NextState();
            return;
        }
        orn::Logger::LogError("fail to load loc lang file.");
        loginstatus::OpenFatalDialog(Props());
    });
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    // A retry of this step loads again through the service the first try registered.
    LocLangService* svc = gm ? gm->GetService<LocLangService>() : nullptr;
    if (svc == nullptr && gm != nullptr) svc = gm->AddService(std::make_unique<LocLangService>());
    // Reached without a game manager or when adding gave no service; the completion then runs
    // inside Start.
    if (svc == nullptr) {
        done(false);
        return;
    }
    svc->LoadLocLangFile(std::move(done));
}

} // namespace skarn
