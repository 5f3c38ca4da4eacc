/*
 * Drives the router by hand, mostly with a manager that is never started, so no network or worker
 * thread is involved. Requests go through the filter chain to the manager's queue, where the tests
 * count them. Answers are put in with RecvResponse or Finish and reach filters and handlers when
 * Dispatch or the manager's Update runs. The later tests change the router, its filters or a
 * controller from inside a handler, to check what stays alive and what is still answered during a
 * dispatch.
 */
#include "framework/net/http/HttpRouter.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/core/app/GameMgr.h"
#include "framework/net/http/AuthFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "platform/engine/testing/TestHost.h"
#include "tests/framework/net/http/HttpTestSupport.h"

namespace orn {
namespace {

// The router comes without filters and without an owning manager; a test that wants requests
// queued must install it with SetRouter.
std::shared_ptr<DefaultHttpRouter> MakeRouter() {
    auto r = std::make_shared<DefaultHttpRouter>();
    r->SetHttpRequestFactoty(std::make_shared<DefaultHttpRequestFactory>());
    r->SetHttpResponseFactoty(std::make_shared<DefaultHttpResponseFactory>());
    r->ServerUrl = "http://127.0.0.1:8080/api/";
    return r;
}

// Sets the code directly and skips Deserialize, so the tests choose the outcome without building a
// body.
std::shared_ptr<HttpResponse> Rsp(int code) {
    auto r = std::make_shared<DefaultHttpResponse>();
    r->ErrorCode = code;
    return r;
}

// A manager that is never started: requests that reach it wait in its queue.
struct RouterFixture {
    // As no worker takes from the queue, QueuedCount gives the exact number of requests that got
    // past the filters.
    HttpMgr mgr;
    std::shared_ptr<DefaultHttpRouter> router = MakeRouter();
    std::vector<std::string> journal;
    // Installing the router also sets its Owner, which is how a request that leaves the last
    // filter finds this manager's queue. The manager shares ownership of the router with the
    // fixture.
    RouterFixture() { mgr.SetRouter(router); }
};

// Host is everything after "://", so it keeps the port, the path and the trailing slash.
TEST(HttpRouter, ServerUrlParts) {
    auto r = MakeRouter();
    EXPECT_EQ("http", r->Scheme());
    EXPECT_EQ("127.0.0.1:8080/api/", r->Host());
}

// Both directions run from root to last: responses are not unwound in reverse. The request half
// happens inside GetEmpty itself, which is why "queued 1" comes straight after the three request
// entries.
TEST(HttpRouter, FiltersSeeRequestsAndResponsesRootToLastInAddOrder) {
    RouterFixture f;
    for (const char* n : {"a", "b", "c"})
        f.router->AddFilter(std::make_shared<test::RecordingFilter>(n, &f.journal));
    f.router->GetEmpty("/x", [&](HttpRequest&, HttpResponse&) { f.journal.push_back("handler"); });
    f.journal.push_back("queued " + std::to_string(f.mgr.QueuedCount()));
    // The request queued above will never be performed, so a second one is made by hand to carry
    // the response half.
    auto req = std::make_shared<DefaultHttpRequest>();
    req->Uri = "/x";
    req->Handler = [&](HttpRequest&, HttpResponse&) { f.journal.push_back("handler"); };
    f.router->RecvResponse(req, Rsp(0));
    f.router->Dispatch();
    const std::vector<std::string> expected = {"a req /x", "b req /x", "c req /x", "queued 1",
                                               "a rsp /x", "b rsp /x", "c rsp /x", "handler"};
    EXPECT_EQ(expected, f.journal);
    EXPECT_NE(nullptr, f.router->GetFilter("b"));
    EXPECT_EQ(nullptr, f.router->GetFilter("z"));
    // Lookup by type returns the first match from the root. All three filters have this type, so
    // the result is "a".
    EXPECT_EQ(f.router->RootFilter(), f.router->GetFilter<test::RecordingFilter>());
}

TEST(HttpRouter, EmptyChainGoesStraightToManagerAndHandler) {
    RouterFixture f;
    int handled = 0;
    f.router->PostString("/s", "text", [&](HttpRequest& req, HttpResponse& rsp) {
        ++handled;
        EXPECT_EQ("/s", req.Uri);
        EXPECT_TRUE(rsp.OK());
    });
    // The posted request stays in this queue and its handler does not run, so the count of 1 at
    // the end comes from the handmade request alone.
    EXPECT_EQ(1u, f.mgr.QueuedCount());
    auto req = std::make_shared<DefaultHttpRequest>();
    req->Uri = "/s";
    req->Handler = [&](HttpRequest&, HttpResponse&) { ++handled; };
    f.router->RecvResponse(req, Rsp(0));
    // RecvResponse just stores the exchange; the handler waits for Dispatch.
    EXPECT_EQ(0, handled);
    f.router->Dispatch();
    EXPECT_EQ(1, handled);
}

// A time-out of zero or less falls back to the default: 0 and -5 both end as 5000, while 10 and 1
// are kept. PostEmpty still carries a body type although it has no data, unlike GetEmpty, which
// has neither.
TEST(HttpRouter, BuildsEachBodyTypeAndKeepsDefaultTimeout) {
    struct Case {
        std::function<void(HttpRouter&)> post;
        std::string method;
        std::optional<std::string> bodyType;
        std::optional<std::string> body;
        int timeout;
    };
    const Case cases[] = {
        {[](HttpRouter& r) { r.GetEmpty("/p", {}, false, 0); }, "GET", std::nullopt, std::nullopt, 5000},
        {[](HttpRouter& r) { r.PostJsonString("/p", "{}", {}, false, -5); }, "POST", "application/json", "{}",
         5000},
        {[](HttpRouter& r) {
             r.PostJsonMsg("/p", nlohmann::json{{"a", "\"x\""}}, {}, false, 10);
         },
         "POST", "application/json", R"({"a":"\"x\""})", 10},
        {[](HttpRouter& r) { r.PostString("/p", "t", {}, true, 1); }, "POST", "text/plain; charset=utf-8",
         "t", 1},
        {[](HttpRouter& r) { r.PostBinary("/p", test::Bytes("b")); }, "POST", "application/octet-stream", "b",
         5000},
        {[](HttpRouter& r) { r.PostEmpty("/p"); }, "POST", "application/octet-stream", std::nullopt, 5000},
    };
    for (const auto& c : cases) {
        std::vector<std::string> journal;
        auto router = MakeRouter();
        // Created with false, the sink keeps the request and does not pass it on, so the finished
        // request can be examined without a manager.
        auto sink = std::make_shared<test::RecordingFilter>("sink", &journal, false);
        router->AddFilter(sink);
        c.post(*router);
        ASSERT_EQ(1u, sink->requests.size());
        const HttpRequest& req = *sink->requests[0];
        EXPECT_EQ(c.method, req.Method);
        EXPECT_EQ(c.bodyType, req.BodyType);
        EXPECT_EQ(c.body.has_value(), req.Data.has_value());
        if (c.body) EXPECT_EQ(*c.body, test::Text(req.Data));
        EXPECT_EQ(c.timeout, req.Timeout);
        EXPECT_EQ("/p", req.Uri);
    }
}

// The handlers follow the order in which the answers came in, not the order in which the requests
// were made, and a single Dispatch delivers all ten.
TEST(HttpRouter, TenExchangesReachHandlersInFinishOrderInTheNextDispatch) {
    RouterFixture f;
    std::vector<int> order;
    std::vector<std::shared_ptr<HttpRequest>> reqs;
    for (int i = 0; i < 10; ++i) {
        auto req = std::make_shared<DefaultHttpRequest>();
        req->Handler = [&order, i](HttpRequest&, HttpResponse&) { order.push_back(i); };
        reqs.push_back(req);
    }
    for (int i : {3, 1, 4, 0, 5, 9, 2, 6, 8, 7})
        f.router->RecvResponse(reqs[i], Rsp(0));
    EXPECT_TRUE(order.empty());
    f.router->Dispatch();
    EXPECT_EQ((std::vector<int>{3, 1, 4, 0, 5, 9, 2, 6, 8, 7}), order);
}

// The first handler posts while the batch is being delivered, so the router must accept new
// requests during Dispatch. The exception from "b" has to be caught per handler: if it escaped,
// "c" would never be answered.
TEST(HttpRouter, HandlerMayPostAndOneThatThrowsIsLoggedWhileTheBatchGoesOn) {
    RouterFixture f;
    test::LogCapture log;
    std::vector<std::string> seen;
    auto a = std::make_shared<DefaultHttpRequest>();
    a->Handler = [&](HttpRequest&, HttpResponse&) {
        seen.push_back("a");
        f.router->PostEmpty("/again");
    };
    auto b = std::make_shared<DefaultHttpRequest>();
    b->Handler = [&](HttpRequest&, HttpResponse&) {
        seen.push_back("b");
        throw std::runtime_error("handler broke");
    };
    auto c = std::make_shared<DefaultHttpRequest>();
    c->Handler = [&](HttpRequest&, HttpResponse&) { seen.push_back("c"); };
    for (auto& r : {a, b, c})
        f.router->RecvResponse(r, Rsp(0));
    f.router->Dispatch();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), seen);
    // The request posted by "a" went through to the manager during the dispatch.
    EXPECT_EQ(1u, f.mgr.QueuedCount());
    EXPECT_TRUE(log.Has("handler broke"));
}

