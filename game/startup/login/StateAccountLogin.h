#pragma once
// "account_login": posts "/auth/login/account" with the authentication name and data and keeps the reply's
// account token, ids, realms, users and messages for the next steps, then goes to "login_msg".
// - Main thread only. The completion is bound weakly to this sub-state. Tokens are never logged.
// - A failure (a reply that does not decode included, as -1) opens the shared error dialog, whose retry
//   builds and posts a new request.
#include "game/startup/login/LoginSubState.h"

namespace orn {
class HttpRequest;
class HttpResponse;
} // namespace orn

namespace skarn {

class StateAccountLogin : public LoginSubState {
public:
    static constexpr const char* NAME = "account_login";
    static constexpr const char* PATH = "/auth/login/account";
    static constexpr int REQUEST_TIMEOUT_MS = 30000;

    StateAccountLogin() : LoginSubState(NAME) {}

    void Start() override;
    void Stop() override;
    void sendRequest();
    void responseHandler(orn::HttpRequest& req, orn::HttpResponse& rsp);
};

} // namespace skarn
