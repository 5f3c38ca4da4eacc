// The "new-account" world's own parts: the new player's log-in reply and the tutorial match announced a
// second after "/fte/start_tutorial", as a client's push connection receives it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "protocol/login.pb.h"
#include "protocol/match_room.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "server/TestServer.h"
#include "server/battle/BattleContent.h"
#include "server/battle/NewAccountWorld.h"
#include "server/stream/StreamPeer.h"
#include "server/stream/StreamPeerSet.h"
#include "server/world/LoginWorld.h"

namespace skarn::test {
namespace {

// A plain-layout client of the push peer: length (4 bytes, header included), opcode (4 bytes), payload.
class PushClient {
public:
    // Connects and logs in at once. If the connection fails nothing is sent, and the test notices
    // when its wait for the log-in answer runs out.
    PushClient(int port, const std::string& token) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        // 200000 microseconds, or 0.2 s: recv returns at least that often, so WaitFor can check
        // its deadline even when nothing arrives.
        timeval tv{0, 200000};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        Send(-10, nlohmann::json{{"token", token}}.dump());
    }
    ~PushClient() {
        if (fd_ >= 0) close(fd_);
    }
    void Send(std::int32_t op, const std::string& body) {
        // The length counts its own 8 header bytes: a body of 5 bytes is sent with length 13. The
        // opcode becomes unsigned so that a negative one such as -10 can be split into bytes,
        // highest first.
        const auto len = static_cast<std::uint32_t>(8 + body.size());
        const auto o = static_cast<std::uint32_t>(op);
        std::string f = {char(len >> 24), char(len >> 16), char(len >> 8), char(len),
                         char(o >> 24),   char(o >> 16),   char(o >> 8),   char(o)};
        f += body;
        // MSG_NOSIGNAL makes a send to a closed connection fail with an error. Without it the
        // signal would end the whole test process.
        send(fd_, f.data(), f.size(), MSG_NOSIGNAL);
    }
    // The payload of the first frame of `op` within `ms` of real time.
    std::optional<std::string> WaitFor(std::int32_t op, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            char buf[4096];
            const ssize_t n = recv(fd_, buf, sizeof buf, 0);
            // A read can end in the middle of a frame or bring several at once, so bytes are
            // collected in `got_`, which also keeps what is left over for the next call.
            if (n > 0) got_.append(buf, static_cast<std::size_t>(n));
            while (got_.size() >= 8) {
                auto u = [&](std::size_t i) {
                    // Goes through unsigned char because a plain char may be signed, and a byte
                    // such as 0xF6 would then fill the upper bits with ones.
                    return static_cast<std::uint32_t>(static_cast<unsigned char>(got_[i]));
                };
                const std::uint32_t len = u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
                // An incomplete frame waits for more bytes. A length below 8 must stop here too,
                // as `len - 8` would wrap around to a huge number.
                if (len < 8 || got_.size() < len) break;
                const auto frameOp = static_cast<std::int32_t>(u(4) << 24 | u(5) << 16 | u(6) << 8 | u(7));
                std::string payload = got_.substr(8, len - 8);
                // The frame is removed before its opcode is compared, so frames of other opcodes
                // are dropped while waiting. Wait for opcodes in the order they are sent, or the
                // later wait will miss its frame.
                got_.erase(0, len);
                if (frameOp == op) return payload;
            }
        }
        return std::nullopt;
    }

private:
    int fd_ = -1;
    std::string got_;
};

// Starts the server and the log-in world on top of it. `world` stays empty unless a test creates
// it, since the tests of the log-in reply need only the static Install.
class NewAccountWorldThreadedTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestServerConfig c;
        c.https = false;
        server = std::make_unique<TestServer>(c);
        ASSERT_TRUE(server->Start());
        host = std::make_unique<LoginWorldHost>(*server);
        ASSERT_TRUE(host->Start());
    }
    void TearDown() override {
        // Taken down in reverse order of building: the world uses the server and the host's push
        // peer, and the host uses the server.
        world.reset();
        host.reset();
        server->Stop();
    }
    std::unique_ptr<TestServer> server;
    std::unique_ptr<LoginWorldHost> host;
    std::unique_ptr<NewAccountWorld> world;
};

TEST_F(NewAccountWorldThreadedTest, TheLogInReplyHasNothingDoneAndAShortTutorialConfiguration) {
    proto::AuthUserLoginResult reply = InstallBattleContent(host->World());
    // Install takes the battle's reply and returns a changed one, so the battle content must be
    // installed first.
    reply = NewAccountWorld::Install(host->World(), reply);
    std::map<std::string, bool> entries;
    for (const auto& e : reply.tutorial())
        entries[e.key()] = e.value();
    EXPECT_EQ(entries, (std::map<std::string, bool>{
                           {"fte_avatar", false}, {"fte_battle", false}, {"fte_unlock_tank", false}}));
    bool found = false;
    for (const auto& m : reply.metadatainfo().metadatalist()) {
        if (m.name() != "kvconf") continue;
        found = true;
        const nlohmann::json kv = nlohmann::json::parse(m.data());
        ASSERT_TRUE(kv.contains("tutorial_conf"));
        EXPECT_EQ(kv["tutorial_conf"], nlohmann::json::parse(NewAccountWorld::TutorialConf()));
        EXPECT_TRUE(kv.contains("battle_conf")) << "the battle's sections stay";
        // Keeps the tutorial short: a key with "duration" in its name may hold at most 1.0.
        for (const auto& [key, value] : kv["tutorial_conf"].items())
            if (key.find("duration") != std::string::npos) EXPECT_LE(value.get<double>(), 1.0) << key;
    }
    // Without this the test would pass if the reply had no "kvconf" at all, as the loop would
    // check nothing.
    EXPECT_TRUE(found);
}

