// LAN discovery against the loopback responder: requests go to 127.0.0.1 at the responder's port, replies
// come from 127.0.0.x addresses; the client binds on 127.0.0.1 only.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "game/config/AppDef.h"
#include "game/startup/DiscoveryService.h"
#include "platform/engine/net/UdpSocket.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "server/stream/DiscoveryResponder.h"

namespace skarn::test {
namespace {

// Runs the discovery service inside a started application against a responder on loopback, with
// time moved by stepped frames of 0.1 s. StartService hands the service to GameMgr, which opens
// its socket and timers; Reply sends one datagram to the bound port and steps far enough for it to
// be read. The tests then look at the server map, the requests the responder received and the
// captured log lines. The environment has to be 'development' before a service is added, or it
// stays idle, and because that setting is static the destructor resets it.
class DiscoveryServiceTest : public orn::testing::CoreFixture {
protected:
    DiscoveryServiceTest() {
        AppDef::Env = "development";
        orn::App::Start(orn::App::AppConfig{});
        logId_ = orn::Logger::AddLogListener(
            [this](orn::Logger::LogLevel, const std::string& l) { lines_.push_back(l); });
        th().SetFrameDelta(0.1);
    }
    ~DiscoveryServiceTest() override {
        // The application goes first, while lines_ and responder_ still exist, so whatever is
        // logged during the teardown still has a list to go to.
        orn::App::Destroy();
        AppDef::ResetDefaults();
    }
    // A free block of loopback ports for the client (the first of 17 is returned).
    static int FreeClientPort() {
        // Port 0 lets the system pick a free port. The probe ends on return, so the number is a
        // starting point and not a reservation.
        eng::UdpSocket probe;
        probe.Bind("127.0.0.1", 0);
        return probe.LocalPort();
    }
    DiscoveryService* StartService(int startPort = 0) {
        auto svc = std::make_unique<DiscoveryService>(responder_.Port(),
                                                      startPort ? startPort : FreeClientPort(), "skarn.test");
        // Both addresses must be set before AddService, since the service is already bound when
        // that call returns.
        svc->TargetAddress = "127.0.0.1";
        svc->BindAddress = "127.0.0.1";
        return orn::App::GameMgr().AddService(std::move(svc));
    }
    bool Logged(const std::string& part) const {
        for (const auto& l : lines_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // Sends `text` from `from` and runs one receive tick.
    void Reply(DiscoveryService* svc, const std::string& from, const std::string& text) {
        // The bound port is asked for each time, because the service may have moved past its start
        // port.
        ASSERT_TRUE(responder_.ReplyFrom(from, text, svc->BoundPort()));
        // 0.35 s is enough for one receive tick but not for two; the test with two waiting
        // datagrams relies on the same step.
        th().StepFor(0.35);
    }

    DiscoveryResponder responder_;
    std::vector<std::string> lines_;
    orn::Logger::ListenerId logId_ = 0;
};

TEST_F(DiscoveryServiceTest, SendsTheRequestAt300msThenEverySecond) {
    ASSERT_TRUE(responder_.Ok());
    DiscoveryService* svc = StartService();
    ASSERT_TRUE(svc->IsOpen());
    EXPECT_TRUE(Logged("start discovery:" + std::to_string(svc->BoundPort())));
    // Checks fall between the due times of 0.3, 1.3 and 2.3 s. The clock stands at 0.2 (no
    // request), 0.35 (one), 1.25 (still one), 1.45 (two) and 2.45 (three).
    th().StepFor(0.2);
    EXPECT_TRUE(responder_.Requests().empty());
    th().StepFor(0.15);
    auto req = responder_.Requests();
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0], "discovery:skarn.test");
    th().StepFor(0.9);
    EXPECT_EQ(responder_.Requests().size(), 1u);
    th().StepFor(0.2);
    EXPECT_EQ(responder_.Requests().size(), 2u);
    th().StepFor(1.0);
    EXPECT_EQ(responder_.Requests().size(), 3u);
    // Requests leave from the port the service listens on, so a responder can answer to the port
    // it saw.
    EXPECT_EQ(responder_.LastClientPort(), svc->BoundPort());
}

TEST_F(DiscoveryServiceTest, KeepsTheFirstReplyOfEachSenderInArrivalOrder) {
    DiscoveryService* svc = StartService();
    // The reply carries only ports; the host in each URL is the sender's address. ssl:True selects
    // https for api and stage, and keys that weren't sent leave their URL empty.
    Reply(svc, "127.0.0.5", "name:X,ssl:True,api:8008,stage:3108");
    const ServerInfo* a = svc->GetServerByIP("127.0.0.5");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "X");
    EXPECT_EQ(a->apiurl, "https://127.0.0.5:8008");
    EXPECT_EQ(a->stageurl, "https://127.0.0.5:3108");
    EXPECT_EQ(a->pushurl, "");
    EXPECT_EQ(a->chaturl, "");
    EXPECT_EQ(a->otaurl, "");
    EXPECT_FALSE(a->httpCertsPro);
    EXPECT_TRUE(Logged("find server:[name]X,[api]https://127.0.0.5:8008"));

