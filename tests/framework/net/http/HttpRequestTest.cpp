/*
 * Pins the text and byte rules of single requests and responses, without a server or a manager.
 * The URL tests fill in a request's parts by hand and compare the joined address, the readable
 * query text and the percent-encoded tail. The body tests check user data lookup and what ends up
 * in the request's bytes. The response tests feed a transport code, a status and a raw body into
 * Deserialize, then read back the resulting code, the payload and the log.
 */
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"

#include <gtest/gtest.h>

#include "protocol/login.pb.h"
#include "tests/framework/net/http/HttpTestSupport.h"

namespace orn {
namespace {

using test::Bytes;

// A nullopt value stands for a key that is present without a value, which the encoder treats
// differently from an empty string. With a repeated key the last pair wins, because
// insert_or_assign overwrites.
std::shared_ptr<HttpQueries>
Q(std::initializer_list<std::pair<std::string, std::optional<std::string>>> pairs) {
    auto q = std::make_shared<HttpQueries>();
    for (const auto& [k, v] : pairs)
        q->insert_or_assign(k, v);
    return q;
}

TEST(HttpRequestUrl, JoinsServerUrlAndPathWithOneSlash) {
    struct Case {
        std::string serverUrl, path, url, uri;
    };
    // Slashes are trimmed on both sides before the join. In the last row the server part loses its
    // trailing "//" and the path "//a/b//" becomes "/a/b", so exactly one slash is left between
    // "base" and "a".
    const Case cases[] = {
        {"http://127.0.0.1:8080/api/", "/x/y/", "http://127.0.0.1:8080/api/x/y", "/x/y"},
        {"https://h.example", "x", "https://h.example/x", "/x"},
        {"https://h.example/base//", "//a/b//", "https://h.example/base/a/b", "/a/b"},
    };
    for (const auto& c : cases) {
        DefaultHttpRouter router;
        router.SetHttpRequestFactoty(std::make_shared<DefaultHttpRequestFactory>());
        router.ServerUrl = c.serverUrl;
        auto req = router.CreateRequest();
        // UrlWithQueries builds from the request's own fields, so the test copies the router's
        // scheme and host in by hand; nothing is sent here that would do it.
        req->Scheme = router.Scheme();
        req->Host = router.Host();
        req->Uri = HttpRequest::NormaliazeUri(c.path);
        EXPECT_EQ(c.url, req->UrlWithQueries()) << c.serverUrl << " + " << c.path;
        EXPECT_EQ(c.uri, req->Uri);
    }
    HttpRequest https;
    https.Scheme = "https";
    HttpRequest upper;
    // The scheme test is case-sensitive: "HTTPS" does not count as https.
    upper.Scheme = "HTTPS";
    EXPECT_TRUE(https.IsHttps());
    EXPECT_FALSE(upper.IsHttps());
}

TEST(HttpRequestUrl, QueriesEncodeSortedWithEmptyDroppedAndAbsentBare) {
    struct Case {
        std::shared_ptr<HttpQueries> q;
        std::string encoded; // the signed text
        std::string urlTail; // what follows the path
    };
    // An empty value drops its key, while an absent one stays as "k=". The "?" depends on the map
    // having entries, not on text being left: a map with just the dropped "e" still gives a bare
    // "?", but an empty or null map gives nothing. Escaping applies to the URL alone, so "a b&c"
    // stays raw in the encoded text and becomes "a%20b%26c" in the tail.
    const Case cases[] = {
        {Q({{"b", "2"}, {"a", "1"}}), "a=1&b=2", "?a=1&b=2"},
        {Q({{"a", "1"}, {"e", ""}}), "a=1", "?a=1"},
        {Q({{"k", std::nullopt}, {"a", "1"}}), "a=1&k=", "?a=1&k="},
        {Q({{"e", ""}}), "", "?"},
        {Q({{"k", "a b&c"}}), "k=a b&c", "?k=a%20b%26c"},
        {Q({{"k", "\xc3\xa9/=?~._-"}}), "k=\xc3\xa9/=?~._-", "?k=%C3%A9%2F%3D%3F~._-"},
        {Q({}), "", ""},
        {nullptr, "", ""},
        // Ordinal order: upper case before lower case.
        {Q({{"b", "1"}, {"B", "2"}, {"a", "3"}}), "B=2&a=3&b=1", "?B=2&a=3&b=1"},
    };
    for (const auto& c : cases) {
        HttpRequest req;
        req.Scheme = "http";
        req.Host = "h";
        req.Uri = "/p";
        req.Queries = c.q;
        EXPECT_EQ(c.encoded, req.EncodeQueries());
        EXPECT_EQ("http://h/p" + c.urlTail, req.UrlWithQueries());
    }
}

TEST(HttpRequestUrl, LogUrlHidesOnlyTheTokenValue) {
    HttpRequest req;
    req.Scheme = "https";
    req.Host = "h";
    req.Uri = "/p";
    req.Queries = Q({{"stk", "tok"}, {"a", "1"}});
    // The key stays in its sorted place with its value blanked, so a log still shows that a token
    // was sent.
    EXPECT_EQ("https://h/p?a=1&stk=", req.UrlWithQueriesHiding("stk"));
}

TEST(HttpRequestBody, UserDataAndBodies) {
    HttpRequest req;
    // Lookup has to cope with a request whose UserData map was never created.
    EXPECT_EQ(nullptr, req.GetUserData("x"));
    req.UserData = std::make_shared<HttpUserData>();
    req.UserData->insert_or_assign(std::string("x"), std::any(5));
    EXPECT_EQ(nullptr, req.GetUserData(""));
    EXPECT_EQ(nullptr, req.GetUserData("y"));
    ASSERT_NE(nullptr, req.GetUserDataAs<int>("x"));
    EXPECT_EQ(5, *req.GetUserDataAs<int>("x"));
    // Asking for the wrong type gives null instead of throwing: the stored int is not readable as
    // a string.
    EXPECT_EQ(nullptr, req.GetUserDataAs<std::string>("x"));

    req.SetJsonMsg(nlohmann::json{{"q", "a\"b\n"}});
    EXPECT_EQ(R"({"q":"a\"b\n"})", test::Text(req.Data));
    // Each setter replaces the earlier body, so Serialize returns the two UTF-8 bytes of the
    // accented letter after "h" and nothing of the JSON.
    req.SetStringMsg("h\xc3\xa9");
    EXPECT_EQ("h\xc3\xa9", test::Text(req.Serialize()));
}

TEST(HttpResponseRules, PrefixIsReadOnlyFromStatus200) {
    struct Case {
        const char* name;
        int transportCode;
        int httpCode;
        std::optional<std::string> body;
        int errorCode;
        std::optional<std::string> data;
    };
    // The first four bytes are a signed big-endian code and the rest is payload: 00 00 00 02
    // followed by "{}" gives code 2 with data "{}", and ff ff ff fe gives -2. One to three bytes
    // cannot hold the prefix and give -1. With status 500 the body is ignored, even with a zero
    // prefix, and the code is -3. A readable prefix at status 200 overrides the transport code, so
    // 7 becomes 0.
    const Case cases[] = {
        {"success prefix", 0, 200, std::string("\0\0\0\0", 4), 0, std::string()},
        {"success with payload", 0, 200, std::string("\0\0\0\0pay", 7), 0, std::string("pay")},
        {"maintenance prefix", 0, 200, std::string("\0\0\0\x02{}", 6), 2, std::string("{}")},
        {"negative prefix", 0, 200, std::string("\xff\xff\xff\xfe", 4), -2, std::string()},
        {"no body", 0, 200, std::nullopt, 0, std::nullopt},
        {"one byte", 0, 200, std::string("\x01", 1), -1, std::nullopt},
        {"three bytes", 0, 200, std::string("\0\0\0", 3), -1, std::nullopt},
        {"error page", 0, 500, std::string("\0\0\0\0oops", 8), -3, std::nullopt},
        {"error without body", 0, 404, std::nullopt, -3, std::nullopt},
        {"transport failure", -2, 0, std::nullopt, -2, std::nullopt},
        {"transport failure, prefix wins", 7, 200, std::string("\0\0\0\0", 4), 0, std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        DefaultHttpResponse rsp;
        rsp.ErrorCode = c.transportCode;
        rsp.HttpCode = c.httpCode;
        std::optional<HttpBytes> body;
        if (c.body) body = Bytes(*c.body);
        rsp.Deserialize(body);
        EXPECT_EQ(c.errorCode, rsp.ErrorCode);
        EXPECT_EQ(c.httpCode, rsp.HttpCode);
        // Presence is compared first because Text turns both absent and empty data into "", which
        // would hide the difference between "no payload" and "payload of zero bytes".
        ASSERT_EQ(c.data.has_value(), rsp.Data.has_value());
        if (c.data) EXPECT_EQ(*c.data, test::Text(rsp.Data));
        // The log line is expected exactly for a short body at status 200; a missing body is not
        // reported as short.
        EXPECT_EQ(c.body && c.body->size() < 4 && c.httpCode == 200, log.Has("short http body"));
    }
}

TEST(HttpResponseRules, EmptyPayloadDecodesToDefaults) {
    DefaultHttpResponse rsp;
    // Four zero bytes are a success code with an empty payload. That is a valid protobuf message
    // with no field set, so decoding succeeds, whereas a response that has no data at all yields
    // no message.
    rsp.Deserialize(Bytes(std::string(4, '\0')));
    auto msg = rsp.PbMsg<proto::SyncTimeRes>();
    ASSERT_TRUE(msg.has_value());
    EXPECT_EQ(0, msg->servertime());
    EXPECT_FALSE(msg->has_servertime());
    DefaultHttpResponse none;
    EXPECT_FALSE(none.PbMsg<proto::SyncTimeRes>().has_value());
    EXPECT_FALSE(none.JsonMsg().has_value());
}

TEST(HttpResponseRules, CodeNames) {
    HttpResponse r;
    struct Case {
        int code;
        bool ok, unknown, network, http;
    };
    // The last row shows that a positive code such as 1401 is not OK and yet belongs to none of
    // the three error classes, so a caller must not take three false answers for success.
    const Case cases[] = {{0, true, false, false, false},
                          {-1, false, true, false, false},
                          {-2, false, false, true, false},
                          {-3, false, false, false, true},
                          {1401, false, false, false, false}};
    for (const auto& c : cases) {
        r.ErrorCode = c.code;
        EXPECT_EQ(c.ok, r.OK());
        EXPECT_EQ(c.unknown, r.IsUnknownError());
        EXPECT_EQ(c.network, r.IsNetworkError());
        EXPECT_EQ(c.http, r.IsHttpError());
    }
}

} // namespace
} // namespace orn
