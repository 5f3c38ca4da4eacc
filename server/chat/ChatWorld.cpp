/*
 * Plays the server side of a chat over one stream peer by hooking four opcodes and keeping pushed
 * messages until the client acknowledges them. A push goes into the outbox first and is then sent
 * at once if its user is logged in; a later log-in sends whatever is still there as one batch.
 * Acknowledgements, single or batched, are what empty it. The hooks and the scripting calls share
 * one mutex-guarded state, and client sends and pushes draw ids from the same counter.
 */
#include "server/chat/ChatWorld.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <nlohmann/json.hpp>

#include "protocol/metadata_features.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "server/metadata/MetadataRoutes.h"
#include "server/stream/StreamPeer.h"
#include "server/world/LoginWorld.h"

namespace skarn::test {

namespace {
// Each code except the log-in's serves both directions: -101 is a client's message or a push, -102
// the answer to a send or the client's acknowledgement of a push, -103 the batch or its
// acknowledgement.
constexpr std::int32_t OP_LOGIN = -10;
constexpr std::int32_t OP_SEND = -101;
constexpr std::int32_t OP_ACK = -102;
constexpr std::int32_t OP_BATCH = -103;
} // namespace

// Now and Acked take no lock themselves; callers hold mu. The mutex is not recursive, so a
// serverTs callback that called back into a locking ChatWorld method would deadlock.
struct ChatWorld::State {
    mutable std::mutex mu;
    std::string uid;
    std::function<std::int64_t()> serverTs;
    std::string token;
    std::string frameId = "chat";
    ChatAnswer answer;
    // Starts at 4294967297, which cut to 32 bits would be 1, so an id narrowed on the way no
    // longer matches.
    std::int64_t nextId = FIRST_ID;
    int logIns = 0;
    int loginAccept = -1; // the accept count the last log-in came on
    std::vector<std::pair<std::string, proto::SCChatToUser>> outbox;

