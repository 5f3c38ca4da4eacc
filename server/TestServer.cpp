/*
 * Answers HTTP and HTTPS requests on the loopback from a table of scripted routes and records what
 * arrived. Both listeners feed one Handle, which picks a route, checks the signature, asks the
 * route for a Reply, records the request, waits if told to and then shapes the bytes to send.
 * Handlers run on httplib's threads, so the routes, the records, the secret and the stop and
 * release state sit behind one mutex. A condition variable wakes held replies when ReleaseStalled
 * or Stop changes that state.
 */
#include "server/TestServer.h"

#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace skarn::test {

Reply Reply::Code(int32_t c, std::string payload) {
    Reply r;
    r.code = c;
    r.payload = std::move(payload);
    return r;
}

Reply Reply::Raw(int status, std::string body) {
    Reply r;
    r.raw = true;
    r.status = status;
    r.rawBody = std::move(body);
    return r;
}

namespace {

// EVP_EncodeBlock writes 4 characters per started group of 3 bytes plus a closing NUL, hence the
// extra byte. A 20-byte SHA-1 digest gives 28 characters, and 27 once the single "=" is removed.
std::string Base64UrlNoPad(const unsigned char* data, size_t n) {
    std::string out(4 * ((n + 2) / 3) + 1, '\0');
    int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(n));
    out.resize(static_cast<size_t>(len));
    for (char& c : out) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    while (!out.empty() && out.back() == '=')
        out.pop_back();
    return out;
}

// Big-endian whatever the host's byte order: code 12 becomes 00 00 00 0c and -1 becomes ff ff ff
// ff. The unsigned copy keeps the shifts well defined for negative codes.
std::string Prefixed(int32_t code, const std::string& payload) {
    std::string body(4, '\0');
    uint32_t u = static_cast<uint32_t>(code);
    body[0] = static_cast<char>((u >> 24) & 0xff);
    body[1] = static_cast<char>((u >> 16) & 0xff);
    body[2] = static_cast<char>((u >> 8) & 0xff);
    body[3] = static_cast<char>(u & 0xff);
    return body + payload;
}

