#pragma once
// The chat connection: one TCP stream to the chat server, logged in with the chat token of the user log-in.
// Frames from the server carry a text id before the payload; the client sends the plain layout. The router's
// keep-alive is on.
// - Main thread only. Registered as "ChatService"; registering starts it (connects), removing disconnects.
// - Statuses, retries and events as the push connection (StreamLogin), with chat's own log texts.
// - Connect (and start) is honoured only while logged out; otherwise it logs "chat connect ignored, status:".
// - Sends go out only while logged in: at status 0 or 2 they show "ID_DISCONNECTED_FROM_CHAT_SERVER", send
//   nothing and return false (a socket still connecting would drop them silently).
// - -101, -102 and -103 go to the installed IChatInbound; a body that does not decode is logged and dropped.
// - The token travels in the log-in body only and is never logged; logs carry ids and lengths, never text.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/config/IConnectionService.h"
#include "game/config/IStreamRouterOwner.h"
#include "game/services/StreamLogin.h"

namespace skarn {

class ChatService : public orn::Service, public IConnectionService, public IStreamRouterOwner {
public:
    static constexpr int ST_LOGGED_OUT = StreamLogin::ST_LOGGED_OUT;
    static constexpr int ST_LOGGED_IN = StreamLogin::ST_LOGGED_IN;
    static constexpr int ST_LOGGING_IN = StreamLogin::ST_LOGGING_IN;
    static constexpr int RECONNECT_NUM = StreamLogin::RECONNECT_NUM;
    static constexpr std::int32_t MSG_CHAT_LOGIN_CS = StreamLogin::MSG_LOGIN_CS;
    static constexpr std::int32_t MSG_CHAT_LOGIN_SC = StreamLogin::MSG_LOGIN_SC;
    static constexpr std::int32_t MSG_SEND_CS = -101;
    static constexpr std::int32_t MSG_SEND_SC = -101;
    static constexpr std::int32_t MSG_ACK_CS = -102;
    static constexpr std::int32_t MSG_ACK_SC = -102;
    static constexpr std::int32_t MSG_NEW_MSGS_SC = -103;
    static constexpr std::int32_t MSG_NEW_MSGS_ACK_CS = -103;

    using ChatServiceStatusCb = std::function<void(ChatService& service)>;
    using ListenerId = StreamLogin::ListenerId;

    // The chat connection's log texts and layout (id layout in, plain out).
    static StreamLoginConfig Config();

    // Nothing connects until OnStart. The handlers live as long as the router, which is the service's own.
    ChatService(std::string serverUrl, std::string token);
    ChatService(const ChatService&) = delete;
    ChatService& operator=(const ChatService&) = delete;

    std::string ID() const override { return "ChatService"; }
    void OnStart() override;
    void OnDestroy() override;

    orn::StreamMsgRouter& Router() const override { return login_.Router(); }
    const std::string& Token() const { return login_.Token(); }
    const std::string& ServerUrl() const { return login_.ServerUrl(); }

    int StatusCode() const override { return login_.StatusCode(); }
    void SetStatusCode(int code) { login_.SetStatusCode(code); }
    bool LoggedOut() const { return login_.StatusCode() == ST_LOGGED_OUT; }
    bool LoggedIn() const { return login_.Ready(); }
    bool LoggingIn() const { return login_.StatusCode() == ST_LOGGING_IN; }
    bool Ready() const { return login_.Ready(); }
    bool ForceDisconnect() const override { return login_.ForceDisconnect(); }
    int Reconnected() const { return login_.Reconnected(); }

    void Connect() override;
    void Disconnect() override { login_.Disconnect(); }
    void Forbid() override { login_.Forbid(); }

    ListenerId AddLoggedInListener(ChatServiceStatusCb cb);
    ListenerId AddLoggedOutListener(ChatServiceStatusCb cb);
    void RemoveListener(ListenerId id) { login_.RemoveListener(id); }

    bool SendToUser(const std::string& receiverUid, const std::string& type, const std::string& content);
    bool SendACK(std::int64_t id);
    bool SendNewMessagesACK(const std::vector<std::int64_t>& ids);

private:
    bool Sendable() const;
    void OnSendSc(const orn::StreamMsg& msg);
    void OnAckSc(const orn::StreamMsg& msg);
    void OnNewMsgsSc(const orn::StreamMsg& msg);

    StreamLogin login_;
};

} // namespace skarn
