// The hostile-message sweep over the connection-level answers and the chat messages: the stage service's
// log-in (-10) and latency (-11) answers through its router while it logs in, and the chat log-in answer and
// chat messages (-101 to -103) through the chat router, the messages into the scripts' table form. After each
// mutant the normal log-in must log in, a normal latency answer must give its latency, and a normal chat
// message must still reach the scripts and encode back to its wire form.
#include <gtest/gtest.h>

#include <google/protobuf/message.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/log/Logger.h"
#include "framework/core/serial/ProtoBufUtil.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/battle/flow/StageService.h"
#include "game/chat/ChatService.h"
#include "game/startup/script/LuaApi.h"
#include "game/startup/script/LuaPb.h"
#include "platform/engine/time/Clock.h"
#include "protocol/stream_push_chat.pb.h"
#include "tests/support/hostile/JsonMutator.h"
#include "tests/support/hostile/MessageMutator.h"
#include "tests/support/hostile/QuietApp.h"

namespace skarn::test {
namespace {

// Bodies that are not the answer's JSON at all.
std::vector<std::pair<std::string, std::string>> HostileBodies() {
    return {{"empty", ""},
            {"64KiB", std::string(64 * 1024, 'a')},
            {"invalid UTF-8", "{\"tsc\":\"\xff\xfe\"}"},
            {"not JSON", "{\"tsc\":"},
            {"null", "null"},
            {"array", "[1,2]"},
            {"tsc not a number", "{\"tsc\":\"1\"}"},
            {"no tsc", "{\"tss\":1}"}};
}

class StreamAnswerSweepTest : public QuietAppTest {
protected:
    static std::int64_t NowMs() { return (eng::DateTime::UtcNow().ticks - eng::UNIX_EPOCH_TICKS) / 10000; }

    static void Deliver(StageService& s, std::int32_t op, const std::string& body) {
        s.Router().Dispatch(orn::TsStreamMsg(op, 0.0f, orn::Bytes(body.begin(), body.end())));
    }

    static std::string Rtt(std::int64_t tsc, std::int64_t tss) {
        return "{\"tsc\":" + std::to_string(tsc) + ",\"tss\":" + std::to_string(tss) + "}";
    }

