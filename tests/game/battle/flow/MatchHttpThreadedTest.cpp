// The battle network controller's match requests through the real HTTP router and block-screen filter
// against the local test server: which requests block the screen, the own handler before the caller's,
// the success events and the exact failure lines.
#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/rooms/RankBattleModel.h"
#include "protocol/match_room.pb.h"
#include "protocol/user.pb.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"
#include "server/TestServer.h"
#include "tests/support/localhttp/LocalHttp.h"

namespace skarn {
namespace {

using test::RecordedRequest;
using test::Reply;

// Runs the controller against a local server and records what happens. Events and callers'
// handlers write to the same journal, so the order of its entries is the order in which they ran.
// Answers are handled while Pump drives the app's updates, so a test sends its requests, pumps
// until its condition holds and then reads the journal, the model and the recorders.
class MatchHttpThreadedTest : public test::BattleFlowTest {
protected:
    // The base fixture gets the real HTTP factory here. The server is only constructed at this
    // point; SetUp starts it.
    MatchHttpThreadedTest()
        : BattleFlowTest(std::make_shared<orn::HttpAppFactory>()),
          server(test::TestServerConfig{"", "0.0.1.0001", false}) {}

    void SetUp() override {
        // The server starts first because the router is built from its URL. The assert leaves
        // SetUp early if it cannot start.
        ASSERT_TRUE(server.Start());
        router = orn::testing::InstallLocalRouter(server.HttpUrl());
        orn::NetHooks::SetScreenBlocker(&blocker);
        orn::NetHooks::SetToast(&toast);
        // The game manager takes ownership of the controller and `net` is only a borrowed pointer,
        // valid until RemoveController.
        net = orn::App::GameMgr().AddController(std::make_unique<BattleNetworkController>());
        for (const char* name : {"GameGeneralEvents.MATCH_STAT_RT", "GameGeneralEvents.MATCH_RT_AND_RD"})
            orn::App::GameMgr().EventMgr().RegisterHandler(name, {this, &MatchHttpThreadedTest::OnEvent});
    }
    // HTTP shuts down before the server stops, so no request is left talking to a stopped server.
    // The hooks are global and hold pointers to `blocker` and `toast`, which are members of this
    // fixture, so they must be reset before it is destroyed.
    void TearDown() override {
        orn::App::HttpMgr().Shutdown();
        server.Stop();
        orn::NetHooks::Reset();
        orn::NetErrorCodeUtil::Reset();
    }

    void OnEvent(const orn::Event& e) {
        journal.push_back(e.Name());
        // Whether the result was already in the model has to be noted while the event is being
        // handled. After the request is done the model is filled in either order, and a later
        // check could not tell.
        if (e.Name() == "GameGeneralEvents.MATCH_RT_AND_RD")
            storedBeforeEvent = model->MatchResult != nullptr;
        // Only a GeneralEvent has a body, so `bodies` can be shorter than the list of events in
        // the journal.
        if (const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e)) bodies.push_back(g->body);
    }

    // Updates the app until `pred` holds, or gives up after `ms` of real time and returns false.
    // The condition is tested before the first update, so one that already holds returns at once
    // without running a frame.
    bool Pump(const std::function<bool()>& pred, int ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            orn::App::Instance()->Update();
            // Gives the threads that serve the request a chance to run between updates.
            std::this_thread::yield();
        }
        return true;
    }

    // A caller's handler that records its turn in the journal.
    BattleNetworkController::HttpHandler Caller(const std::string& tag) {
        // The tag is captured by value because the handler runs long after the caller's string may
        // be gone. `this` is captured as a pointer, so the fixture has to outlive the request.
        return [this, tag](orn::HttpRequest&, orn::HttpResponse& rsp) {
            journal.push_back(tag + (rsp.OK() ? " ok" : " failed"));
            ++answered;
        };
    }

    // The score of 5 is a mark to recognise in the model. Adding an empty level-up entry is enough
    // to make the `result` part present in the message; with false it stays absent.
    static std::string Result(bool withResult) {
        proto::MatchRtAndRdResult r;
        r.mutable_campa()->set_score(5);
        if (withResult) r.mutable_result()->add_levelups();
        return r.SerializeAsString();
    }