    Reply(svc, "127.0.0.5", "name:Y,api:1"); // same sender: ignored
    Reply(svc, "127.0.0.6", "api:8008");     // no name: dropped
    // Push, chat and ota addresses get no scheme. The host key has no effect: the URLs still use
    // the sender's 127.0.0.7.
    Reply(svc, "127.0.0.7", "name:Z,push:6008,chat:5008,ota:80,host:evil.example");
    EXPECT_EQ(svc->GetServerByIP("127.0.0.5")->name, "X");
    EXPECT_EQ(svc->GetServerByIP("127.0.0.6"), nullptr);
    std::vector<std::string> order;
    for (const auto& [ip, info] : svc->ServerMap())
        order.push_back(ip + "=" + info.name);
    EXPECT_EQ(order, (std::vector<std::string>{"127.0.0.5=X", "127.0.0.7=Z"}));
    const ServerInfo* z = svc->GetServerByIP("127.0.0.7");
    EXPECT_EQ(z->pushurl, "127.0.0.7:6008");
    EXPECT_EQ(z->chaturl, "127.0.0.7:5008");
    EXPECT_EQ(z->otaurl, "127.0.0.7:80");
    EXPECT_EQ(z->apiurl, "");
    ASSERT_NE(svc->GetServerByApiUrl("https://127.0.0.5:8008"), nullptr);
    EXPECT_EQ(svc->GetServerByApiUrl("https://127.0.0.5:8008")->name, "X");
    // The lookup compares the whole URL, so leaving out the port finds nothing.
    EXPECT_EQ(svc->GetServerByApiUrl("https://127.0.0.5"), nullptr);
}

TEST_F(DiscoveryServiceTest, MalformedRepliesAreLoggedAndDropped) {
    // Each text has a valid name, so only its second field can cause the refusal: an ssl value
    // that is neither true nor false, a field without a colon, a port above 65535, a port that
    // isn't a number, and port 0.
    const char* bad[] = {"name:A,ssl:maybe", "name:A,junk", "name:A,api:99999", "name:A,api:x",
                         "name:A,stage:0"};
    for (const char* text : bad) {
        // A new string on each pass, so a message from an earlier text can't satisfy the check.
        std::string err;
        EXPECT_FALSE(DiscoveryService::ParseReply(text, "127.0.0.9", err).has_value()) << text;
        EXPECT_FALSE(err.empty()) << text;
    }
    std::string err;
    // Text after a second colon is ignored, so the name is A, and FALSE is accepted in capitals
    // and gives http.
    auto ok = DiscoveryService::ParseReply("name:A:extra,ssl:FALSE,api:1,api:2", "10.1.1.1", err);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->name, "A");
    EXPECT_EQ(ok->apiurl, "http://10.1.1.1:2"); // the last value of a key given twice
    EXPECT_FALSE(DiscoveryService::ParseReply("api:1", "10.1.1.1", err).has_value());
    EXPECT_TRUE(err.empty()); // no name: dropped silently

