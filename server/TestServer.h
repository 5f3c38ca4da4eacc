#pragma once
// The local request-API server used by tests and by the run script: HTTP and HTTPS on 127.0.0.1 with
// ephemeral ports, verifying the signature of every request with its own code.
// - Construct, script routes, then Start(); every method is thread-safe.
// - Stop() (or the destructor) releases stalled replies and joins the listener threads.
// - Replies are the API's body layout unless raw: a 4-byte big-endian code followed by the payload.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skarn::test {

struct TestServerConfig {
    std::string secret;                 // signing secret; signatures are checked whenever it is set
    std::string version = "0.0.1.0001"; // the version the server expects in "ver" (not enforced)
    bool https = true;                  // also serve HTTPS with a freshly made certificate
};

struct RecordedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query; // decoded
    std::string body;
    std::string acceptEncoding;
    std::string contentType;
    bool https = false;
    bool signatureOk = false;
};

struct Reply {
    int32_t code = 0;           // the 4-byte prefix
    std::string payload;        // after the prefix
    bool raw = false;           // send status and rawBody unchanged instead of the prefixed body
    int status = 200;           // with raw
    std::string rawBody;        // with raw
    int delayMs = 0;            // wait before answering (cut short by Stop)
    bool stall = false;         // wait until ReleaseStalled() or Stop()
    bool gzip = false;          // gzip the body when the client accepts it
    bool drop = false;          // announce a body, then close the connection without it
    int cutAt = -1;             // with raw: send this many body bytes, then hold the connection open until
                                // ReleaseStalled() (then the rest) or Stop() (then close)
    std::string redirectTo;     // answer 302 with this Location
    bool skipSignature = false; // answer even when the request is unsigned

    static Reply Code(int32_t c, std::string payload = {});
    static Reply Raw(int status, std::string body);
};

using ReplyFn = std::function<Reply(const RecordedRequest&)>;

class TestServer {
public:
    explicit TestServer(TestServerConfig config);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Binds both ports and starts serving; false when a port could not be bound.
    bool Start();
    void Stop();

    int HttpPort() const;
    int HttpsPort() const;
    std::string HttpUrl() const;  // "http://127.0.0.1:<port>"
    std::string HttpsUrl() const; // "https://127.0.0.1:<port>"
    // The HTTPS certificate as PEM text, for pinning.
    const std::string& CertificatePem() const;

    // Routes by method ("*" for any) and exact path, or by path prefix; the newest matching route wins.
    void Route(const std::string& method, const std::string& path, Reply reply);
    void RouteFn(const std::string& method, const std::string& path, ReplyFn fn);
    void RoutePrefix(const std::string& method, const std::string& prefix, Reply reply);
    void RoutePrefixFn(const std::string& method, const std::string& prefix, ReplyFn fn);
    void ClearRoutes();

    void SetSecret(const std::string& secret);
    void ReleaseStalled();

    std::vector<RecordedRequest> Requests() const;
    size_t RequestCount() const;
    void ClearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The signature check the server applies: GET signs method, path and the sorted query text without "sig"
// (pairs with empty values left out); POST signs method, path and the body. Key: the secret's bytes.
std::string ServerSign(const std::string& secret, const std::string& method, const std::string& path,
                       const std::map<std::string, std::string>& query, const std::string& body);

// A self-signed EC P-256 certificate for 127.0.0.1 and localhost, as PEM texts.
struct TestCertificate {
    std::string certPem;
    std::string keyPem;
};
std::optional<TestCertificate> MakeTestCertificate();

} // namespace skarn::test
