// Any bytes as the body of -101, -102 or -103 on the chat connection's own router and handlers: the first
// byte picks the opcode, the rest is the payload behind the id "chat". The installed inbound must see a
// message only when the payload decodes as that opcode's message, and then exactly once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "framework/net/stream/StreamFrame.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "fuzz/FuzzApp.h"
#include "game/chat/ChatService.h"
#include "game/chat/IChatInbound.h"
#include "protocol/stream_push_chat.pb.h"

namespace {

struct CountingInbound : skarn::IChatInbound {
    int calls = 0;
    void OnReceiveMessage(const proto::SCChatToUser&) override { ++calls; }
    void OnReceiveACK(const std::string&, std::int64_t, std::int64_t, const std::string&,
                      const std::string&) override {
        ++calls;
    }
    void ReceiveNewMessages(const proto::SCChatNewMessages&) override { ++calls; }
};

struct World {
    skarn::ChatService* chat = nullptr;
    CountingInbound inbound;
    World() {
        orn::fuzz::StartFuzzApp("chat_inbound_fuzz", false);
        // Never started, so it never connects.
        chat = new skarn::ChatService("127.0.0.1:1", "tok");
        skarn::InstallChatInbound(&inbound);
    }
};

World& TheWorld() {
    static World* w = new World();
    return *w;
}

template <typename T> bool Decodes(const std::uint8_t* data, std::size_t size) {
    T msg;
    return msg.ParsePartialFromArray(data, static_cast<int>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = TheWorld();
    if (size < 1) return 0;
    constexpr std::int32_t ops[] = {-101, -102, -103};
    const std::int32_t op = ops[data[0] % std::size(ops)];
    const std::uint8_t* payload = data + 1;
    const std::size_t n = size - 1;
    const std::string id = "chat";
    orn::Bytes frame(4 + 2 + id.size() + n);
    orn::wire::PutI32(frame.data(), op);
    orn::wire::PutI16(frame.data() + 4, static_cast<std::int16_t>(id.size()));
    std::copy(id.begin(), id.end(), frame.begin() + 6);
    std::copy(payload, payload + n, frame.begin() + 6 + static_cast<std::ptrdiff_t>(id.size()));

    const bool decodes = op == -101   ? Decodes<proto::SCChatToUser>(payload, n)
                         : op == -102 ? Decodes<proto::SCChatACK>(payload, n)
                                      : Decodes<proto::SCChatNewMessages>(payload, n);
    const int before = w.inbound.calls;
    w.chat->Router().OnMsg(frame);
    if (w.inbound.calls - before != (decodes ? 1 : 0)) std::abort();
    return 0;
}
