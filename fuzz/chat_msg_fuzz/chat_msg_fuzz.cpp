// Hostile frames on the chat connection's router, as its receive layout reads them (opcode, id, payload):
// the first byte picks the opcode (the log-in answer or one of the three chat messages), the rest is the id
// length, the id and the payload. The chat messages reach the scripts through pb.decode's table form; that
// table must encode back to the same wire form, 64-bit ids and times beyond a double's exact range included.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

#include "framework/core/serial/ProtoBufUtil.h"
#include "framework/net/stream/StreamFrame.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "fuzz/FuzzApp.h"
#include "game/chat/ChatService.h"
#include "game/startup/script/LuaApi.h"
#include "game/startup/script/LuaPb.h"
#include "protocol/stream_push_chat.pb.h"

namespace {

template <typename T> void ThroughScriptTable(lua_State* L, const orn::StreamMsg& msg) {
    T in;
    if (!in.ParseFromArray(msg.Value.data(), static_cast<int>(msg.Value.size()))) return;
    in.DiscardUnknownFields(); // the table form has only the known fields
    const int top = lua_gettop(L);
    skarn::PushPbTable(L, in);
    T out;
    std::string error;
    if (!skarn::PbFromTable(L, -1, out, &error)) std::abort();
    if (orn::ProtoBufUtil::Serialize(out) != orn::ProtoBufUtil::Serialize(in)) std::abort();
    lua_settop(L, top);
}

struct World {
    eng::Host* host = nullptr;
    lua_State* L = nullptr;
    skarn::ChatService* chat = nullptr;
    int owner = 0;
    World() {
        host = orn::fuzz::StartFuzzApp("chat_msg_fuzz", false);
        L = luaL_newstate();
        luaL_openlibs(L);
        skarn::OpenPbModule(L);
        lua_settop(L, 0);
        // Never started, so it never connects; its router is the one the scripts register on.
        chat = new skarn::ChatService("127.0.0.1:1", "tok");
        auto& r = chat->Router();
        // The scripts' handlers stand in for the service's own.
        for (std::int32_t op : {-101, -102, -103})
            r.UnRegisterMsgHandler(op, chat);
        r.RegisterMsgHandler(-101, &owner, [this](orn::StreamMsgRouter&, const orn::StreamMsg& m) {
            ThroughScriptTable<proto::SCChatToUser>(L, m);
        });
        r.RegisterMsgHandler(-102, &owner, [this](orn::StreamMsgRouter&, const orn::StreamMsg& m) {
            ThroughScriptTable<proto::SCChatACK>(L, m);
        });
        r.RegisterMsgHandler(-103, &owner, [this](orn::StreamMsgRouter&, const orn::StreamMsg& m) {
            ThroughScriptTable<proto::SCChatNewMessages>(L, m);
        });
    }
};

World& TheWorld() {
    static World* w = new World();
    return *w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = TheWorld();
    if (size < 1) return 0;
    constexpr std::int32_t ops[] = {skarn::ChatService::MSG_CHAT_LOGIN_SC, -101, -102, -103};
    orn::Bytes frame(4 + size - 1);
    orn::wire::PutI32(frame.data(), ops[data[0] % std::size(ops)]);
    std::copy(data + 1, data + size, frame.begin() + 4);
    w.chat->Router().OnMsg(frame);
    w.chat->SetStatusCode(skarn::ChatService::ST_LOGGED_OUT);
    return 0;
}
