/*
 * Runs web requests against a loopback test server and against local files and archives. A request
 * is created, sent, and then completed while the host is stepped; its flags, status and bytes are
 * read after that. ReadBlocking is the other path and needs no stepping. The last tests end
 * requests early, by dropping them, aborting them, shutting down the host or having no host at
 * all.
 */
#include "platform/engine/web/WebRequest.h"

#include "platform/engine/testing/TestHost.h"
#include "server/TestServer.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

namespace {

using eng::WebRequest;
using skarn::test::Reply;

// Copies by length and not up to a terminator, so bodies with zero bytes keep their full size.
std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}
std::string Text(const std::vector<std::uint8_t>& b) {
    return {b.begin(), b.end()};
}

class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()); }

    // Frames until the exchange is done; the loopback answer arrives in real time while frames are stepped.
    void StepUntilDone(const WebRequest& r) {
        // The last argument bounds the wait, so an exchange that never ends fails the test and
        // does not hang it.
        ASSERT_TRUE(host.StepUntil([&] { return r.isDone(); }, 5'000'000));
    }

    // Writes a one-entry archive under the host's root and returns its path. The flags replace an
    // archive already there, so a second call overwrites the first result.
    std::string MakeZip(const std::string& entry, const std::string& content) {
        std::string path = host.root() + "/pkg.zip";
        int err = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        // libzip reads the buffer only when the archive is closed, and the 0 passed below leaves
        // ownership with the caller. The content must therefore stay alive and unmoved until
        // zip_close.
        keep.push_back(content);
        zip_source_t* src = zip_source_buffer(z, keep.back().data(), keep.back().size(), 0);
        zip_file_add(z, entry.c_str(), src, ZIP_FL_OVERWRITE);
        zip_close(z);
        return path;
    }

    skarn::test::TestServer server{{}}; // outlives the host, whose pump closes its connections first
    eng::TestHost host;
    std::vector<std::string> keep;
};

TEST_F(WebRequestTest, GetReportsResultsAsFramesPass) {
    // The route is registered without a query, yet it answers the request for "/file?k=v".
    server.Route("GET", "/file", Reply::Raw(200, std::string(100000, 'x')));
    auto r = WebRequest::Get(server.HttpUrl() + "/file?k=v");
    ASSERT_TRUE(r->Send());
    EXPECT_FALSE(r->isDone()); // never within the call
    EXPECT_EQ(0.0f, r->downloadProgress());
    StepUntilDone(*r);
    EXPECT_FALSE(r->isNetworkError());
    EXPECT_EQ("", r->error());
    EXPECT_EQ(200, r->responseCode());
    EXPECT_EQ(100000u, r->downloadedBytesCount());
    EXPECT_EQ(1.0f, r->downloadProgress());
    // The lookup uses a lower-case name because HTTP header names do not depend on case.
    EXPECT_EQ("application/octet-stream", r->GetResponseHeader("content-type"));
}

