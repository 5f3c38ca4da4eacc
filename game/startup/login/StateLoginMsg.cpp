/*
 * Passes the log-in messages from the shared properties to a popup, or skips ahead when there are
 * none. The popup's frame is described once in the constructor, and each Start opens it with fresh
 * data.
 */
#include "game/startup/login/StateLoginMsg.h"

#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/startup/login/LoginMsgFrameLogic.h"
#include "game/startup/login/LoginStepUi.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"

namespace skarn {

StateLoginMsg::StateLoginMsg() : LoginSubState(NAME) { prepareUI(); }

void StateLoginMsg::prepareUI() {
    loginMsgDialog_ = loginstep::MakeFrame("ui_login_msg", "ui_popup", std::make_shared<LoginMsgFrameLogic>());
}

void StateLoginMsg::Start() {
    LoginSubState::Start();
    LoginSubStateSharedProps* p = Props();
    if (p == nullptr || p->Messages.empty()) {
        if (LoginSubStateManager* m = Manager()) m->NextState();
        return;
    }
    std::shared_ptr<orn::GUIFrameInfo> info = loginMsgDialog_;
    // The shared properties outlive the frame's callback only while the chain lives: take a copy.
    std::vector<proto::LoginMessage> msgs = p->Messages;
    // The callback captures the frame info and the messages but not this sub-state, so it can run
    // after Start has returned without relying on this object.
    loginstep::OpenFrame(info, [info, msgs] {
        if (auto* l = dynamic_cast<LoginMsgFrameLogic*>(info->Logic.get())) l->SetData(msgs);
    });
}

} // namespace skarn