    test::TestServer server;
    std::shared_ptr<orn::DefaultHttpRouter> router;
    orn::test::RecordingBlocker blocker;
    orn::test::RecordingToast toast;
    BattleNetworkController* net = nullptr;
    std::vector<std::string> journal;
    std::vector<std::any> bodies;
    int answered = 0;
    bool storedBeforeEvent = false;
};

// (call, path, blocked): only the fetch of the result and the tutorial request block the screen.
TEST_F(MatchHttpThreadedTest, ScreenBlockedOnlyForFetchAndTutorial) {
    proto::MatchStatResult stat;
    stat.set_matchover(true);
    server.Route("POST", "/match/stat", Reply::Code(0, stat.SerializeAsString()));
    server.Route("POST", "/match/result", Reply::Code(0, Result(false)));
    server.Route("POST", "/fte/start_tutorial", Reply::Code(0));
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* path;
        bool blocked;
    };
    // The names double as journal tags. Two of the calls post to the same path and differ in
    // whether they block, so blocking belongs to the call and not to the path.
    const std::vector<Case> cases{
        {"stat", [&] { net->PostMatchStat("m-7", Caller("stat")); }, "/match/stat", false},
        {"rtrd", [&] { net->PostMatchRtAndRd("m-7", Caller("rtrd")); }, "/match/result", false},
        {"fetch", [&] { net->FetchMatchResult("m-7", Caller("fetch")); }, "/match/result", true},
        {"tutorial", [&] { net->PostEnterTutorialMatchReq(Caller("tutorial")); }, "/fte/start_tutorial",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        blocker.calls.clear();
        server.ClearRequests();
        // `answered` keeps growing over the cases, so each one waits for it to pass its own
        // starting value. The blocker's calls and the server's requests are cleared for the same
        // reason.
        const int before = answered;
        c.call();
        // Checked before any update has run: the block must be in place as soon as the call
        // returns, not when the request is sent or answered.
        if (c.blocked) EXPECT_EQ(blocker.calls, std::vector<std::string>{"block+icon"});
        ASSERT_TRUE(Pump([&] { return answered > before; }));
        // By the time the caller's handler has been seen, the screen must be released again. For
        // the other calls the blocker must not have been touched at all.
        const std::vector<std::string> expected =
            c.blocked ? std::vector<std::string>{"block+icon", "unblock+icon"} : std::vector<std::string>{};
        EXPECT_EQ(blocker.calls, expected);
        const auto sent = server.Requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].path, c.path);
        if (std::string(c.path) == "/match/result" || std::string(c.path) == "/match/stat") {
            // Protobuf puts field numbers on the wire and not message names, so one type can read
            // the id from both bodies.
            proto::MatchRtAndRdReq req; // MatchStatReq has the same field 1
            ASSERT_TRUE(req.ParseFromString(sent[0].body));
            EXPECT_EQ(req.matchid(), "m-7");
        } else {
            proto::StartTutorialReq req;
            ASSERT_TRUE(req.ParseFromString(sent[0].body));
            EXPECT_FALSE(req.has_carid());
        }
    }
    // The count is back at zero, so every block over the four calls was matched by an unblock.
    EXPECT_EQ(blocker.blocks, 0);
}

