#pragma once
// "login_msg": shows the account reply's messages in the "ui_login_msg" popup and goes on when the player
// closes it (the popup calls NextState); without messages it goes on at once.
// - Main thread only.
#include <memory>

#include "game/startup/login/LoginSubState.h"

namespace orn {
class GUIFrameInfo;
}

namespace skarn {

class StateLoginMsg : public LoginSubState {
public:
    static constexpr const char* NAME = "login_msg";

    StateLoginMsg();
    void Start() override;

    const std::shared_ptr<orn::GUIFrameInfo>& Dialog() const { return loginMsgDialog_; }

private:
    void prepareUI();
    std::shared_ptr<orn::GUIFrameInfo> loginMsgDialog_;
};

} // namespace skarn
