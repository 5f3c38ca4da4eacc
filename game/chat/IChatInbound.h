#pragma once
// Where the chat connection hands what the server sends: one installed receiver (the chat controller), never
// a list. Without one the connection logs "chat inbound not installed:" with the opcode and acknowledges
// nothing. Main thread only; the receiver may send on the connection while it runs.
#include <cstdint>
#include <string>

namespace proto {
class SCChatToUser;
class SCChatNewMessages;
} // namespace proto

namespace skarn {

class IChatInbound {
public:
    virtual ~IChatInbound() = default;
    // A message from a user (-101).
    virtual void OnReceiveMessage(const proto::SCChatToUser& msg) = 0;
    // The server's receipt of a message this client sent (-102).
    virtual void OnReceiveACK(const std::string& receiverUid, std::int64_t id, std::int64_t ts,
                              const std::string& type, const std::string& content) = 0;
    // The unread messages after a log-in (-103), whole.
    virtual void ReceiveNewMessages(const proto::SCChatNewMessages& msgs) = 0;
};

// Non-owning; the receiver clears it (nullptr) before it goes.
void InstallChatInbound(IChatInbound* inbound);
IChatInbound* InstalledChatInbound();

} // namespace skarn
