/*
 * Settles which realm the log-in uses, by the number of realms in the shared properties: none is
 * an error, one is taken directly, and more open the selection dialog. The noRealmShown_ flag
 * carries the error case from one Start to the next.
 */
#include "game/startup/login/StateSelectRealm.h"

#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/startup/login/LoginMsgFrameLogic.h"
#include "game/startup/login/LoginStepUi.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"

namespace skarn {

StateSelectRealm::StateSelectRealm() : LoginSubState(NAME) { prepareUI(); }

void StateSelectRealm::prepareUI() {
    selectRealmDialog_ = loginstep::MakeFrame("ui_login_select_realm", "ui_dialog", std::make_shared<LoginSelectRealmLogic>());
}

void StateSelectRealm::Start() {
    LoginSubState::Start();
    LoginSubStateSharedProps* p = Props();
    if (p == nullptr) return;
    loginstep::ShowStatus(p, "ID_LOGIN_STATUS_SELECT_REALM");
    // With an empty list the first Start sets the flag and shows the error; a second Start finds
    // the flag, clears it and changes to the account log-in.
    if (p->Realms.empty()) {
        // The error dialog's retry lands here again: ask the server anew.
        if (noRealmShown_) {
            noRealmShown_ = false;
            if (LoginSubStateManager* m = Manager()) m->ChangeState("account_login");
            return;
        }
        noRealmShown_ = true;
        orn::Logger::LogError("no realm in account login reply");
        loginstep::ShowError(p, -1);
        return;
    }
    noRealmShown_ = false;
    // The empty list was handled above, so the size is exactly 1 here and front() is valid.
    if (p->Realms.size() < 2) {
        p->RealmID = p->Realms.front().realmid();
        if (LoginSubStateManager* m = Manager()) m->NextState();
        return;
    }
    std::shared_ptr<orn::GUIFrameInfo> info = selectRealmDialog_;
    // The callback gets its own copies, so it does not reach into the shared properties when it
    // runs.
    std::vector<proto::AuthRealm> realms = p->Realms;
    std::vector<proto::AuthUser> users = p->Users;
    loginstep::OpenFrame(info, [info, realms, users] {
        if (auto* l = dynamic_cast<LoginSelectRealmLogic*>(info->Logic.get())) l->SetData(realms, users);
    });
}

void StateSelectRealm::Stop() {
    LoginSubState::Stop();
    // Leaving the step forgets the shown error, so a later visit with an empty list reports it
    // again before going back.
    noRealmShown_ = false;
    loginstep::HideStatus(Props());
}

} // namespace skarn
