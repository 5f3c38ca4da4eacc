/*
 * Exercises the test server over real loopback HTTP and HTTPS, plus the signing function on its
 * own. The fixture starts one server per test and builds signed query strings for it; the tests
 * register routes, send requests with httplib, and check the replies and the server's own record
 * of what arrived. A coded reply carries four bytes of code ahead of the payload, so the checks
 * split the body there.
 */
#include "server/TestServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>

namespace {

using skarn::test::Reply;
using skarn::test::ServerSign;
using skarn::test::TestServer;

const std::string kSecret(48, 'a');

int32_t Code(const std::string& body) {
    // A body too short for the code maps to -100, a value no test here expects, so the comparison
    // fails instead of reading past the end.
    if (body.size() < 4) return -100;
    auto b = reinterpret_cast<const unsigned char*>(body.data());
    // Big-endian: bytes 00 00 00 0c give 12. The shifts run on unsigned values and only the result
    // turns signed, so ff ff ff ff comes back as -1.
    return static_cast<int32_t>((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) |
                                b[3]);
}

TEST(ServerSign, MatchesTheClientsGoldenVector) {
    std::map<std::string, std::string> q = {{"hash", "abc"},
                                            {"nonce", "0123456789abcdef0123456789abcdef"},
                                            {"stk", "tok"},
                                            {"ts", "63900000000"},
                                            {"ver", "0.0.1.0001"}};
    std::string secret;
    for (int i = 0; i < 3; ++i)
        secret += "0123456789abcdef";
    EXPECT_EQ("M5hKggyG3tjarNlhxS8mw2T6Ic7", ServerSign(secret, "GET", "/metadata/refresh/gds", q, ""));
    // A sig pair must not change the result, so a verifier can pass in the whole received query,
    // sig included.
    q["sig"] = "ignored";
    EXPECT_EQ("M5hKggyG3tjarNlhxS8mw2T6Ic7", ServerSign(secret, "GET", "/metadata/refresh/gds", q, ""));
    // "hash=" arrives for a blob the client has no copy of (an absent value), and the client signed it.
    q["hash"] = "";
    EXPECT_NE("M5hKggyG3tjarNlhxS8mw2T6Ic7", ServerSign(secret, "GET", "/metadata/refresh/gds", q, ""));
    EXPECT_EQ("lfNqgb76MCMlFPgXWhLWAHUzjZY", ServerSign(secret, "POST", "/match/ready", {}, ""));
    EXPECT_EQ("5Dshp1c2Zndz7AbHJGW4AsQv_U8",
              ServerSign(secret, "POST", "/match/ready", {}, std::string("\x08\x01")));
}

class TestServerTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a server that
    // did not start.
    void SetUp() override { ASSERT_TRUE(server.Start()); }
    // `sent` joins the URL after signing (a pair the client wrote but did not sign, or the reverse).
    std::string SignedQuery(const std::string& method, const std::string& path, const std::string& body,
                            const std::string& secret, std::map<std::string, std::string> signedPairs = {},
                            const std::map<std::string, std::string>& sent = {}) {
        std::map<std::string, std::string> q = {{"ts", "1"}, {"nonce", "n"}, {"ver", "v"}};
        // merge moves over only the keys that q lacks, so signedPairs cannot replace ts, nonce or
        // ver.
        q.merge(signedPairs);
        q["sig"] = ServerSign(secret, method, path, q, body);
        for (const auto& [k, v] : sent)
            q[k] = v;
        std::string text;
        // Map order gives nonce=n&sig=...&ts=1&ver=v. Values are written without percent-encoding,
        // so callers must pass URL-safe text.
        for (const auto& [k, v] : q)
            text += (text.empty() ? "" : "&") + k + "=" + v;
        return text;
    }
    TestServer server{{kSecret, "v", true}};
};

