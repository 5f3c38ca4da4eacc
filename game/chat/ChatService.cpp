/*
 * Links the chat server connection with the installed inbound receiver. The constructor registers
 * three handlers on the router owned by login_; each decodes its frame, logs a short summary and
 * passes the message to the receiver. Sends go the other way: check the log-in state, build a
 * protobuf body and hand it to the same router. Connection state, listeners and the token stay in
 * login_, so most calls here pass straight through to it.
 */
#include "game/chat/ChatService.h"

#include <memory>
#include <utility>

#include "framework/core/log/Logger.h"
#include "framework/core/log/TextUnits.h"
#include "framework/net/NetHooks.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/ui/text/Localization.h"
#include "game/chat/IChatInbound.h"
#include "protocol/stream_push_chat.pb.h"

namespace skarn {

namespace {

// One slot for the whole process: a second install replaces the first without notice, and the
// handlers read it afresh for each message.
IChatInbound* g_inbound = nullptr;

// The body of an opcode, or none with the failure logged (opcode and length only: the body is outside input).
template <typename T> std::optional<T> Decode(const orn::StreamMsg& msg) {
    auto value = msg.PbValue<T>();
    if (!value) orn::Logger::LogError("decode chat message failed: {0},{1}", msg.Op, msg.Value.size());
    return value;
}

// The null is passed on after the warning, so callers must test the result; the handlers use it in
// an if and drop the message.
IChatInbound* Inbound(std::int32_t op) {
    if (g_inbound == nullptr) orn::Logger::LogWarning("chat inbound not installed: {0}", op);
    return g_inbound;
}

} // namespace

void InstallChatInbound(IChatInbound* inbound) {
    g_inbound = inbound;
}

IChatInbound* InstalledChatInbound() {
    return g_inbound;
}

StreamLoginConfig ChatService::Config() {
    StreamLoginConfig c;
    // Filled by position, so reordering these lines would put the wrong text on an event.
    c.texts = {
        "connected to chat server",
        "login chat server success",
        "disconnect from chat server",
        "chat service socket error: ",
        "retry reconnect to chat server:",
        "retry reconnect to chat server failed",
        "logout chat server",
        "invalid chat server address:",
    };
    c.recvTransformer = std::make_shared<const orn::IdStreamMsgTransformer>();
    return c;
}

ChatService::ChatService(std::string serverUrl, std::string token)
    : login_(Config(), std::move(serverUrl), std::move(token)) {
    auto& r = login_.Router();
    // Only incoming opcodes are registered. Both directions share numbers: an incoming -101 is
    // decoded as SCChatToUser, while an outgoing -101 carries CSChatToUser.
    r.RegisterMsgHandler(MSG_SEND_SC, this, [this](orn::StreamMsgRouter&, const orn::StreamMsg& m) { OnSendSc(m); });
    r.RegisterMsgHandler(MSG_ACK_SC, this, [this](orn::StreamMsgRouter&, const orn::StreamMsg& m) { OnAckSc(m); });
    r.RegisterMsgHandler(MSG_NEW_MSGS_SC, this,
                         [this](orn::StreamMsgRouter&, const orn::StreamMsg& m) { OnNewMsgsSc(m); });
}

void ChatService::OnStart() {
    Connect();
}

void ChatService::OnDestroy() {
    login_.Disconnect();
}

void ChatService::Connect() {
    // A second connection on the one router would interleave two streams.
    if (login_.StatusCode() != ST_LOGGED_OUT) {
        orn::Logger::LogMsg("chat connect ignored, status: {0}", login_.StatusCode());
        return;
    }
    login_.Connect();
}

ChatService::ListenerId ChatService::AddLoggedInListener(ChatServiceStatusCb cb) {
    // Checked before wrapping: the lambda below is never empty itself, so an empty cb inside it
    // would throw std::bad_function_call at the log-in. AddLoggedOutListener does the same.
    if (!cb) return 0;
    return login_.AddLoggedInListener([this, cb = std::move(cb)] { cb(*this); });
}

ChatService::ListenerId ChatService::AddLoggedOutListener(ChatServiceStatusCb cb) {
    if (!cb) return 0;
    return login_.AddLoggedOutListener([this, cb = std::move(cb)] { cb(*this); });
}

// Not a silent query: a false result has already shown the toast. Use LoggedIn() to look at the
// state without telling the player.
bool ChatService::Sendable() const {
    if (login_.StatusCode() == ST_LOGGED_IN) return true;
    orn::NetHooks::Toast().ShowToast(orn::Localization::GetLocString("ID_DISCONNECTED_FROM_CHAT_SERVER"));
    return false;
}

bool ChatService::SendToUser(const std::string& receiverUid, const std::string& type, const std::string& content) {
    if (!Sendable()) return false;
    proto::CSChatToUser msg;
    msg.set_receiveruid(receiverUid);
    msg.set_type(type);
    msg.set_content(content);
    login_.Router().SendMsg(orn::StreamMsg::FromPbValue(MSG_SEND_CS, &msg).get());
    orn::Logger::LogMsg("send to user:{0},{1},{2}", receiverUid, orn::TextUnits::Utf16Length(content), MSG_SEND_CS);
    // True means handed to the router, not delivered; the server's receipt arrives separately in
    // OnAckSc.
    return true;
}

bool ChatService::SendACK(std::int64_t id) {
    if (!Sendable()) return false;
    proto::CSChatACK msg;
    msg.set_id(id);
    login_.Router().SendMsg(orn::StreamMsg::FromPbValue(MSG_ACK_CS, &msg).get());
    orn::Logger::LogMsg("send ack: {0}", id);
    return true;
}

// An empty ids is not filtered out: a message without ids is sent and the result is still true.
bool ChatService::SendNewMessagesACK(const std::vector<std::int64_t>& ids) {
    if (!Sendable()) return false;
    proto::CSChatNewMessagesACK msg;
    for (std::int64_t id : ids)
        msg.add_ids(id);
    login_.Router().SendMsg(orn::StreamMsg::FromPbValue(MSG_NEW_MSGS_ACK_CS, &msg).get());
    orn::Logger::LogMsg("send new messages ack: {0}", ids.size());
    return true;
}

void ChatService::OnSendSc(const orn::StreamMsg& m) {
    auto msg = Decode<proto::SCChatToUser>(m);
    if (!msg) return;
    orn::Logger::LogMsg("receive message:{0},{1},{2},{3},{4}", m.Op, msg->id(), msg->senderuid(), msg->ts(),
                        orn::TextUnits::Utf16Length(msg->content()));
    // The decoded message is local to this handler, so a receiver that wants to keep it must copy
    // it during the call.
    if (auto* in = Inbound(m.Op)) in->OnReceiveMessage(*msg);
}

void ChatService::OnAckSc(const orn::StreamMsg& m) {
    auto msg = Decode<proto::SCChatACK>(m);
    if (!msg) return;
    orn::Logger::LogMsg("receive ack:{0},{1}", m.Op, msg->id());
    // Passed as single values: id and ts are both 64-bit integers, so swapping them would still
    // compile.
    if (auto* in = Inbound(m.Op)) in->OnReceiveACK(msg->receiveruid(), msg->id(), msg->ts(), msg->type(), msg->content());
}

void ChatService::OnNewMsgsSc(const orn::StreamMsg& m) {
    auto msg = Decode<proto::SCChatNewMessages>(m);
    if (!msg) return;
    orn::Logger::LogMsg("login get unread new messages: {0}", msg->msgs_size());
    if (auto* in = Inbound(m.Op)) in->ReceiveNewMessages(*msg);
}

} // namespace skarn
