#pragma once
// "select_realm": takes the only realm without asking, or shows the realm list ("ui_login_select_realm"),
// whose pick stores RealmID and calls NextState.
// - Main thread only. A reply without realms is an error: "no realm in account login reply" and the error
//   dialog with -1; its retry (Start again) with the list still empty goes back to "account_login".
#include <memory>

#include "game/startup/login/LoginSubState.h"

namespace orn {
class GUIFrameInfo;
}

namespace skarn {

class StateSelectRealm : public LoginSubState {
public:
    static constexpr const char* NAME = "select_realm";

    StateSelectRealm();
    void Start() override;
    void Stop() override;

    const std::shared_ptr<orn::GUIFrameInfo>& Dialog() const { return selectRealmDialog_; }

private:
    void prepareUI();
    std::shared_ptr<orn::GUIFrameInfo> selectRealmDialog_;
    bool noRealmShown_ = false;
};

} // namespace skarn
