/*
 * Drives HttpMgr against a local test server in its two modes: LiveFixture uses a started manager
 * whose worker performs the exchanges, and WwwFixture uses engine web requests that advance with
 * the host's frames. In both, finished answers wait until the test calls Update, which runs the
 * handlers. Into gives a request a handler that copies its outcome into a Result, and the tests
 * pump Update until that Result is done. Shutdown is the other way for an open request to get its
 * answer.
 */
#include "framework/net/http/HttpMgr.h"

#include <gtest/gtest.h>

#include "framework/net/http/AuthFilter.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/InspectFilter.h"
#include "framework/net/http/MaintenanceFilter.h"
#include "platform/engine/testing/TestHost.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "server/TestServer.h"

namespace orn {
namespace {

using skarn::test::Reply;
using skarn::test::TestServer;

// One repeated character is enough to tell secrets apart: the fixture signs with 7s and the
// wrong-secret test with 8s.
std::string DummySecret(char c) {
    return std::string(48, c);
}

// The -100 is a code no test expects, so a field that was never written cannot match by chance.
struct Result {
    bool done = false;
    int code = -100;
    int http = -100;
    bool cancelled = false;
    std::optional<HttpBytes> data;
};

// The handler keeps a reference, so the Result has to live until its request is answered, be it by
// Update or by Shutdown.
HttpHandler Into(Result& r) {
    return [&r](HttpRequest&, HttpResponse& rsp) {
        r.done = true;
        r.code = rsp.ErrorCode;
        r.http = rsp.HttpCode;
        r.cancelled = rsp.Cancelled;
        r.data = rsp.Data;
    };
}

// The game's router (inspection, screen blocking, signing, maintenance) in a started manager, against the
// local test server.
struct LiveFixture : ::testing::Test {
    // Must stay above server, whose initializer reads it. The server and the AuthFilter need the
    // same secret and version for signatures to verify.
    const std::string secret = DummySecret('7');
    TestServer server{{secret, "0.0.1.0001", true}};
    test::HookDoubles hooks;
    HttpMgr mgr;
    std::shared_ptr<DefaultHttpRouter> router = std::make_shared<DefaultHttpRouter>();
    std::shared_ptr<AuthFilter> auth;
    std::shared_ptr<MaintenanceFilter> maint = std::make_shared<MaintenanceFilter>();

    void SetUp() override {
        ASSERT_TRUE(server.Start());
        Install(server.HttpUrl(), true);
        // The certificate alone is not enough for HTTPS to this server: its host must be on the
        // list too, as the certificate test below shows.
        mgr.AddCertificates({server.CertificatePem()});
        mgr.AddHostToWhiteList(server.HttpsUrl());
        mgr.Start();
    }
    // Some tests have shut the manager down themselves by now, so a second Shutdown has to do no
    // harm.
    void TearDown() override { mgr.Shutdown(); }