    // A normal log-in answer logs in; a normal latency answer 5 ms old gives about 5 ms.
    static ::testing::AssertionResult StillHandles(StageService& s) {
        s.SetStatusCode(StageService::ST_LOGGING_IN);
        Deliver(s, StageService::MSG_STAGE_LOGIN_SC, "{}");
        if (!s.Ready()) return ::testing::AssertionFailure() << "the log-in answer no longer logs in";
        const std::int64_t sent = NowMs() - 5;
        Deliver(s, StageService::MSG_STAGE_RTT_SC, Rtt(sent, sent + 2));
        if (s.Rtt() < 5 || s.Rtt() > 5 + 60'000)
            return ::testing::AssertionFailure() << "latency " << s.Rtt() << " after a 5 ms answer";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(StreamAnswerSweepTest, StageAnswerMutantsLeaveTheServiceLoggedInAndMeasuring) {
    StageService stage;
    int ran = 0;
    const auto check = [&](std::int32_t op, const std::string& where, const std::string& body) {
        SCOPED_TRACE(std::to_string(op) + " " + where);
        stage.SetStatusCode(StageService::ST_LOGGING_IN);
        Deliver(stage, op, body);
        // Whatever the answer said, the latency is never negative.
        EXPECT_GE(stage.Rtt(), 0);
        EXPECT_TRUE(StillHandles(stage));
        ++ran;
    };
    for (const std::int32_t op : {StageService::MSG_STAGE_LOGIN_SC, StageService::MSG_STAGE_RTT_SC}) {
        for (const auto& [name, body] : HostileBodies())
            check(op, name, body);
        const std::int64_t sent = NowMs() - 5;
        ForEachJsonNumberMutant(Rtt(sent, sent + 2), [&](const JsonMutant& m) {
            check(op, m.where + " = " + m.value, m.text);
        });
    }
    std::printf("stage answer sweep: %d (answer, field, value) mutants\n", ran);
}

// The chat messages reach the scripts in the table form of pb.decode; the table must encode back to the
// same wire form.
class ChatSweepTest : public StreamAnswerSweepTest {
protected:
    ChatSweepTest() {
        L = luaL_newstate();
        luaL_openlibs(L);
        OpenPbModule(L);
        lua_settop(L, 0);
        chat = std::make_unique<ChatService>("127.0.0.1:1", "tok");
        auto& r = chat->Router();
        // The scripts' handlers stand in for the service's own.
        for (std::int32_t op : {-101, -102, -103})
            r.UnRegisterMsgHandler(op, chat.get());
        r.RegisterMsgHandler(-101, this, [this](orn::StreamMsgRouter&, const orn::StreamMsg& m) {
            ThroughScriptTable<proto::SCChatToUser>(m);
        });
        r.RegisterMsgHandler(-102, this, [this](orn::StreamMsgRouter&, const orn::StreamMsg& m) {
            ThroughScriptTable<proto::SCChatACK>(m);
        });
        r.RegisterMsgHandler(-103, this, [this](orn::StreamMsgRouter&, const orn::StreamMsg& m) {
            ThroughScriptTable<proto::SCChatNewMessages>(m);
        });
    }
    ~ChatSweepTest() override {
        for (std::int32_t op : {-101, -102, -103})
            chat->Router().UnRegisterMsgHandler(op, this);
        chat.reset();
        lua_close(L);
    }

    template <typename T> void ThroughScriptTable(const orn::StreamMsg& msg) {
        ++received;
        T in;
        if (!in.ParseFromArray(msg.Value.data(), static_cast<int>(msg.Value.size()))) return;
        in.DiscardUnknownFields(); // the table form has only the known fields
        const int top = lua_gettop(L);
        PushPbTable(L, in);
        T out;
        std::string error;
        EXPECT_TRUE(PbFromTable(L, -1, out, &error)) << error;
        EXPECT_EQ(orn::ProtoBufUtil::Serialize(out), orn::ProtoBufUtil::Serialize(in));
        lua_settop(L, top);
        EXPECT_EQ(lua_gettop(L), top);
    }

    void Deliver(std::int32_t op, const std::string& bytes) {
        chat->Router().Dispatch(orn::IdStreamMsg(op, "t1", orn::Bytes(bytes.begin(), bytes.end())));
    }

    // A chat seed: the selector byte, the id's length (two bytes) and the id come before the payload.
    template <typename T> static std::unique_ptr<google::protobuf::Message> Seed(const std::string& name) {
        std::ifstream in(std::string(ORN_SOURCE_DIR) + "/fuzz/chat_msg_fuzz/corpus/" + name, std::ios::binary);
        const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (b.size() < 3) return nullptr;
        const std::size_t skip = 3 + ((static_cast<std::size_t>(static_cast<unsigned char>(b[1])) << 8) |
                                      static_cast<unsigned char>(b[2]));
        auto m = std::make_unique<T>();
        if (b.size() <= skip || !m->ParseFromString(b.substr(skip))) return nullptr;
        return m;
    }

    lua_State* L = nullptr;
    std::unique_ptr<ChatService> chat;
    int received = 0;
};

// The chat log-in answer's body is not read: whatever it holds, it logs in.
TEST_F(ChatSweepTest, LogInAnswerBodiesLogIn) {
    for (const auto& [name, body] : HostileBodies()) {
        SCOPED_TRACE(name);
        chat->SetStatusCode(ChatService::ST_LOGGING_IN);
        Deliver(ChatService::MSG_CHAT_LOGIN_SC, body);
        EXPECT_EQ(chat->StatusCode(), ChatService::ST_LOGGED_IN);
        chat->SetStatusCode(ChatService::ST_LOGGED_OUT);
    }
}

TEST_F(ChatSweepTest, MutantsStillReachTheScriptsAndEncodeBack) {
    std::vector<std::pair<std::int32_t, std::unique_ptr<google::protobuf::Message>>> samples;
    samples.emplace_back(-101, Seed<proto::SCChatToUser>("to_user"));
    samples.emplace_back(-101, Seed<proto::SCChatToUser>("to_user_big_ids"));
    samples.emplace_back(-102, Seed<proto::SCChatACK>("ack"));
    samples.emplace_back(-103, Seed<proto::SCChatNewMessages>("new_messages"));
    int ran = 0;
    int visited = 0;
    for (const auto& [op, sample] : samples) {
        ASSERT_NE(sample, nullptr) << "no sample for opcode " << op;
        const std::string normal = sample->SerializeAsString();
        const auto stats = ForEachMutant(
            *sample,
            [&, op = op](const Mutant& m) {
                SCOPED_TRACE(std::to_string(op) + " " + m.field + " = " + m.value);
                Deliver(op, m.msg.SerializeAsString());
                const int before = received;
                Deliver(op, normal);
                EXPECT_EQ(received, before + 1) << "a chat message no longer reaches the scripts";
            },
            HostileShare());
        ran += stats.kept;
        visited += stats.visited;
    }
    std::printf("chat sweep: %d of %d (opcode, field, value) mutants\n", ran, visited);
    EXPECT_GT(ran, 0);
}

} // namespace
} // namespace skarn::test