    DiscoveryService* svc = StartService();
    Reply(svc, "127.0.0.8", "name:A,ssl:maybe");
    EXPECT_TRUE(Logged("recv discovery msg error:"));
    EXPECT_EQ(svc->GetServerByIP("127.0.0.8"), nullptr);
    Reply(svc, "127.0.0.8", std::string(1500, 'n')); // over 1 KiB
    EXPECT_EQ(svc->GetServerByIP("127.0.0.8"), nullptr);
    // The refused replies left no entry for this sender, so this one counts as its first and is
    // kept.
    Reply(svc, "127.0.0.8", "name:B");
    EXPECT_EQ(svc->GetServerByIP("127.0.0.8")->name, "B");
}

TEST_F(DiscoveryServiceTest, OneDatagramPerReceiveTick) {
    DiscoveryService* svc = StartService();
    ASSERT_TRUE(responder_.ReplyFrom("127.0.0.11", "name:one", svc->BoundPort()));
    ASSERT_TRUE(responder_.ReplyFrom("127.0.0.12", "name:two", svc->BoundPort()));
    // Both datagrams are already waiting, so the size of one below shows that a tick takes a
    // single datagram and leaves the other for the next.
    th().StepFor(0.35);
    EXPECT_EQ(svc->ServerMap().size(), 1u);
    th().StepFor(0.35);
    EXPECT_EQ(svc->ServerMap().size(), 2u);
}

TEST_F(DiscoveryServiceTest, BusyPortsMoveOnAndSeventeenBusyPortsTurnItOff) {
    const int base = FreeClientPort();
    std::vector<std::unique_ptr<eng::UdpSocket>> busy;
    auto occupy = [&](int port) {
        auto s = std::make_unique<eng::UdpSocket>();
        bool ok = s->Bind("127.0.0.1", port);
        // The socket is stored even when the bind failed; the ports that were bound stay taken as
        // long as the list lives.
        busy.push_back(std::move(s));
        return ok;
    };
    // Another process may have taken the port since the probe, so the test skips instead of
    // failing.
    if (!occupy(base)) GTEST_SKIP() << "port taken meanwhile";
    DiscoveryService* svc = StartService(base);
    EXPECT_TRUE(svc->IsOpen());
    EXPECT_NE(svc->BoundPort(), base);
    // Removing the service frees the port it moved to, which the loop below has to occupy itself.
    orn::App::GameMgr().RemoveService(svc);

    // The range includes the last offset, so together with base these are all the ports the
    // service will try.
    for (int p = base + 1; p <= base + DiscoveryService::MAX_PORT_OFFSET; ++p) {
        if (!occupy(p)) GTEST_SKIP() << "port taken meanwhile";
    }
    // Old lines are dropped so that the failure message has to come from the second service.
    lines_.clear();
    svc = StartService(base);
    EXPECT_FALSE(svc->IsOpen());
    EXPECT_FALSE(svc->HasTimers());
    EXPECT_TRUE(Logged("create discovery port failed"));
    // 1.5 s would cover the requests due at 0.3 and 1.3 s, so an empty list means that none was
    // sent.
    th().StepFor(1.5);
    EXPECT_TRUE(responder_.Requests().empty());
}

TEST_F(DiscoveryServiceTest, IdleOutsideDevelopmentAndStopsOnRemoval) {
    AppDef::Env = "regulation";
    // An idle service is still added and returned like any other, so it is removed in the same way
    // before the next one starts.
    DiscoveryService* idle = StartService();
    EXPECT_FALSE(idle->IsOpen());
    EXPECT_FALSE(idle->HasTimers());
    orn::App::GameMgr().RemoveService(idle);

    AppDef::Env = "development";
    DiscoveryService* svc = StartService();
    EXPECT_TRUE(svc->HasTimers());
    orn::App::GameMgr().RemoveService(svc);
    // The service was removed before its first request was due at 0.3 s; a timer that outlived it
    // would show up within this time.
    th().StepFor(1.5);
    EXPECT_TRUE(responder_.Requests().empty());
}

} // namespace
} // namespace skarn::test