    // Replaces both the router and the AuthFilter, so a token set earlier is lost; tests that
    // install again set SToken afterwards. Only the maintenance filter is shared between installs.
    // The order matters: inspection and blocking come before signing, so they also see requests
    // the signer refuses.
    void Install(const std::string& url, bool withMaintenance) {
        router = std::make_shared<DefaultHttpRouter>();
        router->ServerUrl = url;
        router->SetHttpRequestFactoty(std::make_shared<DefaultHttpRequestFactory>());
        router->SetHttpResponseFactoty(std::make_shared<DefaultHttpResponseFactory>());
        router->AddFilter(std::make_shared<InspectFilter>());
        router->AddFilter(std::make_shared<BlockScreenFilter>());
        auth = std::make_shared<AuthFilter>("0.0.1.0001", secret);
        router->AddFilter(auth);
        if (withMaintenance) router->AddFilter(maint);
        mgr.SetRouter(router);
    }
    bool Wait(const std::function<bool()>& pred) {
        return test::PumpUntil(pred, [this] { mgr.Update(); });
    }
    bool Wait(const Result& r) {
        return Wait([&] { return r.done; });
    }
};

TEST_F(LiveFixture, SignedGetAndPostVerifyOverHttpAndPinnedHttps) {
    server.Route("GET", "/g", Reply::Code(0, "got"));
    server.Route("POST", "/p", Reply::Code(0, "posted"));
    auth->SToken = "tok";
    for (const std::string& url : {server.HttpUrl(), server.HttpsUrl()}) {
        SCOPED_TRACE(url);
        router->ServerUrl = url;
        server.ClearRequests();
        Result g, p;
        auto q = std::make_shared<HttpQueries>();
        // The space and the ampersand must be escaped in the URL. A bare & would end the value at
        // "a b" and give the server a second key.
        q->insert_or_assign(std::string("k"), std::optional<std::string>("a b&c"));
        router->Get("/g", q, Into(g));
        router->PostBinary("/p", test::Bytes(std::string("\x08\x01\xff", 3)), Into(p));
        ASSERT_TRUE(Wait([&] { return g.done && p.done; }));
        EXPECT_EQ(0, g.code);
        EXPECT_EQ("got", test::Text(g.data));
        EXPECT_EQ(0, p.code);
        EXPECT_EQ("posted", test::Text(p.data));
        auto recs = server.Requests();
        ASSERT_EQ(2u, recs.size());
        for (const auto& r : recs)
            EXPECT_TRUE(r.signatureOk) << r.path;
        // Index 0 is the GET, because requests are performed in the order they were sent.
        EXPECT_EQ("a b&c", recs[0].query.at("k"));
        EXPECT_EQ("tok", recs[0].query.at("stk"));
        EXPECT_EQ(0, hooks.blocker.blocks);
    }
}

TEST_F(LiveFixture, WrongSecretGetsAuthError) {
    // Changed on the installed filter, so it applies to the next request while the server keeps
    // the old secret.
    auth->Secret = DummySecret('8');
    Result r;
    router->PostEmpty("/heartbeat", Into(r));
    ASSERT_TRUE(Wait(r));
    // The rejection comes from the server as a code in the response and reaches the handler like
    // any other; the maintenance filter takes only code 2.
    EXPECT_EQ(12, r.code);
}

TEST_F(LiveFixture, ResponseRulesOverTheWire) {
    Install(server.HttpUrl(), false); // let code 2 through to the handler
    Reply slow = Reply::Code(0);
    // Fifteen times the 200 given as that case's time-out, so a slow machine does not blur the
    // outcome.
    slow.delayMs = 3000;
    struct Case {
        const char* name;
        Reply reply;
        int timeout;
        int code;
        int http;
        // Data that is present but empty differs from no data: a reply with a bare code gives an
        // empty value, a reply without a body gives none.
        std::optional<std::string> data;
    };
    // An empty body counts as code 0, but two bytes are too few to hold a code and give -1. The
    // status goes before the body: the 500 reply starts with four zero bytes, yet ends in -3
    // without data. A time-out has no status to report, so its HTTP code is 0.
    const Case cases[] = {
        {"success", Reply::Code(0), 0, 0, 200, std::string()},
        {"server code", Reply::Code(2, R"({"en":"x"})"), 0, 2, 200, std::string(R"({"en":"x"})")},
        {"no body", Reply::Raw(200, ""), 0, 0, 200, std::nullopt},
        {"short body", Reply::Raw(200, "ab"), 0, -1, 200, std::nullopt},
        {"error status", Reply::Raw(500, std::string("\0\0\0\0xx", 6)), 0, -3, 500, std::nullopt},
        {"slower than the time-out", slow, 200, -2, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.ClearRoutes();
        server.Route("POST", "/r", c.reply);
        Result r;
        router->PostEmpty("/r", Into(r), false, c.timeout);
        ASSERT_TRUE(Wait(r));
        EXPECT_EQ(c.code, r.code);
        EXPECT_EQ(c.http, r.http);
        ASSERT_EQ(c.data.has_value(), r.data.has_value());
        if (c.data) EXPECT_EQ(*c.data, test::Text(r.data));
    }
}

TEST_F(LiveFixture, RefusedConnectionIsNetworkErrorWithoutTheQuery) {
    test::LogCapture log;
    // Nothing is expected to listen on this port, so the connection fails at once. The token is
    // set after this call because Install makes a new AuthFilter.
    Install("http://127.0.0.1:1", true);
    auth->SToken = "secret-token-value";
    Result r;
    router->PostEmpty("/x", Into(r));
    ASSERT_TRUE(Wait(r));
    EXPECT_EQ(-2, r.code);
    EXPECT_TRUE(log.Has("http req err:-2,")) << log.All();
    for (const auto& line : log.Lines()) {
        // Only the error lines count here; the check above ensures that there is at least one.
        // They must name the host for diagnosis but carry nothing of the query, where the
        // signature and the token travel.
        if (line.find("http req err:") == std::string::npos) continue;
        EXPECT_NE(std::string::npos, line.find("127.0.0.1:1"));
        EXPECT_EQ(std::string::npos, line.find("sig="));
        EXPECT_EQ(std::string::npos, line.find("secret-token-value"));
    }
}

TEST_F(LiveFixture, RequestsOfOneFrameArePerformedAndHandledInOrder) {
    std::vector<std::string> handled;
    // All three are sent before the first Update, so they are queued together. The order is
    // checked twice, by the handlers and by what the server received.
    for (const char* p : {"/one", "/two", "/three"}) {
        router->PostEmpty(p, [&handled](HttpRequest& req, HttpResponse&) { handled.push_back(req.Uri); });
    }
    ASSERT_TRUE(Wait([&] { return handled.size() == 3; }));
    EXPECT_EQ((std::vector<std::string>{"/one", "/two", "/three"}), handled);
    auto recs = server.Requests();
    ASSERT_EQ(3u, recs.size());
    EXPECT_EQ("/one", recs[0].path);
    EXPECT_EQ("/two", recs[1].path);
    EXPECT_EQ("/three", recs[2].path);
}

TEST_F(LiveFixture, RequestAfterShutdownIsNeverPerformed) {
    Result before;
    router->PostEmpty("/before", Into(before));
    // The first request has to be complete before the shutdown, so that the final count of one can
    // only mean this request.
    ASSERT_TRUE(Wait(before));
    mgr.Shutdown();
    EXPECT_FALSE(mgr.Running());
    mgr.Router().PostEmpty("/after"); // the null router refuses it
    // Goes straight to the manager, past its router, to show that the manager itself also drops
    // requests once it is stopped.
    auto req = std::make_shared<DefaultHttpRequest>();
    req->Scheme = "http";
    req->Host = "127.0.0.1:" + std::to_string(server.HttpPort());
    req->Uri = "/after";
    req->Method = "POST";
    mgr.Request(req);
    mgr.Update();
    EXPECT_EQ(1u, server.RequestCount());
}

TEST_F(LiveFixture, ShutdownAnswersAFinishedExchangeNotYetDispatched) {
    Result r;
    router->PostEmpty("/done", Into(r));
    // Finished by the worker, never dispatched: no Update.
    ASSERT_TRUE(test::PumpUntil([&] { return router->PendingCount() == 1; }, [] {}));
    // A cancel at shutdown is no fault of the exchange: a debug line, no warning or error.
    std::vector<std::pair<Logger::LogLevel, std::string>> lines;
    // Added only now, after the exchange finished, so the lines logged for sending it do not count
    // towards the single line expected. It must be removed before lines goes out of scope.
    const auto id = Logger::AddLogListener(
        [&lines](Logger::LogLevel l, const std::string& t) { lines.emplace_back(l, t); });
    mgr.Shutdown();
    Logger::RemoveLogListener(id);
    EXPECT_TRUE(r.done);
    // The server's real answer is dropped: the handler gets the unknown error, HTTP code 0 and the
    // cancelled flag, and it gets them inside Shutdown, without an Update.
    EXPECT_EQ(HttpResponse::ERR_UNKNOWN, r.code);
    EXPECT_EQ(0, r.http);
    EXPECT_TRUE(r.cancelled);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, Logger::LogLevel::Msg);
    EXPECT_NE(lines[0].second.find("http exchange cancelled at shutdown:/done"), std::string::npos)
        << lines[0].second;
}

TEST_F(LiveFixture, TransportRefusesUntrustedCertificates) {
    test::LogCapture log;
    // A fresh manager: the same server's certificate is unknown to it.
    HttpMgr other;
    auto r2 = std::make_shared<DefaultHttpRouter>();
    r2->ServerUrl = server.HttpsUrl();
    r2->SetHttpRequestFactoty(std::make_shared<DefaultHttpRequestFactory>());
    r2->SetHttpResponseFactoty(std::make_shared<DefaultHttpResponseFactory>());
    other.SetRouter(r2);
    other.Start();
    Result unpinned;
    r2->PostEmpty("/x", Into(unpinned));
    ASSERT_TRUE(test::PumpUntil([&] { return unpinned.done; }, [&] { other.Update(); }));
    EXPECT_EQ(-2, unpinned.code);
    // Certificates given, but the host is not on the list: the system store decides.
    other.AddCertificates({server.CertificatePem()});
    Result unlisted;
    r2->PostEmpty("/x", Into(unlisted));
    ASSERT_TRUE(test::PumpUntil([&] { return unlisted.done; }, [&] { other.Update(); }));
    EXPECT_EQ(-2, unlisted.code);
    // The switch is refused: the mode stays off and the attempt is logged as an error.
    other.SetUnsafeMode(true);
    EXPECT_FALSE(other.UnsafeMode());
    EXPECT_TRUE(log.Has("error:\nunsafe mode refused"));
    other.AddCertificates({"not a certificate"});
    EXPECT_TRUE(log.Has("enable certificates failed:1"));
    other.Shutdown();
    // The connections fail before any HTTP request is sent, so the server has seen none.
    EXPECT_EQ(0u, server.RequestCount());
}

TEST_F(LiveFixture, GzipIsAcceptedAndDecoded) {
    std::string payload(3000, 'g');
    Reply z = Reply::Code(0, payload);
    z.gzip = true;
    server.Route("POST", "/z", z);
    Result r;
    // The last argument asks for gzip. The handler must get the 3000 plain bytes, and the header
    // the server recorded shows that the request really offered it.
    router->PostEmpty("/z", Into(r), true);
    ASSERT_TRUE(Wait(r));
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(payload, test::Text(r.data));
    EXPECT_EQ("gzip", server.Requests().at(0).acceptEncoding);
}

TEST_F(LiveFixture, RedirectIsNotFollowed) {
    Reply redirect;
    redirect.redirectTo = server.HttpUrl() + "/elsewhere";
    server.Route("POST", "/moved", redirect);
    Result r;
    router->PostEmpty("/moved", Into(r));
    ASSERT_TRUE(Wait(r));
    EXPECT_EQ(-3, r.code);
    EXPECT_EQ(302, r.http);
    // A redirect ends as a status error with its 302 kept, and a count of one shows that the new
    // address was never asked.
    EXPECT_EQ(1u, server.RequestCount());
}

TEST_F(LiveFixture, NeitherSecretNorTokenReachesTheLog) {
    test::LogCapture log;
    auth->SToken = "stk-token-0123";
    bool maintSeen = false;
    maint->SetCustomErrorHandler([&](const std::string&) { maintSeen = true; });
    server.Route("POST", "/maint", Reply::Code(2, R"({"en":"down"})"));
    server.Route("POST", "/fail", Reply::Code(1401));
    // Four ways for a request to end: success, a server error code, maintenance, and a refusal by
    // the signer because the caller supplied the reserved key stk.
    Result ok, fail, down, refused;
    router->PostEmpty("/ok", Into(ok));
    router->PostEmpty("/fail", Into(fail));
    router->PostEmpty("/maint", Into(down));
    auto q = std::make_shared<HttpQueries>();
    q->insert_or_assign(std::string("stk"), std::optional<std::string>("stk-token-0123"));
    router->Get("/refused", q, Into(refused));
    // Waiting for down.done would never end, since the maintenance filter keeps that answer from
    // its handler; maintSeen stands in for it.
    ASSERT_TRUE(Wait([&] { return ok.done && fail.done && refused.done && maintSeen; }));
    EXPECT_EQ(0, ok.code);
    EXPECT_EQ(1401, fail.code);
    EXPECT_FALSE(down.done);
    EXPECT_EQ(-1, refused.code);
    // Guards the loop below, which would pass on an empty log without checking anything.
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_TRUE(log.Has("http req:")); // the inspection lines are there
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(std::string::npos, line.find(secret)) << line;
        EXPECT_EQ(std::string::npos, line.find("stk-token-0123")) << line;
    }
}

// The engine web-request mode: frames of a test host drive the exchanges.
struct WwwFixture : ::testing::Test {
    TestServer server{{}}; // no secret: the chain has no signing filter here; outlives the host's connections
    eng::TestHost host;
    HttpMgr mgr;
    std::shared_ptr<DefaultHttpRouter> router = std::make_shared<DefaultHttpRouter>();
    std::unique_ptr<test::LogCapture> capture;