TEST(HttpRouter, NullObjectsAreRefused) {
    test::LogCapture log;
    // A router without real factories still accepts the call; its null request is logged and
    // dropped, so callers need no check of their own.
    NullHttpRouter null;
    null.GetEmpty("/x");
    EXPECT_TRUE(log.Has("null http request found"));
    auto router = MakeRouter();
    router->HandleResponse(std::make_shared<DefaultHttpRequest>(), std::make_shared<NullHttpResponse>());
    EXPECT_TRUE(log.Has("null http response found"));
    router->AddFilter(nullptr);
    EXPECT_TRUE(log.Has("filter cannot be null"));
    // Clearing the factory does not make CreateRequest return a null pointer. It returns an object
    // whose IsNull is true, so the result can still be dereferenced.
    router->SetHttpRequestFactoty(nullptr);
    EXPECT_TRUE(router->CreateRequest()->IsNull());
}

// A refusal (a filter's or the manager's) still reaches the handler when the router has no response factory.
TEST(HttpRouter, AFinishedExchangeIsAnsweredWithoutAResponseFactory) {
    test::LogCapture log;
    auto router = MakeRouter();
    router->SetHttpResponseFactoty(nullptr);
    std::vector<std::pair<int, int>> seen;
    auto req = std::make_shared<DefaultHttpRequest>();
    req->Handler = [&](HttpRequest&, HttpResponse& rsp) { seen.emplace_back(rsp.ErrorCode, rsp.HttpCode); };
    // Finish has to supply a response itself here. The code arrives unchanged as -7 with an
    // HttpCode of 0, as no server answered.
    router->Finish(req, -7);
    router->Dispatch();
    EXPECT_EQ((std::vector<std::pair<int, int>>{{-7, 0}}), seen);
    EXPECT_FALSE(log.Has("null http response found"));
}