    std::int64_t Now() const {
        if (serverTs) return serverTs();
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    // An id that is not in the outbox, such as a repeated acknowledgement, changes nothing.
    void Acked(std::int64_t id) {
        outbox.erase(std::remove_if(outbox.begin(), outbox.end(), [id](const auto& e) { return e.second.id() == id; }),
                     outbox.end());
    }
};

std::string ChatWorld::ChatBlob() {
    proto::ChatConf conf;
    conf.set_messagemaxchars(MESSAGE_MAX_CHARS);
    return conf.SerializeAsString();
}

// The state is filled before the first hook is set, since the peer may call a hook from its own
// thread right away. The token is copied once here.
ChatWorld::ChatWorld(StreamPeer& peer, std::string uid, std::function<std::int64_t()> serverTs)
    : peer_(peer), state_(std::make_shared<State>()) {
    state_->uid = std::move(uid);
    state_->serverTs = std::move(serverTs);
    state_->token = peer.Config().token;
    peer_.SetAnswerHook(OP_LOGIN, [this](const PeerFrame& f) { return OnLogin(f); });
    peer_.SetAnswerHook(OP_SEND, [this](const PeerFrame& f) { return OnSend(f); });
    peer_.SetAnswerHook(OP_ACK, [this](const PeerFrame& f) { return OnAck(f); });
    peer_.SetAnswerHook(OP_BATCH, [this](const PeerFrame& f) { return OnBatchAck(f); });
}

// The hooks capture this, so they are cleared before the members go; the peer must outlive this
// object.
ChatWorld::~ChatWorld() {
    for (std::int32_t op : {OP_LOGIN, OP_SEND, OP_ACK, OP_BATCH})
        peer_.SetAnswerHook(op, nullptr);
}

proto::AuthUserLoginResult ChatWorld::Install(LoginWorld& world, proto::AuthUserLoginResult reply) const {
    const std::string data = ChatBlob();
    const std::string hash = "h2-chat";
    world.Metadata().SetBlob("chat", hash, data);
    // Only an existing "chat" entry is updated; a list without one gets none added. The entry and
    // the metadata route must carry the same hash and data.
    for (auto& m : *reply.mutable_metadatainfo()->mutable_metadatalist())
        if (m.name() == "chat") {
            m.set_hash(hash);
            m.set_data(data);
        }
    world.SetUserReply(reply);
    return reply;
}

void ChatWorld::SetAnswer(ChatAnswer answer) {
    std::lock_guard g(state_->mu);
    state_->answer = answer;
}

void ChatWorld::SetFrameId(std::string id) {
    std::lock_guard g(state_->mu);
    state_->frameId = std::move(id);
}

// The peer's own log-in check, repeated: a refused log-in is closed by the peer and sends nothing here.
std::vector<PeerWrite> ChatWorld::OnLogin(const PeerFrame& f) {
    // With exceptions off, bad JSON gives a discarded value, which fails is_object below.
    const auto j = nlohmann::json::parse(f.payload, nullptr, false);
    std::lock_guard g(state_->mu);
    const bool ok = j.is_object() && j.contains("token") && j["token"].is_string() &&
                    (state_->token.empty() || j["token"].get<std::string>() == state_->token);
    if (!ok) return {};
    ++state_->logIns;
    state_->loginAccept = f.client;
    proto::SCChatNewMessages batch;
    // Messages are copied, not removed, so an unacknowledged one goes out again at the next
    // log-in.
    for (const auto& [to, msg] : state_->outbox)
        if (to == state_->uid) *batch.add_msgs() = msg;
    if (batch.msgs_size() == 0) return {};
    return {PeerWrite{OP_BATCH, batch.SerializeAsString(), state_->frameId, 0}};
}

std::vector<PeerWrite> ChatWorld::OnSend(const PeerFrame& f) {
    proto::CSChatToUser in;
    if (!in.ParseFromString(f.payload)) return {};
    std::lock_guard g(state_->mu);
    proto::SCChatACK ack;
    ack.set_id(state_->nextId++);
    ack.set_ts(state_->Now());
    ack.set_receiveruid(in.receiveruid());
    ack.set_type(in.type());
    ack.set_content(in.content());
    const ChatAnswer& a = state_->answer;
    // The id is already used up here: if the first send is dropped, the next one is answered with
    // 4294967298.
    if (a.mode == ChatAnswer::Mode::Drop) return {};
    const std::int32_t op = a.mode == ChatAnswer::Mode::OtherOp ? a.otherOp : OP_ACK;
    return {PeerWrite{op, ack.SerializeAsString(), state_->frameId, a.delayMs}};
}

std::vector<PeerWrite> ChatWorld::OnAck(const PeerFrame& f) {
    proto::CSChatACK in;
    if (!in.ParseFromString(f.payload)) return {};
    std::lock_guard g(state_->mu);
    state_->Acked(in.id());
    return {};
}

std::vector<PeerWrite> ChatWorld::OnBatchAck(const PeerFrame& f) {
    proto::CSChatNewMessagesACK in;
    if (!in.ParseFromString(f.payload)) return {};
    std::lock_guard g(state_->mu);
    for (std::int64_t id : in.ids())
        state_->Acked(id);
    return {};
}

std::int64_t ChatWorld::Push(const std::string& toUid, const std::string& from, const std::string& type,
                             const std::string& content, const std::vector<proto::Redeemer>& attachments) {
    proto::SCChatToUser msg;
    std::string frameId;
    bool online = false;
    {
        std::lock_guard g(state_->mu);
        msg.set_senderuid(from);
        msg.set_id(state_->nextId++);
        msg.set_type(type);
        msg.set_content(content);
        msg.set_ts(state_->Now());
        for (const auto& r : attachments)
            *msg.add_attachment() = r;
        // Stored before sending, so a message for an offline or different user is kept as well.
        state_->outbox.emplace_back(toUid, msg);
        frameId = state_->frameId;
        online = toUid == state_->uid;
    }
    // Runs after the lock is released, because LoggedIn takes the same mutex.
    if (online && LoggedIn()) peer_.Send(OP_SEND, msg.SerializeAsString(), frameId);
    return msg.id();
}

std::vector<std::int64_t> ChatWorld::Outbox(const std::string& uid) const {
    std::lock_guard g(state_->mu);
    std::vector<std::int64_t> ids;
    for (const auto& [to, msg] : state_->outbox)
        if (to == uid) ids.push_back(msg.id());
    return ids;
}

bool ChatWorld::LoggedIn() const {
    // Logged in: the open client is the one whose log-in was accepted.
    int client = -1;
    {
        std::lock_guard g(state_->mu);
        client = state_->loginAccept;
    }
    // The client value is -1 until a log-in succeeds. If client 1 logged in and client 2 has since
    // connected, Accepted no longer equals 1, so this is false until client 2 logs in too.
    return client > 0 && peer_.ClientOpen() && peer_.Accepted() == client;
}

int ChatWorld::LogIns() const {
    std::lock_guard g(state_->mu);
    return state_->logIns;
}

} // namespace skarn::test