TEST_F(MatchHttpThreadedTest, SuccessRunsTheOwnHandlerFirst) {
    proto::MatchStatResult stat;
    stat.set_matchover(true);
    server.Route("POST", "/match/stat", Reply::Code(0, stat.SerializeAsString()));
    server.Route("POST", "/match/result", Reply::Code(0, Result(true)));

    net->PostMatchStat("m-1", Caller("stat"));
    ASSERT_TRUE(Pump([&] { return answered == 1; }));
    // The controller's own handler emits the event before the caller's handler runs, so a caller
    // can rely on its effects.
    EXPECT_EQ(journal, (std::vector<std::string>{"GameGeneralEvents.MATCH_STAT_RT", "stat ok"}));
    ASSERT_EQ(bodies.size(), 1u);
    // The event's body is a plain bool, true here like the `matchover` in the reply.
    EXPECT_TRUE(std::any_cast<bool>(bodies[0]));

    journal.clear();
    net->PostMatchRtAndRd("m-1", Caller("rtrd"));
    ASSERT_TRUE(Pump([&] { return answered == 2; }));
    EXPECT_EQ(journal, (std::vector<std::string>{"GameGeneralEvents.MATCH_RT_AND_RD", "rtrd ok"}));
    EXPECT_TRUE(storedBeforeEvent);
    // The rewards exist because this reply was built with its `result` part.
    ASSERT_NE(model->MatchRewards, nullptr);
    EXPECT_EQ(model->MatchResult->campa().score(), 5);

    // The fetch stores the result without the event; a null caller handler is fine.
    journal.clear();
    // Emptied so that the pointer becoming non-null again marks the arrival of the fetch. There is
    // no caller's handler here to raise `answered`.
    model->MatchResult.reset();
    net->FetchMatchResult("m-1", nullptr);
    ASSERT_TRUE(Pump([&] { return model->MatchResult != nullptr; }));
    // The result may be stored before the request is completely finished. Waiting for the router
    // and the blocker to settle gives a wrongly sent event time to show up before the journal is
    // checked.
    ASSERT_TRUE(Pump([&] { return router->PendingCount() == 0 && blocker.blocks == 0; }));
    EXPECT_TRUE(journal.empty());
}

// (path, call) -> the exact failure line; the caller's handler still runs after it.
TEST_F(MatchHttpThreadedTest, FailuresLogTheirLines) {
    // Each path has its own code, so a logged code points to its route. Both result calls get 4002
    // and are told apart by the wording of their lines.
    server.Route("POST", "/match/stat", Reply::Code(4001));
    server.Route("POST", "/match/result", Reply::Code(4002));
    server.Route("POST", "/fte/start_tutorial", Reply::Code(4003));
    net->PostMatchStat("m", Caller("stat"));
    net->PostMatchRtAndRd("m", Caller("rtrd"));
    net->FetchMatchResult("m", Caller("fetch"));
    net->PostEnterTutorialMatchReq(Caller("tutorial"));
    ASSERT_TRUE(Pump([&] { return answered == 4; }));
    EXPECT_EQ(Errors("OnMatchRtAndRdResult failed:4002"), 1);
    EXPECT_EQ(Errors("OnFetchMatchResult:4002"), 1);
    EXPECT_EQ(model->MatchResult, nullptr);
    // A failed stat emits nothing and logs nothing of its own.
    for (const auto& j : journal)
        EXPECT_EQ(j.find("GameGeneralEvents."), std::string::npos) << j;

    // The tutorial request: the shared error handling (its toast and warning), then the result line.
    EXPECT_EQ(toast.shown.size(), 1u);
    // -1 means the line was not found. The assert on `netErr` below is needed because a missing
    // warning would otherwise let any result line pass the order check.
    int netErr = -1, result = -1;
    const auto lines = th().Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].text.find("net err:4003") != std::string::npos) netErr = static_cast<int>(i);
        // The whole message, after the logger's level prefix.
        if (lines[i].text.ends_with("\npost /fte/start_tutorial rt:False")) result = static_cast<int>(i);
    }
    ASSERT_GE(netErr, 0);
    EXPECT_GT(result, netErr);
    // Four answers have been counted, so the journal holds at least four entries and stepping back
    // by four stays within it.
    const std::vector<std::string> tail(journal.end() - 4, journal.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"stat failed", "rtrd failed", "fetch failed", "tutorial failed"}));
}

// The controller removed while its request is on the way: its own handler no longer runs, the caller's does.
TEST_F(MatchHttpThreadedTest, LateAnswerAfterDestroyReachesOnlyTheCaller) {
    server.Route("POST", "/match/result", Reply::Code(0, Result(true)));
    // No update runs between the request and the removal, so the answer can only be handled once
    // the controller is gone.
    net->PostMatchRtAndRd("m", Caller("rtrd"));
    orn::App::GameMgr().RemoveController(net);
    // Removal ends the controller's life, so the borrowed pointer is cleared.
    net = nullptr;
    ASSERT_TRUE(Pump([&] { return answered == 1; }));
    EXPECT_EQ(journal, std::vector<std::string>{"rtrd ok"});
    // The reply was a success with a result in it. An empty model, with no event in the journal,
    // shows that the controller's handler was skipped.
    EXPECT_EQ(model->MatchResult, nullptr);
}

} // namespace
} // namespace skarn