TEST(HttpRouter, RemovingFilters) {
    auto router = MakeRouter();
    std::vector<std::string> journal;
    auto a = std::make_shared<test::RecordingFilter>("a", &journal);
    auto b = std::make_shared<test::RecordingFilter>("b", &journal);
    auto c = std::make_shared<test::RecordingFilter>("c", &journal);
    auto stray = std::make_shared<test::RecordingFilter>("stray", &journal);
    for (auto& x : {a, b, c})
        router->AddFilter(x);
    // The stray filter names this router as its owner and points into the chain, so it looks like
    // a member. Removal must go by an actual walk of the chain; trusting these fields would cut
    // out filters that belong there.
    stray->Owner = router.get();
    stray->Next = c;
    router->RemoveFilter(stray); // not in the chain: only its owner is cleared
    EXPECT_EQ(nullptr, stray->Owner);
    EXPECT_EQ(c, stray->Next);
    EXPECT_EQ(a.get(), router->RootFilter());
    EXPECT_EQ(b, a->Next);
    // Taking out the middle link joins "a" to "c"; taking out the root then moves the root on to
    // "c".
    router->RemoveFilter(b);
    EXPECT_EQ(c, a->Next);
    EXPECT_EQ(nullptr, b->Owner);
    router->RemoveFilter(a);
    EXPECT_EQ(c.get(), router->RootFilter());
    // Removing null changes nothing, as the request below still reaches "c" and no other filter.
    router->RemoveFilter(nullptr);
    router->GetEmpty("/x");
    EXPECT_EQ((std::vector<std::string>{"c req /x"}), journal);
}

