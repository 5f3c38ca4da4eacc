/*
 * Sends requests through a router whose signing filter has a fixed secret, and compares the
 * signatures with known values. SigningFixture freezes the timestamp and the nonce and puts a
 * recorder behind the signer, so a test sends a request and then reads the signed query from the
 * recorded one, without a network. The last test builds a longer chain of its own and follows
 * refused requests back to their handlers, which run only when the router dispatches.
 */
#include "framework/net/http/AuthFilter.h"

#include <gtest/gtest.h>

#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/InspectFilter.h"
#include "tests/framework/net/http/HttpTestSupport.h"

namespace orn {
namespace {

// Part of the text behind the golden GET signature, so another value here needs a new signature
// there. It has the shape that random nonces are checked for further down: 32 lowercase hex
// digits.
const std::string kNonce = "0123456789abcdef0123456789abcdef";

// The golden signatures hold for these 48 characters only; a change here makes them all stale.
std::string GoldenSecret() {
    return "0123456789abcdef0123456789abcdef0123456789abcdef";
}

// A router whose chain ends in a recorder that keeps every request it is given.
struct SigningFixture {
    // Declared before the router and the sink because the sink keeps its address; members are
    // destroyed in reverse order, so the journal outlives both.
    std::vector<std::string> journal;
    DefaultHttpRouter router;
    std::shared_ptr<AuthFilter> auth = std::make_shared<AuthFilter>("0.0.1.0001", GoldenSecret());
    std::shared_ptr<test::RecordingFilter> sink =
        std::make_shared<test::RecordingFilter>("sink", &journal, false);
    std::int64_t ts = 63900000000;
    std::string nonce = kNonce;