TEST_F(TestServerTest, VerifiesEverySignature) {
    server.Route("POST", "/heartbeat", Reply::Code(0, "ok"));
    server.Route("GET", "/heartbeat", Reply::Code(0, "ok"));
    httplib::Client cli("127.0.0.1", server.HttpPort());
    struct Case {
        const char* name;
        std::string query;
        int32_t code;
    };
    const Case cases[] = {
        {"signed", SignedQuery("POST", "/heartbeat", "b", kSecret), 0},
        {"wrong secret", SignedQuery("POST", "/heartbeat", "b", std::string(48, 'b')), 12},
        {"signed for another body", SignedQuery("POST", "/heartbeat", "c", kSecret), 12},
        {"unsigned", "ver=v", 12},
        {"missing ts", "nonce=n&sig=" + ServerSign(kSecret, "POST", "/heartbeat", {}, "b"), 12},
        // A GET signs its query; "hash=" is what a client writes, and signs, for an absent value.
        {"GET signed", SignedQuery("GET", "/heartbeat", "", kSecret, {{"hash", "abc"}}), 0},
        {"GET with an absent value", SignedQuery("GET", "/heartbeat", "", kSecret, {{"hash", ""}}), 0},
        {"GET with an unsigned pair", SignedQuery("GET", "/heartbeat", "", kSecret, {}, {{"hash", ""}}), 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name picks the method: a case signed for GET needs a name starting with GET. The
        // POST branch sends body b, which is why the query signed for c is refused.
        auto res = std::string_view(c.name).starts_with("GET")
                       ? cli.Get(("/heartbeat?" + c.query).c_str())
                       : cli.Post(("/heartbeat?" + c.query).c_str(), "b", "application/octet-stream");
        ASSERT_TRUE(res);
        // Refusals too arrive with HTTP status 200; only the code in the body tells them apart.
        EXPECT_EQ(200, res->status);
        EXPECT_EQ(c.code, Code(res->body));
        if (c.code == 0) EXPECT_EQ("ok", res->body.substr(4));
    }
}

TEST_F(TestServerTest, RecordsRequestsAndRoutesByPathAndPrefix) {
    server.SetSecret("");
    server.RoutePrefix("*", "/metadata/", Reply::Code(7));
    // Registered after the prefix that also covers it; the 404 below shows that the exact path
    // wins.
    server.Route("GET", "/metadata/x", Reply::Raw(404, "nope"));
    httplib::Client cli("127.0.0.1", server.HttpPort());
    // The query must be split at & before it is decoded: decoding %26 first would cut the value to
    // "a b".
    auto a = cli.Get("/metadata/y?k=a%20b%26c");
    auto b = cli.Get("/metadata/x");
    auto c = cli.Get("/other");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(7, Code(a->body));
    EXPECT_EQ(404, b->status);
    EXPECT_EQ("nope", b->body);
    // A path without a route gets code 0 and no payload, hence exactly four bytes.
    EXPECT_EQ(0, Code(c->body));
    EXPECT_EQ(4u, c->body.size());
    auto reqs = server.Requests();
    ASSERT_EQ(3u, reqs.size());
    EXPECT_EQ("a b&c", reqs[0].query["k"]);
    EXPECT_EQ("/other", reqs[2].path);
}

// A route may record the request itself (as the auth routes do) before the server does; a test that sees
// that record and then releases must free the request, even when the release lands before the server's own
// record. The route here releases at that very moment.
TEST_F(TestServerTest, AReleaseThatFollowsARoutesOwnRecordFreesTheStalledRequest) {
    server.SetSecret("");
    server.RouteFn("GET", "/held", [this](const skarn::test::RecordedRequest&) {
        server.ReleaseStalled();
        Reply r = Reply::Code(0, "freed");
        r.stall = true;
        return r;
    });
    httplib::Client cli("127.0.0.1", server.HttpPort());
    cli.set_read_timeout(30, 0); // only against a hang
    auto res = cli.Get("/held");
    ASSERT_TRUE(res);
    EXPECT_EQ("freed", res->body.substr(4));
}

TEST_F(TestServerTest, HttpsServesWithTheExposedCertificate) {
    server.SetSecret("");
    ASSERT_NE(std::string::npos, server.CertificatePem().find("BEGIN CERTIFICATE"));
    httplib::SSLClient cli("127.0.0.1", server.HttpsPort());
    // This client is not given the certificate as a trusted one, so verification is turned off.
    cli.enable_server_certificate_verification(false);
    auto res = cli.Get("/x");
    ASSERT_TRUE(res);
    EXPECT_EQ(4u, res->body.size());
    EXPECT_TRUE(server.Requests().at(0).https);
}

} // namespace
