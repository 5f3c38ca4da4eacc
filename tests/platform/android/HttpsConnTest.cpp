/*
 * Drives HttpsConn against a test server and checks both ends: the result the client returns and
 * the requests the server recorded. The tests read two codes apart: statusCode is 0 once an
 * exchange completes and -2 when the transport fails, while httpStatusCode holds the server's own
 * status. Plain HTTP works without preparation; HTTPS succeeds here only after a certificate is
 * added and enabled and the host is listed. The last test needs no server, as it checks only how
 * URLs and hosts reduce to a host key.
 */
#include "platform/android/HttpsConn.h"

#include "server/TestServer.h"

#include <gtest/gtest.h>

namespace {

using eng::HttpsConn;
using skarn::test::Reply;
using skarn::test::TestServer;

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}
// A missing body and an empty one both become "", so tests that must tell them apart check
// has_value() instead.
std::string Text(const std::optional<std::vector<uint8_t>>& b) {
    return b ? std::string(b->begin(), b->end()) : "";
}

// GoogleTest builds a new fixture object for each test, so certificates, listed hosts, size limits
// and recorded requests do not carry over.
class HttpsConnTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no request is tried without
    // a running server.
    void SetUp() override { ASSERT_TRUE(server.Start()); }
    // Must return void, because ASSERT_EQ leaves the function with a plain return.
    void Pin() {
        conn.AddCertificate(Bytes(server.CertificatePem()));
        ASSERT_EQ(0, conn.EnableCertificates());
        // The entry carries the path /api/, yet the tests request /g and /p: only host and port
        // count for the match.
        conn.AddHostToWhiteList(server.HttpsUrl() + "/api/");
    }
    TestServer server{{}};
    HttpsConn conn;
};

TEST_F(HttpsConnTest, PerformsGetAndPostOverHttpAndPinnedHttps) {
    server.Route("GET", "/g", Reply::Raw(200, "got"));
    server.Route("POST", "/p", Reply::Raw(201, "posted"));
    Pin();
    for (const std::string& base : {server.HttpUrl(), server.HttpsUrl()}) {
        SCOPED_TRACE(base);
        auto g = conn.Request(base + "/g?a=1", "GET", std::nullopt, std::nullopt, true, 5000, false);
        EXPECT_EQ(0, g.statusCode) << g.statusMsg;
        EXPECT_EQ(200, g.httpStatusCode);
        EXPECT_EQ("got", Text(g.body));
        // 0xff is not valid UTF-8 and 0x00 ends a C string, so a body handled as text would not
        // arrive intact.
        std::vector<uint8_t> body{0x08, 0x01, 0xff, 0x00};
        auto p = conn.Request(base + "/p", "POST", std::string("application/octet-stream"), body, true, 5000,
                              false);
        EXPECT_EQ(0, p.statusCode) << p.statusMsg;
        EXPECT_EQ(201, p.httpStatusCode);
        EXPECT_EQ("posted", Text(p.body));
    }
    auto reqs = server.Requests();
    // Two bases with a GET and a POST each: 0 and 1 came over HTTP, 2 and 3 over HTTPS.
    ASSERT_EQ(4u, reqs.size());
    EXPECT_EQ("1", reqs[0].query["a"]);
    // The explicit length keeps the final zero byte; without it the string would stop after three
    // bytes.
    EXPECT_EQ(std::string("\x08\x01\xff\x00", 4), reqs[1].body);
    EXPECT_EQ("application/octet-stream", reqs[1].contentType);
    EXPECT_TRUE(reqs[3].https);
}

TEST_F(HttpsConnTest, CompletedExchangeIsZeroWhateverTheStatusAndEmptyBodyIsNone) {
    server.Route("GET", "/e", Reply::Raw(500, ""));
    auto r = conn.Request(server.HttpUrl() + "/e", "GET", std::nullopt, std::nullopt, true, 5000, false);
    EXPECT_EQ(0, r.statusCode);
    EXPECT_EQ(500, r.httpStatusCode);
    EXPECT_FALSE(r.body.has_value());
}

