#pragma once
// The test server's chat: the chat peer of a log-in world answering the client's messages and pushing others.
// - A client -101 gets an id from a counter starting at 2^32+1 and the server's ts, and is answered -102
//   (ID, Ts, ReceiverUid, Type, Content); the answer can be delayed, dropped or sent as another opcode.
// - Push sends -101 to the user while logged in and keeps it in the user's outbox either way; after each
//   log-in the outbox goes out as one -103. A message leaves the outbox only once a -102 or -103 from the
//   client names it.
// - Every client frame is recorded by the peer; frames carry the scriptable text id (default "chat").
// - The peer has one client at a time: the logged-in user is the world's user ("u1" unless set).
// Thread-safe: the peer calls the hooks on its own thread while the test scripts the world.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/item_store.pb.h"
#include "protocol/login.pb.h"

namespace skarn::test {

class LoginWorld;
class StreamPeer;
struct PeerFrame;
struct PeerWrite;

struct ChatAnswer {
    enum class Mode { Ack, Drop, OtherOp };
    Mode mode = Mode::Ack;
    int delayMs = 0;
    std::int32_t otherOp = 0; // for OtherOp: the answer goes out under this opcode
};

class ChatWorld {
public:
    static constexpr std::int64_t FIRST_ID = (std::int64_t{1} << 32) + 1;
    static constexpr std::int32_t MESSAGE_MAX_CHARS = 200;
    // A ChatConf with MessageMaxChars 200.
    static std::string ChatBlob();

    // `serverTs` gives the server's seconds (default: the system clock).
    explicit ChatWorld(StreamPeer& peer, std::string uid = "u1", std::function<std::int64_t()> serverTs = {});
    ~ChatWorld();
    ChatWorld(const ChatWorld&) = delete;
    ChatWorld& operator=(const ChatWorld&) = delete;

    // Puts the "chat" blob on the world's metadata routes and into `reply`'s list (replacing the empty one);
    // sets and gives the reply.
    proto::AuthUserLoginResult Install(LoginWorld& world, proto::AuthUserLoginResult reply) const;

    void SetAnswer(ChatAnswer answer);
    void SetFrameId(std::string id);
    // Gives the message's id.
    std::int64_t Push(const std::string& toUid, const std::string& from, const std::string& type,
                      const std::string& content, const std::vector<proto::Redeemer>& attachments = {});
    // Ids still waiting for the client's acknowledgement, in push order.
    std::vector<std::int64_t> Outbox(const std::string& uid) const;
    bool LoggedIn() const;
    int LogIns() const;

private:
    struct State;
    std::vector<PeerWrite> OnLogin(const PeerFrame& f);
    std::vector<PeerWrite> OnSend(const PeerFrame& f);
    std::vector<PeerWrite> OnAck(const PeerFrame& f);
    std::vector<PeerWrite> OnBatchAck(const PeerFrame& f);

    StreamPeer& peer_;
    std::shared_ptr<State> state_;
};

} // namespace skarn::test