// Shutdown throws away answers that were received but not yet dispatched. Their handlers are not
// called, not even with an error, so whoever waits for one must not count on it after this point.
TEST(HttpRouter, ShutdownDropsQueuedExchanges) {
    auto router = MakeRouter();
    int handled = 0;
    auto req = std::make_shared<DefaultHttpRequest>();
    req->Handler = [&](HttpRequest&, HttpResponse&) { ++handled; };
    router->RecvResponse(req, Rsp(0));
    router->Shutdown();
    router->Dispatch();
    EXPECT_EQ(0, handled);
}

TEST(HttpMgrRouter, InstallingARouterShutsTheOldOneDown) {
    test::LogCapture log;
    HttpMgr mgr;
    auto first = MakeRouter();
    mgr.SetRouter(first);
    EXPECT_EQ(&mgr, first->Owner);
    int handled = 0;
    auto req = std::make_shared<DefaultHttpRequest>();
    req->Handler = [&](HttpRequest&, HttpResponse&) { ++handled; };
    // This answer is left pending on purpose, to see whether replacing the router discards it.
    first->RecvResponse(req, Rsp(0));
    // Passing null installs a NullHttpRouter, so Router() can return a reference at all times.
    mgr.SetRouter(nullptr);
    EXPECT_NE(nullptr, dynamic_cast<NullHttpRouter*>(&mgr.Router()));
    // The test still holds the old router and can dispatch it, but its queue was emptied by the
    // replacement.
    first->Dispatch();
    EXPECT_EQ(0, handled);
    // A mismatch of type gives null and a log line, not a bad cast.
    EXPECT_EQ(nullptr, mgr.GetRouter<DefaultHttpRouter>());
    EXPECT_TRUE(log.Has("HttpMgr can not be parsed to T:"));
    EXPECT_NE(nullptr, mgr.GetRouter<NullHttpRouter>());
}

// A handler that retries every failure with its kept queries: they hold a key the signing filter reserves,
// so each retry is refused again. One Dispatch answers only what was queued when it began.
TEST(HttpRouter, ARefusedRetryIsAnsweredByTheNextDispatch) {
    RouterFixture f;
    test::LogCapture log;
    f.router->AddFilter(std::make_shared<AuthFilter>("v", "secret"));
    auto queries = std::make_shared<HttpQueries>();
    queries->insert_or_assign("ver", std::optional<std::string>("mine"));
    std::vector<int> codes;
    // Declared before the retry handler because the two call each other. Both capture by
    // reference, so they must outlive the dispatches below.
    std::function<void()> send;
    auto retry = [&](HttpRequest&, HttpResponse& rsp) {
        codes.push_back(rsp.ErrorCode);
        if (rsp.ErrorCode != 0) send();
    };
    send = [&] { f.router->Get("/user", queries, retry); };
    // The first refusal is stored, not delivered inside the call. The first Dispatch hands over -1
    // and the handler sends again, which stores a second refusal; the second Dispatch hands that
    // over and a third is stored. If Dispatch ran until the queue was empty, this handler would
    // keep it busy forever.
    send();
    EXPECT_TRUE(codes.empty()); // refused at once, answered later
    f.router->Dispatch();
    EXPECT_EQ((std::vector<int>{-1}), codes);
    f.router->Dispatch();
    EXPECT_EQ((std::vector<int>{-1, -1}), codes);
    EXPECT_EQ(1u, f.router->PendingCount()); // the third refusal waits for the next frame
    EXPECT_EQ(0u, f.mgr.QueuedCount());      // nothing was ever sent
}