    void SetUp() override {
        // The logger is set up before the capture attaches to it, and TearDown undoes the two in
        // reverse.
        Logger::Init(Logger::LogLevel::Msg, Logger::LogTraceType::None);
        capture = std::make_unique<test::LogCapture>();
        ASSERT_TRUE(server.Start());
        router->ServerUrl = server.HttpUrl();
        router->SetHttpRequestFactoty(std::make_shared<DefaultHttpRequestFactory>());
        router->SetHttpResponseFactoty(std::make_shared<DefaultHttpResponseFactory>());
        mgr.SetRouter(router);
        // This mode is used without Start; the requests move on only while the host is stepped.
        mgr.UseWWW = true;
    }
    void TearDown() override {
        // Comes first so that requests still open are answered while the router, the logger and
        // the capture exist.
        mgr.Shutdown();
        capture.reset();
        Logger::Reset();
    }
    // Builds a request without sending it, so a test can use any method and choose between the
    // manager and the router's chain. No body leaves Data unset, which differs from an empty one.
    std::shared_ptr<HttpRequest> Make(const std::string& method, const std::string& uri,
                                      std::optional<std::string> body, Result& r) {
        auto req = router->CreateRequest();
        req->Scheme = router->Scheme();
        req->Host = router->Host();
        req->Uri = uri;
        req->Method = method;
        if (body) req->Data = test::Bytes(*body);
        req->Handler = Into(r);
        return req;
    }
    // Update runs inside the condition, so each check first dispatches what the host's frames have
    // finished.
    bool Run(const Result& r) {
        return host.StepUntil(
            [&] {
                mgr.Update();
                return r.done;
            },
            5'000'000);
    }
};

TEST_F(WwwFixture, MethodsGoThroughTheEngineRequest) {
    // Holds zero bytes and bytes above 0x7f to catch any handling as text. The length is explicit
    // because the literal would otherwise end at its first zero byte.
    const std::string binary("\x00\x00\x00\x00\xff\xfe\x80", 7);
    server.Route("*", "/m", Reply::Code(0, "done"));
    struct Case {
        std::string method;
        std::optional<std::string> body;
        std::string sent;
        std::optional<std::string> data;
    };
    // The sent column is the body the server must receive. A HEAD reply has no body, so it ends
    // with code 0 and no data, although the route answers with the same reply as for the others.
    const Case cases[] = {
        {"GET", std::nullopt, "", std::string("done")},
        {"POST", binary, binary, std::string("done")},
        {"PUT", std::string("put"), "put", std::string("done")},
        {"DELETE", std::nullopt, "", std::string("done")},
        {"HEAD", std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        server.ClearRequests();
        Result r;
        mgr.Request(Make(c.method, "/m", c.body, r));
        ASSERT_TRUE(Run(r));
        EXPECT_EQ(0, r.code);
        EXPECT_EQ(200, r.http);
        ASSERT_EQ(c.data.has_value(), r.data.has_value());
        if (c.data) EXPECT_EQ(*c.data, test::Text(r.data));
        auto recs = server.Requests();
        ASSERT_EQ(1u, recs.size());
        EXPECT_EQ(c.method, recs[0].method);
        EXPECT_EQ(c.sent, recs[0].body);
    }
}

TEST_F(WwwFixture, FailuresMapToTransportCodes) {
    server.Route("GET", "/missing", Reply::Raw(404, "nope"));
    Result http;
    mgr.Request(Make("GET", "/missing", std::nullopt, http));
    ASSERT_TRUE(Run(http));
    EXPECT_EQ(-3, http.code);
    EXPECT_EQ(404, http.http);
    // The 404 reply does have a body, but on a status error it is not passed on.
    EXPECT_FALSE(http.data.has_value());

    router->ServerUrl = "http://127.0.0.1:1";
    Result net;
    auto req = Make("GET", "/x", std::nullopt, net);
    req->Host = "127.0.0.1:1";
    mgr.Request(req);
    ASSERT_TRUE(Run(net));
    EXPECT_EQ(-2, net.code);
    // No response came, so there is no status, which sets this apart from the 404 above.
    EXPECT_EQ(0, net.http);
    EXPECT_TRUE(capture->Has("request failed:"));
}

TEST_F(WwwFixture, ShutdownAnswersAnEngineRequestInFlight) {
    Reply stalled = Reply::Code(0);
    // The reply is held back, so the request is still in flight when Shutdown runs. No Update
    // follows, so the handler must be called by Shutdown itself.
    stalled.stall = true;
    server.Route("GET", "/held", stalled);
    Result r;
    mgr.Request(Make("GET", "/held", std::nullopt, r));
    mgr.Update();
    mgr.Shutdown();
    EXPECT_TRUE(r.done);
    EXPECT_EQ(HttpResponse::ERR_UNKNOWN, r.code);
}

TEST_F(WwwFixture, UnknownMethodEndsWithMinusOneThroughTheChain) {
    std::vector<std::string> journal;
    // Unlike the sinks that are given false, this recorder lets requests through to the manager,
    // which then refuses the method.
    router->AddFilter(std::make_shared<test::RecordingFilter>("rec", &journal));
    Result r;
    auto req = Make("PATCH", "/x", std::nullopt, r);
    router->SendRequest(req);
    // The refusal is logged during the send, before any frame; the handler still has to wait for
    // an Update.
    EXPECT_TRUE(capture->Has("unknown request method:PATCH"));
    ASSERT_TRUE(Run(r));
    EXPECT_EQ(-1, r.code);
    // The refusal comes back through the filters like a server's answer, so a filter that opened
    // something for the request can close it.
    EXPECT_EQ((std::vector<std::string>{"rec req /x", "rec rsp /x"}), journal);
    EXPECT_EQ(0u, server.RequestCount());
}

} // namespace
} // namespace orn