std::string Gzip(const std::string& in) {
    z_stream zs{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return in;
    }
    // The buffer holds the worst case, so one deflate call with Z_FINISH completes the stream;
    // total_out then gives the real length.
    std::string out(deflateBound(&zs, in.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

struct RouteEntry {
    std::string method;
    std::string path;
    bool prefix = false;
    ReplyFn fn;
};

} // namespace

// Methods other than GET sign the body and leave the query out. A GET of /a with b=2, a=1 and
// sig=x signs "GET\n/a\na=1&b=2".
std::string ServerSign(const std::string& secret, const std::string& method, const std::string& path,
                       const std::map<std::string, std::string>& query, const std::string& body) {
    std::string text = method + "\n" + path + "\n";
    if (method == "GET") {
        std::string q;
        // std::map: ordinal key order. A client leaves an empty value out of the URL and writes an absent one
        // as "k=", which it signs: every pair that arrives is signed.
        for (const auto& [k, v] : query) {
            if (k == "sig") continue;
            if (!q.empty()) q += "&";
            q += k + "=" + v;
        }
        text += q;
    } else {
        text += body;
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), md, &mdLen);
    return Base64UrlNoPad(md, mdLen);
}

// mu guards config.secret, stopping, releaseGen, routes and requests. It is not recursive, so no
// route function may be called while it is held.
struct TestServer::Impl {
    TestServerConfig config;
    TestCertificate cert;
    std::unique_ptr<httplib::Server> http;
    std::unique_ptr<httplib::SSLServer> https;
    std::thread httpThread, httpsThread;
    int httpPort = 0, httpsPort = 0;

    mutable std::mutex mu;
    std::condition_variable cv;
    bool stopping = false;
    uint64_t releaseGen = 0;
    std::vector<RouteEntry> routes;
    std::vector<RecordedRequest> requests;

    // Runs once per request on an httplib thread. The order of the reply's shapes matters: a
    // redirect wins over everything else, then cutAt, then drop, and gzip applies only to a body
    // sent whole.
    void Handle(const httplib::Request& req, httplib::Response& res, bool isHttps) {
        RecordedRequest rec;
        rec.method = req.method;
        rec.path = req.path;
        // A repeated parameter keeps only the last value met here, as rec.query holds one per key.
        for (const auto& [k, v] : req.params)
            rec.query[k] = v;
        rec.body = req.body;
        rec.acceptEncoding = req.get_header_value("Accept-Encoding");
        rec.contentType = req.get_header_value("Content-Type");
        rec.https = isHttps;

        std::string secret;
        ReplyFn fn;
        {
            // The route function is copied out under the lock and called after it is released. It
            // may therefore call the server's own methods, and a ClearRoutes in the meantime does
            // not destroy it.
            std::lock_guard<std::mutex> lock(mu);
            secret = config.secret;
            // Searched from the back, so a "*" route for /a added after a GET route for /a takes
            // over GET /a too.
            for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
                bool methodOk = it->method == "*" || it->method == req.method ||
                                (req.method == "HEAD" && it->method == "GET");
                // rfind at position 0 is a starts-with test; an empty prefix matches every path.
                bool pathOk = it->prefix ? req.path.rfind(it->path, 0) == 0 : req.path == it->path;
                if (methodOk && pathOk) {
                    fn = it->fn;
                    break;
                }
            }
        }
        if (!secret.empty()) {
            auto sig = rec.query.find("sig");
            // The first test must stay first: it keeps sig from being read when the parameter is
            // absent.
            rec.signatureOk = sig != rec.query.end() && rec.query.count("ts") && rec.query.count("nonce") &&
                              sig->second == ServerSign(secret, rec.method, rec.path, rec.query, rec.body);
        } else {
            rec.signatureOk = true;
        }
        // The generation is taken before any record of the request, the server's or a route's own (the auth
        // routes keep theirs): a release that follows a seen request frees it.
        uint64_t gen = 0;
        {
            std::lock_guard<std::mutex> lock(mu);
            gen = releaseGen;
        }
        // Without a route the answer is code 0 and no payload, so the body is four zero bytes. The
        // route can read signatureOk, which is already set.
        Reply reply = fn ? fn(rec) : Reply::Code(0);
        {
            // Recorded before the wait, so a test can see a stalled request in Requests() and then
            // release it.
            std::lock_guard<std::mutex> lock(mu);
            requests.push_back(rec);
        }
        // The route has run and the request is recorded by now; only the answer changes. Replacing
        // the whole Reply also drops its delay or stall, so code 12 goes out at once.
        if (!rec.signatureOk && !reply.skipSignature) {
            reply = Reply::Code(12);
        }
        Wait(reply, gen);
        if (!reply.redirectTo.empty()) {
            res.set_redirect(reply.redirectTo, 302);
            return;
        }
        std::string body = reply.raw ? reply.rawBody : Prefixed(reply.code, reply.payload);
        res.status = reply.raw ? reply.status : 200;
        if (reply.raw && reply.cutAt >= 0 && static_cast<std::size_t>(reply.cutAt) < body.size()) {
            const std::size_t cut = static_cast<std::size_t>(reply.cutAt);
            // The provider runs after Handle has returned, so it shares ownership of the body and
            // holds cut and gen by value.
            auto shared = std::make_shared<std::string>(std::move(body));
            res.set_content_provider(
                shared->size(), "application/octet-stream",
                [this, shared, cut, gen](size_t offset, size_t, httplib::DataSink& sink) {
                    // With a 100-byte body and cutAt 10, the first call sends bytes 0 to 9. The
                    // next call comes with offset 10, waits, and sends the other 90. The full
                    // length was announced up front, so the client knows more is due.
                    if (offset < cut) return sink.write(shared->data() + offset, cut - offset);
                    {
                        std::unique_lock<std::mutex> lock(mu);
                        cv.wait(lock, [&] { return stopping || releaseGen != gen; });
                        // Returning false makes httplib give up on the response, so the client
                        // sees the connection end early.
                        if (stopping) return false;
                    }
                    return sink.write(shared->data() + offset, shared->size() - offset);
                });
            return;
        }
        if (reply.drop) {
            // Announces 16 bytes more than the body has and then fails on the first call, so even
            // an empty body leaves the client waiting for data that does not come.
            res.set_content_provider(body.size() + 16, "application/octet-stream",
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        if (reply.gzip && rec.acceptEncoding.find("gzip") != std::string::npos) {
            body = Gzip(body);
            res.set_header("Content-Encoding", "gzip");
        }
        res.set_content(body, "application/octet-stream");
    }

    // A stall takes precedence over delayMs, and a release does not shorten a delay. The
    // conditions are tested before sleeping, so a release or stop that came earlier is not missed.
    void Wait(const Reply& reply, uint64_t gen) {
        std::unique_lock<std::mutex> lock(mu);
        if (reply.stall) {
            cv.wait(lock, [&] { return stopping || releaseGen != gen; });
        } else if (reply.delayMs > 0) {
            cv.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [&] { return stopping; });
        }
    }

    void Install(httplib::Server& s, bool isHttps) {
        auto h = [this, isHttps](const httplib::Request& req, httplib::Response& res) {
            Handle(req, res, isHttps);
        };
        const char* any = R"(.*)";
        // One handler takes every path, because matching is done in Handle against routes that can
        // change while the server runs. httplib passes HEAD through the Get handlers.
        s.Get(any, h);
        s.Post(any, h);
        s.Put(any, h);
        s.Delete(any, h);
        s.Patch(any, h);
        s.Options(any, h);
        // One request per connection: an idle kept-alive connection holds Stop() for the whole keep-alive
        // time-out (a second per test otherwise); connecting to the loopback again costs next to nothing.
        s.set_keep_alive_max_count(1);
        // Headers and body go out in separate writes; without this each answer waits on a delayed ACK.
        s.set_tcp_nodelay(true);
    }
};

TestServer::TestServer(TestServerConfig config) : impl_(std::make_unique<Impl>()) {
    impl_->config = std::move(config);
}

TestServer::~TestServer() {
    Stop();
}

// Each port is bound before its thread starts, so the port number is known here and connections
// can queue before the loop accepts them.
bool TestServer::Start() {
    Impl& m = *impl_;
    m.http = std::make_unique<httplib::Server>();
    m.Install(*m.http, false);
    m.httpPort = m.http->bind_to_any_port("127.0.0.1");
    if (m.httpPort <= 0) return false;
    m.httpThread = std::thread([&m] { m.http->listen_after_bind(); });
    if (m.config.https) {
        auto cert = MakeTestCertificate();
        if (!cert) return false;
        m.cert = *cert;
        // These BIOs read straight from the strings in m.cert without copying them.
        BIO* cb = BIO_new_mem_buf(m.cert.certPem.data(), static_cast<int>(m.cert.certPem.size()));
        BIO* kb = BIO_new_mem_buf(m.cert.keyPem.data(), static_cast<int>(m.cert.keyPem.size()));
        X509* x = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
        EVP_PKEY* k = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
        BIO_free(cb);
        BIO_free(kb);
        if (x == nullptr || k == nullptr) {
            // Either pointer may be null here; both free functions accept that.
            X509_free(x);
            EVP_PKEY_free(k);
            return false;
        }
        m.https = std::make_unique<httplib::SSLServer>(x, k);
        // The SSL context holds its own references to the certificate and key, so these are
        // released whether or not the server is valid.
        X509_free(x);
        EVP_PKEY_free(k);
        if (!m.https->is_valid()) return false;
        m.Install(*m.https, true);
        m.httpsPort = m.https->bind_to_any_port("127.0.0.1");
        if (m.httpsPort <= 0) return false;
        m.httpsThread = std::thread([&m] { m.https->listen_after_bind(); });
    }
    // stop() only takes effect once a loop runs, so Start returns after both have begun.
    while ((m.http && !m.http->is_running()) || (m.https && !m.https->is_running()))
        std::this_thread::yield();
    return true;
}

// The flag and the wake-up come first: the joins wait for running handlers, and a stalled one
// would otherwise hold them for good. The joinable checks allow a second call, such as the
// destructor's after an explicit Stop.
void TestServer::Stop() {
    Impl& m = *impl_;
    {
        std::lock_guard<std::mutex> lock(m.mu);
        m.stopping = true;
    }
    m.cv.notify_all();
    if (m.http) m.http->stop();
    if (m.https) m.https->stop();
    if (m.httpThread.joinable()) m.httpThread.join();
    if (m.httpsThread.joinable()) m.httpsThread.join();
}

int TestServer::HttpPort() const {
    return impl_->httpPort;
}
int TestServer::HttpsPort() const {
    return impl_->httpsPort;
}
std::string TestServer::HttpUrl() const {
    return "http://127.0.0.1:" + std::to_string(impl_->httpPort);
}
std::string TestServer::HttpsUrl() const {
    return "https://127.0.0.1:" + std::to_string(impl_->httpsPort);
}
// Empty until Start has made the certificate, and for good when https is off. The reference lives
// as long as the server object.
const std::string& TestServer::CertificatePem() const {
    return impl_->cert.certPem;
}

void TestServer::Route(const std::string& method, const std::string& path, Reply reply) {
    // The fixed reply is copied for each request, so Handle can change its own.
    RouteFn(method, path, [reply](const RecordedRequest&) { return reply; });
}

void TestServer::RouteFn(const std::string& method, const std::string& path, ReplyFn fn) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->routes.push_back({method, path, false, std::move(fn)});
}

void TestServer::RoutePrefix(const std::string& method, const std::string& prefix, Reply reply) {
    RoutePrefixFn(method, prefix, [reply](const RecordedRequest&) { return reply; });
}

void TestServer::RoutePrefixFn(const std::string& method, const std::string& prefix, ReplyFn fn) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->routes.push_back({method, prefix, true, std::move(fn)});
}

void TestServer::ClearRoutes() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->routes.clear();
}

// Applies to requests that have not yet copied the secret; an empty one turns the check off.
void TestServer::SetSecret(const std::string& secret) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->config.secret = secret;
}

// A counter needs no reset, unlike a flag. A request stalled at generation 0 is freed when this
// makes it 1, while a request arriving afterwards takes 1 and stalls until the next release.
void TestServer::ReleaseStalled() {
    {
        std::lock_guard<std::mutex> lock(impl_->mu);
        ++impl_->releaseGen;
    }
    impl_->cv.notify_all();
}

// Returns a copy, so the caller can go through it while new requests are being added.
std::vector<RecordedRequest> TestServer::Requests() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->requests;
}

size_t TestServer::RequestCount() const {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->requests.size();
}

void TestServer::ClearRequests() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->requests.clear();
}

} // namespace skarn::test