TEST(NewAccountWorldFirstChestTest, TheFirstChestRedeemsTheTutorialCarAndItsBlueprints) {
    const proto::FteChooseAvatarRes a = NewAccountWorld::FirstChestAnswer();
    EXPECT_EQ(a.box1().type(), "box");
    EXPECT_EQ(a.box1().quantity(), 1);
    ASSERT_EQ(a.base().trades_size(), 1);
    const auto& trade = a.base().trades(0);
    EXPECT_EQ(trade.source(), "open_box");
    const std::string bp = std::string(NewAccountWorld::TUTORIAL_CAR) + "_blueprint";
    // What was redeemed and what the player owns afterwards must be the same two items, as a new
    // account starts with neither.
    for (const auto* list : {&trade.redeemresult(), &trade.afterchange()}) {
        // Keyed by id, so the order of the items does not matter.
        std::map<std::string, std::pair<std::string, int>> got;
        for (const auto& r : *list)
            got[r.id()] = {r.type(), r.quantity()};
        EXPECT_EQ(got, (std::map<std::string, std::pair<std::string, int>>{
                           {NewAccountWorld::TUTORIAL_CAR, {"tank", 1}},
                           {bp, {"tank_blueprint", NewAccountWorld::FIRST_CHEST_BLUEPRINTS}}}));
    }
}

TEST_F(NewAccountWorldThreadedTest, TheRedeemerTablesGainTheTutorialBlueprintUnderANewHash) {
    proto::AuthUserLoginResult reply = InstallBattleContent(host->World());
    std::string before;
    for (const auto& m : reply.metadatainfo().metadatalist())
        if (m.name() == "redeemer") before = m.data();
    // An empty table would make the size comparison below meaningless.
    ASSERT_FALSE(before.empty());
    reply = NewAccountWorld::Install(host->World(), reply);
    const std::string bp = std::string(NewAccountWorld::TUTORIAL_CAR) + "_blueprint";
    bool found = false;
    for (const auto& m : reply.metadatainfo().metadatalist()) {
        if (m.name() != "redeemer") continue;
        found = true;
        EXPECT_EQ(m.hash(), "h3-redeemer-new-account") << "a changed table under its old hash would be cached";
        EXPECT_GT(m.data().size(), before.size());
        EXPECT_NE(m.data().find(bp), std::string::npos);
    }
    EXPECT_TRUE(found);
}

TEST_F(NewAccountWorldThreadedTest, StartingTheTutorialAnnouncesItsMatchASecondLater) {
    world = std::make_unique<NewAccountWorld>(*server, host->Peers().Push(), "m-tutorial", 4242, "u1");
    PushClient push(host->Peers().Ports().at("push"), host->Tokens().push);
    // The log-in must be answered before the tutorial is requested, so that the push connection is
    // ready to receive the announcement.
    ASSERT_TRUE(push.WaitFor(-10, 3000)) << "logged in";
    httplib::Client http("127.0.0.1", server->HttpPort());
    // Taken before the request goes out, so the measured time includes the whole wait. The limit
    // of 900 ms below leaves 100 ms of slack under the nominal second.
    const auto asked = std::chrono::steady_clock::now();
    auto r = http.Post(NewAccountWorld::START_TUTORIAL_PATH, "", "application/octet-stream");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, std::string(4, '\0')) << "code 0";
    const std::optional<std::string> found = push.WaitFor(1001, 5000);
    ASSERT_TRUE(found);
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(900));
    proto::SCBattleMatchingActivate a;
    ASSERT_TRUE(a.ParseFromString(*found));
    EXPECT_EQ(a.matchinfo().matchid(), "m-tutorial");
    EXPECT_EQ(a.matchinfo().matchtype(), "tutorial");
    // The port given to the world's constructor comes back in the stage address. The test only
    // compares it and does not connect there.
    EXPECT_EQ(a.matchinfo().stageaddr(), "127.0.0.1:4242");
    ASSERT_EQ(a.matchinfo().campa_size(), 1);
    EXPECT_EQ(a.matchinfo().campa(0).memid(), "u1");
    EXPECT_EQ(a.matchinfo().campb_size(), 3);
    // The wait of 1500 ms is longer than the one second delay, so a second announcement for the
    // same request would still be caught.
    EXPECT_FALSE(push.WaitFor(1001, 1500)) << "one announcement per request";
}

} // namespace
} // namespace skarn::test