// A controller that removes itself from its own response handler and then reads its members.
class LoginController : public Controller {
public:
    LoginController(GameMgr& gm, std::vector<std::string>& journal) : gm_(gm), journal_(journal) {}
    // Journals the moment the object is freed, which the test compares with the moment it was
    // removed.
    ~LoginController() override { journal_.push_back(name_ + " deleted"); }
    std::string ID() const override { return name_; }
    void OnDestroy() override { journal_.push_back(name_ + " destroyed"); }
    void OnLogin(const HttpResponse& rsp) {
        // Reading name_ after this line is valid only because removal unlists the controller and
        // calls OnDestroy at once but puts off the deletion. Freeing it here would leave the
        // running method without its object.
        gm_.RemoveController(this);
        journal_.push_back(name_ + " answered " + std::to_string(rsp.ErrorCode) +
                           (gm_.GetController(name_) == nullptr ? ", unlisted" : ", listed"));
    }

private:
    std::string name_ = "login";
    GameMgr& gm_;
    std::vector<std::string>& journal_;
};

TEST(HttpRouter, AControllerRemovingItselfFromItsResponseHandler) {
    eng::TestHost host;
    GameMgr gm;
    gm.Start();
    RouterFixture f;
    // The game manager takes ownership and ctl is a plain pointer, so it must not be used once the
    // controller has been deleted.
    auto* ctl = gm.AddController(std::make_unique<LoginController>(gm, f.journal));
    ASSERT_NE(ctl, nullptr);
    auto req = std::make_shared<DefaultHttpRequest>();
    req->Handler = [ctl](HttpRequest&, HttpResponse& rsp) { ctl->OnLogin(rsp); };
    auto after = std::make_shared<DefaultHttpRequest>();
    after->Handler = [&](HttpRequest&, HttpResponse&) { f.journal.push_back("next handler"); };
    f.router->RecvResponse(req, Rsp(0));
    f.router->RecvResponse(after, Rsp(0));
    f.router->Dispatch();
    // The order is the point: OnDestroy runs inside the removal, the handler then finishes on a
    // live object, the rest of the batch is delivered, and the deletion comes last.
    EXPECT_EQ((std::vector<std::string>{"login destroyed", "login answered 0, unlisted", "next handler",
                                        "login deleted"}),
              f.journal);
    gm.Shutdown();
}

// A handler may install another router while the current one dispatches through the manager.
TEST(HttpMgrRouter, AHandlerReplacingTheRouterDuringItsDispatch) {
    RouterFixture f;
    auto req = std::make_shared<DefaultHttpRequest>();
    req->Handler = [&](HttpRequest&, HttpResponse&) {
        f.mgr.SetRouter(MakeRouter());
        f.journal.push_back("replaced");
    };
    // Observes the router without keeping it alive.
    std::weak_ptr<DefaultHttpRouter> old = f.router;
    f.router->RecvResponse(req, Rsp(0));
    f.router.reset(); // the manager holds the only reference
    // The handler makes the manager drop its reference while that router's Dispatch is still on
    // the stack. Update must therefore hold the router until the call returns, and must let go
    // afterwards, which the expired pointer confirms.
    f.mgr.Update();
    EXPECT_EQ((std::vector<std::string>{"replaced"}), f.journal);
    EXPECT_TRUE(old.expired());
}

} // namespace
} // namespace orn