TEST_F(HttpsConnTest, TrustFailuresAreTransportErrors) {
    struct Case {
        const char* name;
        bool addCert;
        bool listHost;
    };
    const Case cases[] = {
        {"unpinned self-signed server", false, false},
        {"pinned certificate on an unlisted host", true, false},
        {"listed host without its certificate", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection per case keeps the certificate or host of one case from helping the
        // next.
        HttpsConn fresh;
        if (c.addCert) {
            fresh.AddCertificate(Bytes(server.CertificatePem()));
            ASSERT_EQ(0, fresh.EnableCertificates());
        }
        if (c.listHost) fresh.AddHostToWhiteList(server.HttpsUrl());
        auto r = fresh.Request(server.HttpsUrl() + "/x?stk=secret-token", "GET", std::nullopt, std::nullopt,
                               true, 5000, false);
        EXPECT_EQ(-2, r.statusCode);
        EXPECT_EQ(0, r.httpStatusCode);
        // The message must name the host and port for diagnosis but leave out the query, which can
        // carry a session token.
        EXPECT_NE(std::string::npos, r.statusMsg.find("127.0.0.1:" + std::to_string(server.HttpsPort())));
        EXPECT_EQ(std::string::npos, r.statusMsg.find("secret-token"));
    }
    // The failures come before any HTTP request is sent, so the server has recorded nothing.
    EXPECT_EQ(0u, server.RequestCount());
}

TEST_F(HttpsConnTest, PinnedHostIsMatchedByHostAndPort) {
    // "localhost" is in the certificate too, but the list names 127.0.0.1 only.
    conn.AddCertificate(Bytes(server.CertificatePem()));
    ASSERT_EQ(0, conn.EnableCertificates());
    // The bare host:port form is accepted as well as a full URL.
    conn.AddHostToWhiteList("127.0.0.1:" + std::to_string(server.HttpsPort()));
    auto listed =
        conn.Request(server.HttpsUrl() + "/x", "GET", std::nullopt, std::nullopt, true, 5000, false);
    EXPECT_EQ(0, listed.statusCode) << listed.statusMsg;
    auto other = conn.Request("https://localhost:" + std::to_string(server.HttpsPort()) + "/x", "GET",
                              std::nullopt, std::nullopt, true, 5000, false);
    EXPECT_EQ(-2, other.statusCode);
}

TEST_F(HttpsConnTest, EnableCertificatesRejectsTextThatIsNotAPemCertificate) {
    conn.AddCertificate(Bytes("not a certificate"));
    // Bad text shows up here, as a non-zero result, and not when it is added.
    EXPECT_NE(0, conn.EnableCertificates());
    HttpsConn other;
    other.AddCertificate(Bytes(server.CertificatePem()));
    EXPECT_EQ(0, other.EnableCertificates());
}

TEST_F(HttpsConnTest, UnsafeModeIsRefused) {
    EXPECT_FALSE(conn.SetUnsafeMode(true));
    EXPECT_FALSE(conn.GetUnsafeMode());
    // No certificate is pinned, so this request could succeed only if verification had really been
    // turned off.
    auto r = conn.Request(server.HttpsUrl() + "/x", "GET", std::nullopt, std::nullopt, true, 5000, false);
    EXPECT_EQ(-2, r.statusCode);
}

TEST_F(HttpsConnTest, GzipIsAnnouncedAndDecoded) {
    std::string big(2000, 'z');
    Reply rep = Reply::Raw(200, big);
    rep.gzip = true;
    server.Route("GET", "/z", rep);
    // The last argument asks for gzip: it controls the Accept-Encoding header, and the caller gets
    // the decoded 2000 bytes either way.
    auto r = conn.Request(server.HttpUrl() + "/z", "GET", std::nullopt, std::nullopt, true, 5000, true);
    EXPECT_EQ(0, r.statusCode);
    EXPECT_EQ(big, Text(r.body));
    auto plain = conn.Request(server.HttpUrl() + "/z", "GET", std::nullopt, std::nullopt, true, 5000, false);
    EXPECT_EQ(big, Text(plain.body));
    auto reqs = server.Requests();
    ASSERT_EQ(2u, reqs.size());
    EXPECT_EQ("gzip", reqs[0].acceptEncoding);
    EXPECT_EQ("", reqs[1].acceptEncoding);
}

TEST_F(HttpsConnTest, RedirectsAreNotFollowed) {
    Reply rep;
    rep.redirectTo = server.HttpUrl() + "/elsewhere";
    server.Route("GET", "/r", rep);
    auto r = conn.Request(server.HttpUrl() + "/r", "GET", std::nullopt, std::nullopt, true, 5000, false);
    EXPECT_EQ(0, r.statusCode);
    EXPECT_EQ(302, r.httpStatusCode);
    // A count of one shows that the redirect target was not fetched; the caller gets the 302
    // itself.
    EXPECT_EQ(1u, server.RequestCount());
}

TEST_F(HttpsConnTest, TransportFailuresAreMinusTwo) {
    Reply slow = Reply::Raw(200, "late");
    // Far longer than the 200 ms time-out of its case, so the client gives up first.
    slow.delayMs = 3000;
    server.Route("GET", "/slow", slow);
    Reply dropped = Reply::Raw(200, "x");
    dropped.drop = true;
    server.Route("GET", "/drop", dropped);
    struct Case {
        const char* name;
        std::string url;
        int timeoutMs;
    };
    const Case cases[] = {
        {"slower than the time-out", server.HttpUrl() + "/slow?stk=tok", 200},
        {"dropped connection", server.HttpUrl() + "/drop?stk=tok", 5000},
        {"refused connection", "http://127.0.0.1:1/x?stk=tok", 5000},
        {"unsupported scheme", "ftp://127.0.0.1:1/x?stk=tok", 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = conn.Request(c.url, "GET", std::nullopt, std::nullopt, true, c.timeoutMs, false);
        EXPECT_EQ(-2, r.statusCode);
        EXPECT_FALSE(r.body.has_value());
        EXPECT_FALSE(r.statusMsg.empty());
        // Each URL carries stk=tok, so even a message containing the word "token" would fail this
        // check.
        EXPECT_EQ(std::string::npos, r.statusMsg.find("tok"));
    }
}

TEST_F(HttpsConnTest, OversizedAnswerIsATransportFailure) {
    server.Route("GET", "/big", Reply::Raw(200, std::string(5000, 'b')));
    conn.SetMaxBodyBytes(4096);
    auto r = conn.Request(server.HttpUrl() + "/big", "GET", std::nullopt, std::nullopt, true, 5000, false);
    EXPECT_EQ(-2, r.statusCode);
    EXPECT_FALSE(r.body.has_value());
    // The limit is inclusive: 5000 bytes fail under 4096 but pass under exactly 5000. The new
    // limit applies to the next request on the same connection.
    conn.SetMaxBodyBytes(5000);
    auto ok = conn.Request(server.HttpUrl() + "/big", "GET", std::nullopt, std::nullopt, true, 5000, false);
    EXPECT_EQ(0, ok.statusCode);
    EXPECT_EQ(5000u, ok.body->size());
}

TEST_F(HttpsConnTest, MethodsBesideGetAndPost) {
    for (const char* m : {"PUT", "DELETE", "HEAD"}) {
        SCOPED_TRACE(m);
        // Clears the previous method's request, so that index 0 is the current one.
        server.ClearRequests();
        auto r = conn.Request(server.HttpUrl() + "/m", m, std::nullopt,
                              std::string(m) == "PUT" ? std::optional(Bytes("pp")) : std::nullopt, true, 5000,
                              false);
        EXPECT_EQ(0, r.statusCode) << r.statusMsg;
        EXPECT_EQ(200, r.httpStatusCode);
        auto reqs = server.Requests();
        ASSERT_EQ(1u, reqs.size());
        EXPECT_EQ(m, reqs[0].method);
        if (std::string(m) == "PUT") EXPECT_EQ("pp", reqs[0].body);
        // HTTP gives a HEAD answer no body, whatever its status.
        if (std::string(m) == "HEAD") EXPECT_FALSE(r.body.has_value());
    }
}

TEST(HttpsConnHostKey, NormalisesUrlsAndHosts) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"https://127.0.0.1:8443/api/", "127.0.0.1:8443"},
        {"http://Example.org/x", "example.org:80"},
        {"https://example.org", "example.org:443"},
        {"example.org:9000", "example.org:9000"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, HttpsConn::HostKey(c.in)) << c.in;
}

} // namespace