// A 404 is an answer from the server, so it is no network error and keeps its status; the other
// cases get no response and report status 0. Both kinds set an error text.
TEST_F(WebRequestTest, FailuresSetTheFlagsAndAnErrorTextWithoutTheQuery) {
    server.Route("GET", "/missing", Reply::Raw(404, "nope"));
    struct Case {
        const char* name;
        std::string url;
        bool network;
        long status;
    };
    const Case cases[] = {
        {"http status", server.HttpUrl() + "/missing?stk=tok", false, 404},
        {"refused", "http://127.0.0.1:1/x?stk=tok", true, 0},
        {"unverified certificate", server.HttpsUrl() + "/x?stk=tok", true, 0},
        {"unsupported scheme", "ftp://127.0.0.1:1/x?stk=tok", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = WebRequest::Get(c.url);
        r->Send();
        StepUntilDone(*r);
        EXPECT_EQ(c.network, r->isNetworkError());
        EXPECT_EQ(c.status, r->responseCode());
        EXPECT_FALSE(r->error().empty());
        // Each URL carries "tok" in its query, so finding it in the message would mean the query
        // had been copied there.
        EXPECT_EQ(std::string::npos, r->error().find("tok"));
        // Checked for network errors only, because the 404 does deliver a body.
        if (c.network) EXPECT_EQ(0u, r->downloadedBytesCount());
    }
}

TEST_F(WebRequestTest, OversizedDownloadIsANetworkError) {
    server.Route("GET", "/big", Reply::Raw(200, std::string(5000, 'b')));
    auto r = WebRequest::Get(server.HttpUrl() + "/big");
    // The body is 5000 bytes against a limit of 4096. The partial data is discarded, so the count
    // is 0 and not 4096.
    r->maxBytes = 4096;
    r->Send();
    StepUntilDone(*r);
    EXPECT_TRUE(r->isNetworkError());
    EXPECT_EQ(0u, r->downloadedBytesCount());
}

TEST_F(WebRequestTest, PinnedCertificateIsTrusted) {
    auto r = WebRequest::Get(server.HttpsUrl() + "/x");
    // The same server is refused in the failure table above; supplying its certificate is what
    // makes this request succeed.
    r->SetCaCertificates(server.CertificatePem());
    r->Send();
    StepUntilDone(*r);
    EXPECT_FALSE(r->isNetworkError()) << r->error();
    EXPECT_EQ(200, r->responseCode());
}

TEST_F(WebRequestTest, MethodsSendTheirBytesUnchanged) {
    // The length is given explicitly because the text contains a zero byte, which would otherwise
    // cut it to four bytes.
    const std::string binary("\x08\x01\xff\xfe\x00\xc3", 6); // not UTF-8
    struct Case {
        std::shared_ptr<WebRequest> req;
        std::string method;
        std::string body;
    };
    std::vector<Case> cases = {
        {WebRequest::Post(server.HttpUrl() + "/m", Bytes(binary)), "POST", binary},
        {WebRequest::Put(server.HttpUrl() + "/m", Bytes("put")), "PUT", "put"},
        {WebRequest::Delete(server.HttpUrl() + "/m"), "DELETE", ""},
        {WebRequest::Head(server.HttpUrl() + "/m"), "HEAD", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.method);
        // Cleared for each case so that exactly one record is left and index 0 is the request just
        // sent.
        server.ClearRequests();
        c.req->Send();
        StepUntilDone(*c.req);
        EXPECT_FALSE(c.req->isNetworkError()) << c.req->error();
        EXPECT_EQ(200, c.req->responseCode());
        auto recs = server.Requests();
        ASSERT_EQ(1u, recs.size());
        EXPECT_EQ(c.method, recs[0].method);
        EXPECT_EQ(c.body, recs[0].body);
    }
}

// Local sources take no server round trip, but they keep the rule that Send never finishes a
// request within the call; exactly one step completes them.
TEST_F(WebRequestTest, ArchiveAndFileSourcesAreServedAtTheNextFrame) {
    std::string zip = MakeZip("assets/res/index.txt", "indexed");
    std::string plain = host.root() + "/plain.txt";
    {
        FILE* f = fopen(plain.c_str(), "wb");
        fputs("plain", f);
        fclose(f);
    }
    struct Case {
        std::string url;
        bool ok;
        std::string content;
    };
    const Case cases[] = {
        {"jar:file://" + zip + "!/assets/res/index.txt", true, "indexed"},
        {"jar:file://" + zip + "!/assets/res/missing.txt", false, ""},
        {"jar:file://" + host.root() + "/none.zip!/x", false, ""},
        {"file://" + plain, true, "plain"},
        {"file://" + host.root() + "/none.txt", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto r = WebRequest::Get(c.url);
        r->Send();
        EXPECT_FALSE(r->isDone());
        host.Step();
        ASSERT_TRUE(r->isDone());
        // A missing archive, entry or file is reported through the network error flag, although no
        // network is involved.
        EXPECT_EQ(!c.ok, r->isNetworkError());
        EXPECT_EQ(c.ok, r->error().empty()) << r->error();
        EXPECT_EQ(c.content, Text(r->downloadedBytes()));
        // The blocking read must give the same result for the same URL, without a step in between.
        auto blocking = WebRequest::ReadBlocking(c.url);
        EXPECT_EQ(c.ok, blocking.ok);
        EXPECT_EQ(c.content, Text(blocking.bytes));
    }
}

// The host is never stepped here, so the blocking read has to drive the exchange itself. A 404
// makes `ok` false, but the status is still passed on.
TEST_F(WebRequestTest, BlockingReadOverHttp) {
    server.Route("GET", "/b", Reply::Raw(200, "blocking"));
    auto ok = WebRequest::ReadBlocking(server.HttpUrl() + "/b");
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ("blocking", Text(ok.bytes));
    server.Route("GET", "/b404", Reply::Raw(404, "no"));
    auto missing = WebRequest::ReadBlocking(server.HttpUrl() + "/b404");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(404, missing.status);
}

// The server holds back its answer, so each request is still in flight when it is ended. Whatever
// ends it here cannot be a normal reply.
TEST_F(WebRequestTest, DroppedOrAbortedRequestsAndHostTeardownAreSafe) {
    Reply stall = Reply::Raw(200, "late");
    stall.stall = true;
    server.Route("GET", "/stall", stall);
    {
        // The only reference goes away at the end of this block, and the step after it runs with
        // the exchange's owner gone.
        auto dropped = WebRequest::Get(server.HttpUrl() + "/stall");
        dropped->Send();
        host.Step();
    }
    host.Step();
    auto aborted = WebRequest::Get(server.HttpUrl() + "/stall");
    aborted->Send();
    host.Step();
    // Abort takes effect within the call; no step is needed before the flags can be read.
    aborted->Abort();
    EXPECT_TRUE(aborted->isDone());
    EXPECT_TRUE(aborted->isNetworkError());
    auto orphan = WebRequest::Get(server.HttpUrl() + "/stall");
    orphan->Send();
    host.Step();
    // Shutting down finishes the pending request as a network error, so code still holding it does
    // not wait for frames that will not come.
    host.Shutdown();
    EXPECT_TRUE(orphan->isDone());
    EXPECT_TRUE(orphan->isNetworkError());
    server.ReleaseStalled();
}

// Uses no fixture, so there is no host to carry the request. Send returns false and the request is
// done at once, unlike with a host, where it is never done within the call.
TEST(WebRequestNoHost, SendWithoutAHostFails) {
    auto r = WebRequest::Get("http://127.0.0.1:1/");
    EXPECT_FALSE(r->Send());
    EXPECT_TRUE(r->isDone());
    EXPECT_TRUE(r->isNetworkError());
}

} // namespace
