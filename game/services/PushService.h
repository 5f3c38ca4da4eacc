#pragma once
// The push connection: one TCP stream to the push server, logged in with the push token of the user
// log-in, over which the server announces matches, room changes, invitations and account events. Its router
// is where the game registers its push handlers; registrations survive reconnections.
// - Main thread only. Registered as "PushService"; registering starts it (connects), removing disconnects.
// - Statuses: 0 logged out, 1 logged in, 2 connecting or logging in. A failed attempt or a drop gets three
//   immediate retries; then LoggedOutEvent. A client-side close (Disconnect, Forbid, OnDestroy) logs out
//   with ForceDisconnect true and no retry. Forbid is final.
// - Events run synchronously, in subscription order, after the status is set; see StreamLogin.
// - The token travels in the clear in the log-in body over plain TCP (the protocol's choice); it is never
//   logged.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/config/IConnectionService.h"
#include "game/config/IStreamRouterOwner.h"
#include "game/services/StreamLogin.h"

namespace skarn {

class PushService : public orn::Service, public IConnectionService, public IStreamRouterOwner {
public:
    static constexpr int ST_LOGGED_OUT = StreamLogin::ST_LOGGED_OUT;
    static constexpr int ST_LOGGED_IN = StreamLogin::ST_LOGGED_IN;
    static constexpr int ST_LOGGING_IN = StreamLogin::ST_LOGGING_IN;
    static constexpr int RECONNECT_NUM = StreamLogin::RECONNECT_NUM;
    static constexpr std::int32_t MSG_PUSH_LOGIN_CS = StreamLogin::MSG_LOGIN_CS;
    static constexpr std::int32_t MSG_PUSH_LOGIN_SC = StreamLogin::MSG_LOGIN_SC;

    using PushServiceStatusCb = std::function<void(PushService& service)>;
    using ListenerId = StreamLogin::ListenerId;

    // The log-in body.
    struct PushLogin {
        std::string token;
        // {"token":"..."} without white space.
        std::string Json() const { return StreamLogin::LoginBody(token); }
    };

    // The push connection's log texts and layout (plain both ways).
    static StreamLoginConfig Config();

    // Nothing connects until OnStart.
    PushService(std::string serverUrl, std::string token);

    std::string ID() const override { return "PushService"; }
    // Connect.
    void OnStart() override;
    // Disconnect.
    void OnDestroy() override;

    orn::StreamMsgRouter& Router() const override { return login_.Router(); }
    const std::string& Token() const { return login_.Token(); }
    void SetToken(std::string token) { login_.SetToken(std::move(token)); }
    const std::string& ServerUrl() const { return login_.ServerUrl(); }
    void SetServerUrl(std::string url) { login_.SetServerUrl(std::move(url)); }

    int StatusCode() const override { return login_.StatusCode(); }
    // Stores the value, then LoggedInEvent for 1, LoggedOutEvent for 0.
    void SetStatusCode(int code) { login_.SetStatusCode(code); }
    bool Ready() const { return login_.Ready(); }
    // True when the client closed the connection last and no connect request has come since.
    bool ForceDisconnect() const override { return login_.ForceDisconnect(); }
    int Reconnected() const { return login_.Reconnected(); }

    void Connect() override { login_.Connect(); }
    void Disconnect() override { login_.Disconnect(); }
    void Forbid() override { login_.Forbid(); }

    ListenerId AddLoggedInListener(PushServiceStatusCb cb);
    ListenerId AddLoggedOutListener(PushServiceStatusCb cb);
    void RemoveListener(ListenerId id) { login_.RemoveListener(id); }

private:
    StreamLogin login_;
};

} // namespace skarn