    SigningFixture() {
        router.SetHttpRequestFactoty(std::make_shared<DefaultHttpRequestFactory>());
        router.SetHttpResponseFactoty(std::make_shared<DefaultHttpResponseFactory>());
        router.ServerUrl = "https://127.0.0.1:9443";
        // Both sources read the fixture's fields at each call, so a test can change ts or nonce
        // between two sends. They capture this, so a fixture must not be copied or moved.
        auth->TimestampSource = [this] { return ts; };
        auth->NonceSource = [this] { return nonce; };
        router.AddFilter(auth);
        router.AddFilter(sink);
    }
    // Needs at least one recorded request, since back() on an empty vector is undefined.
    HttpRequest& Last() { return *sink->requests.back(); }
    // A missing key and a key without a value both give "<absent>". Tests that must tell them
    // apart ask contains as well.
    std::string Query(const std::string& k) {
        auto* v = Last().Queries->try_get(k);
        return v && *v ? **v : "<absent>";
    }
};

TEST(AuthFilter, GetGoldenVector) {
    SigningFixture f;
    f.auth->SToken = "tok";
    auto q = std::make_shared<HttpQueries>();
    q->insert_or_assign(std::string("hash"), std::optional<std::string>("abc"));
    f.router.Get("/metadata/refresh/gds", q);
    ASSERT_EQ(1u, f.sink->requests.size());
    EXPECT_EQ(q.get(), f.Last().Queries.get()); // the caller's own dictionary
    EXPECT_EQ("M5mWxcyP9okofFrsvQ8ny8Q5Vh8", f.Query("sig"));
    // The signed text is the method, the path and the query sorted by key, joined by newlines. The
    // signature is not part of it, though in the URL below sig takes its sorted place between
    // nonce and stk.
    EXPECT_EQ("M5mWxcyP9okofFrsvQ8ny8Q5Vh8",
              f.auth->SigData("GET\n/metadata/refresh/gds\nhash=abc&nonce=" + kNonce +
                              "&stk=tok&ts=63900000000&ver=0.0.1.0001"));
    EXPECT_EQ("https://127.0.0.1:9443/metadata/refresh/gds?hash=abc&nonce=" + kNonce +
                  "&sig=M5mWxcyP9okofFrsvQ8ny8Q5Vh8&stk=tok&ts=63900000000&ver=0.0.1.0001",
              f.Last().UrlWithQueries());
}

// The URLs contain sig, so one comparison shows that an empty value is left out of both the signed
// text and the URL sent. It relies on the frozen timestamp and nonce, which would otherwise make
// the two differ.
TEST(AuthFilter, GetWithAnEmptyCallerValueSignsAsWithout) {
    SigningFixture f;
    f.auth->SToken = "tok";
    auto with = std::make_shared<HttpQueries>();
    with->insert_or_assign(std::string("hash"), std::optional<std::string>("abc"));
    with->insert_or_assign(std::string("empty"), std::optional<std::string>(""));
    auto without = std::make_shared<HttpQueries>();
    without->insert_or_assign(std::string("hash"), std::optional<std::string>("abc"));
    f.router.Get("/metadata/refresh/gds", with);
    f.router.Get("/metadata/refresh/gds", without);
    ASSERT_EQ(2u, f.sink->requests.size());
    EXPECT_EQ(f.sink->requests[0]->UrlWithQueries(), f.sink->requests[1]->UrlWithQueries());
}

TEST(AuthFilter, PostGoldenVectorsIgnoreTimestampAndNonce) {
    struct Case {
        std::optional<std::string> body;
        std::string sig;
    };
    const Case cases[] = {
        {std::nullopt, "lfBbev61LIKgGXmQVeCHGKDtaDU"},
        {std::string("\x08\x01", 2), "5Dshp1c2Zndz7AbHJGW4AsQv_U8"},
    };
    for (const auto& c : cases) {
        SigningFixture f;
        // The second pass changes timestamp and nonce together. The signature must stay the same
        // while the new ts still goes out in the query.
        for (std::int64_t ts : {63900000000LL, 63900000999LL}) {
            f.ts = ts;
            f.nonce = ts == 63900000000LL ? kNonce : std::string(32, 'f');
            if (c.body) {
                f.router.PostBinary("/match/ready", test::Bytes(*c.body));
            } else {
                f.router.PostEmpty("/match/ready");
            }
            EXPECT_EQ(c.sig, f.Query("sig"));
            EXPECT_EQ(std::to_string(ts), f.Query("ts"));
        }
    }
}

// The bodies differ in their last byte only, so a signature over a mere prefix would fail here.
TEST(AuthFilter, PostSignatureFollowsEveryBodyByte) {
    SigningFixture f;
    f.router.PostBinary("/p", test::Bytes("abcd"));
    std::string a = f.Query("sig");
    f.router.PostBinary("/p", test::Bytes("abce"));
    EXPECT_NE(a, f.Query("sig"));
}

TEST(AuthFilter, TokenIsSentOnlyOnceSet) {
    SigningFixture f;
    f.router.PostEmpty("/x");
    EXPECT_EQ("<absent>", f.Query("stk"));
    // An unset token must leave the key out altogether, not send it without a value. The same
    // holds for an emptied Version below.
    EXPECT_FALSE(f.Last().Queries->contains(std::string_view("stk")));
    EXPECT_EQ("0.0.1.0001", f.Query("ver"));
    f.auth->SToken = "tok";
    f.router.PostEmpty("/x");
    EXPECT_EQ("tok", f.Query("stk"));
    f.auth->Version = "";
    f.router.PostEmpty("/x");
    EXPECT_FALSE(f.Last().Queries->contains(std::string_view("ver")));
}

TEST(AuthFilter, SignaturesAreAlways27UrlSafeCharacters) {
    SigningFixture f;
    f.auth->NonceSource = nullptr; // real random nonces
    f.auth->TimestampSource = nullptr;
    // Plain base64 would use + or / for about one character in 32, so 200 signatures of 27
    // characters make a missed replacement practically certain to show. The length fits 20 bytes
    // without padding: 160 bits in groups of six need 27 characters.
    for (int i = 0; i < 200; ++i) {
        auto q = std::make_shared<HttpQueries>();
        q->insert_or_assign(std::string("i"), std::optional<std::string>(std::to_string(i)));
        f.router.Get("/g", q);
        std::string sig = f.Query("sig");
        ASSERT_EQ(27u, sig.size());
        EXPECT_EQ(std::string::npos, sig.find_first_of("+/="));
        std::string nonce = f.Query("nonce");
        EXPECT_EQ(32u, nonce.size());
        EXPECT_EQ(std::string::npos, nonce.find_first_not_of("0123456789abcdef"));
    }
}

TEST(AuthFilter, ReservedKeyUnsupportedMethodOrNoSecretEndsWithMinusOneThroughTheChain) {
    struct Case {
        const char* name;
        std::string reservedKey;
        std::string method;
        const char* logLine;
        // Cases that leave this out sign with the golden secret; the last two pass an empty one to
        // provoke the refusal.
        std::string secret = GoldenSecret();
    };
    const Case cases[] = {
        {"reserved ver", "ver", "GET", "invalid request query params"},
        {"reserved sig", "sig", "GET", "invalid request query params"},
        {"reserved nonce", "nonce", "POST", "invalid request query params"},
        {"unsupported method", "", "PUT", "unsupport method:PUT"},
        {"no secret get", "", "GET", "no signing secret configured", ""},
        {"no secret post", "", "POST", "no signing secret configured", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::HookDoubles hooks;
        test::LogCapture log;
        std::vector<std::string> journal;
        DefaultHttpRouter router;
        router.SetHttpRequestFactoty(std::make_shared<DefaultHttpRequestFactory>());
        router.SetHttpResponseFactoty(std::make_shared<DefaultHttpResponseFactory>());
        router.ServerUrl = "http://h";
        auto inspect = std::make_shared<InspectFilter>();
        router.AddFilter(inspect);
        router.AddFilter(std::make_shared<BlockScreenFilter>());
        router.AddFilter(std::make_shared<AuthFilter>("v", c.secret));
        auto sink = std::make_shared<test::RecordingFilter>("sink", &journal, false);
        router.AddFilter(sink);
        int handled = 0, code = 0;
        // Built by hand so that each case can choose its method and plant a reserved key before
        // the chain sees the request.
        auto req = router.CreateRequest();
        req->Scheme = "http";
        req->Host = "h";
        req->Uri = "/x";
        req->Method = c.method;
        req->Queries = std::make_shared<HttpQueries>();
        if (!c.reservedKey.empty())
            req->Queries->insert_or_assign(c.reservedKey, std::optional<std::string>("1"));
        req->Handler = [&](HttpRequest&, HttpResponse& rsp) {
            ++handled;
            code = rsp.ErrorCode;
        };
        router.SendRequest(req);
        EXPECT_TRUE(log.Has(c.logLine));
        EXPECT_TRUE(sink->requests.empty()); // never sent
        // The screen filter stands before the signer, so the screen is already blocked when the
        // signer refuses. The refusal must therefore travel back through the chain, or the block
        // and the inspection record would stay open.
        EXPECT_EQ(1, hooks.blocker.blocks);
        EXPECT_EQ(0, handled); // not before the next dispatch
        router.Dispatch();
        EXPECT_EQ(1, handled);
        EXPECT_EQ(-1, code);
        EXPECT_EQ(0, hooks.blocker.blocks);
        EXPECT_EQ(0u, inspect->OpenRecords());
        ASSERT_EQ(1u, journal.size()); // the sink saw only the response
        EXPECT_EQ("sink rsp /x", journal.back());
    }
}

} // namespace
} // namespace orn
