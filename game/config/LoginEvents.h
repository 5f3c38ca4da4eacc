/*
 * Defines small event types that each hand their own constant to the orn::Event base, so the
 * event's name and the constant a listener uses are the same text. Only the user log-in event
 * carries a payload.
 */
#pragma once
// The four log-in events of the game manager's bus, each named by its class constant.
#include <string>

#include "framework/core/events/EventMgr.h"
#include "protocol/login.pb.h"

namespace skarn {

class PreLoginEvt : public orn::Event {
public:
    static constexpr const char* EVT_PRE_LOGIN = "evt_pre_login";
    PreLoginEvt() : orn::Event(EVT_PRE_LOGIN) {}
};

class PostLoginEvt : public orn::Event {
public:
    static constexpr const char* EVT_POST_LOGIN = "evt_post_login";
    PostLoginEvt() : orn::Event(EVT_POST_LOGIN) {}
};

class LoginFailedEvt : public orn::Event {
public:
    static constexpr const char* EVT_LOGIN_FAILED = "evt_login_failed";
    LoginFailedEvt() : orn::Event(EVT_LOGIN_FAILED) {}
};

class UserLoginDataEvt : public orn::Event {
public:
    static constexpr const char* EVT_USER_LOGIN_DATA = "evt_user_login_data";
    // Takes the result by value and moves it into the member.
    explicit UserLoginDataEvt(proto::AuthUserLoginResult data)
        : orn::Event(EVT_USER_LOGIN_DATA), loginData_(std::move(data)) {}
    // The reference is valid only while the event lives; copy what must outlast it.
    const proto::AuthUserLoginResult& LoginData() const { return loginData_; }

private:
    proto::AuthUserLoginResult loginData_;
};

} // namespace skarn
